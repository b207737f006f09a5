// The readout and the trend: what a reading shows, a power beyond the sensor's range, which
// clock ticks plot a point, a pause in the curve, the hourly restart, "Replot", the chart period,
// the statistics row's room and its own reset.
#include "tst_mainwindow.h"

#include "graphicsbase.h"
#include "mypathitem.h"
#include "operatortools.h"
#include "pathinfo.h"
#include "sentreplies.h"
#include "statisticsrow.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QAction>
#include <QChart>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

// Points are expected only from tick(), since the clock timer is stopped right after the window is
// made; that makes the number of points and their x values exact. The other trend tests start the
// same way.
void TestMainWindow::readoutShowsTwoDecimalsAndPlotsShownValue()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));

    // The reply has two fields that go separate ways: -42.567 is rounded to "-42.57" for
    // labelCurrentPower, while the display text after the comma appears unchanged in
    // labelShowText. The doubled backslash puts the two characters \n into the control command
    // instead of a real line break.
    QVERIFY(sim.control(QStringLiteral("reply RETURN:GET -42.567dBm,-42.57 dBm\\n")));
    // The reply arrives through a later poll, so this comparison waits with the event loop
    // running. Once it holds, the second label can be compared at once.
    QTRY_COMPARE(child<QLabel>("labelCurrentPower")->text(), QStringLiteral("-42.57"));
    QCOMPARE(child<QLabel>("labelShowText")->text(), QStringLiteral("-42.57 dBm"));
    tick();
    // The chart receives the value as shown, rounded to two decimals.
    QCOMPARE(trendPoints(), QVector<QPointF>({QPointF(0.0, -42.57)}));
}

void TestMainWindow::readingAfterStaleLinesIsShown_data()
{
    QTest::addColumn<QString>("stale");
    // Lines before the reading's own reply that belong to no poll.
    QTest::newRow("a setting's late confirmation") << "OK";
    QTest::newRow("a refusal") << "RETURN:ERR";
    QTest::newRow("the tail of a line cut off at the wait's end") << "25dB";
}

// The stale line and the good reading come as one answer to a single poll, for example "OK"
// followed by "RETURN:GET -42.50dBm,-42.50 dBm". The window has to pass over the first line and
// show the second.
void TestMainWindow::readingAfterStaleLinesIsShown()
{
    QFETCH(QString, stale);
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));

    QVERIFY(
        sim.control(QStringLiteral("reply %1\\nRETURN:GET -42.50dBm,-42.50 dBm\\n").arg(stale)));
    QTRY_COMPARE(child<QLabel>("labelShowText")->text(), QStringLiteral("-42.50 dBm"));
    QCOMPARE(child<QLabel>("labelCurrentPower")->text(), QStringLiteral("-42.50"));
}

void TestMainWindow::readoutTextIsNeverCutOff_data()
{
    QTest::addColumn<QString>("displayText");
    QTest::addColumn<bool>("fullSize");
    QTest::newRow("short text keeps 120 px") << "4.40 uW" << true;
    QTest::newRow("long text shrinks to fit") << "-100.00 dBm -100.00 dBm" << false;
}

void TestMainWindow::readoutTextIsNeverCutOff()
{
    QFETCH(QString, displayText);
    QFETCH(bool, fullSize);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));

    QVERIFY(sim.control(QStringLiteral("reply RETURN:GET -10.00dBm,%1\\n").arg(displayText)));
    QLabel *readout = child<QLabel>("labelShowText");
    QTRY_COMPARE(readout->text(), displayText);
    // Measured with the label's font after the text has arrived, so a size chosen for this text is
    // the one that counts.
    const int textWidth = QFontMetrics(readout->font()).horizontalAdvance(displayText);
    QVERIFY2(textWidth <= readout->contentsRect().width(),
             qPrintable(QStringLiteral("text %1 px wide in a %2 px readout")
                            .arg(textWidth)
                            .arg(readout->contentsRect().width())));
    // Compares two truth values: the short text must be at exactly 120 pixels, and the long one
    // must not be, so it has to fit by shrinking and not because the label is wide enough.
    QCOMPARE(readout->font().pixelSize() == 120, fullSize);
}

