// The window serving remote control: the address from operator.ini, a lab script's setting
// (PyVISA) shown in the window's fields and its readings checked against what the simulated
// instrument sent, the lock closing the setting groups with "Remote: <peer>" and the "Local"
// control, the client count in the status bar, and a client's zero and calibration run through
// the window's own procedure, with the countdown shown and no box, its outcome to the client.
#include "askline.h"
#include "instrumentfrequency.h"
#include "loadingdialog.h"
#include "mainwindow.h"
#include "metercontrol.h"
#include "readingsafter.h"
#include "remoteserver.h"
#include "sentreplies.h"
#include "simulatedinstrument.h"
#include "vxi11client.h"
#include "vxi11server.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFuture>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

// Drives one MainWindow and one simulated instrument through the whole run: initTestCase opens the
// port, the slots run in the order declared against that same window, and cleanupTestCase takes it
// down. Clients reach it as raw TCP sockets, as a Python script in its own process or as a VXI-11
// client on a worker thread. The window serves them from the test's own thread, so a wait here
// must keep the event loop turning. The instrument's account in states.txt is what labels and
// replies are compared with. A timer dismisses message boxes and keeps their texts, so a box ends
// as a failure, not a hang.
const int waitMs = 15000;

QString operatorIni()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/operator.ini");
}

QByteArray ask(QTcpSocket &socket, const QByteArray &line)
{
    return askLine(socket, line, waitMs);
}

} // namespace

class TestMainWindowRemote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scriptSettingShowsInTheWindow();
    void lockClosesTheSettingGroups();
    void clientZeroRunsThroughTheWindow();
    void clientCalibrationRunsThroughTheWindow_data();
    void clientCalibrationRunsThroughTheWindow();
    void readingsInTheInstrumentsUnit();
    void everyFaceReadsWhatTheInstrumentSent();
    void vxi11ServesTheWindowsInstrumentWhenChosen();

private:
    // The name must match the widget's objectName to the letter and T its class; findChild gives
    // null otherwise.
    template<typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // Asked of the running server because operator.ini names port 0, so the real number is known
    // only once the window serves.
    int port() const { return window->findChild<RemoteServer *>()->servingPort(); }

    // Members are destroyed from the last to the first, so the instrument goes before the
    // directory that holds its states.txt.
    QTemporaryDir scratch;
    SimulatedInstrument meter;
    std::unique_ptr<MainWindow> window;
    QTimer boxAnswerer;
    // Texts of the boxes the timer dismissed; it must still be empty when the run ends.
    QStringList boxes;
};

void TestMainWindowRemote::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // A modal box runs its own event loop, in which this timer still fires and can close it. The
    // cast leaves other modal widgets alone, and reject() takes the refusing way out.
    connect(&boxAnswerer, &QTimer::timeout, this, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes << box->text();
        box->reject();
    });
    boxAnswerer.start(20);

    // Written before the window is made, so the settings are there when it starts serving. Address
    // 0 leaves the port to the system, and vxi11=true is what the last test relies on.
    QFile ini(operatorIni());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Remote]\naddress=0\nvxi11=true\n");
    ini.close();
    // The zero is slow, 1500 ms, so that a test can catch the countdown and have another client
    // answered within it; the calibration needs no such room and takes 300 ms.
    QVERIFY(meter.start({QStringLiteral("--states"), scratch.filePath(QStringLiteral("states.txt")),
                         QStringLiteral("--zero-ms"), QStringLiteral("1500"),
                         QStringLiteral("--cal-ms"), QStringLiteral("300")}));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(port() > 0);
    QLineEdit *edit = child<QComboBox>("comboBoxCom")->lineEdit();
    // Emptied first, so that nothing already in the field ends up in front of the typed path.
    edit->clear();
    QTest::keyClicks(edit, meter.devicePath());
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    // Checked right after the click, without a wait: the buttons change within it, while the
    // control may report the port open only later.
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    // The open asks its questions from the event loop.
    auto *control = window->findChild<MeterControl *>();
    QVERIFY(QTest::qWaitFor([control] { return control->isOpen(); }, 10000));
    QCOMPARE(child<QLabel>("labelRemote")->text(), QStringLiteral("Remote clients: 0"));
}

void TestMainWindowRemote::cleanupTestCase()
{
    // The window goes before the files, so that nothing it might write while closing is left
    // behind for the next run.
    window.reset();
    QFile::remove(operatorIni());
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("; ")));
}

