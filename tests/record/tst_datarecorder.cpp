// Record rows, the file per day and the backlog of rows the folder did not take.
#include "datarecorder.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Gives local time, since the text carries no zone. A text that doesn't match the pattern gives an
// invalid QDateTime instead of an error.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Settings are the same for each sample, so rows made from it differ only in time and the two
// texts. 50 MHz comes out as 0.05 in the GHz column and the offset as 0. The power is passed
// without its unit, which the row adds ("-23.57" becomes "-23.57dBm"), while the converted text
// brings its own.
RecordSample reading(const QString &power, const QString &converted)
{
    RecordSample sample;
    sample.frequency = 50.0;
    sample.frequencyUnit = QStringLiteral("MHz");
    sample.offset = 0.0;
    sample.readingCurrent = true;
    sample.power = power;
    sample.convertedPower = converted;
    return sample;
}

// A file that is missing or can't be opened reads as empty text, so a comparison with expected
// rows fails there without a separate check.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Messages of the code under test: how often a failing stretch is reported, and what it says.
QStringList warnings;
QStringList notices;
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
    else if (type == QtInfoMsg)
        notices << message;
}

// A disk of two pages, one of them taken by a filler: the day file gets one page, 4096 bytes,
// then "No space left on device" until the filler goes. A tmpfs in a mount namespace of the
// test's own, so nothing is left mounted whatever happens; it needs root.
class SmallDisk
{
public:
    bool mount(const QString &where)
    {
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        path = QFile::encodeName(where);
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=8k") != 0)
            return false;
        mounted = true;
        QFile filler(fillerName());
        return filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(4096, 'x')) == 4096
            && filler.flush();
    }
    bool free() { return QFile::remove(fillerName()); }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }

private:
    QString fillerName() const { return QFile::decodeName(path) + QStringLiteral("/filler"); }
    QByteArray path;
    bool mounted = false;
};

// The rows of a day file after its header, each "<time>,0.05,0,<n>dBm,t": the numbers n in the
// order they stand; a line that is not a whole row fails the check.
bool wholeRows(const QString &path, QList<int> &numbers, QString &why)
{
    const QString text = fileText(path);
    if (!text.startsWith(DataRecorder::header()) || !text.endsWith(QLatin1Char('\n'))) {
        why = QStringLiteral("no header or a cut last line: ") + text.right(80);
        return false;
    }
    static const QRegularExpression row(
        QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d,0\\.05,0,(\\d+)dBm,t$"));
    numbers.clear();
    const QStringList lines = text.mid(DataRecorder::header().size()).split(QLatin1Char('\n'));
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QRegularExpressionMatch m = row.match(lines.at(i));
        if (!m.hasMatch()) {
            why = QStringLiteral("line %1 is no whole row: %2").arg(i + 2).arg(lines.at(i));
            return false;
        }
        numbers << m.captured(1).toInt();
    }
    return true;
}

QList<int> upTo(int count)
{
    QList<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers << i;
    return numbers;
}

} // namespace

class TestDataRecorder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowFormat_data();
    void rowFormat();
    void filePerDayWithHeaderOnlyInEmptyFile();
    void unwritableFolderKeepsRowsForTheirDays();
    void failureSaysWhyAndWhereAndLeavesNoEmptyFile_data();
    void failureSaysWhyAndWhereAndLeavesNoEmptyFile();
    void fullDiskKeepsEveryRowWhole_data();
    void fullDiskKeepsEveryRowWhole();
    void littleRoomTakesTheRowsThatFit();
    void backlogKeepsADayAtTheRecordersCadence_data();
    void backlogKeepsADayAtTheRecordersCadence();
    void waitingRowsGetALastAttemptAtExit();

private:
    // Has to be set before record(), because the recorder takes both the row's time and the file's
    // day from it.
    QDateTime now;
    QTemporaryDir dir;
    QtMessageHandler previousHandler = nullptr;
    // The lambda holds this and not a copy of the time, so a recorder built earlier sees each
    // later change of now. The recorder must therefore not outlive the test object.
    DataRecorder::Clock clock()
    {
        return [this] {
            return now;
        };
    }
};

