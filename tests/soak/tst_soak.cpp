// A long run of the real window against the simulated instrument, recording every two seconds,
// while faults are injected at random through the simulator's control language: silence,
// garbage, split, late, doubled, non-numeric and headerless replies, refused settings, settings
// followed at once by a record row, an open that only the identity query answers, an unplug
// followed by a re-plug and a new open, and zeroing and calibration that fail, answer something
// else at once, never answer, answer only after their time-out or are waited for while Escape is
// pressed; and instruments as labs have them: an echo of every line, warnings and progress
// lines, flow control, NULs, blanks and a prompt around lines, readings that take seconds, a
// restart with a banner when the port opens. Afterwards it checks
// what the run left behind: every column of every record row and every readout shown against
// what the simulator held when it sent the reading (its --states file), the log lines, the
// boxes, the memory and the window's last state.
//
// OMX_SOAK_SECONDS sets the length (default 150; hours by hand), OMX_SOAK_SEED repeats a run.
#include "datarecorder.h"
#include "loadingdialog.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "meterstate.h"
#include "sentreplies.h"
#include "metercontrol.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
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
#include <cmath>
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
    NonNumeric,
    Headerless,
    Split,
    Late,
    Double,
    Refused,
    SettingThenReset,
    HalfOpen,
    Unplug,
    ZeroFails,
    ZeroSilent,
    ZeroLate,
    ZeroSucceeds,
    ZeroUnknownAnswer,
    EscapeOnWait,
    CalibrationFails,
    CalibrationSilent,
    Dialect,
    DoubledOk,
    Restart,
    Echo,
    StatusLines,
    Fillers,
    SlowReadings,
    RestartOnOpen,
};
const Fault allFaults[] = {Fault::Silence,
                           Fault::Garbage,
                           Fault::NonNumeric,
                           Fault::Headerless,
                           Fault::Split,
                           Fault::Late,
                           Fault::Double,
                           Fault::Refused,
                           Fault::SettingThenReset,
                           Fault::HalfOpen,
                           Fault::Unplug,
                           Fault::ZeroFails,
                           Fault::ZeroSilent,
                           Fault::ZeroLate,
                           Fault::ZeroSucceeds,
                           Fault::ZeroUnknownAnswer,
                           Fault::EscapeOnWait,
                           Fault::CalibrationFails,
                           Fault::CalibrationSilent,
                           Fault::Dialect,
                           Fault::DoubledOk,
                           Fault::Restart,
                           Fault::Echo,
                           Fault::StatusLines,
                           Fault::Fillers,
                           Fault::SlowReadings,
                           Fault::RestartOnOpen};

const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::Silence:
        return "silence";
    case Fault::Garbage:
        return "garbage";
    case Fault::NonNumeric:
        return "non-numeric reading";
    case Fault::Headerless:
        return "headerless reply";
    case Fault::Split:
        return "split";
    case Fault::Late:
        return "late";
    case Fault::Double:
        return "double";
    case Fault::Refused:
        return "refused setting";
    case Fault::SettingThenReset:
        return "setting then reset";
    case Fault::HalfOpen:
        return "half-answered open";
    case Fault::Unplug:
        return "unplug";
    case Fault::ZeroFails:
        return "zero fails";
    case Fault::ZeroSilent:
        return "zero silent";
    case Fault::ZeroLate:
        return "zero answered after its time-out";
    case Fault::ZeroSucceeds:
        return "zero ok";
    case Fault::ZeroUnknownAnswer:
        return "zero answered unknown";
    case Fault::EscapeOnWait:
        return "escape on wait";
    case Fault::CalibrationFails:
        return "calibration fails";
    case Fault::CalibrationSilent:
        return "calibration silent";
    case Fault::Dialect:
        return "CR LF, blanks, letter case, hertz";
    case Fault::DoubledOk:
        return "doubled OK";
    case Fault::Restart:
        return "restart to defaults";
    case Fault::Echo:
        return "echo";
    case Fault::StatusLines:
        return "warnings and progress lines";
    case Fault::Fillers:
        return "flow control, NULs, blanks and a prompt around lines";
    case Fault::SlowReadings:
        return "slow readings";
    case Fault::RestartOnOpen:
        return "restart on open with a banner";
    }
    return "?";
}

const QString silentInstrumentBox = QStringLiteral("Note: The instrument does not answer.");

// Whether a box (title: text) is one the fault may end in; any other box is a fault of the
// panel. An unplug may end in any "Note" of the link; the open that only the identity query
// answers ends as a failed open of the device.
bool boxExpected(Fault fault, const QString &seen, const QString &devicePath)
{
    switch (fault) {
    // Two polls in a row without a reply line within the wait (a line that overflows is none).
    case Fault::Silence:
    case Fault::Late:
    case Fault::Garbage:
        return seen == silentInstrumentBox;
    case Fault::HalfOpen:
        return seen
            == QStringLiteral("Note: Failed to open %1\nThe device on this port did not answer "
                              "as the power meter does.")
                   .arg(devicePath);
    case Fault::Unplug:
        return seen.startsWith(QStringLiteral("Note: "));
    case Fault::ZeroFails:
        return seen == QStringLiteral("Warning: Set zero failed!");
    case Fault::ZeroSilent:
    case Fault::ZeroLate: // the result after the time-out brings no box of its own
        return seen == QStringLiteral("Note: Set zero time out!");
    case Fault::ZeroSucceeds:
    case Fault::EscapeOnWait:
    case Fault::DoubledOk:
    case Fault::Echo:
    case Fault::StatusLines:
        return seen == QStringLiteral("Info: Set zero success!");
    case Fault::ZeroUnknownAnswer:
        // The procedure failed, and the box quotes what the instrument said instead.
        return seen.startsWith(QStringLiteral("Warning: ")) && seen.contains("RETURN:ERR");
    case Fault::CalibrationFails:
        return seen == QStringLiteral("Warning: Calibration failed!");
    case Fault::CalibrationSilent:
        return seen == QStringLiteral("Note: Calibration time out!");
    default:
        return false;
    }
}

