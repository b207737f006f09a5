// Construction, the settings file and the interface language; the fixture of all window tests.
#include "tst_mainwindow.h"

#include "graphicsbase.h"
#include "metercontrol.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QValueAxis>
#include <QtTest>

namespace {

// Object names of the groups that must stay disabled until a port is open. The connection group is
// left out because it has to be usable from the start. child() finds widgets by these names, so
// they must match the form letter for letter, odd spelling included.
const char *const otherGroups[]
    = {"groupBoxFrquency", "groupBoxOffset", "groupBoxAverageCount", "groupBoxRelState",
       "groupBoxSystem",   "groupBoxUnit",   "groupBoxChart",        "groupBoxStatistics"};

// Lets the data rows write "<app>" for a folder known only at run time: with the program in
// /opt/t, "<app>/DataRecord" becomes "/opt/t/DataRecord". Text without the mark comes back
// unchanged. The argument is a copy because replace() edits in place.
QString withAppDir(QString text)
{
    return text.replace(QLatin1String("<app>"), QCoreApplication::applicationDirPath());
}

} // namespace

// ---- fixture --------------------------------------------------------------------------------

void TestMainWindow::initTestCase()
{
    // The link logs every exchange at debug level; the failures are what matters here.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // A message box runs its own event loop, which still delivers timer ticks. So the slot can
    // answer a box while the test is held up in the very call that opened it.
    connect(&boxAnswerer, &QTimer::timeout, this, &TestMainWindow::answerModalBoxes);
    boxAnswerer.start(20);
}

// Runs after each test, and after each data row. The order matters: release a held box, destroy
// the window, remove the files, and count the boxes last so that one raised during the teardown is
// noticed too.
void TestMainWindow::cleanup()
{
    // The predicate may refer to locals of the test that has just returned, and the timer would go
    // on calling it.
    boxHeld = nullptr;
    // Destroying the window writes config.ini, so the file can only be removed afterwards. The
    // other way round, the settings would leak into the next test.
    window.reset();
    QFile::remove(configPath());
    QFile::remove(operatorIniPath());
    // Taking the boxes also empties the list, so a box left by this test is not held against the
    // next one, even when the check below fails.
    const QStringList left = takeBoxes();
    QVERIFY2(left.isEmpty(), qPrintable("message boxes nobody expected: " + left.join("; ")));
}

QString TestMainWindow::configPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
}

QString TestMainWindow::operatorIniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/operator.ini");
}

// Gives false when a file cannot be written in full or the window is not exposed in time. A null
// config means no config.ini at all, while an empty one that is not null writes an empty file.
bool TestMainWindow::createWindow(const QByteArray &config)
{
    // The old window writes config.ini as it goes, so it must be gone before the new file is put
    // down. Leaving this to the reset further on would also build the new window while the old one
    // still lived.
    window.reset();
    QFile::remove(configPath());
    if (!config.isNull()) {
        // The file object ends with this block, which flushes and closes it before the window
        // reads the settings.
        QFile file(configPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
            return false;
    }
    // The procedures' questions are the sensor cases' own: elsewhere a zero or a calibration
    // goes ahead at the press, unless the case wrote an operator.ini of its own.
    const QString operatorIni = operatorIniPath();
    // Written only when absent, so an operator.ini made by the case itself survives, also across a
    // second createWindow() in the same test. cleanup() removes either kind.
    if (!QFile::exists(operatorIni)) {
        QFile file(operatorIni);
        const QByteArray noQuestions(
            "[Procedures]\naskBeforeZero=false\naskBeforeCalibration=false\n");
        if (!file.open(QIODevice::WriteOnly) || file.write(noQuestions) != noQuestions.size())
            return false;
    }
    window.reset(new MainWindow);
    // Set before any open, so that the opening queries already run with the short waits.
    link()->setTimeouts(testWriteTimeoutMs, testReadTimeoutMs);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

// Found by type among the window's children. The pointer dies with the window, so fetch it again
// after each createWindow() or reset.
SerialLogic *TestMainWindow::link() const
{
    return window->findChild<SerialLogic *>();
}

MeterControl *TestMainWindow::meter() const
{
    return window->findChild<MeterControl *>();
}

// Spins the event loop until the control is idle and returns at once when it already is. False
// means the time ran out or there is no control, so callers wrap it in QVERIFY.
bool TestMainWindow::settle(int timeoutMs)
{
    MeterControl *control = meter();
    return control && QTest::qWaitFor([control] { return !control->isBusy(); }, timeoutMs);
}

QTimer *TestMainWindow::timer(const QString &name) const
{
    return child<QTimer>(name);
}

// Handles one box per tick, the active modal one. Modal dialogs that are not message boxes are
// left alone, and so is a box for as long as boxHeld says so.
void TestMainWindow::answerModalBoxes()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || (boxHeld && boxHeld()))
        return;
    // Recorded before the click, because the click closes the box and the waiting code may then go
    // on to its next one.
    boxes.append({box->windowTitle(), box->text()});
    // A box without an "Ok" button is rejected instead, so that the call waiting on it still
    // returns.
    if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}