void TestMainWindowRemote::scriptSettingShowsInTheWindow()
{
    QProcess script;
    script.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(OMX_REMOTE_TEST_DIR "/pyvisa_client.py"), QString::number(port()),
                  QStringLiteral("setting")});
    // The window serves from this thread: its event loop runs while the script does.
    QVERIFY(QTest::qWaitFor([&] { return script.state() == QProcess::NotRunning; }, 120000));
    // A failed run that complains of a missing Python module skips the test; another failure falls
    // through to the exit code check and fails it.
    if (script.exitCode() != 0 && script.readAllStandardError().contains("No module named"))
        QSKIP("Debian's python3-pyvisa-py is not installed (tools/install-deps.sh installs it)");
    QCOMPARE(script.exitCode(), 0);
    const QJsonObject got = QJsonDocument::fromJson(script.readAllStandardOutput()).object();
    // The client is answered in hertz while the window picks its own unit: 2400000000 Hz is shown
    // as 2.4 with GHz selected.
    QCOMPARE(got.value("frequency_a").toString(), QStringLiteral("2400000000"));
    QCOMPARE(got.value("error_a").toString(), QStringLiteral("0,\"No error\""));

    // The field shows what the instrument confirmed for the client.
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("GHz"));
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), 2.4);

    // Each READ? is one of the first two readings sent after it was asked, at the new frequency.
    QVector<SentReply> readings;
    // Replies to other requests, and GET? replies without a reading, would take up places among
    // the two candidates below.
    for (const SentReply &reply : readSentReplies(scratch.filePath(QStringLiteral("states.txt"))))
        if (reply.request == "GET?" && !reply.reading.isEmpty())
            readings << reply;
    for (const QJsonValue &read : got.value("reads").toArray()) {
        // Compared with the instrument's sentUs, so script and simulator must stamp from the same
        // clock. JSON numbers arrive as doubles, which hold whole microseconds exactly up to 2^53.
        const qint64 asked = qint64(read.toObject().value("asked_us").toDouble());
        // Brought to the two decimals of the instrument's text, so that a client's "-1.2E+01"
        // becomes "-12.00" and can be compared as a string.
        const QString value
            = QString::number(read.toObject().value("value").toString().toDouble(), 'f', 2);
        QStringList after;
        for (const SentReply &reply : readings) {
            // With readings sent at 100, 200 and 300 and a question at 150, the candidates are
            // those at 200 and 300. One from before the question never counts, and with none after
            // it the list stays empty and the check fails.
            if (reply.sentUs > asked && after.size() < 2) {
                after << reply.reading;
                QCOMPARE(reply.frequency, QStringLiteral("2.4GHz"));
            }
        }
        QVERIFY2(after.contains(value), qPrintable(value + " not in " + after.join(' ')));
    }
}

void TestMainWindowRemote::lockClosesTheSettingGroups()
{
    QTcpSocket holder;
    holder.connectToHost(QHostAddress::LocalHost, quint16(port()));
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, quint16(port()));
    // The query also gives the server its turn in the event loop to take in the connections, which
    // the count of 2 below depends on.
    QCOMPARE(ask(other, "*IDN?\n"),
             QByteArray("OMX,OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)\n"));
    QCOMPARE(child<QLabel>("labelRemote")->text(), QStringLiteral("Remote clients: 2"));

    QCOMPARE(ask(holder, "SYST:LOCK:REQ?\n"), QByteArray("1\n"));
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(holder.localPort());
    QCOMPARE(child<QLabel>("labelRemote")->text(), QStringLiteral("Remote: ") + peer);
    QVERIFY(child<QPushButton>("btnLocal")->isVisible());
    // The spelling "groupBoxFrquency" is the widget's object name and has to stay as it is here
    // for as long as the window uses it.
    for (const char *group : {"groupBoxFrquency", "groupBoxOffset", "groupBoxAverageCount",
                              "groupBoxRelState", "groupBoxSystem", "groupBoxUnit"})
        QVERIFY2(!child<QGroupBox>(group)->isEnabled(), group);
    // The holder's setting goes through the window; the other's is refused.
    QCOMPARE(ask(holder, "AVER:COUN 8;AVER:COUN?\n"), QByteArray("8\n"));
    // 23 characters cover the code, the comma, the opening quote and "Command protected"; the
    // detail that follows is left open.
    QCOMPARE(ask(other, "AVER:COUN 4;SYST:ERR?\n").left(23),
             QByteArray("-203,\"Command protected"));
    // So is the other's zero, which never reached the instrument.
    QCOMPARE(ask(other, "CAL:ZERO:AUTO ONCE;*OPC?;SYST:ERR?\n").left(25),
             QByteArray("1;-203,\"Command protected"));
    // A hidden dialog shows that the refused command did not start the window's procedure.
    QVERIFY(!window->findChild<LoadingDialog *>()->isVisible());

    // "Local" ends the lock and opens the groups again.
    QTest::mouseClick(child<QPushButton>("btnLocal"), Qt::LeftButton);
    QVERIFY(child<QGroupBox>("groupBoxFrquency")->isEnabled());
    QVERIFY(child<QGroupBox>("groupBoxUnit")->isEnabled());
    QVERIFY(!child<QPushButton>("btnLocal")->isVisible());
    QCOMPARE(ask(other, "SYST:LOCK:OWN?\n"), QByteArray("\"NONE\"\n"));
    // "Local" takes away the lock, not the connections, so the label goes back to counting both
    // clients.
    QCOMPARE(child<QLabel>("labelRemote")->text(), QStringLiteral("Remote clients: 2"));
}

