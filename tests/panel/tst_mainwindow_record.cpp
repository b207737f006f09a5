// Data recording: the rows the window writes, the record folder and its chooser, "Reset".
#include "tst_mainwindow.h"
#include "datarecorder.h"
#include "numericrecorder.h"

#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString header = QStringLiteral("Time,Frequency(GHz),Offset(dB),Power(dBm),Converted Power");

} // namespace

QStringList TestMainWindow::recordLines(const QString &folder)
{
    QStringList lines;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    return lines;
}

QString TestMainWindow::lastRecordLine(const QString &folder)
{
    const QStringList lines = recordLines(folder);
    return lines.isEmpty() ? QString() : lines.last();
}

namespace {

// The row without its time, which the test cannot know to the minute.
QString untimed(const QString &row)
{
    return row.section(QLatin1Char(','), 1);
}

bool timeIsNow(const QString &row)
{
    const QDateTime time = QDateTime::fromString(row.section(QLatin1Char(','), 0, 0),
                                                 QStringLiteral("yyyy/MM/dd hh:mm"));
    return time.isValid() && qAbs(time.secsTo(QDateTime::currentDateTime())) < 120;
}

} // namespace

bool TestMainWindow::createRecordingWindow(const QString &folder)
{
    return createWindow(
        QStringLiteral("language:en\nIP:\nPath:%1\nInterval:1\nPeriod:10\n").arg(folder).toUtf8());
}

void TestMainWindow::saveValue()
{
    QMetaObject::invokeMethod(window.get(), "saveValue", Qt::DirectConnection);
    // The row is written once its read-back is in.
    QVERIFY2(settle(), "the row's read-back did not end");
}

void TestMainWindow::firstRowFollowsOpenWithFrequencyInGigahertz()
{
    QTemporaryDir folder;
    QVERIFY(createRecordingWindow(folder.path()));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(recordLines(folder.path()).isEmpty());
    // One row a second after the open, into a new file of today with the header first.
    QTRY_COMPARE(recordLines(folder.path()).size(), 2);
    QCOMPARE(recordLines(folder.path()).first(), header);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             QStringList{QDate::currentDate().toString("yyyy-MM-dd") + ".csv"});

    // The field shows 50 MHz, and then the same frequency as 50000 KHz.
    QVERIFY(waitForReading());
    saveValue();
    auto *unit = child<QComboBox>("comboBoxUnit");
    unit->setCurrentIndex(unit->findText("KHz"));
    saveValue();
    const QString expected = QStringLiteral("0.05,0,%1dBm,%2")
                                 .arg(child<QLabel>("labelCurrentPower")->text(),
                                      child<QLabel>("labelShowText")->text());
    const QStringList lines = recordLines(folder.path());
    QCOMPARE(lines.size(), 4);
    QCOMPARE(untimed(lines.at(2)), expected);
    QCOMPARE(untimed(lines.at(3)), expected);
    QVERIFY2(timeIsNow(lines.at(3)), qPrintable(lines.at(3)));
}

void TestMainWindow::numericRecordGoesBesideTheDayFileWhenChosen()
{
    {
        QFile ini(operatorIniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Procedures]\naskBeforeZero=false\naskBeforeCalibration=false\n"
                  "[Record]\nnumeric=true\n");
    }
    QTemporaryDir folder;
    QVERIFY(createRecordingWindow(folder.path()));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    saveValue();

    // Each day-file row has its numeric row, at the same moment and with the same reading.
    const QString numericPath
        = NumericRecorder::fileName(folder.path(), QDateTime::currentDateTimeUtc().date());
    QFile numeric(numericPath);
    QVERIFY2(numeric.open(QIODevice::ReadOnly), qPrintable(numericPath));
    const QStringList numbers = QString::fromUtf8(numeric.readAll()).split('\n', Qt::SkipEmptyParts);
    QFile dayFile(DataRecorder::fileName(folder.path(), QDate::currentDate()));
    QVERIFY(dayFile.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(dayFile.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(numbers.first(), NumericRecorder::header().trimmed());
    QCOMPARE(numbers.size(), rows.size());
    const QStringList day = rows.last().split(',');
    const QStringList row = numbers.last().split(',');
    QCOMPARE(row.at(1), day.at(3).chopped(3)); // power_dbm against "-20.12dBm"
    QCOMPARE(row.at(1).toDouble(), child<QLabel>("labelCurrentPower")->text().toDouble());
    QCOMPARE(row.mid(3, 5), (QStringList{"dBm", "off", "50000000", "0", "16"}));
    QVERIFY(!row.at(2).isEmpty()); // watts
}

void TestMainWindow::rowWithoutCurrentReadingLeavesPowerEmpty_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("no reading") << "mute on";
    QTest::newRow("closed by the action") << "actionClose";
    QTest::newRow("unplugged") << "vanish";
}

