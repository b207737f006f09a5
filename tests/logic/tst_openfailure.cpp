// Why a port did not open: the reason the operator reads below "Failed to open".
#include "openfailure.h"

#include <QtTest>

using OpenFailure::Reason;
// Checks the two steps that turn a failed open into a message: classify reduces the port's error
// code and two facts about the device, whether it exists and is accessible, to a Reason, and
// reasonText turns a Reason into a sentence. Each table slot feeds the slot of the same name row
// by row. The metatype declarations let both enums be stored in the tables.
Q_DECLARE_METATYPE(Reason)
Q_DECLARE_METATYPE(QSerialPort::SerialPortError)

class TestOpenFailure : public QObject
{
    Q_OBJECT

private slots:
    void classifiesThePortsError_data();
    void classifiesThePortsError();
    void reasonTextNamesTheRemedy_data();
    void reasonTextNamesTheRemedy();
};

void TestOpenFailure::classifiesThePortsError_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<Reason>("reason");

    QTest::newRow("no device") << QSerialPort::DeviceNotFoundError << false << false
                               << Reason::NoDevice;
    // Linux gives one error code for a device the user may not open and for one in use.
    QTest::newRow("not in the dialout group")
        << QSerialPort::PermissionError << true << false << Reason::PermissionDenied;
    // The error code equals that of the row before; the accessible flag alone moves the reason
    // from PermissionDenied to Busy.
    QTest::newRow("held by another program")
        << QSerialPort::PermissionError << true << true << Reason::Busy;
    QTest::newRow("already open") << QSerialPort::OpenError << true << true << Reason::Busy;
    // A missing device outweighs the error code, so a permission error ends as NoDevice here.
    QTest::newRow("vanished meanwhile")
        << QSerialPort::PermissionError << false << false << Reason::NoDevice;
    QTest::newRow("other") << QSerialPort::UnknownError << true << true << Reason::Other;
}

void TestOpenFailure::classifiesThePortsError()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, exists);
    QFETCH(bool, accessible);
    QFETCH(Reason, reason);
    QCOMPARE(OpenFailure::classify(error, exists, accessible), reason);
}

void TestOpenFailure::reasonTextNamesTheRemedy_data()
{
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("text");

    QTest::newRow("no device") << Reason::NoDevice
                               << "No such device: check the cable and the port's name.";
    QTest::newRow("permission")
        << Reason::PermissionDenied
        << "Permission denied: join the dialout group (sudo usermod -aG dialout $USER), then log "
           "in again.";
    QTest::newRow("busy") << Reason::Busy << "The port is busy: another program is using it.";
    QTest::newRow("other") << Reason::Other << "The port reported: Input/output error";
}

void TestOpenFailure::reasonTextNamesTheRemedy()
{
    QFETCH(Reason, reason);
    QFETCH(QString, text);
    // The port's own text is passed for every reason but may appear only for Other; the other
    // three sentences must come out without it.
    QCOMPARE(OpenFailure::reasonText(reason, QStringLiteral("Input/output error")), text);
}

QTEST_GUILESS_MAIN(TestOpenFailure)
#include "tst_openfailure.moc"
