// Saves a picture of the trend chart, drawn on the offscreen platform: after a few minutes of
// synthetic readings, or with an antenna pattern dropped onto it and its guide lines placed.
//   chart_screenshot <file.png> [minutes]
//   chart_screenshot <file.png> pattern

#include "graphicsbase.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPointF>

#include <cmath>
#include <cstdio>

namespace {

// A uniform aperture's beam over -35 to 35 degrees, nulls every 10 degrees, in dB.
QString beamText()
{
    constexpr double Pi = 3.14159265358979323846;
    constexpr int Count = 1400;
    QString text = QStringLiteral("Antenna pattern");
    for (int i = 0; i < Count; ++i) {
        const double degrees = -35.0 + 70.0 * (i + 0.5) / Count;
        const double u = Pi * degrees / 10.0;
        const double level = 10.0 * std::log10(std::pow(std::sin(u) / u, 2));
        text += QStringLiteral(",%1,%2").arg(degrees, 0, 'f', 4).arg(level, 0, 'f', 3);
    }
    return text;
}

// As a text dragged from another program arrives: enter, move, drop.
void dropText(GraphicsBase &chart, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QWidget *target = chart.viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.png> [minutes]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool pattern = argc > 2 && qstrcmp(argv[2], "pattern") == 0;
    const int minutes = argc > 2 && !pattern ? std::max(1, atoi(argv[2])) : 4;

    GraphicsBase chart(0, nullptr);
    chart.resize(800, 450);
    chart.resetChart({QStringLiteral("Power Meter")});
    chart.show();

    if (pattern) {
        chart.setAxisXTitle(QStringLiteral("Angle[deg]"));
        chart.setAxisYTitle(QStringLiteral("Gain[dB]"));
        dropText(chart, beamText());
    }
    // One reading a second, as the main window feeds them: a slow drift with some ripple.
    for (int second = 0; !pattern && second <= minutes * 60; ++second) {
        const double dBm = -32.0 + 6.0 * std::sin(second * 0.021) + 1.5 * std::sin(second * 0.37)
            + 0.4 * std::sin(second * 2.3);
        chart.updateChart(1, QPointF(second / 60.0, dBm));
    }
    QCoreApplication::processEvents();

    if (!chart.grab().toImage().save(path, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
