// Instruments as labs have them: one that echoes every line, one that writes in lower case, one
// that puts warnings and progress lines between its replies, fillers around its lines, readings
// that take seconds, a restart with a banner when the port opens. The window works with each as
// with the plain meter.
#include "tst_mainwindow.h"

#include "metercontrol.h"
#include "sentreplies.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString identity = QStringLiteral("OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)");
const QByteArray settingQuestions = "FREQ?\nAVER:COUN?\nREL?\nOFFS?\nUNIT:POW?\n";

// The row's power columns ("-20.03dBm,-20.03 dBm") as a reply of the --states file carries them.
QString powerColumns(const SentReply &reply)
{
    return reply.reading + QStringLiteral("dBm,") + reply.display;
}

} // namespace

void TestMainWindow::settingsAndZeroAsTheInstrumentSpeaks_data()
{
    QTest::addColumn<QStringList>("habit"); // before the open
    QTest::addColumn<QString>("beforeReply"); // before each setting and the zero
    QTest::addColumn<QStringList>("zeroing");

    // Each line comes back before its reply: the echo is never the answer.
    QTest::newRow("echo") << QStringList{"echo on"} << QString() << QStringList{};
    QTest::newRow("lower case") << QStringList{"case lower"} << QString() << QStringList{};
    // A warning before the setting's "OK", progress lines while the zero runs.
    QTest::newRow("status lines") << QStringList{} << "stray WARNING: TEMP HIGH"
                                  << QStringList{"progress zero 700 ZEROING", "zero ok 2000"};
}

void TestMainWindow::settingsAndZeroAsTheInstrumentSpeaks()
{
    QFETCH(QStringList, habit);
    QFETCH(QString, beforeReply);
    QFETCH(QStringList, zeroing);
    QTemporaryDir folder;
    QVERIFY(createRecordingWindow(folder.path()));
    SimulatedInstrument sim;
    QVERIFY(sim.start({"--zero-ms", "300"}));
    for (const QString &instruction : habit)
        QVERIFY(sim.control(instruction));
    QVERIFY(openWithButton(sim));
    // The first row's read-back is behind: nothing but the setting goes out next.
    QTRY_COMPARE(recordLines(folder.path()).size(), 2);
    QVERIFY(settle());

    // The bytes a setting sent, up to the poll that follows it: the barrier.
    const auto set = [&](const char *field, double value, const char *button) -> QByteArray {
        // No poll in between, so that the line before the reply is the setting's.
        timer("readTimer")->stop();
        if (!beforeReply.isEmpty() && !sim.control(beforeReply))
            return "no instruction";
        sim.clearReceived();
        child<QDoubleSpinBox>(field)->setValue(value);
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return sim.received().contains("GET?\n"); }, 10000))
            return "no poll after it: " + sim.received();
        return sim.received().left(sim.received().indexOf("GET?\n"));
    };
    // Taken: noted as nothing, read back once, and shown as the instrument holds it.
    QCOMPARE(set("doubleSpinBoxOffset", 3.0, "btnSetOffset"), QByteArray("OFFS 3.00\nOFFS?\n"));
    QCOMPARE(window->statusBar()->currentMessage(), QString());
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxOffset")->text(), QStringLiteral("3.00"));
    // A frequency taken in its first form never goes out in the older one.
    QCOMPARE(set("doubleSpinBoxFreq", 2400.0, "btnSetFreq"), QByteArray("FREQ 2400MHz\nFREQ?\n"));
    QCOMPARE(window->statusBar()->currentMessage(), QString());
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), 2400.0);
    QVERIFY(settle());

    timer("readTimer")->stop();
    for (const QString &instruction : zeroing)
        QVERIFY(sim.control(instruction));
    if (!beforeReply.isEmpty())
        QVERIFY(sim.control(beforeReply));
    sim.clearReceived();
    runSensorTask("btnSetZero", 1000);
    QCOMPARE(takeBoxes(), QStringList{"Info: Set zero success!"});
    QVERIFY(sim.received().startsWith("CAL:ZERO\n"));
    QCOMPARE(child<QLabel>("labelZeroAge")->text(), QStringLiteral("Zeroed 0 min ago"));
    QVERIFY(waitForReading());
}

void TestMainWindow::fillersAroundLinesOpenAsUsual_data()
{
    QTest::addColumn<QStringList>("habit");

    QTest::newRow("XON before each line") << QStringList{"lead \\x11"};
    QTest::newRow("a blank before each line") << QStringList{"lead \\x20"};
    QTest::newRow("a NUL before each line") << QStringList{"lead \\0"};
    // 10 ms after each reply, or later than the next question, so that the reply to it follows
    // the prompt on its line.
    QTest::newRow("a prompt 10 ms after each reply") << QStringList{"prompt 10 >\\x20"};
    QTest::newRow("a prompt ahead of the next reply") << QStringList{"prompt 30 >\\x20"};
}