// Returns and forgets what was recorded: title "Note" and text "Failed to send cmd." give "Note:
// Failed to send cmd.". A second call straight after returns an empty list.
QStringList TestMainWindow::takeBoxes()
{
    QStringList seen;
    for (const SeenBox &box : qAsConst(boxes))
        seen << box.title + QStringLiteral(": ") + box.text;
    boxes.clear();
    return seen;
}

// Starts the instrument only if the case has not done so already, which lets a case prepare faults
// first. False covers a failed open as well as a start that failed or an open still under way
// after ten seconds.
bool TestMainWindow::openWithButton(SimulatedInstrument &sim)
{
    if (!sim.isRunning() && !sim.start())
        return false;
    QLineEdit *edit = child<QComboBox>("comboBoxCom")->lineEdit();
    // keyClicks() inserts at the cursor, so text left in the box would end up in the path.
    edit->clear();
    QTest::keyClicks(edit, sim.devicePath());
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    // The open asks its questions from the event loop; it has ended once the control is no
    // longer opening.
    MeterControl *control = meter();
    if (!QTest::qWaitFor([control] { return !control->isOpening(); }, 10000))
        return false;
    // The window enables "Close" only after a successful open, so this tells a finished open from
    // a failed one.
    return child<QPushButton>("btnClose")->isEnabled();
}

// A copy of the chart's first series at this moment. It does not follow later points, so call it
// again after a tick. Without a line series the result is empty.
QVector<QPointF> TestMainWindow::trendPoints() const
{
    QtCharts::QChart *chart = window->findChild<GraphicsBase *>()->chartItem();
    auto *series = qobject_cast<QtCharts::QLineSeries *>(chart->series().value(0));
    return series ? series->pointsVector() : QVector<QPointF>();
}

// The spy starts here, so readings that came earlier do not count: the next one has to arrive
// within three seconds.
bool TestMainWindow::waitForReading()
{
    QSignalSpy readings(link(), SIGNAL(updatePower(double, QString)));
    return readings.wait(3000);
}

// The slot is called directly, so its effects are complete on return. Cases that count trend
// points stop clockTimer first, or its own ticks would add points between these.
void TestMainWindow::tick()
{
    QMetaObject::invokeMethod(window.get(), "timerOut", Qt::DirectConnection);
}

// The sum is checked at the end, so an extra point fails as surely as a missing one: starting at 0
// with count 2, only a trend of exactly 2 points passes.
bool TestMainWindow::plotReadings(int count)
{
    const int before = trendPoints().size();
    for (int i = 0; i < count; ++i) {
        if (!waitForReading())
            return false;
        tick();
    }
    return trendPoints().size() == before + count;
}

// ---- construction -------------------------------------------------------------------------