void TestDataRecorder::init()
{
    QVERIFY(dir.isValid());
    for (const QString &name :
         QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY(QFileInfo(dir.filePath(name)).isDir() && !QFileInfo(dir.filePath(name)).isSymLink()
                    ? QDir(dir.filePath(name)).removeRecursively()
                    : QFile::remove(dir.filePath(name)));
    warnings.clear();
    notices.clear();
    previousHandler = qInstallMessageHandler(keepWarnings);
}

void TestDataRecorder::cleanup()
{
    // Puts back the handler that was active before init(), so messages between tests go where they
    // went before.
    qInstallMessageHandler(previousHandler);
}

// Each data row gives one sample and the whole line expected for it, newline included. Empty
// columns keep their commas, so a line has five columns whatever is unknown.
void TestDataRecorder::rowFormat_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("converted");
    QTest::addColumn<QString>("expected");

    // Also used in rows whose power is different, such as -5.00, which shows that the converted
    // text is copied and not worked out from the power.
    const QString dbm = QStringLiteral("-23.57 dBm");
    QTest::newRow("MHz in GHz") << 50.0 << "MHz" << 0.0 << true << "-23.57" << dbm
                                << "2026/12/18 09:05,0.05,0,-23.57dBm,-23.57 dBm\n";
    // 50000 KHz / 1000000 = 0.05 GHz, the same text as for 50 MHz / 1000.
    QTest::newRow("KHz in GHz") << 50000.0 << "KHz" << 0.0 << true << "-23.57" << dbm
                                << "2026/12/18 09:05,0.05,0,-23.57dBm,-23.57 dBm\n";
    QTest::newRow("GHz as it is") << 40.0 << "GHz" << -3.5 << true << "-30.10"
                                  << "-30.10 dBm"
                                  << "2026/12/18 09:05,40,-3.5,-30.10dBm,-30.10 dBm\n";
    // 1 KHz is 0.000001 GHz, a value that default number formatting would turn into 1e-06. The
    // column must stay in plain decimals.
    QTest::newRow("lowest frequency") << 1.0 << "KHz" << 100.0 << true << "-20.00"
                                      << "4.40 uW"
                                      << "2026/12/18 09:05,0.000001,100,-20.00dBm,4.40 uW\n";
    // 40000000 KHz is exactly 40 GHz, written without a decimal point or trailing zeros.
    QTest::newRow("highest in KHz") << 40000000.0 << "KHz" << 0.25 << true << "1.00"
                                    << "+1.00 dB"
                                    << "2026/12/18 09:05,40,0.25,1.00dBm,+1.00 dB\n";
    // Every digit the instrument confirmed, in any of its units.
    QTest::newRow("every digit in MHz")
        << 12345.678 << "MHz" << -99.99 << true << "-5.00" << dbm
        << "2026/12/18 09:05,12.345678,-99.99,-5.00dBm,-23.57 dBm\n";
    QTest::newRow("every digit in GHz") << 12.345678 << "GHz" << 0.0 << true << "-5.00" << dbm
                                        << "2026/12/18 09:05,12.345678,0,-5.00dBm,-23.57 dBm\n";
    // Eight significant digits: 39999999 KHz / 1000000 = 39.999999. A format with the usual six
    // digits would round it to 40.
    QTest::newRow("every digit in KHz") << 39999999.0 << "KHz" << 0.0 << true << "-5.00" << dbm
                                        << "2026/12/18 09:05,39.999999,0,-5.00dBm,-23.57 dBm\n";
    QTest::newRow("every digit, 2400.001 MHz")
        << 2400.001 << "MHz" << 0.0 << true << "-5.00" << dbm
        << "2026/12/18 09:05,2.400001,0,-5.00dBm,-23.57 dBm\n";
    QTest::newRow("bare hertz") << 2400000000.0 << "Hz" << 0.0 << true << "-5.00" << dbm
                                << "2026/12/18 09:05,2.4,0,-5.00dBm,-23.57 dBm\n";
    // Without a unit the number 50 can't be turned into GHz, so the column stays empty. The offset
    // is known here and is still written as 0.
    QTest::newRow("unknown unit") << 50.0 << "" << 0.0 << true << "-23.57" << dbm
                                  << "2026/12/18 09:05,,0,-23.57dBm,-23.57 dBm\n";
    // NaN here: no offset known, which the row must not write as 0.
    QTest::newRow("settings not known") << 50.0 << "" << qQNaN() << true << "-23.57" << dbm
                                        << "2026/12/18 09:05,,,-23.57dBm,-23.57 dBm\n";
    // Settings are written even when the reading is out of date. Both power columns are left empty
    // although the sample still holds texts for them.
    QTest::newRow("no current reading")
        << 50.0 << "MHz" << 1.5 << false << "-23.57" << dbm << "2026/12/18 09:05,0.05,1.5,,\n";
    // An empty power gives an empty column, not a bare "dBm".
    QTest::newRow("empty readout") << 50.0 << "MHz" << 0.0 << true << ""
                                   << ""
                                   << "2026/12/18 09:05,0.05,0,,\n";
    // Quotes, commas, line breaks, tabs and control characters are taken out and the space stays,
    // so "-23,57 dBm turns into -2357 dBm and the line keeps its five columns.
    QTest::newRow("display text that would break the row")
        << 50.0 << "MHz" << 0.0 << true << "-23.57"
        << "\"-23,57\r\n dBm\t\x01"
        << "2026/12/18 09:05,0.05,0,-23.57dBm,-2357 dBm\n";
}