// The faults that must end in exactly one box.
bool boxRequired(Fault fault)
{
    return fault == Fault::Silence || fault == Fault::HalfOpen || fault == Fault::ZeroFails
        || fault == Fault::ZeroSilent || fault == Fault::ZeroLate || fault == Fault::ZeroSucceeds
        || fault == Fault::ZeroUnknownAnswer || fault == Fault::EscapeOnWait
        || fault == Fault::DoubledOk || fault == Fault::CalibrationFails
        || fault == Fault::CalibrationSilent || fault == Fault::Echo || fault == Fault::StatusLines;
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

// The reading a reply carries as the panel shows it: the dBm number with two decimals and the
// display text. Only the first line counts, and only when it is a "GET?" reply whose first
// field is a number; anything else carries no reading.
bool readingOfReply(const QByteArray &reply, QString &power, QString &display)
{
    // As instruments write it: flow control anywhere, NULs, blanks and a prompt before the
    // header, the carriage return and blanks before the line end no part of it; the header and
    // unit in any letter case.
    const QString header = QStringLiteral("RETURN:GET ");
    QByteArray bytes;
    for (const char byte : reply.left(reply.indexOf('\n'))) {
        if (byte != '\x11' && byte != '\x13'
            && (!bytes.isEmpty() || (byte != '\0' && byte != ' ' && byte != '>')))
            bytes.append(byte);
    }
    QString line = QString::fromUtf8(bytes);
    while (!line.isEmpty() && (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char(' '))))
        line.chop(1);
    if (!line.startsWith(header, Qt::CaseInsensitive))
        return false;
    const QStringList fields = line.mid(header.size()).split(QLatin1Char(','));
    if (fields.size() != 2)
        return false;
    bool isNumber = false;
    const double value
        = QString(fields[0]).remove(QStringLiteral("dBm"), Qt::CaseInsensitive).toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value))
        return false;
    power = QStringLiteral("%1").arg(value, 0, 'f', 2);
    display = fields[1];
    return true;
}

// A text as a record row holds it: without the characters that would split the row.
QString asRecordField(const QString &text)
{
    QString field;
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control && c != QLatin1Char(',') && c != QLatin1Char('"'))
            field.append(c);
    }
    return field;
}

// The record's number form (six significant digits) of a frequency "2400MHz" in GHz, and of an
// offset "3.00".
// The record's frequency column for what the simulator held ("2400.001MHz"): the number in
// GHz with every digit, moved by its decimal point alone so that no rounding comes in.
QString recordGigahertz(const QString &frequency)
{
    const QString unit = frequency.right(3);
    const int shift = unit == QLatin1String("GHz") ? 0 : unit == QLatin1String("MHz") ? 3 : 6;
    const QString number = frequency.chopped(3);
    QString whole = number.section(QLatin1Char('.'), 0, 0);
    QString fraction = number.section(QLatin1Char('.'), 1);
    while (whole.size() <= shift)
        whole.prepend(QLatin1Char('0'));
    fraction.prepend(whole.right(shift));
    whole.chop(shift);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
}

QString recordOffset(const QString &offset)
{
    return QString::number(offset.toDouble(), 'g', 6);
}

QString heldState(const SentReply &reply)
{
    return QStringLiteral("frequency %1, offset %2 dB, relative %3, averaging %4, unit %5, "
                          "reply \"%6\" to \"%7\"")
        .arg(reply.frequency, reply.offset, reply.relative, reply.averaging, reply.unit,
             QString::fromUtf8(reply.reply).trimmed(), QString::fromUtf8(reply.request));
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
    // A reading the readout showed: the two labels right after the link reported it.
    struct ShownReading
    {
        qint64 us;
        int plug;
        QString power;
        QString text;
    };
    // A frequency or offset the link took from a reply, in the record's form, and how many rows
    // had been written then.
    struct TakenSetting
    {
        qint64 us;
        int rowsBefore;
        QString column;
    };
    // A record row as it appeared in the file, with the reading the readout held for it then
    // (-1: none since the event named by why).
    struct SeenRow
    {
        QString text;
        int plug;
        int reading;
        QString why;
        // A box came up just before it was seen, so the window may have ended the reading.
        bool afterBox;
        qint64 us;
        // When the rows were last looked for before this one: it was written after that.
        qint64 notBeforeUs;
        QDateTime writtenFrom;
        QDateTime writtenTo;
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
    // As the operator does it: the device path typed into the port box, then "Open".
    bool clickOpen();
    bool openLooksOpen() const;
    bool closedLook() const;
    // Waits for a reading the instrument sent after this call.
    bool waitForFreshReading();
    void inject(Fault fault);
    // Half the time the operator types a frequency and presses Enter into the disturbed line.
    void maybeTypeFrequency();
    // Types a random frequency, offset or averaging count and presses Enter; false when the
    // field is disabled.
    bool typeSetting();
    bool typeInto(const QString &field, const QString &text);
    bool pressSensorButton(const QString &name);
    void pressReset();
    void expectBoxOnce(Fault fault, int boxesBefore);
    void behaviourFault(const QString &what);

    QStringList recordRows() const;
    int recordRowCount() const { return recordRows().size(); }
    void runFor(int ms) { QTest::qWait(ms); }
    int randomBetween(int low, int high) { return int(random.bounded(low, high + 1)); }
    // A frequency the field accepts in the unit it shows; one outside the range would be
    // refused, with nothing sent.
    QString frequencyToType();

    void answerModalBoxes();
    // Takes the rows written since the last call, each with the reading the readout held.
    void collectRows(bool afterBox = false);
    void readingReported(double dialValue, const QString &showText);
    void endReading(const QString &why);
    int currentPlug() const { return int(statesFiles.size()) - 1; }

    // The checks against the simulator's --states files, once the run is over.
    QStringList checkReadingsAndRows(const QStringList &rows, int &withReading);

    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SimulatedInstrument> sim;
    QStringList sentFiles;
    QStringList statesFiles;
    QRandomGenerator random;
    QTimer boxAnswerer;
    QStringList boxesSeen;
    QStringList unexpectedBoxes;
    QStringList hangingModals;
    QStringList behaviourFaults;
    QDeadlineTimer modalSince;
    bool sensorWaiting = false;
    QDeadlineTimer sensorWaitLimit;
    QWidget *lastModal = nullptr;
    QWidget *lastBoxNoted = nullptr;
    std::vector<NoReadingRange> noReading;
    std::vector<ShownReading> readings;
    std::vector<SeenRow> seenRows;
    std::vector<TakenSetting> takenFrequencies;
    std::vector<TakenSetting> takenOffsets;
    int currentReading = -1;
    QString noReadingWhy = QStringLiteral("start");
    int rowsCollected = 0;
    QDateTime lastCollected;
    qint64 lastCollectedUs = 0;
    QMap<QString, int> faultCounts;
    int frequenciesTyped = 0;
    int settingsTyped = 0;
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
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/operator.ini"));
}

void TestSoak::answerModalBoxes()
{
    collectRows();
    // A zero or calibration whose waiting loop outlives any outcome (the countdown is three
    // seconds here) was left hanging, even by a dialog that is no longer shown; it is ended so
    // that the run goes on and says so.
    if (sensorWaiting && sensorWaitLimit.hasExpired()) {
        sensorWaiting = false;
        auto *dialog = window->findChild<LoadingDialog *>();
        hangingModals << QStringLiteral("the zero or calibration wait (the dialog %1)")
                             .arg(dialog->isVisible() ? "shown" : "hidden");
        dialog->show();
        dialog->done(QDialog::Rejected);
    }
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
        if (!inFault || !boxExpected(current, seen, sim ? sim->devicePath() : QString()))
            unexpectedBoxes << QStringLiteral("%1 (during %2)")
                                   .arg(seen, inFault ? faultName(current) : "no fault");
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
        // The waiting dialog refuses a close request; ending its loop is no request.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }
}

void TestSoak::collectRows(bool afterBox)
{
    if (!scratch)
        return;
    // A box ends the reading: the rows seen from now on were written with the box up.
    // The next box may come up at the address of the last one, so that is forgotten as soon as
    // no box is up.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        lastBoxNoted = nullptr;
    } else if (box != lastBoxNoted) {
        lastBoxNoted = box;
        collectRows(true);
        endReading(QStringLiteral("a box: ") + box->text().simplified());
    }
    const QStringList rows = recordRows();
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = rowsCollected; i < rows.size(); ++i) {
        seenRows.push_back({rows[i], currentPlug(), currentReading, noReadingWhy, afterBox,
                            monotonicMicroseconds(), lastCollectedUs, lastCollected.addSecs(-1),
                            now});
        // In the log beside the link's lines, for a look when a check fails.
        qDebug("soak: row %d seen, the readout holding reading %d%s", i, currentReading,
               afterBox ? " (after a box)" : "");
    }
    rowsCollected = rows.size();
    lastCollected = now;
    lastCollectedUs = monotonicMicroseconds();
}

