// A long run of the real window against the simulated instrument, recording every two seconds,
// while faults are injected at random through the simulator's control language: silence,
// garbage, split, late and doubled replies, an unplug followed by a re-plug and a new open, and
// zeroing and calibration that fail or never answer. Afterwards it checks what the run left
// behind: the record rows, the log lines, the boxes, the memory and the window's last state.
//
// OMX_SOAK_SECONDS sets the length (default 150; hours by hand), OMX_SOAK_SEED repeats a run.
#include "mainwindow.h"
#include "messagehandler.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define OMX_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMX_SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

// A silent instrument costs one short read wait; writes keep the program's own bound.
constexpr int linkWriteTimeoutMs = 3000;
constexpr int linkReadTimeoutMs = 1000;
// The record and countdown timers, shortened through their objects; the program's own figures
// (minutes, one second per countdown step) stay as they are.
constexpr int recordIntervalMs = 2000;
constexpr int countdownStepMs = 100;
// Resident memory may still move a little after the warm-up (allocator arenas, font caches).
constexpr qint64 allowedGrowthKb = 8 * 1024;
// A modal box that stays up longer than this was left unanswered.
constexpr int modalLimitMs = 20000;

enum class Fault {
    Silence,
    Garbage,
    Split,
    Late,
    Double,
    Unplug,
    ZeroFails,
    ZeroSilent,
    ZeroSucceeds,
    CalibrationFails,
    CalibrationSilent,
};
const Fault allFaults[] = {Fault::Silence,
                           Fault::Garbage,
                           Fault::Split,
                           Fault::Late,
                           Fault::Double,
                           Fault::Unplug,
                           Fault::ZeroFails,
                           Fault::ZeroSilent,
                           Fault::ZeroSucceeds,
                           Fault::CalibrationFails,
                           Fault::CalibrationSilent};

const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::Silence:
        return "silence";
    case Fault::Garbage:
        return "garbage";
    case Fault::Split:
        return "split";
    case Fault::Late:
        return "late";
    case Fault::Double:
        return "double";
    case Fault::Unplug:
        return "unplug";
    case Fault::ZeroFails:
        return "zero fails";
    case Fault::ZeroSilent:
        return "zero silent";
    case Fault::ZeroSucceeds:
        return "zero ok";
    case Fault::CalibrationFails:
        return "calibration fails";
    case Fault::CalibrationSilent:
        return "calibration silent";
    }
    return "?";
}

// The boxes each fault may end in; any other box is a fault of the panel.
QStringList expectedBoxes(Fault fault)
{
    switch (fault) {
    case Fault::ZeroFails:
        return {QStringLiteral("Warning: Set zero failed!")};
    case Fault::ZeroSilent:
        return {QStringLiteral("Note: Set zero time out!")};
    case Fault::ZeroSucceeds:
        return {QStringLiteral("Info: Set zero success!")};
    case Fault::CalibrationFails:
        return {QStringLiteral("Warning: Calibration failed!")};
    case Fault::CalibrationSilent:
        return {QStringLiteral("Note: Calibration time out!")};
    // Two polls in a row without a reply line within the wait (a line that overflows is none).
    case Fault::Silence:
    case Fault::Late:
    case Fault::Garbage:
        return {QStringLiteral("Note: The instrument does not answer.")};
    default:
        return {};
    }
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The log goes into the test's scratch folder, through the program's own line writer; the
// error stream gets the warnings only, which the test log keeps anyway.
QString logBaseFolder;
FILE *logEcho = nullptr;
QtMessageHandler testlibHandler = nullptr;
QMap<QtMsgType, int> loggedMessages;

void soakMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    static bool writing = false;
    if (!writing) {
        writing = true;
        MessageLog::write(type, context, msg, QDateTime::currentDateTime(), logEcho, logBaseFolder);
        writing = false;
    }
    ++loggedMessages[type];
    // The offscreen platform's complaint about size hints says nothing about the panel.
    if (type != QtDebugMsg && type != QtInfoMsg && testlibHandler
        && !msg.contains(QLatin1String("propagateSizeHints")))
        testlibHandler(type, context, msg);
}