void TestMainWindow::rowWithoutCurrentReadingLeavesPowerEmpty()
{
    QFETCH(QString, cause);
    QTemporaryDir folder;
    QVERIFY(createRecordingWindow(folder.path()));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    saveValue();
    QVERIFY2(!untimed(lastRecordLine(folder.path())).endsWith(",,"), "a reading is recorded");

    if (cause == "actionClose") {
        // No box: the record goes on, the instrument let go of.
        child<QAction>("actionClose")->trigger();
        QVERIFY(timer("saveTimer")->isActive());
    } else if (cause == "vanish") {
        QVERIFY(sim.control(cause));
        QTRY_VERIFY(!boxes.isEmpty());
        QCOMPARE(takeBoxes().size(), 1);
    } else {
        QSignalSpy readings(link(), SIGNAL(updatePower(double, QString)));
        QVERIFY(sim.control(cause));
        QTRY_VERIFY(!readings.isEmpty() && readings.last().first().toDouble() == 100.0);
    }
    // The labels may still show the last reading; the row must not pass it off as current. Nor
    // the settings: nothing confirmed them since the previous row, and they cannot be read back.
    saveValue();
    QCOMPARE(untimed(lastRecordLine(folder.path())), QStringLiteral(",,,"));
}

void TestMainWindow::unwritableFolderShowsNoteAndCatchesUp()
{
    QTemporaryDir stick;
    const QString folder = stick.filePath("DataRecord");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(createRecordingWindow(folder));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QTRY_COMPARE(recordLines(folder).size(), 2);
    auto *note = child<QLabel>("labelRecordState");
    QVERIFY(note->isHidden());

    // The stick is pulled: rows keep coming, the operator is told, and nothing is lost.
    QVERIFY(QDir(folder).removeRecursively());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("record folder cannot be written"));
    QStringList expected{header};
    for (int row = 0; row < 2; ++row) {
        QVERIFY(waitForReading());
        saveValue();
        expected << QStringLiteral("0.05,0,%1dBm,%2")
                        .arg(child<QLabel>("labelCurrentPower")->text(),
                             child<QLabel>("labelShowText")->text());
    }
    QVERIFY(!note->isHidden());
    const QString dayFile
        = QStringLiteral("%1/%2.csv")
              .arg(folder, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY2(note->text().contains("Recording failed: no such file or directory, " + dayFile
                                   + " (2 rows waiting)"),
             qPrintable(note->text()));
    QVERIFY(timer("recordRetryTimer")->isActive());
    QVERIFY(takeBoxes().isEmpty());

    // Back again: the next retry writes the rows in order and the note goes.
    QVERIFY(QDir().mkpath(folder));
    timer("recordRetryTimer")->start(10);
    QTRY_VERIFY(note->isHidden());
    QStringList written = recordLines(folder);
    for (int i = 1; i < written.size(); ++i)
        written[i] = untimed(written[i]);
    QCOMPARE(written, expected);
    QVERIFY(!timer("recordRetryTimer")->isActive());
}

void TestMainWindow::chooserAppliesDataRecordRule_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("plain folder") << "<tmp>/data"
                                  << "<tmp>/data/DataRecord" << QStringList();
    QTest::newRow("already a record folder") << "<tmp>/old/DataRecord"
                                             << "<tmp>/old/DataRecord" << QStringList();
    QTest::newRow("cancelled") << ""
                               << "<old>" << QStringList{"Save Dir: No directory selected."};
}

