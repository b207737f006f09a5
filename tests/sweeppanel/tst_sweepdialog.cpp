// The path-loss sweep dialog on the simulated bench: the meter's control over a real
// pseudo-terminal, as the window holds it, and the simulator's generator over its socket.
#include "graphicsbase.h"
#include "metercontrol.h"
#include "operatortools.h"
#include "seriescolours.h"
#include "simbench.h"
#include "sweepdialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace QtCharts;

namespace {

// Both the plan typed into the dialog and the counts expected of it use this number.
constexpr int points = 5;

// A bench with the meter open and polling, as the window leaves it after an open.
struct Bench
{
    // Members are destroyed in reverse order: the meter first, then the simulator behind its
    // device, and last the folder that holds the record.
    QTemporaryDir dir;
    SimBench sim;
    MeterControl meter;

    QString recordPath() const { return dir.filePath(QStringLiteral("record")); }
    QByteArray record() const
    {
        // The file is read afresh on each call, so the size of one result can serve as a mark in a
        // later one. A record that cannot be opened reads as empty.
        QFile file(recordPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool start(const QStringList &more = {})
    {
        if (!sim.start(QStringList{QStringLiteral("--record"), recordPath()} + more))
            return false;
        // open() returning true is not enough: the meter is ready when opened arrives.
        // QSignalSpy::wait() counts only signals that come after it is called, so opened has to
        // come from the event loop and not from within open().
        QSignalSpy opened(&meter, &MeterControl::opened);
        if (!meter.open(sim.device(), 115200) || !opened.wait(10000))
            return false;
        meter.startPolling();
        return true;
    }
};

void fillPlan(SweepDialog &dialog, quint16 port, double dwellSeconds = 3.0)
{
    // Fields are found by object name, so a widget renamed in the dialog must be renamed here too.
    // The call sets the settling limit to 1.0 dB; a test that wants a tighter one has to set it
    // afterwards.
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditGenerator"))
        ->setText(QStringLiteral("127.0.0.1:%1").arg(port));
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditFrom"))->setText(QStringLiteral("1 GHz"));
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditTo"))->setText(QStringLiteral("18GHz"));
    dialog.findChild<QSpinBox *>(QStringLiteral("spinBoxPoints"))->setValue(points);
    dialog.findChild<QSpinBox *>(QStringLiteral("spinBoxSettleCount"))->setValue(3);
    // The simulated meter's noise without averaging: settled well within a dB.
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxSettleDb"))->setValue(1.0);
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxDwell"))
        ->setValue(dwellSeconds);
}

bool click(SweepDialog &dialog, const char *name)
{
    auto *button = dialog.findChild<QPushButton *>(QLatin1String(name));
    // QPushButton::click() does nothing on a disabled button. Without this check a test would go
    // on to wait its full time for a sweep that never began.
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// Runs the sweep a button starts to its end; done: every point measured.
bool sweepThrough(SweepDialog &dialog, const char *button)
{
    // False covers three cases: the button could not be clicked, no end came within 120 seconds,
    // or the sweep ended before its last point.
    QSignalSpy ended(&dialog, &SweepDialog::sweepEnded);
    if (!click(dialog, button) || !ended.wait(120000))
        return false;
    return ended.first().at(0).toBool();
}

// The blobs of exactly colour within rect of the image: markers, each its own.
QVector<QPoint> blobs(const QImage &image, const QRect &rect, const QColor &colour)
{
    QVector<QPoint> centres;
    // One flag per pixel of the whole image, row by row: in an image 820 wide, pixel (3, 2) is
    // entry 2 * 820 + 3 = 1643. rect must therefore lie inside the image, which checkMarkers()
    // sees to.
    QVector<bool> seen(image.width() * image.height(), false);
    // QColor::rgb() carries full alpha, and so does pixel() on a Format_RGB32 image; in a format
    // with alpha the comparison could fail on equal colours.
    const QRgb wanted = colour.rgb();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (seen[y * image.width() + x] || image.pixel(x, y) != wanted)
                continue;
            // A flood fill with its own stack. Pixels are marked seen when pushed, not when taken,
            // so none enters the sums twice.
            QVector<QPoint> stack{QPoint(x, y)};
            seen[y * image.width() + x] = true;
            qint64 sx = 0, sy = 0, n = 0;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                sx += p.x();
                sy += p.y();
                ++n;
                // Only the four side neighbours join a blob; areas that touch at a corner count as
                // two.
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (!rect.contains(q) || seen[q.y() * image.width() + q.x()]
                        || image.pixel(q) != wanted)
                        continue;
                    seen[q.y() * image.width() + q.x()] = true;
                    stack.append(q);
                }
            }
            if (n >= 9) // a marker's fill, not a stray pixel of the same shade
                centres.append(QPoint(int(sx / n), int(sy / n)));
        }
    }
    return centres;
}