void TestMainWindowRemote::clientZeroRunsThroughTheWindow()
{
    // A zero that fails, then one that succeeds (the scenario's *OPC? waits for each), while
    // another client is served during the countdown.
    QVERIFY(meter.control(QStringLiteral("zero fail")));
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, quint16(port()));
    QProcess script;
    script.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(OMX_REMOTE_TEST_DIR "/pyvisa_client.py"), QString::number(port()),
                  QStringLiteral("zero")});
    // The dialog can be looked up before the zero begins: it is a lasting child of the window that
    // is shown and hidden, so its visibility marks the procedure's span.
    auto *dialog = window->findChild<LoadingDialog *>();
    QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }, waitMs));
    QCOMPARE(dialog->getTaskLabelText(), QStringLiteral("Set zero"));
    QCOMPARE(ask(other, "*IDN?\n").left(11), QByteArray("OMX,OMX731 "));
    // Still visible after the reply, so the other client was answered during the countdown and not
    // after it.
    QVERIFY(dialog->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return script.state() == QProcess::NotRunning; }, 120000));
    if (script.exitCode() != 0 && script.readAllStandardError().contains("No module named"))
        QSKIP("Debian's python3-pyvisa-py is not installed (tools/install-deps.sh installs it)");
    QCOMPARE(script.exitCode(), 0);
    const QJsonObject got = QJsonDocument::fromJson(script.readAllStandardOutput()).object();
    // 1 is the answer to *OPC?, which comes for a failed zero as well; 16 is bit 4 of the standard
    // event status register, the execution error.
    QCOMPARE(got.value("failed").toString(), QStringLiteral("1;16"));
    QCOMPARE(got.value("error").toString(),
             QStringLiteral("-200,\"Execution error;CAL:ZERO:AUTO ONCE: the instrument answered "
                            "RETURN:CAL:ZERO:FAIL\""));
    // Reading the event status register clears it, so the 16 of the failed zero is gone and the
    // second one reports 0 with an empty error queue.
    QCOMPARE(got.value("done").toString(), QStringLiteral("1;0;0,\"No error\""));
    // *OPC? answered only after the instrument sent its result.
    QVector<qint64> results;
    // Counting from the script's asked_us and expecting one result shows that a single command ran
    // a single zero; the next check sets done_us as the upper bound.
    for (const SentReply &reply : readSentReplies(scratch.filePath(QStringLiteral("states.txt"))))
        if (reply.request == "CAL:ZERO" && reply.reply.trimmed() == "RETURN:CAL:ZERO:OK"
            && reply.sentUs > qint64(got.value("asked_us").toDouble()))
            results << reply.sentUs;
    QCOMPARE(results.size(), 1);
    QVERIFY(results.first() < qint64(got.value("done_us").toDouble()));
    // No box came up (cleanupTestCase says so); the status bar names the client, and the
    // window polls again.
    QVERIFY(!dialog->isVisible());
    // The script's socket picked its own port, unknown here, so the note is compared only up to
    // the colon before it.
    const QString note = window->statusBar()->currentMessage();
    QVERIFY2(note.startsWith(QStringLiteral("Set zero success! (remote 127.0.0.1:")),
             qPrintable(note));
    QVERIFY(!got.value("read").toString().isEmpty());
}