void TestSoak::readingReported(double dialValue, const QString &showText)
{
    // Rows written before this report belong to what the readout held until now.
    collectRows();
    const QString power = child<QLabel>(QStringLiteral("labelCurrentPower"))->text();
    const QString text = child<QLabel>(QStringLiteral("labelShowText"))->text();
    // A report the readout did not take as it stands is no reading, whatever it kept showing.
    if (power == QStringLiteral("--") || power != QStringLiteral("%1").arg(dialValue, 0, 'f', 2)
        || text != showText) {
        endReading(QStringLiteral("a report the readout did not show"));
        return;
    }
    readings.push_back({monotonicMicroseconds(), currentPlug(), power, text});
    currentReading = int(readings.size()) - 1;
    qDebug("soak: reading %d shown", currentReading);
}

void TestSoak::endReading(const QString &why)
{
    collectRows();
    qDebug("soak: no reading after %s", qPrintable(why));
    currentReading = -1;
    noReadingWhy = why;
}

bool TestSoak::plugIn()
{
    sim = std::make_unique<SimulatedInstrument>();
    const QString sent = scratch->filePath(QStringLiteral("sent-%1.bin").arg(sentFiles.size()));
    const QString states
        = scratch->filePath(QStringLiteral("states-%1.txt").arg(statesFiles.size()));
    sentFiles << sent;
    statesFiles << states;
    return sim->start({QStringLiteral("--sent"), sent, QStringLiteral("--states"), states,
                       QStringLiteral("--seed"), QString::number(random.generate()),
                       QStringLiteral("--zero-ms"), QStringLiteral("400"),
                       QStringLiteral("--cal-ms"), QStringLiteral("500")});
}

bool TestSoak::openLooksOpen() const
{
    return child<QPushButton>(QStringLiteral("btnClose"))->isEnabled()
        && child<QGroupBox>(QStringLiteral("groupBoxFrquency"))->isEnabled()
        && child<QLabel>(QStringLiteral("labelState"))->text().contains(QStringLiteral(">Open<"))
        && link()->isOpen() && child<QTimer>(QStringLiteral("saveTimer"))->isActive();
}

bool TestSoak::closedLook() const
{
    return child<QPushButton>(QStringLiteral("btnOpen"))->isEnabled()
        && !child<QPushButton>(QStringLiteral("btnClose"))->isEnabled()
        && !child<QGroupBox>(QStringLiteral("groupBoxFrquency"))->isEnabled()
        && child<QLabel>(QStringLiteral("labelState"))->text().contains(QStringLiteral(">Closed<"))
        && !child<QTimer>(QStringLiteral("readTimer"))->isActive();
}

bool TestSoak::clickOpen()
{
    QLineEdit *edit = child<QComboBox>(QStringLiteral("comboBoxCom"))->lineEdit();
    if (!edit->isEnabled())
        return false;
    edit->clear();
    QTest::keyClicks(edit, sim->devicePath());
    endReading(QStringLiteral("an open"));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("btnOpen")), Qt::LeftButton);
    // The open asks its questions from the event loop.
    auto *meter = window->findChild<MeterControl *>();
    if (!QTest::qWaitFor([meter] { return !meter->isOpening(); }, 15000))
        return false;
    collectRows();
    auto *saveTimer = child<QTimer>(QStringLiteral("saveTimer"));
    if (saveTimer->isActive())
        saveTimer->setInterval(recordIntervalMs);
    return true;
}

bool TestSoak::ensureOpen()
{
    if (openLooksOpen() && sim && sim->isRunning())
        return true;
    if (!sim || !sim->isRunning()) {
        if (!plugIn())
            return false;
    }
    return clickOpen() && openLooksOpen();
}

bool TestSoak::waitForFreshReading()
{
    const std::size_t before = readings.size();
    return QTest::qWaitFor([&] { return readings.size() > before; }, 8000);
}

bool TestSoak::pressSensorButton(const QString &name)
{
    auto *button = child<QPushButton>(name);
    if (!button->isEnabled())
        return false;
    endReading(QStringLiteral("a zero or calibration"));
    // Returns when the waiting dialog has closed and its result box was answered.
    sensorWaiting = true;
    sensorWaitLimit.setRemainingTime(modalLimitMs);
    QTest::mouseClick(button, Qt::LeftButton);
    sensorWaiting = false;
    collectRows();
    return true;
}