void TestMainWindow::noReadingIsNeitherShownPlottedNorRecorded_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("reply the link cannot use") << "RETURN:GET garbage";
    // The instrument's own word that it has no reading, and fields left empty: never 0 dBm.
    QTest::newRow("errors instead of numbers") << "RETURN:GET ERR,ERR";
    QTest::newRow("empty fields") << "RETURN:GET ,";
    // A number that is none: drawn it would break the curve's scale, recorded it reads "nan".
    QTest::newRow("not a number") << "RETURN:GET nan,nan dBm";
    QTest::newRow("infinite") << "RETURN:GET -inf,-inf dBm";
}

void TestMainWindow::noReadingIsNeitherShownPlottedNorRecorded()
{
    QFETCH(QString, reply);
    QTemporaryDir folder;
    QVERIFY(createWindow(QStringLiteral("language:en\nIP:\nPath:%1\nInterval:1\nPeriod:10\n")
                             .arg(folder.path())
                             .toUtf8()));
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(1));

    QVERIFY(sim.control(QStringLiteral("reply %1\\n").arg(reply)));
    QTRY_COMPARE(child<QLabel>("labelCurrentPower")->text(), QStringLiteral("--"));
    QCOMPARE(child<QLabel>("labelShowText")->text(), QStringLiteral("No reading"));
    tick();
    QCOMPARE(trendPoints().size(), 1);
    saveValue();
    QCOMPARE(lastRecordLine(folder.path()).section(QLatin1Char(','), 1),
             QStringLiteral("0.05,0,,"));

    // Time went on meanwhile: the next reading lands two ticks after the first.
    QVERIFY(waitForReading());
    tick();
    QCOMPARE(trendPoints().size(), 2);
    QCOMPARE(trendPoints().last().x(), 2.0 / 60.0);
    QVERIFY(trendPoints().last().y() < 50.0);
}

void TestMainWindow::beyondRangeIsShownAndRecordedButNeverPlotted_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("over");
    QTest::newRow("SCPI's 9.9E37") << "scpi" << true;
    QTest::newRow("OVER") << "over" << true;
    QTest::newRow("dashes") << "dashes" << true;
    QTest::newRow("-9.9E37 UNDER") << "under" << false;
}

void TestMainWindow::beyondRangeIsShownAndRecordedButNeverPlotted()
{
    QFETCH(QString, form);
    QFETCH(bool, over);
    const QString shown = over ? QStringLiteral("Over range") : QStringLiteral("Under range");
    QTemporaryDir folder;
    QTemporaryDir scratch;
    QVERIFY(createRecordingWindow(folder.path()));
    // Limits the simulated readings lie within: a reading counted outside would show.
    auto *tools = window->findChild<OperatorTools *>();
    OperatorSettings limits;
    limits.upperLimit = 0.0;
    limits.lowerLimit = -100.0;
    tools->applySettings(limits);
    timer("clockTimer")->stop();
    const QString states = scratch.filePath(QStringLiteral("states.txt"));
    SimulatedInstrument sim;
    QVERIFY(sim.start({QStringLiteral("--states"), states}));
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(1));

    QVERIFY(sim.control(QStringLiteral("range ") + form));
    QLabel *readout = child<QLabel>("labelShowText");
    QTRY_COMPARE(readout->text(), shown);
    QCOMPARE(child<QLabel>("labelCurrentPower")->text(), QStringLiteral("--"));
    // Each of two more polls answered beyond range, and a tick after it.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(waitForReading());
        tick();
    }
    QCOMPARE(readout->text(), shown);
    QCOMPARE(trendPoints().size(), 1);
    QCOMPARE(tools->liveTrend().summary().count, 1);
    QCOMPARE(child<QLabel>("labelOutside")->text(), QStringLiteral("Outside limits 0"));

    // No power, and the text the instrument displayed, as the simulator says it sent it.
    saveValue();
    QVector<SentReply> replies = readSentReplies(states);
    while (!replies.isEmpty() && replies.last().request != "GET?")
        replies.removeLast();
    QVERIFY(!replies.isEmpty() && !replies.last().display.isEmpty());
    const QStringList row = lastRecordLine(folder.path()).split(QLatin1Char(','));
    QCOMPARE(row.size(), 5);
    QCOMPARE(row.at(3), QString());
    QCOMPARE(row.at(4), replies.last().display);

    QVERIFY(sim.control(QStringLiteral("range off")));
    QTRY_VERIFY(child<QLabel>("labelCurrentPower")->text() != QLatin1String("--"));
    tick();
    QCOMPARE(trendPoints().size(), 2);
    QCOMPARE(tools->liveTrend().summary().count, 2);
    QVERIFY2(readout->styleSheet().isEmpty(), "a reading within the limits is not red");
}