void TestMainWindowRemote::clientCalibrationRunsThroughTheWindow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("note");
    // The notes stop after "(remote " because the peer's port is known only once the test has
    // connected; the test adds it and the closing bracket.
    QTest::newRow("success") << QString() << QByteArray("1;0;0,\"No error\"\n")
                             << QStringLiteral("Calibration success! (remote ");
    // 16 is the execution error bit of the event status register, and -200 its entry in the error
    // queue with the instrument's own words.
    QTest::newRow("failure") << QStringLiteral("cal fail")
                             << QByteArray("1;16;-200,\"Execution error;CAL: the instrument "
                                           "answered RETURN:CAL:FAIL\"\n")
                             << QStringLiteral("Calibration failed! (remote ");
}

void TestMainWindowRemote::clientCalibrationRunsThroughTheWindow()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, answer);
    QFETCH(QString, note);
    // An empty fault leaves the instrument to succeed.
    if (!fault.isEmpty())
        QVERIFY(meter.control(fault));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(port()));
    // *OPC? holds the line back until the calibration has ended, so when the reply is in, the
    // status bar already has its note and can be read without a wait.
    QCOMPARE(ask(client, "CAL;*OPC?;*ESR?;SYST:ERR?\n"), answer);
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(client.localPort());
    QCOMPARE(window->statusBar()->currentMessage(), note + peer + QLatin1Char(')'));
}

void TestMainWindowRemote::readingsInTheInstrumentsUnit()
{
    QProcess script;
    script.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(OMX_REMOTE_TEST_DIR "/pyvisa_client.py"), QString::number(port()),
                  QStringLiteral("watts")});
    QVERIFY(QTest::qWaitFor([&] { return script.state() == QProcess::NotRunning; }, 120000));
    if (script.exitCode() != 0 && script.readAllStandardError().contains("No module named"))
        QSKIP("Debian's python3-pyvisa-py is not installed (tools/install-deps.sh installs it)");
    QCOMPARE(script.exitCode(), 0);
    const QJsonObject got = QJsonDocument::fromJson(script.readAllStandardOutput()).object();
    QCOMPARE(got.value("unit").toString(), QStringLiteral("W"));
    // The unit is back at dBm when the script ends, so the window it shares with the later tests
    // is not left in watts.
    QCOMPARE(got.value("unit_after").toString(), QStringLiteral("DBM"));
    // The helper returns a description of a reading it could not match with the instrument's
    // account; an empty result is the pass.
    const QString missing
        = wattsReadingNotSent(got, scratch.filePath(QStringLiteral("states.txt")));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestMainWindowRemote::everyFaceReadsWhatTheInstrumentSent()
{
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(port()));
    QVERIFY(client.waitForConnected(waitMs));
    // The colon before CORR returns to the root of the command tree, since the header would
    // otherwise be sought under UNIT. *OPC? confirms both settings, and an offset other than zero
    // keeps a dropped offset from passing unseen.
    QCOMPARE(ask(client, "UNIT:POW DBM;:CORR:OFFS 1.5;*OPC?\n"), QByteArray("1\n"));

    // One poll, then none: the readout, a remote client, the record and the instrument's own
    // account of what it sent must agree on that one reading and the settings it was taken at.
    auto *readTimer = window->findChild<QTimer *>(QStringLiteral("readTimer"));
    auto *control = window->findChild<MeterControl *>();
    // Once idle, the timer is stopped before the event loop can turn again, so no poll slips in
    // between.
    QVERIFY(QTest::qWaitFor([control] { return !control->isBusy(); }, waitMs));
    readTimer->stop();
    // Set up before the poll is started, so its signal cannot be missed.
    QSignalSpy polled(control, &MeterControl::polled);
    // Called by name through the meta-object, so readValue must stay a slot or invokable; the call
    // returns false when the name is not found.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "readValue"));
    QVERIFY(polled.wait(waitMs));
    // Stopped again in case the finished poll set it going; a further GET? would make the last
    // reply in states.txt a different one from the reading on show.
    readTimer->stop();
    const SentReply sent = readSentReplies(scratch.filePath(QStringLiteral("states.txt"))).last();
    QCOMPARE(sent.request, QByteArray("GET?"));

    QCOMPARE(child<QLabel>("labelCurrentPower")->text(), sent.reading);
    QCOMPARE(child<QLabel>("labelShowText")->text(), sent.display);
    // FETC? hands out the reading already held, so it must match the readout character for
    // character.
    QCOMPARE(ask(client, "FETC?\n"), sent.reading.toLatin1() + '\n');
    // Compared as numbers, since the two sides may write the same offset differently, such as 1.5
    // and 1.50.
    QCOMPARE(ask(client, "CORR:OFFS?\n").trimmed().toDouble(), sent.offset.toDouble());
    // The instrument's text carries its unit, so "2.4GHz" has to become 2400000000 Hz before it
    // can be set against the client's answer.
    const std::optional<InstrumentFrequency> frequency
        = InstrumentFrequency::fromText(sent.frequency);
    QVERIFY(frequency);
    QCOMPARE(ask(client, "FREQ?\n").trimmed().toDouble(), frequency->hertz());

    const QString folder = scratch.filePath(QStringLiteral("rows"));
    QVERIFY(QDir().mkpath(folder));
    child<QLineEdit>("lineEditPath")->setText(folder);
    // This click is what brings about the row in the folder just set.
    QTest::mouseClick(child<QPushButton>("btnReset"), Qt::LeftButton);
    // The row is written once its read-back is in.
    QFile day(QDir(folder).filePath(QDate::currentDate().toString(Qt::ISODate) + ".csv"));
    QTRY_VERIFY(day.exists());
    readTimer->stop();
    QVERIFY(day.open(QIODevice::ReadOnly));
    // Trimming drops the final line break; without it the last piece of the split would be empty
    // instead of the newest row.
    const QStringList row
        = QString::fromUtf8(day.readAll()).trimmed().split('\n').last().split(',');
    QCOMPARE(row.size(), 5);
    // The record holds gigahertz: 2400000000 / 1e9 = 2.4. The first field, at index 0, is not
    // compared.
    QCOMPARE(row.at(1).toDouble(), frequency->hertz() / 1e9);
    QCOMPARE(row.at(2).toDouble(), sent.offset.toDouble());
    QCOMPARE(row.at(3), sent.reading + QStringLiteral("dBm"));
    QCOMPARE(row.at(4), sent.display);
    // Polling resumes at 500 ms because the next test uses the same window.
    readTimer->start(500);
}

