// Dropped files read off the window's thread: a long read beside a polling panel, and a read
// cancelled, followed by another drop, or cut short by the window closing.
#include "chartdrop.h"
#include "droppedfilequeue.h"
#include "graphicsbase.h"
#include "mainwindow.h"
#include "metercontrol.h"
#include "mypathitem.h"
#include "pathinfo.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Sweeps whose x goes forth and back across 0 to 999, a beam in y; written in blocks.
bool writeSweeps(const QString &path, int lines, int perSweep)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; i < lines; ++i) {
        const int sweep = i / perSweep;
        const int at = i % perSweep;
        const int x = (sweep % 2 ? perSweep - 1 - at : at) * 999 / (perSweep - 1);
        const double u = (x - 499.5) / 60.0;
        const double y = 10 * std::log10(std::pow(std::sin(u) / u, 2) + 1e-4) + 0.1 * (sweep % 7);
        block += QByteArray::number(x) + ',' + QByteArray::number(y, 'f', 1) + '\n';
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    return file.write(block) == block.size();
}

QMimeData *filesData(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

} // namespace

class TestDropRead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pollingGoesOnWhileALargeFileIsRead();
    void cancelledReadAddsNothingAndTheNextDropIsRead();
    void secondDropIsReadAfterTheFirst();
    void chartClosedDuringARead();
    void readStaysUnderWayUntilItsFileIsHandedOn();

private:
    QTemporaryDir folder;
    QString large;
    QString small;
};

void TestDropRead::initTestCase()
{
    QVERIFY(folder.isValid());
    large = folder.filePath("sweeps.csv");
    QVERIFY(writeSweeps(large, 6000000, 1000)); // 58 MB
    small = folder.filePath("loss.csv");
    QFile file(small);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Frequency,Loss\n1,-0.5\n2,-1\n3,-1.5\n");
}

// The panel polls the instrument while a file of repeated sweeps is read: a reading is answered
// and shown before the read is over, and the file is shown whole after it.
void TestDropRead::pollingGoesOnWhileALargeFileIsRead()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    QLineEdit *port = window->findChild<QComboBox *>("comboBoxCom")->lineEdit();
    port->clear();
    QTest::keyClicks(port, sim.devicePath());
    QTest::mouseClick(window->findChild<QPushButton *>("btnOpen"), Qt::LeftButton);
    MeterControl *meter = window->findChild<MeterControl *>();
    QVERIFY(QTest::qWaitFor([meter] { return !meter->isOpening(); }, 10000));
    QVERIFY(window->findChild<QPushButton *>("btnClose")->isEnabled());

    auto *chart = window->findChild<GraphicsBase *>();
    int readingsDuringTheRead = 0;
    int readingsAfterIt = 0;
    connect(window->findChild<SerialLogic *>(), &SerialLogic::updatePower, this,
            [&](double dBm, const QString &) {
                if (!std::isfinite(dBm))
                    return;
                (chart->isReadingDrop() ? readingsDuringTheRead : readingsAfterIt) += 1;
            });
    QSignalSpy finished(chart, &GraphicsBase::dropFinished);
    std::unique_ptr<QMimeData> data(filesData({large}));
    // Just after a reading, so that the next poll falls into the read.
    QVERIFY(QSignalSpy(window->findChild<SerialLogic *>(), &SerialLogic::updatePower).wait(15000));
    readingsAfterIt = 0;
    sim.clearReceived();
    startDragOntoChart(*chart, *data);
    QVERIFY(chart->isReadingDrop());
    QVERIFY(finished.wait(120000));
    QVERIFY2(readingsDuringTheRead > 0, "no reading was taken while the file was read");
    QVERIFY(sim.received().contains("GET?\n"));

    const PathInfo *dropped = chart->pathInfo(2);
    QVERIFY(dropped);
    QCOMPARE(dropped->name(), QStringLiteral("sweeps"));
    QVERIFY(chart->showsDroppedSeries());
    // The sweeps keep their order: the kept points go forth and back as often as the file.
    const QVector<QPointF> kept = dropped->series()->pointsVector();
    int turns = 0;
    double direction = 0;
    for (int i = 1; i < kept.size(); ++i) {
        const double step = kept[i].x() - kept[i - 1].x();
        if (step == 0)
            continue;
        turns += step * direction < 0;
        direction = step;
    }
    QCOMPARE(turns, 5999);
    MyPathItem *item = dropped->pathItem();
    QVERIFY(item->isPaintedAside());
    QVERIFY(item->hasPicture() || QSignalSpy(item, &MyPathItem::pictureReady).wait(120000));
}