void TestMainWindow::stoppedPollPlotsNothing()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(1));

    // Emitting the link's own signal puts the window through its failure path without a real send
    // error: one message box, and the read timer stops.
    emit link()->errors(QStringLiteral("Failed to send cmd."));
    QCOMPARE(takeBoxes().size(), 1);
    QVERIFY(!timer("readTimer")->isActive());
    tick();
    tick();
    QVERIFY2(trendPoints().size() == 1, "the last reading is not plotted again while no poll runs");
}

void TestMainWindow::languageSwitchPlotsTheReadingNotTheEmptyReadout()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    tick();
    QVERIFY(waitForReading());
    timer("readTimer")->stop();
    const double shown = child<QLabel>("labelCurrentPower")->text().toDouble();

    // The form's texts empty the readout; the chart plots the reading the instrument sent, not
    // the empty label as 0 dBm.
    child<QAction>("actionCN")->trigger();
    QVERIFY(child<QLabel>("labelCurrentPower")->text().isEmpty());
    tick();
    QCOMPARE(trendPoints().size(), 2);
    QCOMPARE(trendPoints().last(), QPointF(1.0 / 60.0, shown));
    tick();
    QVERIFY2(trendPoints().size() == 2, "a reading is plotted once");
}

void TestMainWindow::trendStartsOverAfterOneHour()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    // A one-minute window keeps the hour of ticks cheap to draw.
    child<QSpinBox>("spinBoxChartPeriod")->setValue(1);
    QTest::mouseClick(child<QPushButton>("btnSetChartPeriod"), Qt::LeftButton);
    timer("readTimer")->stop();

    // Readings reported as the link reports them, one per tick, for x = 0 to 60 minutes.
    for (int second = 0; second <= 3600; ++second) {
        emit link()->updatePower(-20.0 - (second % 7), QStringLiteral("reading"));
        tick();
    }
    QVector<QPointF> points = trendPoints();
    QCOMPARE(points.last(), QPointF(60.0, -20.0 - (3600 % 7)));
    QCOMPARE(points.size(), 61); // the chart keeps one minute

    emit link()->updatePower(-30.0, QStringLiteral("reading"));
    tick();
    QCOMPARE(trendPoints(), QVector<QPointF>({QPointF(0.0, -30.0)}));
}

void TestMainWindow::replotRestartsCurveWithoutStoppingPoll()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(2));

    QTest::mouseClick(child<QPushButton>("btnResetChart"), Qt::LeftButton);
    QVERIFY(trendPoints().isEmpty());
    QVERIFY(timer("readTimer")->isActive());
    QVERIFY(waitForReading());
    tick();
    QCOMPARE(trendPoints().size(), 1);
    // Time starts again as well. The two earlier points were at 0 and 1/60, so a curve that was
    // merely emptied would go on at 2/60.
    QCOMPARE(trendPoints().first().x(), 0.0);
}

