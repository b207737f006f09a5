/*
 * Drives the operator tools through a real window: readings go to the chart and the tools
 * together, menu actions are triggered by object name, and the results are read back from labels,
 * saved files and signals. Each test starts with a new window and an empty settings folder, built
 * in init and taken down in cleanup. File questions and the port check are replaced by functions
 * of the test, so no file dialog waits for a user and a port can vanish at will. Where a restart
 * matters, a second set of tools is built on the same folder.
 */
#include "../chart/chartdrop.h"
#include "chartcaption.h"
#include "chartexport.h"
#include "graphicsbase.h"
#include "meterstate.h"
#include "offsettable.h"
#include "operatortools.h"
#include "optionsdialog.h"
#include "pathinfo.h"
#include "statisticsrow.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QtCharts/QLineSeries>
#include <QtTest>

#include <memory>

// The tools on a bare window with a chart and a readout, as the panel hands them over.
class TestOperatorTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statisticsFollowTheLiveSeries();
    void limitsColourTheReadoutAndCountBothWays();
    void exportsReadBack();
    void chartPictureLeavesOutTheChartsButton();
    void chartPictureTellsItsMomentBesideTheRecord();
    void zeroAgeSinceTheOpen();
    void reopenOnlyWhenChosenAndTheDeviceCameBack_data();
    void reopenOnlyWhenChosenAndTheDeviceCameBack();
    void settingsSurviveARestart();
    void droppedSeriesRemovedFromTheToolsMenu();
    void offsetTableHoldsTheFieldAndComesBackAtTheNextStart();
    void rememberedTableThatIsGoneIsNotedNotApplied();
    void optionsApplyATableOnlyWhenAccepted();

private:
    void plot(double dBm, const QString &text = QStringLiteral("x"));
    QLabel *statusLabel(const char *name) const;

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QMainWindow> window;
    // The window's widget tree owns the chart and the readout, so these pointers are good only
    // between init and cleanup.
    GraphicsBase *chart = nullptr;
    QLabel *readout = nullptr;
    OperatorTools *tools = nullptr;
    // Seconds since the start of the test's trend; each plotted point takes the next one, so no
    // two points share an x value.
    int second = 0;
};

void TestOperatorTools::init()
{
    folder = std::make_unique<QTemporaryDir>();
    window = std::make_unique<QMainWindow>();
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    chart = new GraphicsBase(0);
    chart->resetChart({"Power Meter"});
    readout = new QLabel;
    layout->addWidget(readout);
    layout->addWidget(chart);
    window->setCentralWidget(central);
    tools = new OperatorTools(window.get(), chart, readout, folder->path());
    layout->addWidget(tools->statisticsRow());
    window->resize(900, 600);
    window->show();
    // Many checks use isVisible, which is false for widgets in a window that is not shown, so the
    // test waits here until the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    second = 0;
}

void TestOperatorTools::cleanup()
{
    // The window goes first, while the folder its tools were given still exists.
    window.reset();
    folder.reset();
}

// Feeds one reading to the chart and to the tools, because each holds its own trend and the two
// must cover the same points. The x value is in minutes: 61 calls cover 0 to 1.0.
void TestOperatorTools::plot(double dBm, const QString &text)
{
    chart->updateChart(1, QPointF(second++ / 60.0, dBm));
    tools->readingPlotted(dBm, text);
}

// A text dragged from another program onto the chart.
void dropText(GraphicsBase *chart, const QString &text)
{
    QMimeData data;
    data.setText(text);
    dragOntoChart(*chart, data);
}

// The caption of a picture saved with no instrument known.
QStringList nothingKnown()
{
    // Only the time is filled in. The tests use these lines for the height of the caption band, so
    // it does not matter that this moment is slightly later than the picture's.
    ChartContext context;
    context.time = QDateTime::currentDateTime();
    return ChartCaption::lines(context);
}

QLabel *TestOperatorTools::statusLabel(const char *name) const
{
    return window->statusBar()->findChild<QLabel *>(name);
}