void TestMainWindow::comesUpClosedInEnglishWithDefaults()
{
    QVERIFY(createWindow());

    QCOMPARE(window->minimumSize(), QSize(1120, 800));
    QCOMPARE(window->size(), QSize(1120, 800));
    // isHidden() asks about the tool bar's own state, so the answer does not depend on whether the
    // window is on screen.
    QVERIFY2(child<QToolBar>("mainToolBar")->isHidden(), "the tool bar starts hidden");

    QVERIFY(child<QGroupBox>("groupBoxConnection")->isEnabled());
    for (const char *group : otherGroups)
        QVERIFY2(!child<QGroupBox>(group)->isEnabled(), group);
    QVERIFY(child<QComboBox>("comboBoxCom")->isEnabled());
    QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
    QVERIFY(!child<QPushButton>("btnClose")->isEnabled());
    for (const char *action : {"actionStart", "actionStop", "actionIP_Config"})
        QVERIFY2(!child<QAction>(action)->isEnabled(), action);

    // The frequency preset, in the MHz field's own range and decimals.
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("MHz"));
    auto *frequency = child<QDoubleSpinBox>("doubleSpinBoxFreq");
    QCOMPARE(frequency->value(), 50.0);
    QCOMPARE(frequency->decimals(), 3);
    // A property that was never set reads as an invalid variant, and toBool() on that is false. A
    // field that was never marked therefore passes too.
    QVERIFY(!frequency->property("outOfRange").toBool());

    // No settings file: English and the construction values.
    QVERIFY(child<QAction>("actionEN")->isChecked());
    QVERIFY(!child<QAction>("actionCN")->isChecked());
    const QString recordFolder = withAppDir(QStringLiteral("<app>/DataRecord"));
    QCOMPARE(child<QLineEdit>("lineEditPath")->text(), recordFolder);
    QCOMPARE(child<QLineEdit>("lineEditPath")->toolTip(), recordFolder);
    QVERIFY2(QFileInfo(recordFolder).isDir(), "the record folder is created");
    QCOMPARE(child<QSpinBox>("spinBoxInterval")->value(), 1);
    QCOMPARE(child<QSpinBox>("spinBoxChartPeriod")->value(), 10);

    QCOMPARE(child<QLabel>("labelIdn")->text(), QString());
    QCOMPARE(child<QLabel>("labelPort")->text(), QString());
    QCOMPARE(child<QLabel>("labelState")->text(), QStringLiteral("<font color = red>Closed</font>"));
    // The label is parsed with the format it must be written in, so any other layout gives an
    // invalid time. Two seconds are allowed for a label that lags behind the clock: 10:00:00
    // passes at 10:00:02 but not at 10:00:03.
    const QDateTime shown = QDateTime::fromString(child<QLabel>("labelTime")->text(),
                                                  QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(shown.isValid() && qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 2,
             qPrintable(child<QLabel>("labelTime")->text()));

    const QFont readout = child<QLabel>("labelShowText")->font();
    QCOMPARE(readout.pixelSize(), 120);
    QVERIFY(readout.bold());
    QVERIFY(child<QLabel>("labelShowText")->text().isEmpty());
    QVERIFY(child<QLabel>("labelCurrentPower")->text().isEmpty());
    QVERIFY(timer("clockTimer")->isActive());
}

void TestMainWindow::startsNoPollBeforeAnyOpen()
{
    // The frequency preset at construction is not a reply from an open port: polling then would
    // greet the operator with "Please open the serial port first." (cleanup checks for boxes).
    QVERIFY(createWindow());
    // Three times the 500 ms after which the first poll follows an open, so a poll started by
    // mistake would have shown itself.
    QTest::qWait(1500);
    QVERIFY2(!timer("readTimer")->isActive(), "no poll runs before a port is opened");
}

// ---- settings file ------------------------------------------------------------------------