// The readout texts of one measurement reply, as the record row holds them: the power with two
// decimals followed by dBm, and the display text without the characters a row cannot carry.
// Replies that the link would not take as a reading give nothing.
bool readingOfReply(const QByteArray &line, QString &power, QString &converted)
{
    const QByteArray header = "RETURN:GET ";
    if (!line.startsWith(header))
        return false;
    const QList<QByteArray> fields = line.mid(header.size()).split(',');
    if (fields.size() != 2)
        return false;
    bool isNumber = false;
    const double value
        = QString::fromUtf8(fields[0]).remove(QStringLiteral("dBm")).toDouble(&isNumber);
    power = QString::number(isNumber ? value : 0.0, 'f', 2) + QStringLiteral("dBm");
    converted.clear();
    for (const QChar c : QString::fromUtf8(fields[1])) {
        if (c.category() != QChar::Other_Control && c != QLatin1Char(',') && c != QLatin1Char('"'))
            converted.append(c);
    }
    return true;
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void survivesRandomFaultsAndLeavesSoundFiles();

private:
    // A range of record data rows (by index) written while the readout could show no reading.
    struct NoReadingRange
    {
        int from;
        int to;
        const char *why;
    };

    template<typename T> T *child(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    SerialLogic *link() const { return window->findChild<SerialLogic *>(); }

    // Plugs in a fresh instrument: a new simulator on a new pseudo-terminal.
    bool plugIn();
    // The window shows an open, polling link, opened again through the port box when it does not.
    bool ensureOpen();
    bool openLooksOpen() const;
    // Waits for a reading the instrument sent after this call.
    bool waitForFreshReading();
    void inject(Fault fault);
    // Half the time the operator types a frequency and presses Enter into the disturbed line.
    void maybeTypeFrequency();
    bool pressSensorButton(const QString &name);

    QStringList recordRows() const;
    int recordRowCount() const { return recordRows().size(); }
    void runFor(int ms) { QTest::qWait(ms); }
    int randomBetween(int low, int high) { return int(random.bounded(low, high + 1)); }

    void answerModalBoxes();

    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SimulatedInstrument> sim;
    QStringList sentFiles;
    QRandomGenerator random;
    QTimer boxAnswerer;
    QStringList boxesSeen;
    QStringList unexpectedBoxes;
    QStringList hangingModals;
    QDeadlineTimer modalSince;
    QWidget *lastModal = nullptr;
    std::vector<NoReadingRange> noReading;
    QMap<QString, int> faultCounts;
    int frequenciesTyped = 0;
    Fault current = Fault::Silence;
    bool inFault = false;
};

void TestSoak::initTestCase()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    QVERIFY(QDir(scratch->path()).mkpath(QStringLiteral("records")));
    QVERIFY(QDir(scratch->path()).mkpath(QStringLiteral("log")));
    logBaseFolder = scratch->filePath(QStringLiteral("log"));
    logEcho = std::fopen("/dev/null", "w");
    QVERIFY(logEcho);
    testlibHandler = qInstallMessageHandler(soakMessageHandler);

    connect(&boxAnswerer, &QTimer::timeout, this, &TestSoak::answerModalBoxes);
    boxAnswerer.start(20);
}

void TestSoak::cleanupTestCase()
{
    window.reset();
    sim.reset();
    if (scratch && !scratch->autoRemove())
        std::printf("soak: the records, the log and what the instrument sent are kept in %s\n",
                    qPrintable(scratch->path()));
    qInstallMessageHandler(testlibHandler);
    if (logEcho)
        std::fclose(logEcho);
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
}

void TestSoak::answerModalBoxes()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal != lastModal) {
        lastModal = modal;
        modalSince.setRemainingTime(modalLimitMs);
    }
    if (!modal)
        return;
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (box && box->isVisible()) {
        const QString seen = box->windowTitle() + QStringLiteral(": ") + box->text();
        boxesSeen << seen;
        if (!inFault || !expectedBoxes(current).contains(seen)) {
            const bool unplugged
                = inFault && current == Fault::Unplug && seen.startsWith(QStringLiteral("Note: "));
            if (!unplugged)
                unexpectedBoxes << QStringLiteral("%1 (during %2)")
                                       .arg(seen, inFault ? faultName(current) : "no fault");
        }
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
        return;
    }
    // The waiting dialog is closed by its countdown; anything modal that outlives the limit
    // was left hanging, and is closed so that the run ends and says so.
    if (modalSince.hasExpired() && modal->isVisible()) {
        hangingModals << modal->metaObject()->className() + QStringLiteral(" ")
                + modal->windowTitle();
        modal->close();
    }
}