void TestOperatorTools::statisticsFollowTheLiveSeries()
{
    chart->setXPeriod(1);
    // Seventy points with room for 61 drop the first nine, which leaves 21 at -10 and 40 at -20.
    // The maximum therefore stays at -10, and the series and the summary must have dropped the
    // same nine.
    for (int i = 0; i < 70; ++i)
        plot(i < 30 ? -10.0 : -20.0);
    // The chart keeps 61 points at one minute; the statistics describe the same ones.
    QCOMPARE(chart->pathInfo(1)->series()->count(), 61);
    QCOMPARE(tools->liveTrend().summary().count, 61);
    QCOMPARE(tools->liveTrend().summary().maximumDbm, -10.0);
    auto *count = tools->statisticsRow()->findChild<QLabel *>("labelCount");
    QCOMPARE(count->text(), QString("Count 61"));

    tools->trendCleared();
    QCOMPARE(tools->liveTrend().summary().count, 0);
    QCOMPARE(count->text(), QString("Count 0"));
}

void TestOperatorTools::limitsColourTheReadoutAndCountBothWays()
{
    OperatorSettings chosen;
    chosen.upperLimit = -15.0;
    chosen.lowerLimit = -25.0;
    tools->applySettings(chosen);
    // The line items stay when the limits are switched off and are only hidden, which is why the
    // end of this test can still use both pointers.
    QVERIFY(chart->limitLine(0) && chart->limitLine(1));

    const QList<double> readings{-20.0, -14.0, -20.0, -26.0, -20.0};
    const QList<bool> red{false, true, false, true, false};
    for (int i = 0; i < readings.size(); ++i) {
        // readingShown sets the readout's colour, while plot feeds the trend and the count. Each
        // reading goes both ways, and -14 and -26 must still add only one each to the count.
        tools->readingShown(readings[i], true);
        plot(readings[i]);
        QVERIFY2(
            readout->styleSheet().contains("d00000") == red[i],
            qPrintable(
                QString("reading %1: style '%2'").arg(readings[i]).arg(readout->styleSheet())));
    }
    auto *outside = tools->statisticsRow()->findChild<QLabel *>("labelOutside");
    QCOMPARE(outside->text(), QString("Outside limits 2"));
    QVERIFY(outside->isVisible());
    tools->readingShown(100.0, false);
    QVERIFY2(readout->styleSheet().isEmpty(), "no reading is never an alarm");

    // In relative mode the readout shows dB against the instrument's reference: the limits, in
    // dBm, neither colour nor count it, and the row says so.
    tools->readingShown(-14.0, true, true);
    chart->updateChart(1, QPointF(second++ / 60.0, -14.0));
    tools->readingPlotted(-14.0, QStringLiteral("+0.12 dB"), true);
    QVERIFY2(readout->styleSheet().isEmpty(), qPrintable(readout->styleSheet()));
    QCOMPARE(outside->text(), QString("Limits off in relative mode"));
    // The ordinary reading brings the count back as 3: the 2 from before relative mode were kept
    // and the relative reading was not added.
    plot(-14.0);
    QCOMPARE(outside->text(), QString("Outside limits 3"));

    tools->trendCleared();
    QCOMPARE(outside->text(), QString("Outside limits 0"));
    tools->applySettings(OperatorSettings());
    QVERIFY(!outside->isVisible());
    QVERIFY(!chart->limitLine(0)->isVisible() && !chart->limitLine(1)->isVisible());
}