void TestDropRead::cancelledReadAddsNothingAndTheNextDropIsRead()
{
    GraphicsBase chart(0, nullptr);
    chart.resize(800, 450);
    chart.resetChart({"Power Meter"});
    chart.show();
    QSignalSpy started(&chart, &GraphicsBase::dropStarted);
    QSignalSpy finished(&chart, &GraphicsBase::dropFinished);
    std::unique_ptr<QMimeData> data(filesData({large, small}));
    startDragOntoChart(chart, *data);
    QVERIFY(chart.isReadingDrop());
    chart.cancelDrop();
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    QVERIFY(!chart.isReadingDrop());
    // The end of the cancelled read, and anything else waiting, comes and goes.
    QTest::qWait(50);
    QCOMPARE(chart.droppedSeriesIds(), QList<int>());
    QCOMPARE(finished.count(), 1);

    std::unique_ptr<QMimeData> next(filesData({small}));
    dragOntoChart(chart, *next);
    QCOMPARE(chart.droppedSeriesIds(), QList<int>{2});
    QCOMPARE(chart.pathInfo(2)->name(), QStringLiteral("Frequency"));
    QCOMPARE(started.count(), 2);
    QCOMPARE(finished.count(), 2);
}

// A drop while a file is read adds to that drop: one start and one end, the files shown in the
// order they came.
void TestDropRead::secondDropIsReadAfterTheFirst()
{
    GraphicsBase chart(0, nullptr);
    chart.resize(800, 450);
    chart.resetChart({"Power Meter"});
    chart.show();
    QSignalSpy started(&chart, &GraphicsBase::dropStarted);
    QSignalSpy finished(&chart, &GraphicsBase::dropFinished);
    std::unique_ptr<QMimeData> first(filesData({large}));
    std::unique_ptr<QMimeData> second(filesData({small}));
    startDragOntoChart(chart, *first);
    startDragOntoChart(chart, *second);
    QVERIFY(finished.wait(120000));
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(chart.droppedSeriesIds(), (QList<int>{2, 3}));
    QCOMPARE(chart.pathInfo(2)->name(), QStringLiteral("sweeps"));
    QCOMPARE(chart.pathInfo(3)->name(), QStringLiteral("Frequency"));
}

// The chart goes while its file is read, and while the picture of a dense curve is painted.
void TestDropRead::chartClosedDuringARead()
{
    for (bool painting : {false, true}) {
        auto chart = std::make_unique<GraphicsBase>(0, nullptr);
        chart->resize(800, 450);
        chart->resetChart({"Power Meter"});
        chart->show();
        std::unique_ptr<QMimeData> data(filesData({large}));
        if (painting) {
            QSignalSpy changed(chart.get(), &GraphicsBase::droppedSeriesChanged);
            startDragOntoChart(*chart, *data);
            QVERIFY(changed.wait(120000));
            QVERIFY(chart->pathInfo(2)->pathItem()->isPaintedAside());
        } else {
            startDragOntoChart(*chart, *data);
            QVERIFY(chart->isReadingDrop());
        }
        chart.reset();
        // What the workers still deliver finds nobody.
        QTest::qWait(100);
    }
}

// A small file is read before the window's thread next looks at its events: the read is still
// under way until its result is handed on, and a file dropped meanwhile waits behind it.
void TestDropRead::readStaysUnderWayUntilItsFileIsHandedOn()
{
    DroppedFileQueue queue(64 * 1024 * 1024, 800);
    QStringList handed;
    connect(&queue, &DroppedFileQueue::fileRead, this,
            [&](const QString &path, const DroppedFile &) { handed << path; });
    queue.append({small});
    // The worker is done long before this; its report has not been delivered.
    QThread::msleep(300);
    QVERIFY(queue.isBusy());
    queue.append({large});
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 2, 120000);
    QCOMPARE(handed, (QStringList{small, large}));
    QVERIFY(!queue.isBusy());
}

QTEST_MAIN(TestDropRead)
#include "tst_dropread.moc"