bool TestSoak::plugIn()
{
    sim = std::make_unique<SimulatedInstrument>();
    const QString sent = scratch->filePath(QStringLiteral("sent-%1.bin").arg(sentFiles.size()));
    sentFiles << sent;
    return sim->start({QStringLiteral("--sent"), sent, QStringLiteral("--seed"),
                       QString::number(random.generate()), QStringLiteral("--zero-ms"),
                       QStringLiteral("400"), QStringLiteral("--cal-ms"), QStringLiteral("500")});
}

bool TestSoak::openLooksOpen() const
{
    return child<QPushButton>(QStringLiteral("btnClose"))->isEnabled()
        && child<QGroupBox>(QStringLiteral("groupBoxFrquency"))->isEnabled()
        && child<QLabel>(QStringLiteral("labelState"))->text().contains(QStringLiteral(">Open<"))
        && link()->isOpen() && child<QTimer>(QStringLiteral("saveTimer"))->isActive();
}

bool TestSoak::ensureOpen()
{
    if (openLooksOpen() && sim && sim->isRunning())
        return true;
    if (!sim || !sim->isRunning()) {
        if (!plugIn())
            return false;
    }
    // As the operator does it: the device path typed into the port box, then "Open".
    QLineEdit *edit = child<QComboBox>(QStringLiteral("comboBoxCom"))->lineEdit();
    if (!edit->isEnabled())
        return false;
    edit->clear();
    QTest::keyClicks(edit, sim->devicePath());
    QTest::mouseClick(child<QPushButton>(QStringLiteral("btnOpen")), Qt::LeftButton);
    if (!openLooksOpen())
        return false;
    child<QTimer>(QStringLiteral("saveTimer"))->setInterval(recordIntervalMs);
    return true;
}

bool TestSoak::waitForFreshReading()
{
    QSignalSpy readings(link(), SIGNAL(updatePower(double, QString)));
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &reading : qAsConst(readings)) {
                if (reading.at(0).toDouble() != 100.0 || !reading.at(1).toString().isEmpty())
                    return true;
            }
            return false;
        },
        8000);
}