void TestOperatorTools::exportsReadBack()
{
    for (int i = 0; i < 20; ++i)
        plot(-30.0 + i % 4, QString::fromUtf8("%1 µW").arg(-30.0 + i % 4, 0, 'f', 2));

    // There is one answer per triggered action, in order, because takeFirst needs an entry for
    // each question. The two picture saves differ only in the ending of the name, and the empty
    // answer stands for a cancelled question.
    QStringList answers{folder->filePath("chart.png"), folder->filePath("chart.svg"),
                        folder->filePath("trend.csv"), QString()};
    QStringList captions;
    tools->setSaveFileQuestion(
        [&](QWidget *, const QString &caption, const QString &, const QString &) {
            captions << caption;
            return answers.takeFirst();
        });
    window->findChild<QAction *>("actionSaveChartPicture")->trigger();
    window->findChild<QAction *>("actionSaveChartPicture")->trigger();
    window->findChild<QAction *>("actionSaveTrendData")->trigger();
    window->findChild<QAction *>("actionSaveTrendData")->trigger(); // cancelled: nothing happens
    QCOMPARE(captions,
             QStringList({"Save Chart Picture", "Save Chart Picture", "Export Trend Data",
                          "Export Trend Data"}));
    QCOMPARE(window->findChild<QAction *>("actionSaveChartPicture")->shortcut(),
             QKeySequence(QKeySequence::Save));

    // The picture is the chart at its size under the caption's band, and the curve's colour is
    // in it.
    const QImage image(folder->filePath("chart.png"));
    // Sizes are compared in device pixels. On a screen with a ratio of 2, a chart of 800 x 400
    // under a band of 40 gives a picture of 1600 x 880.
    QCOMPARE(image.size(),
             (chart->size() + QSize(0, captionBandHeight(chart, nothingKnown())))
                 * chart->devicePixelRatioF());
    const QColor curve = chart->pathInfo(1)->series()->color();
    bool curveSeen = false;
    for (int y = 0; y < image.height() && !curveSeen; ++y) {
        for (int x = 0; x < image.width() && !curveSeen; ++x)
            curveSeen = image.pixelColor(x, y) == curve;
    }
    QVERIFY2(curveSeen, "no pixel of the curve's colour in the picture");

    QFile svg(folder->filePath("chart.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    int paths = 0;
    // The loop also ends at a parse error, so hasError has to be asked before the number of paths
    // means anything.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("path"))
            ++paths;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(paths > 0);

    QFile csv(folder->filePath("trend.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    QByteArray bytes = csv.readAll();
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBFTime,"), "a spreadsheet needs the mark to read UTF-8");
    // The mark is three bytes long and would otherwise stick to the header. Skipping the empty
    // part after the last newline leaves the header and 20 rows.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 21);
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(',');
        QCOMPARE(fields.size(), 3);
        QVERIFY(QDateTime::fromString(fields[0], Qt::ISODateWithMs).isValid());
        // Row i holds reading i - 1, so row 6 has -30 + 5 % 4 = -29. The display text was made
        // with the same two decimals, so it can be rebuilt from the power field.
        QCOMPARE(fields[1].toDouble(), -30.0 + (i - 1) % 4);
        QCOMPARE(fields[2], QString::fromUtf8("%1 µW").arg(fields[1]));
    }
}

void TestOperatorTools::chartPictureLeavesOutTheChartsButton()
{
    // The text is a name followed by x and y pairs, here six points. After the drop the chart
    // shows the control that must not appear in the picture.
    dropText(chart, "Beam,0,-10,1,-5,2,0,3,-6,4,-2,5,-9");
    QWidget *control = chart->shownSeriesControl();
    QVERIFY(control && control->isVisible());
    tools->setSaveFileQuestion([&](QWidget *, const QString &, const QString &, const QString &) {
        return folder->filePath("pattern.png");
    });
    window->findChild<QAction *>("actionSaveChartPicture")->trigger();
    QVERIFY(control->isVisible());

    control->hide();
    // The expected picture is a grab with the control hidden by hand. Both images are brought to
    // RGB32, since images of different formats do not compare equal, and the caption band is cut
    // off the saved one because the grab has none.
    const QImage withoutControl = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    control->show();
    const QImage saved(folder->filePath("pattern.png"));
    const int band = int(captionBandHeight(chart, nothingKnown()) * chart->devicePixelRatioF());
    QCOMPARE(saved.copy(0, band, saved.width(), saved.height() - band)
                 .convertToFormat(QImage::Format_RGB32),
             withoutControl);
}

void TestOperatorTools::chartPictureTellsItsMomentBesideTheRecord()
{
    MeterState state;
    state.setIdentity("OMX731 RF Power Meter,SN-4711,FW 1.0");
    state.setFrequency(InstrumentFrequency::fromText("2.4GHz"));
    state.setOffset(1.5);
    state.setAverageCount(64);
    state.setRelative(true);
    const OffsetTableRead read
        = readOffsetTableFile(QStringLiteral(OMX_OFFSET_TABLE_FIXTURES "/cable_mhz_db.s2p"));
    QVERIFY(read.table);
    tools->applyOffsetTable(*read.table);
    const QString records = folder->filePath("DataRecord");
    // The tools get the state by address and the folder through a function, so both locals must
    // live until the picture is saved.
    tools->setPictureSource(&state, [&] { return records; });
    for (int i = 0; i < 20; ++i)
        plot(-30.0 + i % 4);
    // The panel's chart is 740 pixels wide: the second line breaks there.
    chart->setFixedWidth(740);
    // Lets pending layout work run, so that the picture and the later grab are made at the new
    // width.
    QCoreApplication::processEvents();

    QString suggested;
    const QString path = folder->filePath("captioned.png");
    // The file name keeps whole seconds only. A picture saved at 12:00:00.900 is named 12:00:00,
    // which would lie before a start taken at 12:00:00.850, so the start is set back by one
    // second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    tools->setSaveFileQuestion(
        [&](QWidget *, const QString &, const QString &suggestion, const QString &) {
            suggested = suggestion;
            return path;
        });
    window->findChild<QAction *>("actionSaveChartPicture")->trigger();

    // Beside the record, named by the moment.
    QCOMPARE(QFileInfo(suggested).absolutePath(), records);
    const QString name = QFileInfo(suggested).fileName();
    QVERIFY2(name.startsWith("chart-") && name.endsWith(".png"), qPrintable(name));
    // The prefix takes six characters and the time pattern is 17 long, so mid cuts out just the
    // moment.
    const QDateTime named
        = QDateTime::fromString(name.mid(6, 17), QStringLiteral("yyyy-MM-dd-hhmmss"));
    QVERIFY2(named >= before && named <= QDateTime::currentDateTime(), qPrintable(name));

    // The band above the plot holds the caption: dark text on white, over most of its width for
    // the second line, while the plot itself is below it as the chart shows it.
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    const qreal ratio = chart->devicePixelRatioF();
    // The expected caption is rebuilt with the moment taken from the name, so that its band can be
    // compared with the one in the picture.
    const QStringList caption = ChartCaption::lines(chartContextOf(state, read.table->path, named));
    const int band = int(captionBandHeight(chart, caption) * ratio);
    QCOMPARE(image.height(), int(chart->height() * ratio) + band);
    int inked = 0;
    int rightmost = 0;
    for (int y = 0; y < band; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++inked;
                rightmost = qMax(rightmost, x);
            }
        }
    }
    QVERIFY2(inked > 300, qPrintable(QString::number(inked)));
    QVERIFY2(rightmost > image.width() / 2, qPrintable(QString::number(rightmost)));
    QCOMPARE(image.copy(0, band, image.width(), image.height() - band),
             chart->grab().toImage().convertToFormat(QImage::Format_RGB32));
    // What it says.
    QVERIFY(caption.join(' ').contains("SN-4711"));
    QVERIFY(caption.join(' ').contains("cable_mhz_db.s2p"));
}