// The markers of series drawn in the plot area, checked against where the series puts them.
void checkMarkers(SweepDialog &dialog, QScatterSeries *series, const QColor &colour, int expected)
{
    auto *view = dialog.findChild<QChartView *>(QStringLiteral("chartViewLoss"));
    // A QVERIFY that fails in here marks the test as failed but returns only from this helper; the
    // calling test runs on.
    QVERIFY(view);
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The chart's plot area is used directly as image pixels, which holds while the view shows the
    // chart unscaled from its top left corner. Keeping to the plot area leaves out a legend entry
    // of the same colour.
    const QRect plot = dialog.chart()->plotArea().toAlignedRect().intersected(image.rect());
    const QVector<QPoint> found = blobs(image, plot, colour);
    // Overlapping markers would merge into one blob and fail this count, so the points must lie
    // well apart on the chart.
    QCOMPARE(found.size(), expected);
    QCOMPARE(series->count(), expected);
    for (const QPointF &value : series->points()) {
        const QPointF at = dialog.chart()->mapToPosition(value, series);
        bool near = false;
        // Nearness is the sum of both distances: 3 across and 2 down is 5 and passes, 3 and 3 is 6
        // and does not.
        for (const QPoint &centre : found)
            near = near || (QPointF(centre) - at).manhattanLength() < 6;
        QVERIFY2(near, qPrintable(QStringLiteral("no marker at %1,%2").arg(at.x()).arg(at.y())));
    }
}

// The record holds a reading asked after offset bytes: polling goes on.
bool pollsAfter(const Bench &bench, int offset)
{
    // offset is a size of the record taken earlier, so requests already written by then lie before
    // it and cannot match.
    return QTest::qWaitFor([&] { return bench.record().indexOf("GET?", offset) >= 0; }, 5000);
}

} // namespace

// Each test builds its own Bench ahead of the dialog, so the meter the dialog points to outlives
// it.
class TestSweepDialog : public QObject
{
    Q_OBJECT

private slots:
    void throughThenPathIsDrawnAndBecomesTheOffsetTable();
    void unsettledPointsAreMarkedAndResumeFinishesTheSweep();
    void leavingMidSweepTurnsTheOutputOffAndPollingGoesOn_data();
    void leavingMidSweepTurnsTheOutputOffAndPollingGoesOn();
};