bool TestSoak::pressSensorButton(const QString &name)
{
    auto *button = child<QPushButton>(name);
    if (!button->isEnabled())
        return false;
    // Returns when the waiting dialog has closed and its result box was answered.
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void TestSoak::inject(Fault fault)
{
    current = fault;
    inFault = true;
    faultCounts[faultName(fault)] += 1;
    auto *powerLabel = child<QLabel>(QStringLiteral("labelCurrentPower"));
    const auto showsNoReading = [&] {
        return powerLabel->text() == QStringLiteral("--");
    };

    switch (fault) {
    case Fault::Silence: {
        QVERIFY(sim->control(QStringLiteral("mute on")));
        QVERIFY2(QTest::qWaitFor(showsNoReading, 8000),
                 "a silent instrument still shows a reading");
        const int from = recordRowCount();
        runFor(randomBetween(1000, 4000));
        const int to = recordRowCount();
        QVERIFY(showsNoReading());
        noReading.push_back({from, to, "silence"});
        QVERIFY(sim->control(QStringLiteral("mute off")));
        break;
    }
    case Fault::Garbage: {
        QString text;
        const int length = randomBetween(1, 60);
        for (int i = 0; i < length; ++i)
            text += QStringLiteral("\\x%1").arg(randomBetween(0, 255), 2, 16, QLatin1Char('0'));
        switch (randomBetween(0, 4)) {
        case 0:
            QVERIFY(sim->control(QStringLiteral("reply %1\\n").arg(text)));
            break;
        case 1:
            QVERIFY(sim->control(QStringLiteral("send %1").arg(text)));
            break;
        case 2:
            QVERIFY(sim->control(QStringLiteral("reply RETURN:GET 1,2,3\\n")));
            break;
        case 3:
            // More than a line may hold, with no line end at all.
            QVERIFY(sim->control(QStringLiteral("stream %1").arg(randomBetween(100, 9000))));
            break;
        default:
            QVERIFY(sim->control(QStringLiteral("trickle 150 10 %1").arg(text)));
            break;
        }
        maybeTypeFrequency();
        runFor(randomBetween(1500, 3000));
        QVERIFY(sim->control(QStringLiteral("trickle off")));
        break;
    }
    case Fault::Split:
        if (random.bounded(4) == 0)
            QVERIFY(sim->control(QStringLiteral("split utf8 %1").arg(randomBetween(20, 600))));
        else
            QVERIFY(sim->control(QStringLiteral("split %1 %2")
                                     .arg(randomBetween(1, 30))
                                     .arg(randomBetween(20, 1500))));
        maybeTypeFrequency();
        runFor(randomBetween(1500, 3000));
        break;
    case Fault::Late:
        QVERIFY(sim->control(QStringLiteral("late %1").arg(randomBetween(1100, 2500))));
        maybeTypeFrequency();
        runFor(randomBetween(2500, 4000));
        break;
    case Fault::Double:
        QVERIFY(sim->control(QStringLiteral("double")));
        maybeTypeFrequency();
        runFor(randomBetween(1000, 2000));
        break;
    case Fault::Unplug: {
        QVERIFY(sim->control(QStringLiteral("vanish")));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return child<QPushButton>(QStringLiteral("btnOpen"))->isEnabled()
                             && showsNoReading();
                     },
                     10000),
                 "the window did not notice the unplugged instrument");
        const int from = recordRowCount();
        runFor(randomBetween(1000, 4000));
        noReading.push_back({from, recordRowCount(), "unplugged"});
        sim.reset();
        // The re-plug and the new open follow in the next round.
        break;
    }
    case Fault::ZeroFails:
    case Fault::ZeroSilent:
    case Fault::ZeroSucceeds:
    case Fault::CalibrationFails:
    case Fault::CalibrationSilent: {
        const bool zero = fault == Fault::ZeroFails || fault == Fault::ZeroSilent
            || fault == Fault::ZeroSucceeds;
        const char *outcome = fault == Fault::ZeroSucceeds                      ? "ok"
            : (fault == Fault::ZeroSilent || fault == Fault::CalibrationSilent) ? "silent"
                                                                                : "fail";
        QVERIFY(sim->control(QStringLiteral("%1 %2").arg(zero ? "zero" : "cal", outcome)));
        const int before = boxesSeen.size();
        const int from = recordRowCount();
        QVERIFY(pressSensorButton(zero ? QStringLiteral("btnSetZero")
                                       : QStringLiteral("btnCalibration")));
        noReading.push_back({from, recordRowCount(), faultName(fault)});
        QVERIFY2(QTest::qWaitFor([&] { return boxesSeen.size() > before; }, 5000),
                 qPrintable(QStringLiteral("%1 ended in no box").arg(faultName(fault))));
        // A silent sensor leaves the panel closed; the next round opens it again.
        break;
    }
    }
    runFor(300);
    inFault = false;
}

void TestSoak::maybeTypeFrequency()
{
    auto *field = child<QDoubleSpinBox>(QStringLiteral("doubleSpinBoxFreq"));
    if (random.bounded(2) == 0 || !field->isEnabled())
        return;
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::number(randomBetween(1, 40000)));
    QTest::keyClick(field, Qt::Key_Return);
    ++frequenciesTyped;
}

QStringList TestSoak::recordRows() const
{
    QStringList rows;
    const QDir dir(scratch->filePath(QStringLiteral("records")));
    for (const QString &name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromLocal8Bit(file.readAll()).split('\n')) {
            if (!line.isEmpty() && !line.startsWith(QStringLiteral("Time,")))
                rows << line;
        }
    }
    return rows;
}