void TestOperatorTools::zeroAgeSinceTheOpen()
{
    QLabel *age = statusLabel("labelZeroAge");
    QVERIFY(age && !age->isVisible());
    tools->linkOpened("/dev/ttyUSB0");
    QVERIFY(age->isVisible());
    QCOMPARE(age->text(), QString("Not zeroed since open"));
    tools->zeroSucceeded();
    QCOMPARE(age->text(), QString("Zeroed 0 min ago"));
    tools->linkOpened("/dev/ttyUSB0");
    QCOMPARE(age->text(), QString("Not zeroed since open"));
    tools->linkClosed();
    QVERIFY(!age->isVisible());
}

void TestOperatorTools::reopenOnlyWhenChosenAndTheDeviceCameBack_data()
{
    QTest::addColumn<bool>("autoReconnect");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("chosen") << true << "/dev/ttyUSB0" << true;
    QTest::newRow("not chosen") << false << "/dev/ttyUSB0" << false;
    // An empty port name marks a link that is not to be reopened, so the tools must stay quiet
    // although reconnecting is on.
    QTest::newRow("port not to reopen") << true << "" << false;
}

void TestOperatorTools::reopenOnlyWhenChosenAndTheDeviceCameBack()
{
    QFETCH(bool, autoReconnect);
    QFETCH(QString, port);
    QFETCH(bool, reopened);

    OperatorSettings chosen;
    chosen.autoReconnect = autoReconnect;
    tools->applySettings(chosen);
    bool present = true;
    // The check reads the local through a reference, so changing present changes what the next
    // tick sees.
    tools->setPortPresence([&](const QString &) { return present; });
    QSignalSpy reopen(tools, SIGNAL(reopenRequested(QString)));

    tools->linkOpened(port);
    tools->linkLost();
    // tick is invoked by name and runs at once, because the tools live in this thread, so the test
    // need not wait for a timer. A request needs the port seen as gone at one tick and back at a
    // later one.
    QMetaObject::invokeMethod(tools, "tick");
    QCOMPARE(reopen.count(), 0); // the dead device is still listed
    present = false;
    QMetaObject::invokeMethod(tools, "tick");
    present = true;
    QMetaObject::invokeMethod(tools, "tick");
    QCOMPARE(reopen.count(), reopened ? 1 : 0);
    if (!reopened)
        return;
    QCOMPARE(reopen.first().first().toString(), port);
    QCOMPARE(statusLabel("labelLinkNote")->text(), QString("Link lost: /dev/ttyUSB0"));
    tools->linkOpened(port);
    QCOMPARE(statusLabel("labelLinkNote")->text(), QString("Link regained: /dev/ttyUSB0"));
    QMetaObject::invokeMethod(tools, "tick");
    QCOMPARE(reopen.count(), 1);
}