void TestSweepDialog::throughThenPathIsDrawnAndBecomesTheOffsetTable()
{
    Bench bench;
    QVERIFY(bench.start());
    QTemporaryDir folder;
    QMainWindow window;
    auto *trend = new GraphicsBase(0, &window);
    auto *readout = new QLabel(&window);
    OperatorTools tools(&window, trend, readout, folder.path());
    // The dialog is a child of window but lives on the stack. Declared after window, it is
    // destroyed first and leaves the parent's list; the other way round, window would delete an
    // object it must not.
    SweepDialog dialog(&bench.meter, &window);
    dialog.setTableFolder([&] { return folder.filePath(QStringLiteral("records")); });
    // The test makes this connection itself: it is the way by which the table chosen in the dialog
    // reaches tools.
    QObject::connect(&dialog, &SweepDialog::offsetTableChosen, &tools,
                     &OperatorTools::applyOffsetTable);
    dialog.resize(820, 520);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    fillPlan(dialog, bench.sim.generatorPort());

    QVERIFY(sweepThrough(dialog, "pushButtonMeasureThrough"));
    QVERIFY(dialog.through());
    QCOMPARE(dialog.through()->points().size(), points);
    // Nothing is in the path yet, so the loss should be 0 dB; the half dB is room for the noise of
    // unaveraged readings.
    for (const OffsetPoint &point : dialog.through()->points())
        QVERIFY2(std::fabs(point.lossDb) < 0.5, qPrintable(QString::number(point.lossDb)));
    // A through is kept apart as the reference and does not count as a sweep result.
    QVERIFY(!dialog.lastResult());

    const QString cable = SimBench::writeCable(folder.filePath(QStringLiteral("cable.s2p")));
    QVERIFY(bench.sim.control(QStringLiteral("path ") + cable));
    QVERIFY(sweepThrough(dialog, "pushButtonStart"));
    // Taken before the checks and the drawing, so that pollsAfter() below looks only at what the
    // meter was asked once the sweep had ended.
    const int endedAt = bench.record().size();
    QVERIFY(dialog.lastResult());
    const QVector<SweepResult::Loss> losses = dialog.lastResult()->losses();
    QCOMPARE(losses.size(), points);
    for (const SweepResult::Loss &loss : losses)
        QVERIFY2(std::fabs(loss.dB - SimBench::cableLossDb(loss.hz)) < 0.5,
                 qPrintable(QStringLiteral("%1 Hz: %2 dB").arg(loss.hz).arg(loss.dB)));
    QTest::qWait(100); // the chart repaints after the last point
    checkMarkers(dialog, dialog.settledSeries(), seriescolours::palette(0), points);
    QVERIFY(pollsAfter(bench, endedAt));

    QVERIFY(click(dialog, "pushButtonUseAsTable"));
    // Checked right after the click with no wait: the table has to be written, chosen and applied
    // within the click itself.
    QVERIFY(tools.tableOffset().isActive());
    const OffsetTable &table = tools.tableOffset().table();
    QVERIFY(table.path.startsWith(folder.filePath(QStringLiteral("records"))));
    QCOMPARE(table.points().size(), points);
    // The table must give back the sweep's own points in the same order, with equal frequencies
    // and losses within 0.01 dB.
    for (int i = 0; i < points; ++i) {
        QCOMPARE(table.points()[i].hz, losses[i].hz);
        QVERIFY(std::fabs(table.points()[i].lossDb - losses[i].dB) < 0.01);
    }
}

void TestSweepDialog::unsettledPointsAreMarkedAndResumeFinishesTheSweep()
{
    Bench bench;
    QVERIFY(bench.start());
    // Each frequency change lifts the reading 5 dB, falling over 10 s: no point settles in 0.5 s.
    QVERIFY(bench.sim.control(QStringLiteral("drift 5 10000")));
    SweepDialog dialog(&bench.meter);
    dialog.resize(820, 520);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    fillPlan(dialog, bench.sim.generatorPort(), 0.5);
    // Set after fillPlan(), which would put 1.0 back. At 5 dB over 10 s the reading falls about
    // 0.25 dB in a dwell of 0.5 s if it falls evenly, far more than 0.01.
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxSettleDb"))->setValue(0.01);

    // Stopped after two points, then resumed with the same plan though the fields changed.
    QSignalSpy ended(&dialog, &SweepDialog::sweepEnded);
    // Aborts from within the signal that shows the second point, which is why exactly two points
    // are expected below. QXYSeries emits pointsReplaced for replace(), not for append(), so the
    // test depends on the dialog redrawing the series as a whole.
    QObject::connect(dialog.unsettledSeries(), &QXYSeries::pointsReplaced, &dialog, [&] {
        if (dialog.unsettledSeries()->count() == 2)
            click(dialog, "pushButtonAbort");
    });
    QVERIFY(click(dialog, "pushButtonStart"));
    QVERIFY(ended.wait(60000));
    QCOMPARE(ended.first().at(0).toBool(), false);
    QCOMPARE(bench.sim.lastGeneratorSetting(), QStringLiteral("OUTP OFF"));
    QVERIFY(dialog.lastResult());
    QCOMPARE(dialog.lastResult()->points.size(), 2);
    // The handler must be gone before the resume, or it would abort again if the series were drawn
    // with two points once more.
    QObject::disconnect(dialog.unsettledSeries(), &QXYSeries::pointsReplaced, &dialog, nullptr);

    // The field now says 9 while the stopped sweep was planned with 5. A resume that read the
    // fields again would show up in the count of points below.
    dialog.findChild<QSpinBox *>(QStringLiteral("spinBoxPoints"))->setValue(9);
    QVERIFY(sweepThrough(dialog, "pushButtonResume"));
    QVERIFY(dialog.lastResult());
    QCOMPARE(dialog.lastResult()->points.size(), points);
    // A sweep ends as done when every point is measured, even if none of them settled.
    for (const SweepPoint &point : dialog.lastResult()->points)
        QVERIFY(!point.settled);
    QCOMPARE(dialog.settledSeries()->count(), 0);
    QCOMPARE(dialog.unsettledSeries()->count(), points);

    // Hollow red rings: red pixels around each point, the point's own centre left unfilled.
    QTest::qWait(100);
    auto *view = dialog.findChild<QChartView *>(QStringLiteral("chartViewLoss"));
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPointF &value : dialog.unsettledSeries()->points()) {
        const QPoint at = dialog.chart()->mapToPosition(value, dialog.unsettledSeries()).toPoint();
        // Looks at the 15 by 15 pixels around the point. A thin ring has blended edges, so a range
        // of reds is taken instead of one exact colour: (200, 60, 60) counts, while (255, 128,
        // 128), red half mixed with white, does not.
        int red = 0;
        for (int dy = -7; dy <= 7; ++dy)
            for (int dx = -7; dx <= 7; ++dx) {
                const QColor c = image.pixelColor(at + QPoint(dx, dy));
                red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        QVERIFY2(red >= 12, qPrintable(QString::number(red)));
        const QColor centre = image.pixelColor(at);
        QVERIFY(!(centre.red() > 150 && centre.green() < 90 && centre.blue() < 90));
    }
}