void TestSoak::survivesRandomFaultsAndLeavesSoundFiles()
{
    const int seconds = qEnvironmentVariableIsSet("OMX_SOAK_SECONDS")
        ? qEnvironmentVariableIntValue("OMX_SOAK_SECONDS")
        : 150;
    const quint32 seed = qEnvironmentVariableIsSet("OMX_SOAK_SEED")
        ? quint32(qEnvironmentVariableIntValue("OMX_SOAK_SEED"))
        : QRandomGenerator::global()->generate();
    random.seed(seed);
    // Kept for a look when a check fails.
    scratch->setAutoRemove(false);
    std::printf("soak: %d s, seed %u (OMX_SOAK_SECONDS, OMX_SOAK_SEED)\n", seconds, seed);

    const QString config = QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
    QFile configFile(config);
    QVERIFY(configFile.open(QIODevice::WriteOnly));
    configFile.write(QStringLiteral("language:en\nIP:\nPath:%1\nInterval:1\nPeriod:10\n")
                         .arg(scratch->filePath(QStringLiteral("records")))
                         .toUtf8());
    configFile.close();

    window = std::make_unique<MainWindow>();
    link()->setTimeouts(linkWriteTimeoutMs, linkReadTimeoutMs);
    child<QTimer>(QStringLiteral("loadingTimer"))->setInterval(countdownStepMs);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QVERIFY2(ensureOpen(), "the first open failed");
    QVERIFY(waitForFreshReading());
    const qint64 startKb = residentKb();

    // Every kind of fault once, in a random order, is the warm-up; then faults at random.
    std::vector<Fault> warmUp(std::begin(allFaults), std::end(allFaults));
    std::shuffle(warmUp.begin(), warmUp.end(), random);
    const QDeadlineTimer end(qint64(seconds) * 1000);
    qint64 warmKb = -1;
    int rounds = 0;
    while (!end.hasExpired() || rounds < int(warmUp.size())) {
        QVERIFY2(ensureOpen(), qPrintable(QStringLiteral("no open after round %1").arg(rounds)));
        QVERIFY2(waitForFreshReading(),
                 qPrintable(QStringLiteral("no reading after round %1").arg(rounds)));
        runFor(randomBetween(200, 2500));
        const Fault fault = rounds < int(warmUp.size())
            ? warmUp[std::size_t(rounds)]
            : allFaults[random.bounded(int(std::size(allFaults)))];
        inject(fault);
        if (QTest::currentTestFailed()) {
            qWarning("soak: failed in round %d (%s)", rounds, faultName(fault));
            return;
        }
        ++rounds;
        if (rounds == int(warmUp.size()))
            warmKb = residentKb();
    }

    // The link is live again, and the window says so and shows what the instrument sends.
    QVERIFY2(ensureOpen(), "no open after the last fault");
    QVERIFY(waitForFreshReading());
    QVERIFY(window->isVisible());
    QVERIFY(child<QTimer>(QStringLiteral("readTimer"))->isActive()
            || QTest::qWaitFor([&] { return child<QTimer>("readTimer")->isActive(); }, 3000));
    QVERIFY(child<QLabel>(QStringLiteral("labelCurrentPower"))->text() != QStringLiteral("--"));
    const qint64 endKb = residentKb();

    // Closed with the button: the link lets go and the window shows the closed look.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("btnClose")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !link()->isOpen(); }, 3000));
    QVERIFY(!child<QTimer>(QStringLiteral("readTimer"))->isActive());
    QVERIFY(!child<QTimer>(QStringLiteral("saveTimer"))->isActive());
    QVERIFY(
        child<QLabel>(QStringLiteral("labelState"))->text().contains(QStringLiteral(">Close<")));
    QCOMPARE(child<QLabel>(QStringLiteral("labelCurrentPower"))->text(), QStringLiteral("--"));
    QVERIFY(!child<QGroupBox>(QStringLiteral("groupBoxFrquency"))->isEnabled());
    QVERIFY(sim->isRunning());
    runFor(500);
    window.reset();

    // The figures.
    const QStringList rows = recordRows();
    QStringList faults;
    int injected = 0;
    for (auto it = faultCounts.constBegin(); it != faultCounts.constEnd(); ++it) {
        faults << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        injected += it.value();
    }
    std::printf("soak: %d rounds, %d faults injected (%s), %d frequencies typed into them, %d "
                "plugs, %d boxes answered\n",
                rounds, injected, qPrintable(faults.join(QStringLiteral(", "))), frequenciesTyped,
                int(sentFiles.size()), int(boxesSeen.size()));
    std::printf("soak: %d record rows; resident memory %lld kB at start, %lld kB after the "
                "warm-up, %lld kB at the end\n",
                int(rows.size()), startKb, warmKb, endKb);
    std::fflush(stdout);

    QVERIFY2(hangingModals.isEmpty(),
             qPrintable("modal windows left unanswered: " + hangingModals.join("; ")));
    QVERIFY2(unexpectedBoxes.isEmpty(),
             qPrintable("boxes no fault explains: " + unexpectedBoxes.join("; ")));

    // Resident memory stops growing once every fault has been seen.
#ifndef OMX_SOAK_UNDER_ASAN
    QVERIFY2(
        endKb - warmKb <= allowedGrowthKb,
        qPrintable(
            QStringLiteral("resident memory grew by %1 kB after the warm-up").arg(endKb - warmKb)));
#endif

    // Every row parses, and every reading in it is one the instrument sent.
    QSet<QString> sentReadings;
    for (const QString &path : qAsConst(sentFiles)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Garbage sent unasked without a line end runs into the reply after it; the link
        // discards it before its next request, so the reply counts from its header on.
        for (const QByteArray &line : file.readAll().split('\n')) {
            QString power, converted;
            const int header = line.indexOf("RETURN:GET ");
            if (header >= 0 && readingOfReply(line.mid(header), power, converted))
                sentReadings.insert(power + QLatin1Char(',') + converted);
        }
    }
    QVERIFY(!sentReadings.isEmpty());
    // A frequency or offset the instrument may no longer hold (its setting's reply was lost) is
    // left empty.
    const QRegularExpression rowForm(
        QStringLiteral("^(\\d{4}/\\d{2}/\\d{2} "
                       "\\d{2}:\\d{2}),([-+.e0-9]*),([-+.e0-9]*),(-?\\d+\\.\\d\\ddBm)?,(.*)$"));
    QVERIFY2(rows.size() >= seconds * 1000 / recordIntervalMs / 3,
             qPrintable(QStringLiteral("only %1 rows in %2 s").arg(rows.size()).arg(seconds)));
    int withReading = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QRegularExpressionMatch match = rowForm.match(rows[i]);
        QVERIFY2(match.hasMatch(),
                 qPrintable(QStringLiteral("row %1 does not parse: %2").arg(i).arg(rows[i])));
        QVERIFY2(
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy/MM/dd hh:mm")).isValid(),
            qPrintable(rows[i]));
        const QString power = match.captured(4);
        if (power.isEmpty()) {
            QVERIFY2(match.captured(5).isEmpty(), qPrintable(rows[i]));
            continue;
        }
        ++withReading;
        QVERIFY2(sentReadings.contains(power + QLatin1Char(',') + match.captured(5)),
                 qPrintable(
                     QStringLiteral("row %1 holds a reading nobody sent: %2").arg(i).arg(rows[i])));
        for (const NoReadingRange &range : noReading) {
            QVERIFY2(i < range.from || i >= range.to,
                     qPrintable(QStringLiteral("row %1, written during %2, holds a reading: %3")
                                    .arg(i)
                                    .arg(range.why)
                                    .arg(rows[i])));
        }
    }
    QVERIFY2(withReading > 0, "no row holds a reading");

    // Every log line has the log's form, ended by carriage return and line feed.
    const QRegularExpression logForm(
        QStringLiteral("^(Debug|Info|Warning|Critical|Fatal): .*\\(\\d{4}-\\d{2}-\\d{2} "
                       "\\d{2}:\\d{2}:\\d{2} \\d{3}\\)$"),
        QRegularExpression::DotMatchesEverythingOption);
    int logLines = 0;
    QDirIterator logs(logBaseFolder, {QStringLiteral("*.txt")}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile file(logs.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        QVERIFY2(all.endsWith("\r\n"), qPrintable(file.fileName()));
        QList<QByteArray> lines = all.split('\n');
        lines.removeLast();
        for (const QByteArray &line : qAsConst(lines)) {
            QVERIFY2(line.endsWith('\r') && !line.chopped(1).contains('\r')
                         && logForm.match(QString::fromLocal8Bit(line.chopped(1))).hasMatch(),
                     qPrintable(QStringLiteral("%1: a line out of form: %2")
                                    .arg(file.fileName(), QString::fromLocal8Bit(line))));
            ++logLines;
        }
    }
    std::printf("soak: %d log lines (%d debug, %d info, %d warning), %d rows with a reading\n",
                logLines, loggedMessages.value(QtDebugMsg), loggedMessages.value(QtInfoMsg),
                loggedMessages.value(QtWarningMsg), withReading);
    QVERIFY(logLines > 0);
    scratch->setAutoRemove(true);
}

int main(int argc, char *argv[])
{
    // QtTest's watchdog ends a test function after five minutes unless told otherwise; a run of
    // hours must outlive it, with room for the checks that follow.
    const qint64 soakMs = qint64(qEnvironmentVariableIntValue("OMX_SOAK_SECONDS")) * 1000;
    const qint64 neededMs = qMax<qint64>(soakMs, 150000) + 900000;
    if (qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") < neededMs)
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(neededMs));
    QApplication app(argc, argv);
    TestSoak test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