void TestOperatorTools::settingsSurviveARestart()
{
    OperatorSettings chosen;
    chosen.upperLimit = 3.0;
    chosen.autoReconnect = true;
    tools->applySettings(chosen);
    QVERIFY(QFile::exists(folder->filePath("operator.ini")));
    QVERIFY2(!QFile::exists(folder->filePath("config.ini")), "the panel's own file is not touched");

    QMainWindow other;
    GraphicsBase otherChart(0);
    QLabel otherReadout;
    // Declared last, so it is destroyed first, before the window, chart and readout it was given.
    OperatorTools again(&other, &otherChart, &otherReadout, folder->path());
    QCOMPARE(again.settings().upperLimit.value_or(0.0), 3.0);
    QVERIFY(!again.settings().lowerLimit);
    QVERIFY(again.settings().autoReconnect);
}

void TestOperatorTools::droppedSeriesRemovedFromTheToolsMenu()
{
    auto *menu = window->findChild<QMenu *>("menuRemoveDroppedSeries");
    QVERIFY(menu);
    QCOMPARE(menu->title(), QString("&Remove Dropped Series"));
    QVERIFY2(!menu->menuAction()->isEnabled(), "nothing to remove before a drop");
    for (int i = 0; i < 5; ++i)
        plot(-30.0);

    // The live series has id 1, and the drops get 2 and 3 in order.
    dropText(chart, "Beam,0,-10,1,-5,2,0,3,-6,4,-2,5,-9");
    dropText(chart, "Loss,0,-1,1,-2");
    QVERIFY(menu->menuAction()->isEnabled());
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    QCOMPARE(
        texts,
        QStringList({"&1 Remove \"Beam\"", "&2 Remove \"Loss\"", "Remove &All Dropped Series"}));

    // The guide line is fetched before the removal, since pathInfo(2) is null afterwards. From
    // then on the pointer is only compared with the scene's items and not followed, because the
    // item may be gone.
    QGraphicsLineItem *beamPeak = chart->pathInfo(2)->guideLine(1);
    menu->actions().first()->trigger();
    QVERIFY(!chart->pathInfo(2));
    QVERIFY(chart->pathInfo(3));
    QCOMPARE(chart->scene()->items().count(beamPeak), 0);
    QCOMPARE(menu->actions().first()->text(), QString("&1 Remove \"Loss\""));

    window->findChild<QAction *>("actionRemoveAllDroppedSeries")->trigger();
    QVERIFY(chart->droppedSeriesIds().isEmpty());
    QVERIFY(!menu->menuAction()->isEnabled());
    QCOMPARE(chart->pathInfo(1)->series()->count(), 5);
    QCOMPARE(tools->liveTrend().summary().count, 5);
}