void TestDataRecorder::rowFormat()
{
    QFETCH(double, frequency);
    QFETCH(QString, unit);
    QFETCH(double, offset);
    QFETCH(bool, current);
    QFETCH(QString, power);
    QFETCH(QString, converted);
    QFETCH(QString, expected);

    RecordSample sample;
    sample.frequency = frequency;
    sample.frequencyUnit = unit;
    // The data column is a plain double, so NaN marks the missing offset. The sample then keeps
    // the offset a new RecordSample has.
    if (!qIsNaN(offset))
        sample.offset = offset;
    sample.readingCurrent = current;
    sample.power = power;
    sample.convertedPower = converted;
    // The time is 59 seconds past the minute and 09:05 is expected, so seconds are cut off and not
    // rounded up to 09:06.
    QCOMPARE(DataRecorder::row(at("2026-12-18 09:05:59"), sample), expected);
}

// One recorder passes two midnights. The day before the first midnight has an empty file, the day
// after has none, and the last day has a file with foreign content.
void TestDataRecorder::filePerDayWithHeaderOnlyInEmptyFile()
{
    DataRecorder recorder(nullptr, clock());
    const QString header = DataRecorder::header();
    // The header's text is checked here once, so the other comparisons can build on header().
    QCOMPARE(header, QStringLiteral("Time,Frequency(GHz),Offset(dB),Power(dBm),Converted Power\n"));

    // An existing empty file gets the header; one with content gets none, whatever it holds.
    QFile empty(dir.filePath("2026-12-17.csv"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile other(dir.filePath("2026-12-19.csv"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("kept\n");
    other.close();

    // The first two times are only 40 seconds apart but belong to different files. The second and
    // third share a day, so that file must have one header above two rows.
    const char *const times[] = {"2026-12-17 23:59:30", "2026-12-18 00:00:10",
                                 "2026-12-18 00:01:10", "2026-12-19 08:00:00"};
    for (const char *time : times) {
        now = at(time);
        QVERIFY2(recorder.record(dir.path(), reading("-23.57", "-23.57 dBm")), time);
    }

    QCOMPARE(fileText(dir.filePath("2026-12-17.csv")),
             header + "2026/12/17 23:59,0.05,0,-23.57dBm,-23.57 dBm\n");
    QCOMPARE(fileText(dir.filePath("2026-12-18.csv")),
             header + "2026/12/18 00:00,0.05,0,-23.57dBm,-23.57 dBm\n"
                 + "2026/12/18 00:01,0.05,0,-23.57dBm,-23.57 dBm\n");
    QCOMPARE(fileText(dir.filePath("2026-12-19.csv")),
             QStringLiteral("kept\n2026/12/19 08:00,0.05,0,-23.57dBm,-23.57 dBm\n"));
    QCOMPARE(recorder.pendingRows(), 0);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("; ")));
}

// Follows one failing stretch from the first refused row to recovery, then starts a second one.
void TestDataRecorder::unwritableFolderKeepsRowsForTheirDays()
{
    // A removed stick: the folder is gone, and with it every file of the record.
    const QString folder = dir.filePath("stick/DataRecord");
    DataRecorder recorder(nullptr, clock());

    const char *const times[]
        = {"2026-12-17 23:58:00", "2026-12-17 23:59:00", "2026-12-18 00:00:00"};
    int n = 0;
    for (const char *time : times) {
        now = at(time);
        // The powers run -20, -21, -22, so the files show later which row went where and in what
        // order. A false result means the row is waiting, not that it is lost: the count grows to
        // 1, 2, 3.
        QVERIFY(!recorder.record(folder, reading(QString::number(-20 - n), "t")));
        QCOMPARE(recorder.pendingRows(), ++n);
    }
    // Three failures in a row give a single warning, and a failed writePending() adds none, so a
    // folder missing for hours doesn't flood the log.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(folder), qPrintable(warnings.first()));
    QVERIFY(!recorder.writePending(folder));
    QCOMPARE(warnings.size(), 1);

    // Back again: the waiting rows go first, each into the file of its own day.
    QVERIFY(QDir().mkpath(folder));
    now = at("2026-12-18 00:01:00");
    // This one call writes the three waiting rows and then its own. Written the other way round,
    // 00:01 would stand above 00:00 in the file of the 18th.
    QVERIFY(recorder.record(folder, reading("-23", "t")));
    QCOMPARE(recorder.pendingRows(), 0);
    const QString header = DataRecorder::header();
    QCOMPARE(fileText(folder + "/2026-12-17.csv"),
             header + "2026/12/17 23:58,0.05,0,-20dBm,t\n2026/12/17 23:59,0.05,0,-21dBm,t\n");
    QCOMPARE(fileText(folder + "/2026-12-18.csv"),
             header + "2026/12/18 00:00,0.05,0,-22dBm,t\n2026/12/18 00:01,0.05,0,-23dBm,t\n");

    // A new failing stretch is reported again.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!recorder.record(folder, reading("-24", "t")));
    // The count is a total: one warning from the first stretch and one from this. The successful
    // write in between is what makes the recorder report again.
    QCOMPARE(warnings.size(), 2);
}

// Faults the folder itself cannot show: a full disk (the day file leads to /dev/full) and a file
// size limit of 0 bytes, under which the file can be made but takes no byte.
void TestDataRecorder::failureSaysWhyAndWhereAndLeavesNoEmptyFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << true << "No space left on device";
    QTest::newRow("file size limit") << false << "File too large";
}

void TestDataRecorder::failureSaysWhyAndWhereAndLeavesNoEmptyFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    const QString folder = dir.path();
    now = at("2026-12-18 10:00:00");
    const QString file = DataRecorder::fileName(folder, now.date());
    DataRecorder recorder(nullptr, clock());
    bool written = true;
    if (fullDisk) {
        QCOMPARE(::symlink("/dev/full", QFile::encodeName(file).constData()), 0);
        written = recorder.record(folder, reading("-20", "t"));
    } else {
        FileSizeLimit limit;
        QVERIFY(limit.set(0));
        written = recorder.record(folder, reading("-20", "t"));
        QVERIFY(limit.lift());
        QVERIFY2(!QFileInfo::exists(file), "an empty day file was left behind");
    }
    QVERIFY(!written);
    QCOMPARE(recorder.failureReason(), reason);
    QCOMPARE(recorder.failedFile(), file);

    // Written again: nothing is reported any more.
    QFile::remove(file);
    QVERIFY(recorder.writePending(folder));
    QCOMPARE(recorder.failureReason(), QString());
    QCOMPARE(fileText(file), DataRecorder::header() + "2026/12/18 10:00,0.05,0,-20dBm,t\n");
}