void TestMainWindow::chartPeriodSetsWindowAndTitle()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));

    child<QSpinBox>("spinBoxChartPeriod")->setValue(3);
    QTest::mouseClick(child<QPushButton>("btnSetChartPeriod"), Qt::LeftButton);

    auto *chart = window->findChild<GraphicsBase *>();
    QCOMPARE(chart->xPeriod(), 3);
    // value(0) gives null when the chart has no horizontal axis, and the cast passes null on, so
    // the check below fails cleanly.
    auto *axisX
        = qobject_cast<QtCharts::QValueAxis *>(chart->chartItem()->axes(Qt::Horizontal).value(0));
    QVERIFY(axisX);
    QCOMPARE(axisX->min(), 0.0);
    QCOMPARE(axisX->max(), 3.0);
    QCOMPARE(axisX->titleText(), QStringLiteral("Last 3 minutes"));
}

namespace {

struct Ink
{
    int dark = 0; // near black: the readout's own colour
    int red = 0; // the limit alarm's colour
};

// The pixels of image that differ from its background (its most frequent colour), by colour.
Ink inkOf(const QImage &image)
{
    // One count for each distinct colour, so the sorting below looks at colours instead of going
    // over the pixels again.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The strict comparison keeps the first colour met when two are equally frequent. For an empty
    // image neither loop runs and both counts stay 0.
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    Ink ink;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QColor colour(it.key());
        if (it.key() == background)
            continue;
        // Two separate ranges with a gap between them: (60, 60, 60) is dark, (200, 30, 30) is red,
        // and a grey from a smoothed glyph edge such as (150, 150, 150) counts as neither.
        if (colour.red() < 100 && colour.green() < 100 && colour.blue() < 100)
            ink.dark += it.value();
        else if (colour.red() > 150 && colour.green() < 80 && colour.blue() < 80)
            ink.red += it.value();
    }
    return ink;
}

} // namespace

void TestMainWindow::readoutDrawsItsText_data()
{
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<double>("upperLimit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    const double noLimit = qInf();
    const QString reading = QStringLiteral("reply RETURN:GET -42.57dBm,-42.57 dBm\\n");
    QTest::newRow("reading") << reading << noLimit << "-42.57 dBm" << false;
    QTest::newRow("reading outside the limits") << reading << -100.0 << "-42.57 dBm" << true;
    QTest::newRow("no reading") << "reply RETURN:GET garbage\\n"
                                << noLimit << "No reading" << false;
    // Beyond the sensor's range is a breach whatever the limits.
    QTest::newRow("over range") << "range scpi" << noLimit << "Over range" << true;
    QTest::newRow("under range") << "range under" << noLimit << "Under range" << true;
}

void TestMainWindow::readoutDrawsItsText()
{
    QFETCH(QString, instruction);
    QFETCH(double, upperLimit);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    QVERIFY(createWindow());
    if (qIsFinite(upperLimit)) {
        OperatorSettings limits;
        limits.upperLimit = upperLimit;
        window->findChild<OperatorTools *>()->applySettings(limits);
    }
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(sim.control(instruction));
    QLabel *readout = child<QLabel>("labelShowText");
    QTRY_COMPARE(readout->text(), shown);
    // Before the next reading changes the text.
    timer("readTimer")->stop();

    // The label as the window draws it, not the label alone.
    const QRect area(readout->mapTo(window.get(), QPoint(0, 0)), readout->size());
    const QImage image = window->grab(area).toImage();
    const Ink ink = inkOf(image);
    // A 120-pixel bold line of ten characters covers some twenty thousand pixels; a few
    // glyphs, or the text at a small size, would be far fewer.
    const int expected = 10000;
    const QString seen = QStringLiteral("%1 dark and %2 red pixels in the %3 x %4 readout")
                             .arg(ink.dark)
                             .arg(ink.red)
                             .arg(image.width())
                             .arg(image.height());
    QVERIFY2((red ? ink.red : ink.dark) >= expected, qPrintable(seen));
    QVERIFY2((red ? ink.dark : ink.red) == 0, qPrintable(seen));
}

// Ticks without a new reading (the poll stopped) leave a break in the curve: the points before
// and after are not joined.
void TestMainWindow::pauseInTheReadingsBreaksTheCurve()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(3));
    meter()->stopPolling();
    QVERIFY(settle());
    tick();
    tick();
    meter()->startPolling(0);
    QVERIFY(plotReadings(2));

    const QVector<QPointF> drawn
        = window->findChild<GraphicsBase *>()->pathInfo(1)->pathItem()->points();
    QCOMPARE(drawn.size(), 6);
    QVERIFY2(std::isnan(drawn.at(3).x()), "no break between the stretches");
    for (int i : {0, 1, 2, 4, 5})
        QVERIFY(!std::isnan(drawn.at(i).x()));
}