void TestMainWindow::readsSettingsFile_data()
{
    // The texts still hold "<app>" here; the test function puts in the real folder. A null config
    // stands for a missing file.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("recordFolder");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("chartPeriod");

    // A missing file means English, whereas a file whose first line is empty means Chinese, as a
    // later row shows.
    QTest::newRow("no file") << QByteArray() << true << "<app>/DataRecord" << 1 << 10;
    QTest::newRow("english") << QByteArray(
        "language:en\nIP:\nPath:<app>/DataRecord\nInterval:5\nPeriod:3\n")
                             << true << "<app>/DataRecord" << 5 << 3;
    QTest::newRow("chinese") << QByteArray("language:cn\nIP:\nPath:<app>\nInterval:2\nPeriod:4\n")
                             << false << "<app>" << 2 << 4;
    // Lines missing at the end leave their fields at the construction values, 1 and 10.
    QTest::newRow("empty language line, three lines")
        << QByteArray("\nIP:\nPath:<app>/DataRecord\n") << false << "<app>/DataRecord" << 1 << 10;
    // A stored folder that no longer exists gives way to the program's folder, not to DataRecord,
    // and the same goes for an empty one.
    QTest::newRow("deleted record folder")
        << QByteArray("language:en\nIP:\nPath:<app>/no-such-folder\nInterval:1\nPeriod:10\n")
        << true << "<app>" << 1 << 10;
    QTest::newRow("empty record folder")
        << QByteArray("language:en\nIP:\nPath:\nInterval:1\nPeriod:10\n") << true << "<app>" << 1
        << 10;
    // Values too large are cut to the limit: 45 becomes 30 and 25 becomes 10. Since 10 is also the
    // construction value, only the interval tells a cut value from an ignored one.
    QTest::newRow("out of range") << QByteArray(
        "language:en\nIP:\nPath:<app>/DataRecord\nInterval:45\nPeriod:25\n")
                                  << true << "<app>/DataRecord" << 30 << 10;
    // The line ends are "\r\n" here, and the language and the path must still be recognised. The
    // "x" and the 0 both come out as 1.
    QTest::newRow("zero and not a number")
        << QByteArray("language:en\r\nIP:\r\nPath:<app>/DataRecord\r\nInterval:x\r\nPeriod:0\r\n")
        << true << "<app>/DataRecord" << 1 << 1;
    // Beyond the bound of a settings file: not read, as if no line of it were recognised.
    QTest::newRow("larger than a settings file")
        << QByteArray("language:en\nIP:\nPath:<app>/DataRecord\nInterval:5\nPeriod:3\n")
               .append(QByteArray(1 << 20, 'x'))
        << false << "<app>" << 1 << 10;
}

void TestMainWindow::readsSettingsFile()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, english);
    QFETCH(QString, recordFolder);
    QFETCH(int, interval);
    QFETCH(int, chartPeriod);
    // A null config must reach createWindow() as null, since that is what asks for no file, so it
    // skips the conversion.
    if (!config.isNull())
        config = withAppDir(QString::fromUtf8(config)).toUtf8();
    recordFolder = withAppDir(recordFolder);

    QVERIFY(createWindow(config));

    QCOMPARE(child<QAction>("actionEN")->isChecked(), english);
    QCOMPARE(child<QAction>("actionCN")->isChecked(), !english);
    QCOMPARE(child<QLineEdit>("lineEditPath")->text(), recordFolder);
    QCOMPARE(child<QLineEdit>("lineEditPath")->toolTip(), recordFolder);
    QCOMPARE(child<QSpinBox>("spinBoxInterval")->value(), interval);
    QCOMPARE(child<QSpinBox>("spinBoxChartPeriod")->value(), chartPeriod);
    // The stored period is applied to the chart at once.
    auto *chart = window->findChild<GraphicsBase *>();
    QCOMPARE(chart->xPeriod(), chartPeriod);
    auto *axisX
        = qobject_cast<QtCharts::QValueAxis *>(chart->chartItem()->axes(Qt::Horizontal).value(0));
    // The cast gives null when the horizontal axis is missing or of another kind; the check ends
    // the test before the pointer is used.
    QVERIFY(axisX);
    QCOMPARE(axisX->max(), double(chartPeriod));
}