// The VXI-11 box chosen in Options: the window serves a link beside the raw socket, with the
// same instrument. The client blocks in its calls, so it runs beside the window's thread, which
// serves it meanwhile.
void TestMainWindowRemote::vxi11ServesTheWindowsInstrumentWhenChosen()
{
    auto *vxi11 = window->findChild<Vxi11Server *>(QStringLiteral("vxi11Server"));
    QVERIFY(vxi11 && vxi11->isListening());
    // Taken here and copied into the lambda, so the worker thread touches no object of the window.
    const quint16 corePort = vxi11->corePort();
    QFuture<QByteArray> asked = QtConcurrent::run([corePort] {
        Vxi11Client client(corePort);
        // Joined with the identity in front, which the two checks on the start and end of the text
        // rely on. A link that failed gives an empty result, and the first check fails.
        return client.ok() ? client.ask("*IDN?\n") + client.ask("FREQ?\n") : QByteArray();
    });
    // Calling result() straight away would block the thread that has to serve the client, and
    // neither side could go on.
    QVERIFY(QTest::qWaitFor([&] { return asked.isFinished(); }, 30000));
    const QByteArray replies = asked.result();
    QVERIFY2(replies.startsWith("OMX,OMX731"), replies.constData());
    const std::optional<InstrumentFrequency> frequency
        = window->findChild<MeterControl *>()->state().frequency();
    QVERIFY(frequency);
    // The client gets whole hertz without exponent or decimals, such as "2400000000" and a line
    // break.
    QVERIFY2(replies.endsWith(QByteArray::number(qint64(frequency->hertz())) + "\n"),
             replies.constData());
}

// Widgets need the QApplication that this macro creates.
QTEST_MAIN(TestMainWindowRemote)
#include "tst_mainwindow_remote.moc"
