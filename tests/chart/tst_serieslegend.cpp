#include "beampattern.h"
#include "chartdrop.h"
#include "graphicsbase.h"
#include "markertext.h"
#include "pathinfo.h"
#include "seriescolours.h"
#include "serieslegend.h"

#include <QGraphicsLineItem>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <memory>

QT_CHARTS_USE_NAMESPACE

namespace {

// Pixels within this sum of channel differences of a colour carry it (antialiasing softens
// the edges of a line, not its core).
bool carries(const QImage &image, int x, int y, const QColor &colour, int tolerance = 60)
{
    if (!image.rect().contains(x, y))
        return false;
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
        + std::abs(c.blue() - colour.blue())
        <= tolerance;
}

// Whether a pixel is the colour laid over the white plot at some coverage of a third or more,
// as antialiasing leaves a one-pixel line between two columns.
bool tinted(const QImage &image, int x, int y, const QColor &colour)
{
    if (!image.rect().contains(x, y))
        return false;
    const QColor c = image.pixelColor(x, y);
    const int lay[3] = {colour.red() - 255, colour.green() - 255, colour.blue() - 255};
    const int got[3] = {c.red() - 255, c.green() - 255, c.blue() - 255};
    int strongest = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::abs(lay[i]) > std::abs(lay[strongest]))
            strongest = i;
    }
    const double coverage = double(got[strongest]) / lay[strongest];
    if (coverage < 0.33 || coverage > 1.1)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - coverage * lay[i]) > 30)
            return false;
    }
    return true;
}

int countTinted(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += tinted(image, x, y, colour);
    }
    return count;
}

int countCarrying(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 60)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += carries(image, x, y, colour, tolerance);
    }
    return count;
}

// A beam with its nulls every spacing degrees, centred on centre, as a drop text.
QString beamText(const QString &name, double centre, double spacing, double offsetDb)
{
    QString text = name;
    for (double d = -60.05; d <= 60; d += 0.1) {
        text += QStringLiteral(",%1,%2").arg(d + centre).arg(beam::levelAt(d, spacing) + offsetDb);
    }
    return text;
}

// The chart leaves a drop unaccepted, so that the source keeps its data: what it added tells.
void dropText(GraphicsBase &view, const QString &text)
{
    QMimeData data;
    data.setText(text);
    dragOntoChart(view, data);
}

void dropFile(GraphicsBase &view, const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    dragOntoChart(view, data);
}

QValueAxis *axisOf(const GraphicsBase &view, Qt::Orientation orientation)
{
    return qobject_cast<QValueAxis *>(view.chartItem()->axes(orientation).value(0));
}

} // namespace

class TestSeriesLegend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachSeriesTakesItsColourInDropOrder();
    void legendAndGuideLinesDrawnInTheSeriesColour();
    void legendNamesWhatTheGuideLinesMark();
    void markerTextWritesTheValues();
    void tableFitsANarrowChart();
    void axisTitlesAreTheNewestFiles_data();
    void axisTitlesAreTheNewestFiles();

private:
    std::unique_ptr<GraphicsBase> view;
};