void TestSweepDialog::leavingMidSweepTurnsTheOutputOffAndPollingGoesOn_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("dialog closed") << false;
    QTest::newRow("dialog destroyed with its window") << true;
}

void TestSweepDialog::leavingMidSweepTurnsTheOutputOffAndPollingGoesOn()
{
    QFETCH(bool, destroy);
    Bench bench;
    QVERIFY(bench.start());
    QVERIFY(bench.sim.control(QStringLiteral("drift 5 10000")));
    // Held by pointer so that the test can delete the window, and the dialog as its child, in the
    // middle of a sweep. After the reset dialog points to nothing valid, so it is used only in the
    // other branch.
    auto window = std::make_unique<QWidget>();
    auto *dialog = new SweepDialog(&bench.meter, window.get());
    dialog->show();
    // With a dwell of 30 s the first point outlasts the wait of up to 10 s for the output, so the
    // sweep is still running when the test leaves it.
    fillPlan(*dialog, bench.sim.generatorPort(), 30.0);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxSettleDb"))->setValue(0.01);

    // The first point cannot settle: the sweep is under way with the output on.
    QVERIFY(click(*dialog, "pushButtonStart"));
    QVERIFY(QTest::qWaitFor(
        [&] { return bench.sim.generatorLog().contains(QStringLiteral("OUTP ON")); }, 10000));
    QVERIFY(dialog->isRunning());
    if (destroy) {
        window.reset();
    } else {
        dialog->close();
        // Closing only asks the sweep to end; the event loop has to run before isRunning() turns
        // false.
        QVERIFY(QTest::qWaitFor([&] { return !dialog->isRunning(); }, 10000));
        QVERIFY(!dialog->isVisible());
    }
    // Waited for, since the command reaches the simulator over a socket.
    QVERIFY(QTest::qWaitFor(
        [&] { return bench.sim.lastGeneratorSetting() == QStringLiteral("OUTP OFF"); }, 5000));
    QVERIFY(bench.meter.isPolling());
    // isPolling() alone is only the meter's word for it; the record shows that requests really go
    // out after the sweep was left.
    const int leftAt = bench.record().size();
    QVERIFY(pollsAfter(bench, leftAt));
    // Nothing after the output off: no frequency or output setting follows it.
    QTest::qWait(500);
    QCOMPARE(bench.sim.lastGeneratorSetting(), QStringLiteral("OUTP OFF"));
}

// Widgets and charts need a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestSweepDialog)
#include "tst_sweepdialog.moc"
