// The window serving remote control: the address from operator.ini, a lab script's setting
// (PyVISA) shown in the window's fields and its readings checked against what the simulated
// instrument sent, the lock closing the setting groups with "Remote: <peer>" and the "Local"
// control, and the client count in the status bar.
#include "mainwindow.h"
#include "remoteserver.h"
#include "sentreplies.h"
#include "simulatedinstrument.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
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
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const int waitMs = 15000;

QString operatorIni()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/operator.ini");
}

QByteArray ask(QTcpSocket &socket, const QByteArray &line)
{
    socket.write(line);
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, waitMs))
        return QByteArray();
    return socket.readLine();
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

private:
    template<typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    int port() const { return window->findChild<RemoteServer *>()->servingPort(); }

    QTemporaryDir scratch;
    SimulatedInstrument meter;
    std::unique_ptr<MainWindow> window;
    QTimer boxAnswerer;
    QStringList boxes;
};

void TestMainWindowRemote::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    connect(&boxAnswerer, &QTimer::timeout, this, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes << box->text();
        box->reject();
    });
    boxAnswerer.start(20);

    QFile ini(operatorIni());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Remote]\naddress=0\n");
    ini.close();
    QVERIFY(
        meter.start({QStringLiteral("--states"), scratch.filePath(QStringLiteral("states.txt"))}));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(port() > 0);
    QLineEdit *edit = child<QComboBox>("comboBoxCom")->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, meter.devicePath());
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QVERIFY(child<QPushButton>("btnClose")->isEnabled());
    QCOMPARE(child<QLabel>("labelRemote")->text(), QStringLiteral("Remote clients: 0"));
}

void TestMainWindowRemote::cleanupTestCase()
{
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
    if (script.exitCode() != 0 && script.readAllStandardError().contains("No module named"))
        QSKIP("Debian's python3-pyvisa-py is not installed (tools/install-deps.sh installs it)");
    QCOMPARE(script.exitCode(), 0);
    const QJsonObject got = QJsonDocument::fromJson(script.readAllStandardOutput()).object();
    QCOMPARE(got.value("frequency_a").toString(), QStringLiteral("2400000000"));
    QCOMPARE(got.value("error_a").toString(), QStringLiteral("0,\"No error\""));

    // The field shows what the instrument confirmed for the client.
    QCOMPARE(child<QComboBox>("comboBoxUnit")->currentText(), QStringLiteral("GHz"));
    QCOMPARE(child<QDoubleSpinBox>("doubleSpinBoxFreq")->value(), 2.4);

    // Each READ? is one of the first two readings sent after it was asked, at the new frequency.
    QVector<SentReply> readings;
    for (const SentReply &reply : readSentReplies(scratch.filePath(QStringLiteral("states.txt"))))
        if (reply.request == "GET?" && !reply.reading.isEmpty())
            readings << reply;
    for (const QJsonValue &read : got.value("reads").toArray()) {
        const qint64 asked = qint64(read.toObject().value("asked_us").toDouble());
        const QString value
            = QString::number(read.toObject().value("value").toString().toDouble(), 'f', 2);
        QStringList after;
        for (const SentReply &reply : readings) {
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
    QCOMPARE(ask(other, "*IDN?\n"),
             QByteArray("OMX,OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)\n"));
    QCOMPARE(child<QLabel>("labelRemote")->text(), QStringLiteral("Remote clients: 2"));

    QCOMPARE(ask(holder, "SYST:LOCK:REQ?\n"), QByteArray("1\n"));
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(holder.localPort());
    QCOMPARE(child<QLabel>("labelRemote")->text(), QStringLiteral("Remote: ") + peer);
    QVERIFY(child<QPushButton>("btnLocal")->isVisible());
    for (const char *group : {"groupBoxFrquency", "groupBoxOffset", "groupBoxAverageCount",
                              "groupBoxRelState", "groupBoxSystem", "groupBoxUnit"})
        QVERIFY2(!child<QGroupBox>(group)->isEnabled(), group);
    // The holder's setting goes through the window; the other's is refused.
    QCOMPARE(ask(holder, "AVER:COUN 8;AVER:COUN?\n"), QByteArray("8\n"));
    QCOMPARE(ask(other, "AVER:COUN 4;SYST:ERR?\n").left(23),
             QByteArray("-203,\"Command protected"));
    // Zero and calibration stay at the panel.
    QCOMPARE(ask(holder, "CAL:ZERO:AUTO ONCE;*OPC?;SYST:ERR?\n"),
             QByteArray("1;-200,\"Execution error;CAL:ZERO:AUTO ONCE: the instrument answered "
                        "zero only from the panel\"\n"));

    // "Local" ends the lock and opens the groups again.
    QTest::mouseClick(child<QPushButton>("btnLocal"), Qt::LeftButton);
    QVERIFY(child<QGroupBox>("groupBoxFrquency")->isEnabled());
    QVERIFY(child<QGroupBox>("groupBoxUnit")->isEnabled());
    QVERIFY(!child<QPushButton>("btnLocal")->isVisible());
    QCOMPARE(ask(other, "SYST:LOCK:OWN?\n"), QByteArray("\"NONE\"\n"));
    QCOMPARE(child<QLabel>("labelRemote")->text(), QStringLiteral("Remote clients: 2"));
}

QTEST_MAIN(TestMainWindowRemote)
#include "tst_mainwindow_remote.moc"