// The day file fills up in the middle of a row, across its first page, and stays full for a
// while: the cut row and the rows after it wait, the file keeps whole rows only, and once there is
// room again every row is there, in order, once.
void TestDataRecorder::fullDiskKeepsEveryRowWhole_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file size limit") << false << "File too large";
    QTest::newRow("small tmpfs") << true << "No space left on device";
}

void TestDataRecorder::fullDiskKeepsEveryRowWhole()
{
    QFETCH(bool, tmpfs);
    QFETCH(QString, reason);
    const QString folder = dir.filePath("disk");
    QVERIFY(QDir().mkpath(folder));
    SmallDisk disk;
    FileSizeLimit limit;
    if (tmpfs) {
        if (!disk.mount(folder))
            QSKIP("no tmpfs of the test's own: mounting one needs root");
    } else {
        QVERIFY(limit.set(4096));
    }
    now = at("2026-12-18 10:00:00");
    const QString file = DataRecorder::fileName(folder, now.date());
    DataRecorder recorder(nullptr, clock());
    recorder.setTimeFormat(QLatin1String(DataRecorder::secondTime));
    int n = 0;
    while (recorder.record(folder, reading(QString::number(n), "t")) && n < 1000) {
        ++n;
        now = now.addSecs(1);
    }
    QVERIFY2(n > 50 && n < 1000, qPrintable(QString::number(n)));
    const int full = n;
    for (++n; n < full + 5; ++n) {
        now = now.addSecs(1);
        QVERIFY(!recorder.record(folder, reading(QString::number(n), "t")));
    }
    QCOMPARE(recorder.pendingRows(), 5);
    QCOMPARE(recorder.failureReason(), reason);
    QCOMPARE(recorder.failedFile(), file);
    QList<int> numbers;
    QString why;
    QVERIFY2(wholeRows(file, numbers, why), qPrintable(why));
    QCOMPARE(numbers, upTo(full));
    QVERIFY(QFileInfo(file).size() > 4096 - 40);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(reason + ", " + file), qPrintable(warnings.first()));

    QVERIFY(tmpfs ? disk.free() : limit.lift());
    now = now.addSecs(1);
    QVERIFY(recorder.record(folder, reading(QString::number(n++), "t")));
    QCOMPARE(recorder.pendingRows(), 0);
    QCOMPARE(recorder.failureReason(), QString());
    QVERIFY2(wholeRows(file, numbers, why), qPrintable(why));
    QCOMPARE(numbers, upTo(n));
}