void TestMainWindow::chooserAppliesDataRecordRule()
{
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QFETCH(QStringList, boxes);
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.filePath("data")));
    QVERIFY(QDir().mkpath(tmp.filePath("old/DataRecord")));
    chosen.replace("<tmp>", tmp.path());
    QVERIFY(createWindow());
    const QString old = child<QLineEdit>("lineEditPath")->text();
    expected.replace("<tmp>", tmp.path()).replace("<old>", old);
    const QString currentBefore = QDir::currentPath();

    QStringList asked;
    window->setFolderQuestion([&](QWidget *parent, const QString &caption, const QString &start) {
        asked << caption << start;
        return parent == window.get() ? chosen : QString("wrong parent");
    });
    QMetaObject::invokeMethod(window.get(), "on_btnPath_clicked", Qt::DirectConnection);

    QCOMPARE(asked, QStringList({"Choose the Record Folder", old}));
    QCOMPARE(takeBoxes(), boxes);
    QCOMPARE(child<QLineEdit>("lineEditPath")->text(), expected);
    QCOMPARE(child<QLineEdit>("lineEditPath")->toolTip(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    QVERIFY2(!QFileInfo::exists(tmp.filePath("old/DataRecord/DataRecord")), "no nested folder");
    // The log files are written relative to the current directory; choosing moves them not.
    QCOMPARE(QDir::currentPath(), currentBefore);
}

void TestMainWindow::resetWritesAtOnceAndRestartsInterval()
{
    QTemporaryDir folder;
    QVERIFY(createRecordingWindow(folder.path()));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QTRY_COMPARE(recordLines(folder.path()).size(), 2);

    // A new interval alone changes nothing until "Reset".
    child<QSpinBox>("spinBoxInterval")->setValue(5);
    QCOMPARE(timer("saveTimer")->interval(), 60000);
    QTest::mouseClick(child<QPushButton>("btnReset"), Qt::LeftButton);
    QVERIFY(settle());
    QCOMPARE(recordLines(folder.path()).size(), 3);
    QVERIFY(timer("saveTimer")->isActive());
    QCOMPARE(timer("saveTimer")->interval(), 5 * 60000);
    QVERIFY2(timer("saveTimer")->remainingTime() > 4 * 60000, "the interval starts anew");
}

void TestMainWindow::rowCarriesSettingsTheInstrumentHeld_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QString>("field"); // the field given value, then its "Set" pressed
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("press"); // false: only typed into the field
    QTest::addColumn<QString>("first"); // frequency and offset of the row right after it
    QTest::addColumn<QString>("next"); // the same, of the row after the next reading

    // "Reset" right after the setting: the reading shown was measured before it, so the row
    // has no power fields until a reading is taken at the new setting.
    QTest::newRow("offset set") << QStringList{} << "doubleSpinBoxOffset" << 10.0 << true
                                << "0.05,10"
                                << "0.05,10";
    QTest::newRow("frequency set")
        << QStringList{} << "doubleSpinBoxFreq" << 2400.0 << true << "2.4,0"
        << "2.4,0";
    // Refused: the row carries what the instrument kept, never the field's content.
    QTest::newRow("offset refused")
        << QStringList{"unconfirmed on"} << "doubleSpinBoxOffset" << 3.0 << true << "0.05,0"
        << "0.05,0";
    QTest::newRow("frequency refused")
        << QStringList{"unconfirmed on"} << "doubleSpinBoxFreq" << 2400.0 << true << "0.05,0"
        << "0.05,0";
    // Confirmed after the wait: the instrument may hold either frequency, or have restarted, so
    // neither setting is written until it has been asked, after the first poll it answers.
    QTest::newRow("frequency confirmed late")
        << QStringList{"late 1500"} << "doubleSpinBoxFreq" << 2400.0 << true << ","
        << "2.4,0";
    // Typed and never set: the reading is still current, at the instrument's own settings.
    QTest::newRow("offset typed") << QStringList{} << "doubleSpinBoxOffset" << 7.0 << false
                                  << "0.05,0"
                                  << "0.05,0";
}