namespace {

// Counts the Enter keys that reach the window's own filter on the offset field.
class EnterCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
            ++count;
        // Returning false passes the event on, so counting does not change what the field does
        // with the key.
        return false;
    }
};

} // namespace

void TestOperatorTools::offsetTableHoldsTheFieldAndComesBackAtTheNextStart()
{
    auto *field = new QDoubleSpinBox(window->centralWidget());
    auto *setButton = new QPushButton(window->centralWidget());
    window->centralWidget()->layout()->addWidget(field);
    window->centralWidget()->layout()->addWidget(setButton);
    EnterCounter windowFilter;
    // Qt asks the filter installed last first. A filter added by attachOffsetField therefore sees
    // a key before this one and can keep it from the window.
    field->installEventFilter(&windowFilter); // as the window does, before the tools
    tools->attachOffsetField(field, setButton);
    QLabel *tableLabel = tools->offsetTableLabel();
    QLabel *note = statusLabel("labelOffsetTableNote");
    QVERIFY(note && !note->isVisible() && !tableLabel->isVisibleTo(window.get()));

    QSignalSpy due(tools, SIGNAL(tableOffsetDue()));
    tools->linkOpened("/dev/ttyUSB0");
    tools->frequencyConfirmed(50, "MHz");
    QVERIFY2(!tools->takeTableOffset(), "no table, no offset");

    const OffsetTableRead read
        = readOffsetTableFile(QStringLiteral(OMX_OFFSET_TABLE_FIXTURES "/cable_mhz_db.s2p"));
    QVERIFY(read.table);
    tools->applyOffsetTable(*read.table);
    QCOMPARE(due.count(), 1); // chosen on an open link at a known frequency
    // The interpolated 0.1283 comes out rounded to two decimals. The fallback of -1 turns a
    // missing offset into a failed comparison.
    QCOMPARE(tools->takeTableOffset().value_or(-1), 0.13); // 0.1 + 40/990 * 0.7
    QVERIFY2(tableLabel->text().startsWith("cable"), qPrintable(tableLabel->text()));
    QCOMPARE(tableLabel->toolTip(), "Offset table: " + read.table->path);
    QVERIFY(tableLabel->isVisibleTo(window.get()));
    QVERIFY(field->isReadOnly());
    QVERIFY(!setButton->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(windowFilter.count, 0);
    QTest::keyClicks(field, "5");
    QCOMPARE(field->value(), 0.0);

    tools->frequencyConfirmed(2.4, "GHz");
    QCOMPARE(tools->takeTableOffset().value_or(-1), 1.36);
    // An offset can be taken only once; the next confirmed frequency makes a new one available.
    QVERIFY(!tools->takeTableOffset());
    QVERIFY(!note->isVisible());
    tools->frequencyConfirmed(10, "GHz");
    QCOMPARE(tools->takeTableOffset().value_or(-1), 2.4);
    QVERIFY(note->isVisible());
    QCOMPARE(
        note->text(),
        QString("10 GHz is outside the offset table (10 MHz to 6 GHz): its end value is used"));

    // The export says which table the readings went through.
    plot(-20.0);
    const QString csvPath = folder->filePath("trend.csv");
    tools->setSaveFileQuestion(
        [&](QWidget *, const QString &, const QString &, const QString &) { return csvPath; });
    window->findChild<QAction *>("actionSaveTrendData")->trigger();
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The byte order mark comes first, before the table's line.
    QCOMPARE(csv.readLine(), "\xEF\xBB\xBF# Offset table: " + read.table->path.toUtf8() + "\n");
    QCOMPARE(csv.readLine(), QByteArray("Time,Power(dBm),Display\n"));

    tools->linkClosed();
    QVERIFY2(!note->isVisible(), "no frequency is confirmed on a closed link");

    {
        // Second tools on the same folder play the restart. They must know the table without
        // another choice, and 2400 MHz must give the same 1.36 as 2.4 GHz did.
        QMainWindow other;
        GraphicsBase otherChart(0);
        QLabel otherReadout;
        OperatorTools again(&other, &otherChart, &otherReadout, folder->path());
        QVERIFY(again.tableOffset().isActive());
        QCOMPARE(again.tableOffset().table().path, read.table->path);
        again.linkOpened("/dev/ttyUSB0");
        again.frequencyConfirmed(2400, "MHz");
        QCOMPARE(again.takeTableOffset().value_or(-1), 1.36);
    }

    // An empty table means none: the field and the button are freed, Enter reaches the window's
    // filter again, and the remembered path is erased.
    tools->applyOffsetTable(OffsetTable());
    QVERIFY(!field->isReadOnly());
    QVERIFY(setButton->isEnabled());
    QVERIFY(!tableLabel->isVisibleTo(window.get()));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(windowFilter.count, 1);
    QVERIFY(loadOffsetTablePath(folder->path()).isEmpty());
}

void TestOperatorTools::rememberedTableThatIsGoneIsNotedNotApplied()
{
    const QString path = folder->filePath("cable.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Frequency (GHz),Loss (dB)\n1,0.5\n2,1.5\n");
    file.close();
    const OffsetTableRead read = readOffsetTableFile(path);
    QVERIFY(read.table);
    tools->applyOffsetTable(*read.table);
    // The file is removed only after its table was applied, so the path is remembered but no
    // longer leads to a file.
    QVERIFY(QFile::remove(path));

    QMainWindow other;
    GraphicsBase otherChart(0);
    QLabel otherReadout;
    OperatorTools again(&other, &otherChart, &otherReadout, folder->path());
    QVERIFY(!again.tableOffset().isActive());
    auto *note = other.statusBar()->findChild<QLabel *>("labelOffsetTableNote");
    // This window is not shown, so isVisible would be false whatever the note does; isVisibleTo
    // asks whether the note would show along with the window.
    QVERIFY(note && note->isVisibleTo(&other));
    QCOMPARE(note->text(), QString("Offset table not loaded: cable.csv"));
    again.linkOpened("/dev/ttyUSB0");
    // With the table, 1.5 GHz would lie halfway between 0.5 and 1.5 dB and give 1.0, so an empty
    // result shows that nothing of the old table is used.
    again.frequencyConfirmed(1.5, "GHz");
    QVERIFY(!again.takeTableOffset());
    // The path stays chosen, so the table applies again once the file is back.
    QCOMPARE(loadOffsetTablePath(folder->path()), read.table->path);
}

// Tools > Options with the operator's clicks: Load then OK applies the table, Clear then Cancel
// keeps it.
void TestOperatorTools::optionsApplyATableOnlyWhenAccepted()
{
    const QString cable = QStringLiteral(OMX_OFFSET_TABLE_FIXTURES "/cable_mhz_db.s2p");
    tools->setOpenFileQuestion([&](QWidget *, const QString &, const QString &) { return cable; });
    const auto runOptions = [&](const char *button, QDialogButtonBox::StandardButton close) {
        // The clicks are queued before the action is triggered, because trigger returns only once
        // the modal dialog is closed. The zero timer then fires inside the dialog's own event
        // loop. Capturing button and close by reference works because this call is still running
        // at that time.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<OptionsDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->findChild<QPushButton *>(button)->click();
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(close)->click();
        });
        window->findChild<QAction *>("actionOptions")->trigger();
    };

    // Loading in the dialog only prepares a choice, so cancelling must leave the tools without a
    // table.
    runOptions("btnLoadOffsetTable", QDialogButtonBox::Cancel);
    QVERIFY(!tools->tableOffset().isActive());
    runOptions("btnLoadOffsetTable", QDialogButtonBox::Ok);
    QVERIFY(tools->tableOffset().isActive());
    QCOMPARE(loadOffsetTablePath(folder->path()), QFileInfo(cable).absoluteFilePath());
    runOptions("btnClearOffsetTable", QDialogButtonBox::Cancel);
    QVERIFY(tools->tableOffset().isActive());
    runOptions("btnClearOffsetTable", QDialogButtonBox::Ok);
    QVERIFY(!tools->tableOffset().isActive());
    QVERIFY(loadOffsetTablePath(folder->path()).isEmpty());
}

QTEST_MAIN(TestOperatorTools)
#include "tst_operatortools.moc"