// Room for some of the waiting rows: those go in whole, the rest go on waiting.
void TestDataRecorder::littleRoomTakesTheRowsThatFit()
{
    const QString folder = dir.path();
    now = at("2026-12-18 10:00:00");
    const QString file = DataRecorder::fileName(folder, now.date());
    DataRecorder recorder(nullptr, clock());
    recorder.setTimeFormat(QLatin1String(DataRecorder::secondTime));
    QVERIFY(recorder.record(folder, reading("0", "t")));
    const qint64 rowSize = QFileInfo(file).size() - DataRecorder::header().size();
    FileSizeLimit limit;
    QVERIFY(limit.set(rlim_t(QFileInfo(file).size())));
    for (int n = 1; n <= 4; ++n) {
        now = now.addSecs(1);
        QVERIFY(!recorder.record(folder, reading(QString::number(n), "t")));
    }
    QCOMPARE(recorder.pendingRows(), 4);

    QVERIFY(limit.set(rlim_t(QFileInfo(file).size() + 2 * rowSize + rowSize / 2)));
    QVERIFY(!recorder.writePending(folder));
    QCOMPARE(recorder.pendingRows(), 2);
    QList<int> numbers;
    QString why;
    QVERIFY2(wholeRows(file, numbers, why), qPrintable(why));
    QCOMPARE(numbers, upTo(3));

    QVERIFY(limit.lift());
    QVERIFY(recorder.writePending(folder));
    QVERIFY2(wholeRows(file, numbers, why), qPrintable(why));
    QCOMPARE(numbers, upTo(5));
}