void TestMainWindow::statisticsRowFitsAt1120Pixels_data()
{
    QTest::addColumn<bool>("relative");
    QTest::newRow("limits counted") << false;
    QTest::newRow("limits off in relative mode") << true;
}

// At the window's opening width every figure of the row shows whole, the widest ones included.
void TestMainWindow::statisticsRowFitsAt1120Pixels()
{
    QFETCH(bool, relative);
    QVERIFY(createWindow());
    window->resize(1120, 726);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *row = child<StatisticsRow>("statisticsRow");
    QVERIFY(row);
    TrendStatistics::Summary summary;
    summary.count = 3600;
    summary.minimumDbm = -123.45;
    summary.maximumDbm = -100.01;
    summary.meanDbm = -111.11;
    summary.deviationDb = 10.55;
    summary.peakToAverageDb = 10.99;
    row->showSummary(summary, 3255, true, relative);
    QCoreApplication::processEvents();
    QTRY_VERIFY(row->isVisible());

    const QRect inside = row->contentsRect();
    const QRect shown = row->visibleRegion().boundingRect();
    const QList<QLabel *> labels = row->findChildren<QLabel *>();
    QVERIFY(labels.size() >= 7);
    for (const QLabel *label : labels) {
        if (!label->isVisibleTo(row))
            continue;
        const QRect place = label->geometry();
        const QString what = QStringLiteral("%1 at %2,%3 %4x%5 in %6 wide")
                                 .arg(label->text())
                                 .arg(place.x())
                                 .arg(place.y())
                                 .arg(place.width())
                                 .arg(place.height())
                                 .arg(inside.width());
        QVERIFY2(inside.contains(place) && shown.contains(place), qPrintable(what));
        QVERIFY2(place.width() >= label->sizeHint().width(), qPrintable(what));
    }
}

// "Reset statistics" starts the figures and the count over; the curve and the readings for the
// export stay, unlike "Replot".
void TestMainWindow::resetStatisticsLeavesTheTrend()
{
    QVERIFY(createWindow());
    timer("clockTimer")->stop();
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(plotReadings(3));
    auto *row = child<StatisticsRow>("statisticsRow");
    QVERIFY(row);
    const QVector<QPointF> before = trendPoints();
    QCOMPARE(before.size(), 3);
    QCOMPARE(child<QLabel>("labelCount")->text(), QStringLiteral("Count 3"));

    QAction *reset = row->resetAction();
    QVERIFY(reset);
    QVERIFY(row->actions().contains(reset));
    reset->trigger();

    QCOMPARE(child<QLabel>("labelCount")->text(), QStringLiteral("Count 0"));
    QCOMPARE(trendPoints(), before);
    QCOMPARE(int(window->findChild<OperatorTools *>()->liveTrend().readings().size()), 3);
    QVERIFY(plotReadings(1));
    QCOMPARE(child<QLabel>("labelCount")->text(), QStringLiteral("Count 1"));
    QCOMPARE(trendPoints().size(), 4);
}
