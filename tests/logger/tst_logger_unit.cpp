// The logger's systemd unit as systemd runs it: its own ExecStart line with the instance's
// specifiers expanded (%I by systemd-escape itself) and the instance's options file, for an
// instrument whose serial number holds a dash; a bad argument ends with a status the unit does
// not restart on; systemd-analyze rates the unit's sandbox.
#include "loggerprocess.h"
#include "simulatedinstrument.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const int eventWaitMs = 20000;
const QString unitPath = QStringLiteral(OMX_SOURCE_DIR "/packaging/omx731-logger@.service");
const QString installedProgram = QStringLiteral("/usr/bin/omx731-logger");

// Every "Key=value" of the [Service] section, in order.
QList<QPair<QString, QString>> serviceEntries()
{
    QList<QPair<QString, QString>> entries;
    QFile file(unitPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    bool inService = false;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inService = line == QLatin1String("[Service]");
        else if (inService && !line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            entries << qMakePair(line.section(QLatin1Char('='), 0, 0),
                                 line.section(QLatin1Char('='), 1));
    }
    return entries;
}

QString entry(const QString &key)
{
    for (const auto &e : serviceEntries()) {
        if (e.first == key)
            return e.second;
    }
    return QString();
}

// Words as systemd splits a command line: at blanks, double quotes holding one word.
QStringList splitWords(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// %I as systemd has it: the instance name unescaped, by systemd's own tool (none without it: a
// unit that unescapes cannot pass then either).
QString unescaped(const QString &instance)
{
    QProcess tool;
    tool.start(QStringLiteral("systemd-escape"), {QStringLiteral("--unescape"), instance});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The ExecStart line of the unit for instance, with its environment (Environment= lines, then
// the options file's assignments over them): specifiers expanded, $NAME split into words,
// ${NAME} kept as one. Empty when it holds a specifier this test does not know.
QStringList execStart(const QString &instance, const QMap<QString, QString> &optionsFile)
{
    QMap<QString, QString> environment;
    for (const auto &e : serviceEntries()) {
        if (e.first != QLatin1String("Environment"))
            continue;
        for (const QString &assignment : splitWords(e.second))
            environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                               assignment.section(QLatin1Char('='), 1));
    }
    for (auto it = optionsFile.begin(); it != optionsFile.end(); ++it)
        environment.insert(it.key(), it.value());

    QStringList words;
    static const QRegularExpression specifier(QStringLiteral("%(.)"));
    static const QRegularExpression variable(QStringLiteral("^\\$(\\w+)$|^\\$\\{(\\w+)\\}$"));
    for (QString word : splitWords(entry(QStringLiteral("ExecStart")))) {
        QString expanded;
        int from = 0;
        for (auto it = specifier.globalMatch(word); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            expanded += word.mid(from, m.capturedStart() - from);
            const QString letter = m.captured(1);
            if (letter == QLatin1String("i"))
                expanded += instance;
            else if (letter == QLatin1String("I"))
                expanded += unescaped(instance);
            else if (letter == QLatin1String("%"))
                expanded += QLatin1Char('%');
            else
                return {};
            from = m.capturedEnd();
        }
        expanded += word.mid(from);
        const QRegularExpressionMatch v = variable.match(expanded);
        if (v.hasMatch() && !v.captured(1).isEmpty())
            words += environment.value(v.captured(1)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        else if (v.hasMatch())
            words << environment.value(v.captured(2));
        else
            words << expanded;
    }
    return words;
}

} // namespace

class TestLoggerUnit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsForADashedSerialNumber();
    void badArgumentIsNotRestarted();
    void sandboxRatesAtMostThree();
};

void TestLoggerUnit::initTestCase()
{
    QVERIFY2(QFile::exists(unitPath), qPrintable(unitPath));
}

void TestLoggerUnit::startsForADashedSerialNumber()
{
    // The README's own example: the simulated instrument's serial number, dash included.
    const QString serial = QStringLiteral("SIM-000731");
    SimulatedInstrument meter;
    QVERIFY(meter.start({QStringLiteral("--serial-number"), serial}));
    QTemporaryDir state;
    QVERIFY(state.isValid());

    QStringList command = execStart(serial, {{"OMX731_LOGGER_ARGS", "--metrics 0 --every 1"}});
    QVERIFY2(!command.isEmpty() && command.first() == installedProgram,
             qPrintable(command.join(QLatin1Char(' '))));
    command.removeFirst();
    QVERIFY2(command.join(QLatin1Char(' ')).contains(QLatin1String("--serial SIM-000731")),
             qPrintable(command.join(QLatin1Char(' '))));
    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("OMX731_LOGGER_PORTS"), meter.devicePath());
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), state.path());
    QVERIFY(logger.start(command));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return logger.errorOutput().contains(
                         ("instrument open on " + meter.devicePath()).toLocal8Bit());
                 },
                 eventWaitMs),
             logger.errorOutput().right(3000).constData());
    QVERIFY(logger.terminate(10000));
    QCOMPARE(logger.exitCode(), 0);
}

void TestLoggerUnit::badArgumentIsNotRestarted()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    QStringList command = execStart(QStringLiteral("SN-1"), {{"OMX731_LOGGER_ARGS", "--every 0"}});
    QVERIFY(!command.isEmpty());
    command.removeFirst();
    LoggerProcess logger;
    logger.setEnvironment(QStringLiteral("STATE_DIRECTORY"), state.path());
    QVERIFY(logger.start(command));
    QVERIFY(QTest::qWaitFor([&] { return !logger.isRunning(); }, eventWaitMs));
    const QString status = QString::number(logger.exitCode());
    QCOMPARE(status, QStringLiteral("2"));
    QVERIFY2(
        entry(QStringLiteral("RestartPreventExitStatus")).split(QLatin1Char(' ')).contains(status),
        "the unit restarts on a bad argument");
}

void TestLoggerUnit::sandboxRatesAtMostThree()
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
        QSKIP("systemd-analyze is not installed");
    QProcess analyze;
    analyze.setProcessChannelMode(QProcess::MergedChannels);
    analyze.start(QStringLiteral("systemd-analyze"),
                  {QStringLiteral("security"), QStringLiteral("--offline=yes"),
                   QStringLiteral("--threshold=30"), QStringLiteral("--no-pager"), unitPath});
    QVERIFY(analyze.waitForFinished(60000));
    const QString report = QString::fromUtf8(analyze.readAll());
    const QRegularExpressionMatch rating
        = QRegularExpression(QStringLiteral("Overall exposure level for \\S+: (\\d+\\.\\d+)"))
              .match(report);
    QVERIFY2(rating.hasMatch(), qPrintable(report.right(2000)));
    qInfo("systemd-analyze security: %s", qPrintable(rating.captured(1)));
    QVERIFY2(rating.captured(1).toDouble() <= 3.0, qPrintable(report));
    QCOMPARE(analyze.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestLoggerUnit)
#include "tst_logger_unit.moc"