// A folder away for longer than a day: a day of rows at the recorder's cadence waits (the
// panel's minute, the logger's second), the log tells how many as they pile up, and the oldest
// go beyond that.
void TestDataRecorder::backlogKeepsADayAtTheRecordersCadence_data()
{
    QTest::addColumn<int>("everySeconds");
    QTest::addColumn<int>("kept");
    QTest::newRow("a row a minute") << 60 << 24 * 60;
    QTest::newRow("a row a second") << 1 << 24 * 60 * 60;
}

void TestDataRecorder::backlogKeepsADayAtTheRecordersCadence()
{
    QFETCH(int, everySeconds);
    QFETCH(int, kept);
    const QString folder = dir.filePath("missing");
    DataRecorder recorder(nullptr, clock());
    if (everySeconds != 60)
        recorder.setRowInterval(everySeconds);
    recorder.setTimeFormat(QLatin1String(DataRecorder::secondTime));
    QCOMPARE(recorder.pendingLimit(), kept);
    now = at("2026-12-18 00:00:00");
    const int rows = kept + 3;
    for (int i = 0; i < rows; ++i) {
        recorder.record(folder, reading(QString::number(i), "t"));
        now = now.addSecs(everySeconds);
    }
    QCOMPARE(recorder.pendingRows(), kept);
    // One warning when it begins and one when rows start to go; a notice of the count each hour
    // of rows.
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.last().contains(QString::number(kept)), qPrintable(warnings.last()));
    QCOMPARE(notices.size(), 24);
    QVERIFY2(notices.last().contains(QStringLiteral("%1 rows waiting").arg(kept)),
             qPrintable(notices.last()));

    QVERIFY(QDir().mkpath(folder));
    QVERIFY(recorder.writePending(folder));
    // The three oldest rows went; the rest is in order, the last ones of the next day.
    QList<int> day1;
    QList<int> day2;
    QString why;
    QVERIFY2(wholeRows(folder + "/2026-12-18.csv", day1, why), qPrintable(why));
    QVERIFY2(wholeRows(folder + "/2026-12-19.csv", day2, why), qPrintable(why));
    QCOMPARE(day1 + day2, upTo(rows).mid(3));
    QCOMPARE(day2, (QList<int>{kept, kept + 1, kept + 2}));
    QVERIFY2(notices.last().contains(QStringLiteral("%1 rows").arg(kept)),
             qPrintable(notices.last()));
}

void TestDataRecorder::waitingRowsGetALastAttemptAtExit()
{
    const QString folder = dir.filePath("late");
    now = at("2026-12-18 10:00:00");
    {
        // The inner block ends the recorder's life before the file is read. Nothing calls it after
        // the folder is made, so the row can only come from its destructor.
        DataRecorder recorder(nullptr, clock());
        QVERIFY(!recorder.record(folder, reading("-20", "t")));
        QVERIFY(QDir().mkpath(folder));
    }
    QCOMPARE(fileText(folder + "/2026-12-18.csv"),
             DataRecorder::header() + "2026/12/18 10:00,0.05,0,-20dBm,t\n");

    // What still cannot be written is reported, not dropped in silence.
    QVERIFY(QDir(folder).removeRecursively());
    // Drops the first recorder's warning, so the count below belongs to the second one alone.
    warnings.clear();
    {
        DataRecorder recorder(nullptr, clock());
        QVERIFY(!recorder.record(folder, reading("-21", "t")));
    }
    // One warning comes from the refused record() and one from the destructor, whose last attempt
    // fails as well.
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.last().contains("lost"), qPrintable(warnings.last()));
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDataRecorder)
#include "tst_datarecorder.moc"
