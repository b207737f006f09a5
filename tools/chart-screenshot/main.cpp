// Saves a picture of the trend chart, drawn on the offscreen platform: after a few minutes of
// synthetic readings, or with a measured-looking antenna cut dropped onto it as a file and its
// guide lines placed.
//   chart_screenshot <file.png> [minutes]
//   chart_screenshot <file.png> pattern

#include "graphicsbase.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPointF>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {

// A measured-looking H-plane cut of a uniform aperture, as a measurement program writes it: a
// header, one angle and gain a line every 0.1 degree, nulls every 10 degrees filled in by a
// noise floor near -40 dB, a little noise, gains to 0.01 dB.
QByteArray measuredCut()
{
    constexpr double Pi = 3.14159265358979323846;
    QByteArray text = "# H-plane cut, 10 GHz\r\nAngle;Gain\r\n";
    quint32 noise = 16;
    const auto uniform = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return (noise >> 8) / double(1 << 24) - 0.5;
    };
    for (int i = 0; i < 700; ++i) {
        const double degrees = -35.0 + 0.1 * (i + 0.5);
        const double u = Pi * degrees / 10.0;
        const double power = std::pow(std::sin(u) / u, 2) + 1e-4 * (1.0 + 0.8 * uniform());
        const double level = 10.0 * std::log10(power) + 0.1 * uniform();
        text += QByteArray::number(degrees, 'f', 1) + ';' + QByteArray::number(level, 'f', 2)
            + "\r\n";
    }
    return text;
}

// As a file dragged from a file manager arrives: enter, move, drop.
void dropFile(GraphicsBase &chart, const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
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
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("h-plane.csv")));
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(measuredCut()) < 0) {
            std::fprintf(stderr, "could not write the cut\n");
            return 1;
        }
        file.close();
        dropFile(chart, file.fileName());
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