void TestMainWindow::writesSettingsFileAtDestruction()
{
    // The address is written back as it was read, "%1" and all.
    QVERIFY(createWindow(
        withAppDir("language:cn\nIP:COM%1 a\nPath:<app>/DataRecord\nInterval:3\nPeriod:5\n")
            .toUtf8()));
    // The new values differ from the 3 and 5 that were read, so the file can only match if it was
    // written from the fields at destruction.
    child<QSpinBox>("spinBoxInterval")->setValue(7);
    child<QSpinBox>("spinBoxChartPeriod")->setValue(4);
    window.reset();

    QFile file(configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared, which fixes the order of the lines and the final line end too.
    // An address holding "%1" would be damaged if the text were put together by chained arg()
    // calls, as a later value would land in it.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             withAppDir("language:cn\nIP:COM%1 a\nPath:<app>/DataRecord\nInterval:7\nPeriod:4\n"));
}

// ---- language -----------------------------------------------------------------------------

void TestMainWindow::languageSwitchRetranslatesAndRebuildsUnitList()
{
    QVERIFY(createWindow());
    // A text of neither language: only a real retranslation can replace it.
    child<QPushButton>("btnOpen")->setText(QStringLiteral("stale"));
    auto *field = child<QDoubleSpinBox>("doubleSpinBoxFreq");
    // Three decimals behind a large whole part, so rounding or a detour through another unit
    // during the rebuild would show as a lost digit.
    window->updateFrequency(18000.125, QStringLiteral("MHz"));

    child<QAction>("actionCN")->trigger();
    QVERIFY(child<QAction>("actionCN")->isChecked());
    QVERIFY(!child<QAction>("actionEN")->isChecked());
    // The unit list is rebuilt; the frequency keeps its unit and every digit.
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("MHz"));
    QCOMPARE(field->value(), 18000.125);
    QCOMPARE(field->decimals(), 3);
    QStringList units;
    for (int i = 0; i < child<QComboBox>("comboBoxUnit")->count(); ++i)
        units << child<QComboBox>("comboBoxUnit")->itemText(i);
    QCOMPARE(units, QStringList({"KHz", "MHz", "GHz"}));
    // The Chinese catalogue comes from the resources and translates the form.
    QCOMPARE(child<QPushButton>("btnOpen")->text(), QStringLiteral("打开"));
    QCOMPARE(child<QGroupBox>("groupBoxConnection")->title(), QStringLiteral("连接"));
    QCOMPARE(window->windowTitle(), QStringLiteral("OMX731 Power Meter"));

    child<QAction>("actionEN")->trigger();
    QVERIFY(child<QAction>("actionEN")->isChecked());
    QVERIFY(!child<QAction>("actionCN")->isChecked());
    QCOMPARE(child<QPushButton>("btnOpen")->text(), QStringLiteral("Open"));
    QCOMPARE(child<QGroupBox>("groupBoxConnection")->title(), QStringLiteral("Connection"));
    QCOMPARE(child<QRadioButton>("radioButtonW")->text(), QStringLiteral("Watt"));
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("MHz"));
    QCOMPARE(field->value(), 18000.125);
    QCOMPARE(window->windowTitle(), QStringLiteral("OMX731 Power Meter"));

    window.reset();
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readLine() == "language:en\n");
}

void TestMainWindow::statusBarFollowsLanguage()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    // With this instruction the simulated instrument keeps its own offset of 0.00 dB, which gives
    // the window a refusal to report.
    QVERIFY(sim.control("unconfirmed on"));
    // Another offset than the instrument holds: its refusal is judged by the read-back.
    child<QDoubleSpinBox>("doubleSpinBoxOffset")->setValue(3.0);
    QTest::mouseClick(child<QPushButton>("btnSetOffset"), Qt::LeftButton);
    QVERIFY(settle());
    auto *statusBar = window->statusBar();
    QCOMPARE(statusBar->currentMessage(),
             QStringLiteral("The instrument did not accept the offset. It holds 0.00 dB."));

    // What is already on display must change language too: the state and the note are translated,
    // while the port stays as it is.
    child<QAction>("actionCN")->trigger();
    QCOMPARE(child<QLabel>("labelState")->text(), QStringLiteral("<font color = blue>打开</font>"));
    QCOMPARE(child<QLabel>("labelPort")->text(), sim.devicePath() + QStringLiteral("/115200"));
    QCOMPARE(statusBar->currentMessage(),
             QStringLiteral("仪器未接受该偏移设置。 仪器当前为 0.00 dB。"));

    // The second half switches while closed, so the label must be renewed from the present state
    // rather than from the last one shown.
    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    child<QAction>("actionEN")->trigger();
    QCOMPARE(child<QLabel>("labelState")->text(), QStringLiteral("<font color = red>Closed</font>"));
    QCOMPARE(child<QLabel>("labelPort")->text(), QString());
}

void TestMainWindow::choosingTickedLanguageOnlyMovesTheTick()
{
    QVERIFY(createWindow());
    child<QAction>("actionEN")->trigger();

    // Triggering a ticked action unticks it, so the tick moves to the other language although
    // nothing is translated. The file written below tells which language is really in force.
    QVERIFY(!child<QAction>("actionEN")->isChecked());
    QVERIFY(child<QAction>("actionCN")->isChecked());
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("MHz"));

    window.reset();
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readLine() == "language:en\n", "the language in force is still English");
}

// Supplies main() and runs the private slots of the class, also those defined in the other
// sources. It may therefore stand in only one of them.
QTEST_MAIN(TestMainWindow)