void TestSoak::pressReset()
{
    auto *reset = child<QPushButton>(QStringLiteral("btnReset"));
    if (!reset->isEnabled())
        return;
    collectRows();
    QTest::mouseClick(reset, Qt::LeftButton);
    collectRows();
    // "Reset" starts the program's own interval of minutes.
    child<QTimer>(QStringLiteral("saveTimer"))->setInterval(recordIntervalMs);
}

bool TestSoak::typeInto(const QString &name, const QString &text)
{
    auto *field = child<QAbstractSpinBox>(name);
    if (!field->isEnabled())
        return false;
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    // Enter sends the setting; whatever the readout held is no reading of the new setting.
    endReading(QStringLiteral("a setting sent: ") + name + QLatin1Char(' ') + text);
    QTest::keyClick(field, Qt::Key_Return);
    collectRows();
    ++settingsTyped;
    return true;
}

QString TestSoak::frequencyToType()
{
    const QString unit = child<QComboBox>(QStringLiteral("comboBoxUnit"))->currentText();
    const int value = randomBetween(1, 40000);
    if (unit == QLatin1String("GHz"))
        return QString::number(value / 1000.0, 'f', 3);
    return QString::number(unit == QLatin1String("KHz") ? value * 1000 : value);
}

bool TestSoak::typeSetting()
{
    switch (randomBetween(0, 2)) {
    case 0:
        return typeInto(QStringLiteral("doubleSpinBoxFreq"), frequencyToType());
    case 1:
        return typeInto(QStringLiteral("doubleSpinBoxOffset"),
                        QString::number(randomBetween(-2000, 2000) / 100.0, 'f', 2));
    default:
        return typeInto(QStringLiteral("spinBoxAverageCount"),
                        QString::number(randomBetween(1, 64)));
    }
}

void TestSoak::behaviourFault(const QString &what)
{
    behaviourFaults << QStringLiteral("%1 (during %2)").arg(what, faultName(current));
}