void TestMainWindow::rowCarriesSettingsTheInstrumentHeld()
{
    QFETCH(QStringList, instructions);
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(bool, press);
    QFETCH(QString, first);
    QFETCH(QString, next);
    QTemporaryDir folder;
    QVERIFY(createRecordingWindow(folder.path()));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QTRY_COMPARE(recordLines(folder.path()).size(), 2);
    QVERIFY(waitForReading());
    for (const QString &instruction : instructions)
        QVERIFY(sim.control(instruction));

    child<QDoubleSpinBox>(field)->setValue(value);
    // The row's read-back is queued behind the setting, as the operator pressed them.
    if (press)
        QTest::keyClick(child<QDoubleSpinBox>(field), Qt::Key_Return);
    QTest::mouseClick(child<QPushButton>("btnReset"), Qt::LeftButton);
    QVERIFY(settle());
    const QString row = untimed(lastRecordLine(folder.path()));
    QCOMPARE(row.section(QLatin1Char(','), 0, 1), first);
    QCOMPARE(row.endsWith(QLatin1String(",,")), press);

    // The first reading after the setting is current again.
    QVERIFY(waitForReading());
    saveValue();
    const QString after = untimed(lastRecordLine(folder.path()));
    QCOMPARE(after.section(QLatin1Char(','), 0, 1), next);
    QVERIFY2(after.section(QLatin1Char(','), 2, 2).endsWith(QLatin1String("dBm")),
             qPrintable(after));
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(),
             field == QLatin1String("doubleSpinBoxFreq") && next.startsWith("2.4") ? 2400.0 : 50.0);
}

void TestMainWindow::rowAfterRestartCarriesWhatTheInstrumentHolds_data()
{
    QTest::addColumn<int>("silentMs"); // how long the restart keeps the instrument silent
    QTest::addColumn<QString>("dialect"); // how the instrument writes its lines meanwhile

    // A silence shorter than two polls: the poll in it goes unanswered, no box comes, and the
    // settings are in doubt until the instrument has told them again.
    QTest::newRow("after a short silence") << 1500 << "crlf off";
    QTest::newRow("after a short silence, CR LF and lower case") << 1500 << "crlf on";
    // No poll went unanswered: the row's read-back finds what the instrument holds now.
    QTest::newRow("unseen") << 0 << "crlf off";
}

void TestMainWindow::rowAfterRestartCarriesWhatTheInstrumentHolds()
{
    QFETCH(int, silentMs);
    QFETCH(QString, dialect);
    QTemporaryDir folder;
    QVERIFY(createRecordingWindow(folder.path()));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(sim.control(dialect));
    if (dialect == QLatin1String("crlf on"))
        QVERIFY(sim.control(QStringLiteral("case lower")));
    QVERIFY(waitForReading());
    child<QDoubleSpinBox>("doubleSpinBoxFreq")->setValue(2400.0);
    QTest::keyClick(child<QDoubleSpinBox>("doubleSpinBoxFreq"), Qt::Key_Return);
    child<QDoubleSpinBox>("doubleSpinBoxOffset")->setValue(5.0);
    QTest::keyClick(child<QDoubleSpinBox>("doubleSpinBoxOffset"), Qt::Key_Return);
    QVERIFY(waitForReading());
    saveValue();
    QCOMPARE(untimed(lastRecordLine(folder.path())).section(QLatin1Char(','), 0, 1),
             QStringLiteral("2.4,5"));

    QSignalSpy timedOut(link(), SIGNAL(readTimedOut(QString)));
    // Unseen means no request lost in the restart: it happens right after a poll's reading, half
    // a second before the next one (a request in flight then would go unanswered, and leave
    // every setting in doubt instead).
    if (silentMs == 0)
        QVERIFY(waitForReading() && settle());
    QVERIFY(sim.control(QStringLiteral("restart %1").arg(silentMs)));
    if (silentMs > 0) {
        QVERIFY(timedOut.wait(silentMs + 5000));
        saveValue();
        QCOMPARE(untimed(lastRecordLine(folder.path())).section(QLatin1Char(','), 0, 1),
                 QStringLiteral(","));
        QVERIFY(takeBoxes().isEmpty());
        // The first answered poll asks the settings again.
        QVERIFY(waitForReading());
        QTRY_COMPARE(child<QDoubleSpinBox>("doubleSpinBoxOffset")->value(), 0.0);
    }
    saveValue();
    QCOMPARE(untimed(lastRecordLine(folder.path())).section(QLatin1Char(','), 0, 1),
             QStringLiteral("0.05,0"));
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), 50.0);
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("MHz"));
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxOffset")->value(), 0.0);
}