void TestSeriesLegend::init()
{
    view = std::make_unique<GraphicsBase>(0);
    view->resize(900, 560);
    view->resetChart({QStringLiteral("Power Meter")});
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TestSeriesLegend::cleanup()
{
    view.reset();
}

void TestSeriesLegend::eachSeriesTakesItsColourInDropOrder()
{
    for (const char *name : {"A", "B", "C"})
        dropText(*view, beamText(name, 0, 10, 0));
    QCOMPARE(view->droppedSeriesIds(), QList<int>({2, 3, 4}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(view->pathInfo(2 + i)->color(), seriescolours::palette(i));

    // A removed series' colour is the next one given; its id too, yet it is the newest.
    view->removeDroppedSeries(3);
    dropText(*view, beamText("D", 0, 10, 0));
    QCOMPARE(view->pathInfo(3)->name(), QStringLiteral("D"));
    QCOMPARE(view->pathInfo(3)->color(), seriescolours::palette(1));
    const SeriesLegend *legend = SeriesLegend::of(view.get());
    QVERIFY(legend);
    QStringList names;
    for (const SeriesLegend::Row &row : legend->rows())
        names << row.name;
    QCOMPARE(names, QStringList({"A", "C", "D"}));

    // The palette's colours are told apart: no two closer than a clear step in every channel.
    for (int i = 0; i < seriescolours::PaletteSize; ++i) {
        for (int j = i + 1; j < seriescolours::PaletteSize; ++j) {
            const QColor a = seriescolours::palette(i), b = seriescolours::palette(j);
            QVERIFY2(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                             + std::abs(a.blue() - b.blue())
                         > 120,
                     qPrintable(QStringLiteral("%1 and %2").arg(a.name(), b.name())));
        }
    }
}

void TestSeriesLegend::legendAndGuideLinesDrawnInTheSeriesColour()
{
    // Two beams side by side, their peaks 40° apart.
    dropText(*view, beamText("Left", -20, 8, 0));
    dropText(*view, beamText("Right", 20, 8, -2));
    QCoreApplication::processEvents();
    const QImage frame = view->grab().toImage();
    frame.save(QDir::temp().filePath("tst_serieslegend.png"));

    const SeriesLegend *legend = SeriesLegend::of(view.get());
    QVERIFY(legend && legend->isVisible());
    QCOMPARE(legend->rows().size(), 2);
    const QRectF plot = view->chartItem()->plotArea();
    QVERIFY2(legend->rowRect(0).top() >= plot.bottom(), "the table is under the plot");
    for (int row = 0; row < 2; ++row) {
        const PathInfo *info = view->pathInfo(legend->rows().at(row).id);
        const QColor colour = info->color();
        QCOMPARE(legend->rows().at(row).colour, colour);
        // The swatch, filled with the series' colour.
        const QRect swatch = legend->swatchRect(row).toAlignedRect().adjusted(1, 1, -1, -1);
        QCOMPARE(countCarrying(frame, swatch, colour, 0 /*exact*/),
                 swatch.width() * swatch.height());

        // The curve: its pixels in its colour at the peak.
        const PatternMarkers m = *info->patternMarkers();
        const QPointF peak = view->chartItem()->mapToPosition(m.peak);
        QVERIFY2(countCarrying(frame, QRect(int(peak.x()) - 3, int(peak.y()) - 3, 7, 7), colour)
                     > 3,
                 qPrintable(info->name()));
        // The guide lines: the peak's and the -3 crossings' verticals, dashed in its colour, and
        // none of them black.
        for (int number : {1, 3, 4}) {
            const QLineF line = info->guideLine(number)->line();
            QVERIFY(info->guideLine(number)->isVisible());
            const int x = qRound(line.x1());
            const QRect column(x - 1, int(std::min(line.y1(), line.y2())) + 4, 3,
                               int(std::abs(line.dy())) - 8);
            QVERIFY2(countTinted(frame, column, colour) > column.height() / 3,
                     qPrintable(QStringLiteral("%1, line %2").arg(info->name()).arg(number)));
            QCOMPARE(countCarrying(frame, column, Qt::black, 90), 0);
        }
    }
    // The other series' colour is nowhere on this one's peak line.
    const PathInfo *left = view->pathInfo(2);
    const QLineF peakLine = left->guideLine(1)->line();
    const QRect column(qRound(peakLine.x1()) - 1, int(peakLine.y1()) - 40, 3, 30);
    QCOMPARE(countTinted(frame, column, view->pathInfo(3)->color()), 0);

    // Back on the live trend the table goes and the chart takes its room again.
    view->showLiveTrend();
    QVERIFY(!legend->isVisible());
    QCOMPARE(view->chartItem()->margins().bottom(), 0);
}

void TestSeriesLegend::legendNamesWhatTheGuideLinesMark()
{
    dropText(*view, beamText("Sinc", 0, 10, 0));
    QCoreApplication::processEvents();
    const SeriesLegend *legend = SeriesLegend::of(view.get());
    QCOMPARE(legend->rows().size(), 1);
    const MarkerText &text = legend->rows().first().values;
    // The beam of nulls every 10°: peak at 0, 0 dB, -3 width 8.86°, side lobes 13.26 dB down
    // at ±14.3°, nulls at ±10°.
    QVERIFY2(text.peak == QStringLiteral("0.05, 0.00")
                 || text.peak == QStringLiteral("-0.05, 0.00"),
             qPrintable(text.peak));
    QVERIFY2(std::abs(text.width.toDouble() - 2 * beam::halfPowerU() * 10) < 0.1,
             qPrintable(text.width));
    const QStringList lobes = text.sideLobes.split(QStringLiteral(" / "));
    QCOMPARE(lobes.size(), 2);
    for (const QString &lobe : lobes)
        QVERIFY2(std::abs(lobe.toDouble() + 13.26) < 0.05, qPrintable(text.sideLobes));
    const QStringList nulls = text.nulls.split(QStringLiteral(" / "));
    QCOMPARE(nulls.size(), 2);
    QVERIFY2(std::abs(nulls.at(0).toDouble() + 10) <= 0.1
                 && std::abs(nulls.at(1).toDouble() - 10) <= 0.1,
             qPrintable(text.nulls));
    // The null lines stand where the table says.
    const QLineF null = view->pathInfo(2)->guideLine(8)->line();
    QVERIFY(view->pathInfo(2)->guideLine(8)->isVisible());
    QVERIFY(std::abs(null.x1()
                     - view->chartItem()->mapToPosition(QPointF(nulls.at(1).toDouble(), 0)).x())
            < 1.5);

    // The row is written: dark text in each of its columns beyond the swatch, in a picture of the
    // chart as the export takes it (a grab of the view).
    const QImage frame = view->grab().toImage();
    const QRect row = legend->rowRect(0).toAlignedRect();
    const QRect heading = legend->rowRect(-1).toAlignedRect();
    QVERIFY(countCarrying(frame, row, QColor(20, 20, 20), 200) > 100);
    QVERIFY(countCarrying(frame, heading, QColor(90, 90, 90), 150) > 100);
}

void TestSeriesLegend::markerTextWritesTheValues()
{
    PatternMarkers m = findPatternMarkers({{0, -10}, {1, -5}, {2, 0}, {3, -6}, {4, -2}, {5, -9}});
    const MarkerText text = markerText(m);
    QCOMPARE(text.peak, QStringLiteral("2.00, 0.00"));
    QCOMPARE(text.width, QStringLiteral("1.10"));
    // No left null, so no left lobe: a dash, never a 0.
    QCOMPARE(text.sideLobes, QStringLiteral("\u2013 / -2.00"));
    QCOMPARE(text.nulls, QStringLiteral("\u2013 / 3.00"));
    const MarkerText none = markerText(PatternMarkers());
    QCOMPARE(none.peak, QStringLiteral("\u2013"));
}

// The chart of the panel's window is about 760 px wide: the table's last column is whole in it.
void TestSeriesLegend::tableFitsANarrowChart()
{
    dropText(*view, beamText("H-plane cut 2.4 GHz", 1.5, 10, 0));
    for (const int width : {900, 760, 560}) {
        view->resize(width, 560);
        QCoreApplication::processEvents();
        const SeriesLegend *legend = SeriesLegend::of(view.get());
        QVERIFY(legend->isVisible());
        const QRectF table = legend->sceneBoundingRect();
        const QRectF chart = view->chartItem()->geometry();
        QVERIFY2(table.left() >= chart.left() && table.right() <= chart.right() + 0.5,
                 qPrintable(QStringLiteral("%1 px: table %2..%3, chart %4..%5")
                                .arg(width)
                                .arg(table.left())
                                .arg(table.right())
                                .arg(chart.left())
                                .arg(chart.right())));
    }
}

void TestSeriesLegend::axisTitlesAreTheNewestFiles_data()
{
    // Each step: a file with a header naming both columns ("x name|y name"), one without
    // ("-"), or "remove" for the removal of the newest series; then the titles shown.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("header") << QStringList{"Angle|Gain"} << QStringList{"Angle", "Gain"};
    QTest::newRow("none") << QStringList{"-"} << QStringList{"", ""};
    QTest::newRow("header, then none clears them")
        << QStringList{"Angle|Gain", "-"} << QStringList{"", ""};
    QTest::newRow("none, then header")
        << QStringList{"-", "Angle|Gain"} << QStringList{"Angle", "Gain"};
    QTest::newRow("two headers: the newest")
        << QStringList{"Angle|Gain", "Azimuth|Level"} << QStringList{"Azimuth", "Level"};
    QTest::newRow("header, none, newest removed")
        << QStringList{"Angle|Gain", "-", "remove"} << QStringList{"Angle", "Gain"};
    QTest::newRow("header, header, none, newest removed")
        << QStringList{"Angle|Gain", "Azimuth|Level", "-", "remove"}
        << QStringList{"Azimuth", "Level"};
}

void TestSeriesLegend::axisTitlesAreTheNewestFiles()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, titles);

    QTemporaryDir dir;
    QList<int> added;
    int n = 0;
    for (const QString &step : steps) {
        if (step == QLatin1String("remove")) {
            view->removeDroppedSeries(added.takeLast());
            continue;
        }
        const QString path = dir.filePath(QStringLiteral("cut%1.csv").arg(++n));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        if (step != QLatin1String("-"))
            file.write(step.toUtf8().replace('|', ',') + "\n");
        file.write(QStringLiteral("%1,-10\n%2,0\n%3,-8\n").arg(n).arg(n + 1).arg(n + 2).toUtf8());
        file.close();
        const QList<int> before = view->droppedSeriesIds();
        dropFile(*view, path);
        for (int id : view->droppedSeriesIds()) {
            if (!before.contains(id))
                added.append(id);
        }
    }
    QVERIFY(view->showsDroppedSeries());
    QCOMPARE(axisOf(*view, Qt::Horizontal)->titleText(), titles.at(0));
    QCOMPARE(axisOf(*view, Qt::Vertical)->titleText(), titles.at(1));
}

QTEST_MAIN(TestSeriesLegend)
#include "tst_serieslegend.moc"