void TestSoak::expectBoxOnce(Fault fault, int boxesBefore)
{
    if (!QTest::qWaitFor([&] { return boxesSeen.size() > boxesBefore; }, 8000)) {
        behaviourFault(QStringLiteral("no box within 8 s"));
        return;
    }
    runFor(300);
    int matching = 0;
    for (int i = boxesBefore; i < boxesSeen.size(); ++i) {
        if (boxExpected(fault, boxesSeen[i], sim ? sim->devicePath() : QString()))
            ++matching;
    }
    if (matching != 1)
        behaviourFault(QStringLiteral("%1 boxes it may end in, not one").arg(matching));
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
    const int boxesBefore = boxesSeen.size();

    switch (fault) {
    case Fault::Silence: {
        // Two polls without an answer: one "Note" box, then the closed look, and the rows go on
        // without a reading so that the gap shows in the file.
        QVERIFY(sim->control(QStringLiteral("mute on")));
        QVERIFY2(QTest::qWaitFor(showsNoReading, 8000),
                 "a silent instrument still shows a reading");
        const int from = recordRowCount();
        expectBoxOnce(fault, boxesBefore);
        if (!closedLook())
            behaviourFault(QStringLiteral("the window does not show the closed look"));
        if (!child<QTimer>(QStringLiteral("saveTimer"))->isActive())
            behaviourFault(QStringLiteral("recording stopped"));
        runFor(randomBetween(1000, 3000));
        QVERIFY(showsNoReading());
        noReading.push_back({from, recordRowCount(), "silence"});
        QVERIFY(sim->control(QStringLiteral("mute off")));
        // The next round opens again.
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
    case Fault::NonNumeric: {
        // A reading whose number is no number is no reading: not shown, plotted or recorded.
        static const char *const replies[]
            = {"RETURN:GET ERR,ERR\\n", "RETURN:GET ,\\n", "RETURN:GET dBm,-20.00 dBm\\n",
               "RETURN:GET -2O.00dBm,-20.00 dBm\\n"};
        const int count = randomBetween(1, 3);
        for (int i = 0; i < count; ++i)
            QVERIFY(sim->control(QStringLiteral("reply ") + replies[randomBetween(0, 3)]));
        runFor(randomBetween(700, 1500));
        pressReset();
        runFor(randomBetween(500, 1500));
        break;
    }
    case Fault::Headerless: {
        // Lines without the query's header: a bare reading for a poll, or an "OK" or a bare
        // number where a setting's read-back expects its reply.
        switch (randomBetween(0, 2)) {
        case 0:
            QVERIFY(sim->control(QStringLiteral("reply -20.00dBm,-20.00 dBm\\n")));
            runFor(1500);
            break;
        case 1:
            QVERIFY(sim->control(QStringLiteral("reply OK\\n")));
            QVERIFY(sim->control(QStringLiteral("reply OK\\n")));
            typeInto(QStringLiteral("doubleSpinBoxFreq"), frequencyToType());
            break;
        default:
            QVERIFY(sim->control(QStringLiteral("reply OK\\n")));
            QVERIFY(sim->control(QStringLiteral("reply 25dB\\n")));
            typeInto(QStringLiteral("doubleSpinBoxOffset"),
                     QString::number(randomBetween(-2000, 2000) / 100.0, 'f', 2));
            break;
        }
        if (random.bounded(2) == 0)
            pressReset();
        runFor(randomBetween(1500, 3000));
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
    case Fault::Refused: {
        // The instrument keeps what it held; the panel must show and record that, not what was
        // typed.
        const bool allRefused = random.bounded(2) == 0;
        QVERIFY(sim->control(allRefused ? QStringLiteral("unconfirmed on")
                                        : QStringLiteral("reply RETURN:ERR\\n")));
        typeSetting();
        if (random.bounded(2) == 0)
            pressReset();
        if (allRefused)
            QVERIFY(sim->control(QStringLiteral("unconfirmed off")));
        runFor(randomBetween(1500, 3000));
        break;
    }
    case Fault::SettingThenReset:
        // The row written at once pairs the new setting with no reading taken before it.
        if (typeSetting())
            pressReset();
        runFor(randomBetween(1000, 2000));
        break;
    case Fault::HalfOpen: {
        // An instrument that names itself and then answers nothing: the open fails with one
        // box, the port closed and nothing polled.
        QTest::mouseClick(child<QPushButton>(QStringLiteral("btnClose")), Qt::LeftButton);
        endReading(QStringLiteral("a close"));
        runFor(1200);
        QVERIFY(sim->control(QStringLiteral("mute after 1")));
        QVERIFY(clickOpen());
        expectBoxOnce(fault, boxesBefore);
        if (link()->isOpen() || !closedLook())
            behaviourFault(QStringLiteral("the open looks like a success"));
        QVERIFY(sim->control(QStringLiteral("mute off")));
        runFor(500);
        break;
    }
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
    case Fault::Dialect: {
        // Lines as other instruments write them: CR LF, blanks before the line end, another
        // letter case, the frequency in bare hertz. Nothing the panel shows or records changes.
        static const char *const dialects[]
            = {"crlf on", "pad 3", "case lower", "case upper", "hertz on"};
        QStringList chosen;
        for (const char *dialect : dialects) {
            if (random.bounded(2) == 0)
                chosen << QLatin1String(dialect);
        }
        if (chosen.isEmpty())
            chosen << QStringLiteral("crlf on");
        for (const QString &dialect : qAsConst(chosen))
            QVERIFY(sim->control(dialect));
        maybeTypeFrequency();
        if (random.bounded(2) == 0)
            typeSetting();
        runFor(randomBetween(1500, 3000));
        pressReset();
        for (const char *off : {"crlf off", "pad 0", "case off", "hertz off"})
            QVERIFY(sim->control(QLatin1String(off)));
        break;
    }
    case Fault::DoubledOk: {
        // Every setting confirmed twice, a zero acknowledged before its result: the extra "OK"
        // is the answer to no later command, and the zero waits for its result.
        QVERIFY(sim->control(QStringLiteral("twice %1").arg(randomBetween(1, 200))));
        typeSetting();
        if (random.bounded(2) == 0)
            typeSetting();
        QVERIFY(sim->control(QStringLiteral("zero ok %1").arg(randomBetween(300, 1500))));
        const int from = recordRowCount();
        QVERIFY(pressSensorButton(QStringLiteral("btnSetZero")));
        noReading.push_back({from, recordRowCount(), faultName(fault)});
        expectBoxOnce(fault, boxesBefore);
        QVERIFY(sim->control(QStringLiteral("twice off")));
        break;
    }
    case Fault::Restart: {
        // A power glitch: silent for longer than the gap between two polls (so one goes
        // unanswered) and shorter than two, then every setting at its default. Settings first,
        // so that the defaults differ from what the panel held.
        typeSetting();
        QVERIFY(sim->control(QStringLiteral("restart %1").arg(randomBetween(700, 1300))));
        runFor(randomBetween(300, 2500));
        pressReset();
        runFor(randomBetween(1000, 2500));
        break;
    }
    case Fault::Echo:
    case Fault::StatusLines: {
        // Every line sent back before its reply, or warnings before the next few replies and
        // progress lines while the zero runs: none of it is an answer. The settings are taken
        // and the zero succeeds.
        if (fault == Fault::Echo) {
            QVERIFY(sim->control(QStringLiteral("echo on")));
        } else {
            static const char *const lines[] = {"WARNING: TEMP HIGH", "BUSY", "INFO: SENSOR WARM"};
            const int count = randomBetween(2, 5);
            for (int i = 0; i < count; ++i)
                QVERIFY(sim->control(QStringLiteral("stray ") + lines[randomBetween(0, 2)]));
            QVERIFY(sim->control(
                QStringLiteral("progress zero %1 ZEROING").arg(randomBetween(100, 700))));
        }
        typeSetting();
        if (random.bounded(2) == 0)
            typeSetting();
        QVERIFY(sim->control(QStringLiteral("zero ok %1").arg(randomBetween(300, 1500))));
        const int from = recordRowCount();
        QVERIFY(pressSensorButton(QStringLiteral("btnSetZero")));
        noReading.push_back({from, recordRowCount(), faultName(fault)});
        expectBoxOnce(fault, boxesBefore);
        // Long enough for the warnings left to go out before later replies.
        runFor(randomBetween(2500, 3500));
        QVERIFY(sim->control(fault == Fault::Echo ? QStringLiteral("echo off")
                                                  : QStringLiteral("progress zero off")));
        break;
    }
    case Fault::Fillers: {
        // Flow control, NULs and blanks before each of the instrument's lines, a prompt after
        // each reply (at times in front of the next one): the open, the readings and the
        // settings read as without them.
        static const char *const leads[]
            = {"\\x11", "\\x13", "\\x20", "\\0", "\\x11\\0", "\\x20\\0\\x11"};
        const bool lead = random.bounded(3) != 0;
        if (lead)
            QVERIFY(sim->control(QStringLiteral("lead ") + leads[randomBetween(0, 5)]));
        if (!lead || random.bounded(2) == 0)
            QVERIFY(sim->control(QStringLiteral("prompt %1 >\\x20").arg(randomBetween(0, 40))));
        if (random.bounded(2) == 0) {
            endReading(QStringLiteral("a close"));
            QTest::mouseClick(child<QPushButton>(QStringLiteral("btnClose")), Qt::LeftButton);
            runFor(1200);
            if (!clickOpen() || !openLooksOpen())
                behaviourFault(QStringLiteral("no open with fillers around the lines"));
        }
        maybeTypeFrequency();
        if (random.bounded(2) == 0)
            typeSetting();
        runFor(randomBetween(1500, 3000));
        pressReset();
        QVERIFY(sim->control(QStringLiteral("lead off")));
        QVERIFY(sim->control(QStringLiteral("prompt off")));
        break;
    }
    case Fault::SlowReadings: {
        // Readings that take seconds at a high averaging count, as on a real meter: the wait
        // follows them (learnt at the count before), none is missed or taken for the next one,
        // and the rows keep every column.
        QVERIFY(sim->control(QStringLiteral("slow %1").arg(randomBetween(2, 5))));
        // The second is measured slowly for certain.
        if (!waitForFreshReading() || !waitForFreshReading()) {
            behaviourFault(QStringLiteral("no reading once each took longer"));
        } else if (typeInto(QStringLiteral("spinBoxAverageCount"),
                            QString::number(randomBetween(256, 1024)))) {
            runFor(randomBetween(6000, 12000));
            pressReset();
            runFor(randomBetween(500, 3000));
        }
        typeInto(QStringLiteral("spinBoxAverageCount"), QString::number(randomBetween(1, 64)));
        QVERIFY(sim->control(QStringLiteral("slow 0")));
        break;
    }
    case Fault::RestartOnOpen: {
        // A meter whose DTR line resets it: silent for a while after its port opens, then a
        // banner. The next open gets through at the first try, at the meter's defaults.
        endReading(QStringLiteral("a close"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("btnClose")), Qt::LeftButton);
        runFor(1200);
        QVERIFY(sim->control(QStringLiteral("dtr %1 OMX731 READY").arg(randomBetween(300, 2000))));
        if (!clickOpen() || !openLooksOpen())
            behaviourFault(QStringLiteral("no open at the first try after a restart on open"));
        QVERIFY(sim->control(QStringLiteral("dtr off")));
        maybeTypeFrequency();
        runFor(randomBetween(1000, 2500));
        break;
    }
    case Fault::EscapeOnWait: {
        // Escape in the middle of the countdown changes nothing: the dialog waits for the
        // result, which ends it with its box.
        QVERIFY(sim->control(QStringLiteral("zero ok 1500")));
        auto closedByEscape = std::make_shared<bool>(false);
        QTimer::singleShot(randomBetween(200, 800), this, [this, closedByEscape] {
            auto *dialog = window->findChild<LoadingDialog *>();
            if (!dialog || !dialog->isVisible())
                return;
            QTest::keyClick(dialog, Qt::Key_Escape);
            *closedByEscape = !dialog->isVisible();
        });
        const int from = recordRowCount();
        QVERIFY(pressSensorButton(QStringLiteral("btnSetZero")));
        if (*closedByEscape)
            behaviourFault(QStringLiteral("Escape closed the waiting dialog"));
        expectBoxOnce(fault, boxesBefore);
        noReading.push_back({from, recordRowCount(), faultName(fault)});
        break;
    }
    case Fault::ZeroLate: {
        // The result comes after the time-out, whose box closed the port: it is never taken.
        // No box, no poll, no reading; the window stays as the time-out left it until the next
        // open, whose questions are the barrier (the result waits in the port before them).
        QVERIFY(sim->control(QStringLiteral("zero silent")));
        const int from = recordRowCount();
        sim->clearReceived();
        QVERIFY(pressSensorButton(QStringLiteral("btnSetZero")));
        expectBoxOnce(fault, boxesBefore);
        QSignalSpy taken(link(), SIGNAL(updateSetZeroSuccess()));
        QVERIFY(sim->control(QStringLiteral("send RETURN:CAL:ZERO:OK\\n")));
        if (child<QTimer>(QStringLiteral("readTimer"))->isActive())
            behaviourFault(QStringLiteral("polling resumed after the time-out"));
        if (child<QGroupBox>(QStringLiteral("groupBoxFrquency"))->isEnabled())
            behaviourFault(QStringLiteral("the panel enabled after the time-out"));
        collectRows();
        noReading.push_back({from, recordRowCount(), faultName(fault)});
        if (!clickOpen() || !openLooksOpen() || !waitForFreshReading()) {
            behaviourFault(QStringLiteral("no open after a result after the time-out"));
            break;
        }
        if (!sim->received().startsWith("CAL:ZERO\n*IDN?\n"))
            behaviourFault(QStringLiteral("asked after the time-out: ")
                           + QString::fromLatin1(sim->received().left(60)));
        if (!taken.isEmpty())
            behaviourFault(QStringLiteral("the result after the time-out was taken"));
        break;
    }
    case Fault::ZeroUnknownAnswer:
    case Fault::ZeroFails:
    case Fault::ZeroSilent:
    case Fault::ZeroSucceeds:
    case Fault::CalibrationFails:
    case Fault::CalibrationSilent: {
        const bool zero = fault != Fault::CalibrationFails && fault != Fault::CalibrationSilent;
        if (fault == Fault::ZeroUnknownAnswer) {
            // Answered at once with a line that is none of the results: the wait ends at once.
            QVERIFY(sim->control(QStringLiteral("reply RETURN:ERR\\n")));
        } else {
            const char *outcome = fault == Fault::ZeroSucceeds                      ? "ok"
                : (fault == Fault::ZeroSilent || fault == Fault::CalibrationSilent) ? "silent"
                                                                                    : "fail";
            QVERIFY(sim->control(QStringLiteral("%1 %2").arg(zero ? "zero" : "cal", outcome)));
        }
        const int from = recordRowCount();
        QVERIFY(pressSensorButton(zero ? QStringLiteral("btnSetZero")
                                       : QStringLiteral("btnCalibration")));
        noReading.push_back({from, recordRowCount(), faultName(fault)});
        expectBoxOnce(fault, boxesBefore);
        // A silent sensor leaves the panel closed; the next round opens it again.
        break;
    }
    }
    if (!boxRequired(fault) && fault != Fault::Unplug)
        runFor(300);
    collectRows();
    inFault = false;
}

void TestSoak::maybeTypeFrequency()
{
    if (random.bounded(2) == 0)
        return;
    if (typeInto(QStringLiteral("doubleSpinBoxFreq"), frequencyToType()))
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

QStringList TestSoak::checkReadingsAndRows(const QStringList &rows, int &withReading)
{
    QStringList faults;
    std::vector<QVector<SentReply>> sent;
    for (const QString &path : qAsConst(statesFiles)) {
        bool ok = false;
        sent.push_back(readSentReplies(path, &ok));
        if (!ok)
            faults << QStringLiteral("states file out of form: %1").arg(path);
    }
    const auto lastSentBefore = [&](int plug, qint64 us) {
        const SentReply *last = nullptr;
        for (const SentReply &reply : sent[std::size_t(plug)]) {
            if (reply.sentUs <= us)
                last = &reply;
        }
        return last ? heldState(*last) : QStringLiteral("nothing");
    };

    // Each readout shown is the latest reply sent before it (and after the one shown before it)
    // that carries the same two texts.
    std::vector<int> matched(readings.size(), -1);
    std::vector<int> lastMatch(sent.size(), -1);
    for (std::size_t k = 0; k < readings.size(); ++k) {
        const ShownReading &shown = readings[k];
        const QVector<SentReply> &replies = sent[std::size_t(shown.plug)];
        for (int r = replies.size() - 1; r > lastMatch[std::size_t(shown.plug)]; --r) {
            QString power, display;
            if (replies[r].sentUs <= shown.us && readingOfReply(replies[r].reply, power, display)
                && power == shown.power && display == shown.text) {
                matched[k] = r;
                break;
            }
        }
        if (matched[k] < 0) {
            // Said of a reply that carries the same texts but went out too late or was shown
            // already.
            QString same;
            for (int r = 0; r < replies.size(); ++r) {
                QString power, display;
                if (readingOfReply(replies[r].reply, power, display) && power == shown.power
                    && display == shown.text)
                    same += QStringLiteral(" #%1 at %2 us").arg(r).arg(replies[r].sentUs);
            }
            faults << QStringLiteral("readout: \"%1\" and \"%2\" shown at %3 us (after reply "
                                     "#%4), which no reply carried then%5; the last reply "
                                     "before: %6")
                          .arg(shown.power, shown.text)
                          .arg(shown.us)
                          .arg(lastMatch[std::size_t(shown.plug)])
                          .arg(same.isEmpty() ? QString()
                                              : QStringLiteral(" (the same:%1)").arg(same),
                               lastSentBefore(shown.plug, shown.us));
        } else {
            lastMatch[std::size_t(shown.plug)] = matched[k];
        }
    }

    const QRegularExpression rowForm(
        QStringLiteral("^(\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}),([^,]*),([^,]*),"
                       "(-?\\d+\\.\\d\\d)?(dBm)?,(.*)$"));
    for (int i = 0; i < rows.size() && i < int(seenRows.size()); ++i) {
        const SeenRow &seen = seenRows[std::size_t(i)];
        const QString where = QStringLiteral("row %1 \"%2\"").arg(i).arg(rows[i]);
        if (seen.text != rows[i]) {
            faults << where + QStringLiteral(": changed after it was written");
            continue;
        }
        const QRegularExpressionMatch match = rowForm.match(rows[i]);
        if (!match.hasMatch() || match.captured(4).isEmpty() != match.captured(5).isEmpty()) {
            faults << where + QStringLiteral(": does not parse");
            continue;
        }
        const QDateTime time
            = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy/MM/dd hh:mm"));
        QDateTime earliest = seen.writtenFrom;
        earliest.setTime(QTime(earliest.time().hour(), earliest.time().minute()));
        if (!time.isValid() || time < earliest || time > seen.writtenTo)
            faults << where
                    + QStringLiteral(": time column, written between %1 and %2")
                          .arg(seen.writtenFrom.toString(Qt::ISODate),
                               seen.writtenTo.toString(Qt::ISODate));
        const QString frequency = match.captured(2);
        const QString offset = match.captured(3);
        const QString power = match.captured(4);
        const QString converted = match.captured(6);

        // A frequency or offset in a row is one the instrument told since the previous row was
        // written (its query's reply); one told only before may have been dropped by a restart.
        const qint64 previousRowUs = i > 0 ? seenRows[std::size_t(i - 1)].notBeforeUs : 0;
        const auto toldSincePreviousRow
            = [&](const char *query, const QString &column, QString (*recordForm)(const QString &),
                  QString SentReply::*held, const std::vector<TakenSetting> &taken) {
                  for (const SentReply &reply : sent[std::size_t(seen.plug)]) {
                      if (reply.sentUs > seen.us || reply.request != query
                          || recordForm(reply.*held) != column)
                          continue;
                      if (reply.sentUs > previousRowUs)
                          return true;
                      // Sent while the previous row was being written, taken only after it.
                      for (const TakenSetting &setting : taken) {
                          if (setting.rowsBefore == i && setting.column == column
                              && setting.us >= reply.sentUs)
                              return true;
                      }
                  }
                  return false;
              };
        if (!frequency.isEmpty()
            && !toldSincePreviousRow("FREQ?", frequency, &recordGigahertz, &SentReply::frequency,
                                     takenFrequencies))
            faults << where
                    + QStringLiteral(": frequency column, not told by the instrument since the "
                                     "previous row; it had last sent: %1")
                          .arg(lastSentBefore(seen.plug, seen.us));
        if (!offset.isEmpty()
            && !toldSincePreviousRow("OFFS?", offset, &recordOffset, &SentReply::offset,
                                     takenOffsets))
            faults << where
                    + QStringLiteral(": offset column, not told by the instrument since the "
                                     "previous row; it had last sent: %1")
                          .arg(lastSentBefore(seen.plug, seen.us));

        if (!power.isEmpty()) {
            ++withReading;
            if (seen.reading < 0) {
                // Which reading it is, and what the simulator held when it sent that one.
                QString measured = QStringLiteral("none shown");
                for (std::size_t k = 0; k < readings.size(); ++k) {
                    if (readings[k].plug == seen.plug && readings[k].us <= seen.us
                        && readings[k].power == power && matched[k] >= 0)
                        measured = heldState(sent[std::size_t(seen.plug)][matched[k]]);
                }
                faults << where
                        + QStringLiteral(": power columns hold a reading after %1; the simulator "
                                         "held for the reading: %2; it had last sent: %3")
                              .arg(seen.why, measured, lastSentBefore(seen.plug, seen.us));
                continue;
            }
            const ShownReading &shown = readings[std::size_t(seen.reading)];
            if (power != shown.power || converted != asRecordField(shown.text))
                faults << where
                        + QStringLiteral(": power columns, the readout showed \"%1\" and \"%2\"")
                              .arg(shown.power, shown.text);
            const int r = matched[std::size_t(seen.reading)];
            if (r < 0)
                continue; // reported with the readout
            const SentReply &held = sent[std::size_t(shown.plug)][r];
            // An empty settings column says the panel does not know the value (its setting's
            // reply was lost): no value, and so no false one.
            if (!frequency.isEmpty() && frequency != recordGigahertz(held.frequency))
                faults << where
                        + QStringLiteral(": frequency column, the simulator held for the "
                                         "reading: %1")
                              .arg(heldState(held));
            if (!offset.isEmpty() && offset != recordOffset(held.offset))
                faults << where
                        + QStringLiteral(": offset column, the simulator held for the reading: %1")
                              .arg(heldState(held));
            continue;
        }

        if (!converted.isEmpty())
            faults << where + QStringLiteral(": converted power without a power");
        if (seen.reading >= 0 && !seen.afterBox)
            faults << where
                    + QStringLiteral(": power columns empty while the readout held \"%1\" and "
                                     "\"%2\"")
                          .arg(readings[std::size_t(seen.reading)].power,
                               readings[std::size_t(seen.reading)].text);
        // Without a reading, frequency and offset are what the instrument held at one of its
        // replies since the last reading the readout took, that one included.
        qint64 since = 0;
        for (std::size_t k = 0; k < readings.size(); ++k) {
            if (readings[k].plug == seen.plug && readings[k].us <= seen.us && matched[k] >= 0)
                since = sent[std::size_t(seen.plug)][matched[k]].sentUs;
        }
        const QVector<SentReply> &replies = sent[std::size_t(seen.plug)];
        const auto holds = [&](const SentReply &reply) {
            return (frequency.isEmpty() || frequency == recordGigahertz(reply.frequency))
                && (offset.isEmpty() || offset == recordOffset(reply.offset));
        };
        bool held = false;
        const SentReply *before = nullptr;
        for (const SentReply &reply : replies) {
            if (reply.sentUs > seen.us)
                break;
            if (reply.sentUs < since) {
                before = &reply;
                continue;
            }
            held = held || holds(reply);
        }
        if (!held && before)
            held = holds(*before);
        if (!held)
            faults << where
                    + QStringLiteral(": frequency and offset columns, which the simulator did "
                                     "not hold since its last reading; it had last sent: %1")
                          .arg(lastSentBefore(seen.plug, seen.us));
    }
    return faults;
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
    // The zeros and calibrations go ahead at the press: the boxes counted are their results.
    QFile operatorFile(QCoreApplication::applicationDirPath() + QStringLiteral("/operator.ini"));
    QVERIFY(operatorFile.open(QIODevice::WriteOnly));
    operatorFile.write("[Procedures]\naskBeforeZero=false\naskBeforeCalibration=false\n");
    operatorFile.close();

    window = std::make_unique<MainWindow>();
    link()->setTimeouts(linkWriteTimeoutMs, linkReadTimeoutMs);
    // After the window's own slots: the readout has taken the report, the row has been written.
    connect(link(), &SerialLogic::updatePower, this, &TestSoak::readingReported);
    // The rows written before the link took a setting's reply are collected first.
    connect(link(), qOverload<double, QString>(&SerialLogic::updateFrequency), this,
            [this](double value, const QString &unit) {
                collectRows();
                takenFrequencies.push_back({monotonicMicroseconds(), rowsCollected,
                                            DataRecorder::frequencyInGigahertz(value, unit)});
            });
    connect(link(), &SerialLogic::updateOffset, this, [this](double dB) {
        collectRows();
        takenOffsets.push_back(
            {monotonicMicroseconds(), rowsCollected, QString::number(dB, 'g', 6)});
    });
    // A reading may end without a report (a setting starts after a reading that came once it
    // was typed): the readout follows the session, and so does what the rows are checked by.
    connect(&window->findChild<MeterControl *>()->state(), &MeterState::readingEnded, this, [this] {
        if (child<QLabel>(QStringLiteral("labelCurrentPower"))->text() != QStringLiteral("--"))
            behaviourFault(QStringLiteral("the readout kept a reading that ended"));
        endReading(QStringLiteral("the reading ended"));
    });
    connect(child<QTimer>(QStringLiteral("saveTimer")), &QTimer::timeout, this,
            [this] { collectRows(); });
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
    endReading(QStringLiteral("the close"));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("btnClose")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !link()->isOpen(); }, 3000));
    QVERIFY(!child<QTimer>(QStringLiteral("readTimer"))->isActive());
    QVERIFY(!child<QTimer>(QStringLiteral("saveTimer"))->isActive());
    QVERIFY(
        child<QLabel>(QStringLiteral("labelState"))->text().contains(QStringLiteral(">Closed<")));
    QCOMPARE(child<QLabel>(QStringLiteral("labelCurrentPower"))->text(), QStringLiteral("--"));
    QVERIFY(!child<QGroupBox>(QStringLiteral("groupBoxFrquency"))->isEnabled());
    QVERIFY(sim->isRunning());
    runFor(500);
    collectRows();
    window.reset();
    sim.reset();

    // The figures.
    const QStringList rows = recordRows();
    QStringList faults;
    int injected = 0;
    for (auto it = faultCounts.constBegin(); it != faultCounts.constEnd(); ++it) {
        faults << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        injected += it.value();
    }
    std::printf("soak: %d rounds, %d faults injected (%s), %d settings typed (%d frequencies "
                "into disturbed lines), %d plugs, %d boxes answered\n",
                rounds, injected, qPrintable(faults.join(QStringLiteral(", "))), settingsTyped,
                frequenciesTyped, int(sentFiles.size()), int(boxesSeen.size()));
    std::printf("soak: %d record rows; resident memory %lld kB at start, %lld kB after the "
                "warm-up, %lld kB at the end\n",
                int(rows.size()), startKb, warmKb, endKb);
    std::fflush(stdout);

    // Every row and every readout against what the simulator held when it sent the reading.
    int withReading = 0;
    const QStringList oracleFaults = checkReadingsAndRows(rows, withReading);
    const auto report = [](const char *what, const QStringList &faults) {
        if (faults.isEmpty())
            return;
        std::printf("soak: %d %s:\n", int(faults.size()), what);
        for (int i = 0; i < faults.size() && i < 40; ++i)
            std::printf("  %s\n", qPrintable(faults[i]));
        std::fflush(stdout);
    };
    report("boxes no fault explains", unexpectedBoxes);
    report("faults the panel handled wrongly", behaviourFaults);
    report("values the instrument did not hold for them", oracleFaults);

    QVERIFY2(hangingModals.isEmpty(),
             qPrintable("modal windows left unanswered: " + hangingModals.join("; ")));
    QVERIFY2(unexpectedBoxes.isEmpty(),
             qPrintable("boxes no fault explains: " + unexpectedBoxes.join("; ")));
    QVERIFY2(behaviourFaults.isEmpty(),
             qPrintable("faults handled wrongly: " + behaviourFaults.join("; ")));
    QVERIFY2(oracleFaults.isEmpty(),
             qPrintable(QStringLiteral("%1 values the instrument did not hold for them, first: %2")
                            .arg(oracleFaults.size())
                            .arg(oracleFaults.value(0))));

    // Resident memory stops growing once every fault has been seen.
#ifndef OMX_SOAK_UNDER_ASAN
    QVERIFY2(
        endKb - warmKb <= allowedGrowthKb,
        qPrintable(
            QStringLiteral("resident memory grew by %1 kB after the warm-up").arg(endKb - warmKb)));
#endif

    QVERIFY2(rows.size() >= seconds * 1000 / recordIntervalMs / 3,
             qPrintable(QStringLiteral("only %1 rows in %2 s").arg(rows.size()).arg(seconds)));
    QCOMPARE(int(seenRows.size()), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        for (const NoReadingRange &range : noReading) {
            QVERIFY2(i < range.from || i >= range.to || rows[i].endsWith(QStringLiteral(",,")),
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
