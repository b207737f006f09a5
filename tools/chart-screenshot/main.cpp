// Saves a picture of the trend chart after a few minutes of synthetic readings, drawn on the
// offscreen platform: chart_screenshot <file.png> [minutes]

#include "graphicsbase.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPointF>

#include <cmath>
#include <cstdio>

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
    const int minutes = argc > 2 ? std::max(1, atoi(argv[2])) : 4;

    GraphicsBase chart(0, nullptr);
    chart.resize(800, 450);
    chart.resetChart({QStringLiteral("Power Meter")});
    chart.show();

    // One reading a second, as the main window feeds them: a slow drift with some ripple.
    for (int second = 0; second <= minutes * 60; ++second) {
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