void TestMainWindow::fillersAroundLinesOpenAsUsual()
{
    QFETCH(QStringList, habit);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    for (const QString &instruction : habit)
        QVERIFY(sim.control(instruction));

    QVERIFY(openWithButton(sim));
    QVERIFY(takeBoxes().isEmpty());
    QCOMPARE(child<QLabel>("labelIdn")->text(), identity);
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("MHz"));
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), 50.0);
    QCOMPARE(child<QSpinBox>("spinBoxAverageCount")->value(), 16);
    QVERIFY(child<QRadioButton>("radioButtonRelativeOFF")->isChecked());
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxOffset")->value(), 0.0);
    QVERIFY(child<QRadioButton>("radioButtondBm")->isChecked());
    QVERIFY(waitForReading());
    QVERIFY2(child<QLabel>("labelShowText")->text().endsWith(QLatin1String(" dBm")),
             qPrintable(child<QLabel>("labelShowText")->text()));
    // Each question asked once, each answer read without what stood around it, up to the poll.
    QVERIFY2(sim.received().startsWith("*IDN?\n" + settingQuestions + "GET?\n"),
             sim.received().constData());
}

void TestMainWindow::slowReadingsKeepTheLinkAndTheRecord()
{
    QTemporaryDir folder;
    const QString states = folder.filePath(QStringLiteral("states.txt"));
    const QString records = folder.filePath(QStringLiteral("records"));
    QVERIFY(QDir().mkpath(records));
    QVERIFY(createRecordingWindow(records));
    SimulatedInstrument sim;
    QVERIFY(sim.start({"--states", states}));
    // 5 ms a sample: 80 ms a reading at the 16 it starts with, 5.12 s at 1024.
    QVERIFY(sim.control(QStringLiteral("slow 5")));
    QVERIFY(openWithButton(sim));
    QTRY_COMPARE(recordLines(records).size(), 2);
    // Rows only where the test takes them.
    timer("saveTimer")->stop();
    QVERIFY(waitForReading());
    child<QSpinBox>("spinBoxAverageCount")->setValue(1024);
    QTest::mouseClick(child<QPushButton>("btnSetAverageCount"), Qt::LeftButton);
    QVERIFY(settle());
    QCOMPARE(child<QSpinBox>("spinBoxAverageCount")->value(), 1024);

    QSignalSpy readings(link(), SIGNAL(updatePower(double, QString)));
    const int rowsBefore = recordLines(records).size();
    for (int row = 0; row < 3; ++row) {
        readings.clear();
        QVERIFY(readings.wait(15000));
        QMetaObject::invokeMethod(window.get(), "saveValue", Qt::DirectConnection);
        QVERIFY(settle(15000));
    }
    // The last row's read-back is the barrier: every poll before it got its reading.
    QVERIFY(takeBoxes().isEmpty());
    QCOMPARE(sim.received().count("*IDN?\n"), 1);
    QVERIFY(meter()->isOpen());

    // Each row holds the frequency and offset, and a reading the instrument sent at them.
    const QVector<SentReply> sent = readSentReplies(states);
    const QStringList rows = recordLines(records).mid(rowsBefore);
    QCOMPARE(rows.size(), 3);
    for (const QString &row : rows) {
        const QString columns = row.section(QLatin1Char(','), 1);
        QVERIFY2(columns.startsWith(QLatin1String("0.05,0,")), qPrintable(row));
        bool sentAtThem = false;
        for (const SentReply &reply : sent) {
            sentAtThem = sentAtThem
                || (reply.request == "GET?" && reply.averaging == QLatin1String("1024")
                    && reply.frequency == QLatin1String("50MHz")
                    && reply.offset == QLatin1String("0.00")
                    && columns.section(QLatin1Char(','), 2) == powerColumns(reply));
        }
        QVERIFY2(sentAtThem, qPrintable(row));
    }
}

void TestMainWindow::restartOnOpenOpensAtTheFirstTry()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    // Silent for 1.5 s after each open, then a banner.
    QVERIFY(sim.control(QStringLiteral("dtr 1500 OMX731 READY")));

    QVERIFY(openWithButton(sim));
    QVERIFY(takeBoxes().isEmpty());
    QCOMPARE(child<QLabel>("labelIdn")->text(), identity);
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), 50.0);
    QVERIFY(waitForReading());
    // The identity asked while it booted, then once answered the other questions, and polls.
    const QByteArray received = sim.received();
    const int questions = received.indexOf(settingQuestions);
    QVERIFY2(questions >= 0, received.constData());
    QVERIFY2(received.left(questions).count("*IDN?\n") >= 2
                 && received.left(questions).replace("*IDN?\n", "").isEmpty(),
             received.constData());
}
