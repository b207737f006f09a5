// One client's conversation against a fake meter: the command forms, replies and errors, the
// line bound, the error queue, *OPC and *WAI with a procedure under way, and the lock.
#include "fakemeter.h"
#include "remotelock.h"
#include "scpisession.h"

#include <QTest>

namespace {

// A session with everything it wrote kept; take() hands over what came since the last take.
struct Client
{
    Client(RemoteMeter *meter, RemoteLock *lock, quint64 id)
        : session(meter, lock, id, QStringLiteral("10.0.0.%1:5000").arg(id))
    {
        QObject::connect(&session, &ScpiSession::output,
                         [this](const QByteArray &bytes) { out += bytes; });
    }
    // Returns only what the session wrote before receive() came back, together with anything not
    // yet taken. An empty result means the input answers nothing or its reply is still held; a
    // held one is fetched later with take().
    QByteArray send(const QByteArray &bytes)
    {
        session.receive(bytes);
        return take();
    }
    QByteArray take()
    {
        const QByteArray taken = out;
        out.clear();
        return taken;
    }
    ScpiSession session;
    QByteArray out;
};

} // namespace

// Lets a RemoteResult travel through QVariant, which the "result" column of
// refusedAndMissing_data() and its QFETCH need. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(RemoteResult)

class TestScpiSession : public QObject
{
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void statusModel_data();
    // Runs the body of replies() on this slot's own table: QFETCH reads the rows of the test
    // function now running, so statusModel_data() must keep the column names "input" and "output".
    void statusModel() { replies(); }
    void numericParameters_data();
    void numericParameters();
    void identityFollowsTheInstrument();
    void settingsReachTheMeterInOrder();
    void refusedAndMissing_data();
    void refusedAndMissing();
    void longLinesAreDroppedWhole();
    void errorQueueOverflows();
    void opcWaitsForTheProcedure();
    void readWaitsForALaterReading();
    void lockProtectsSettingsOnly();
    void blockedOutputHoldsCommands();
};

void TestScpiSession::replies_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    // Ends in the newline that closes a reply line; rows where more follows on the same line cut
    // it off with chopped(1).
    const QByteArray idn = "OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n";
    QTest::newRow("identity") << QByteArray("*IDN?\n") << idn;
    QTest::newRow("CR LF") << QByteArray("*idn?\r\n") << idn;
    // The replies of one line are joined by semicolons and end in a single newline, even where a
    // setting stands between them in other rows.
    QTest::newRow("joined replies")
        << QByteArray("*IDN?;FETC?;*ESR?\n") << QByteArray(idn.chopped(1) + ";-23.57;0\n");
    // A setting answers nothing: the identity after it is the next line.
    QTest::newRow("setting silent") << QByteArray("FREQ 1GHZ\n*IDN?\n") << idn;
    QTest::newRow("empty units and lines") << QByteArray("\n;;\n *IDN? ;\n") << idn;
    QTest::newRow("long form") << QByteArray("SENSe:FREQuency?\n") << QByteArray("50000000\n");
    QTest::newRow("short lower") << QByteArray("sens:freq?\n") << QByteArray("50000000\n");
    QTest::newRow("optional nodes")
        << QByteArray("FREQ:CW?;:SENS:FREQ?\n") << QByteArray("50000000;50000000\n");
    // No header here starts with a colon after SENS:FREQ, yet each is still found, and FREQ? after
    // AVER:COUN reads the sensor frequency rather than failing.
    QTest::newRow("current path") << QByteArray("SENS:FREQ 2GHZ;AVER:COUN 4;FREQ?;AVER:COUN?\n")
                                  << QByteArray("2000000000;4\n");
    QTest::newRow("kilohertz") << QByteArray("freq 1500 khz;freq?\n") << QByteArray("1500000\n");
    QTest::newRow("bare hertz") << QByteArray("FREQ 2.5E9;FREQ?\n") << QByteArray("2500000000\n");
    // The bounds are taken, whatever the unit's letter case; just outside them is refused.
    QTest::newRow("frequency bounds")
        << QByteArray("FREQ 1 kHz;FREQ?;freq 40ghz;FREQ?\n") << QByteArray("1000;40000000000\n");
    // 999.999 has no unit and so is in hertz, just under 1 kHz. Both refusals leave the initial 50
    // MHz in place, and the errors come out oldest first, each quoting the value as it was sent.
    QTest::newRow("frequency outside")
        << QByteArray("FREQ 999.999;FREQ 40.000000001 GHz;FREQ?;SYST:ERR?;SYST:ERR?\n")
        << QByteArray("50000000;-222,\"Data out of range;999.999: 1 kHz to 40 GHz\";"
                      "-222,\"Data out of range;40.000000001 GHz: 1 kHz to 40 GHz\"\n");
    // No allowance past a bound: the field's rounding slack does not apply to a value sent.
    QTest::newRow("offset bounds")
        << QByteArray("CORR:OFFS -100;CORR:OFFS?;CORR:OFFS 100.000001 DB;CORR:OFFS?;SYST:ERR?\n")
        << QByteArray("-100.00;-100.00;-222,\"Data out of range;100.000001 DB: -100 to 100 dB\"\n");
    QTest::newRow("averaging bounds")
        << QByteArray("AVER:COUN 1;AVER:COUN?;AVER:COUN 1024;AVER:COUN?;AVER:COUN 0;SYST:ERR?\n")
        << QByteArray("1;1024;-222,\"Data out of range;0: 1 to 1024\"\n");
    QTest::newRow("offset") << QByteArray("CORR:OFFS -1.5 DB;CORR:OFFS?\n")
                            << QByteArray("-1.50\n");
    QTest::newRow("relative") << QByteArray("CALC:REL ON;CALC:REL?;CALC:REL:STAT 0;CALC:REL?\n")
                              << QByteArray("1;0\n");
    QTest::newRow("unit") << QByteArray("UNIT:POW w;UNIT:POW?\n") << QByteArray("W\n");
    QTest::newRow("no error") << QByteArray("SYST:ERR?\n") << QByteArray("0,\"No error\"\n");
    // FREQuen is neither the short form FREQ nor the long form FREQUENCY, so it is not matched as
    // an abbreviation. The failed query adds nothing to the line, not even an empty field, and
    // reading the error removes it from the queue.
    QTest::newRow("undefined header")
        << QByteArray("FREQuen?;SYST:ERR?;SYST:ERR:NEXT?\n")
        << QByteArray("-113,\"Undefined header;FREQuen?\";0,\"No error\"\n");
    QTest::newRow("query of a setting only")
        << QByteArray("*RST?;SYST:ERR?\n") << QByteArray("-113,\"Undefined header;*RST?\"\n");
    QTest::newRow("syntax") << QByteArray("FREQ$ 1;SYST:ERR?\n")
                            << QByteArray("-102,\"Syntax error;FREQ$ 1\"\n");
    // Every mnemonic between colons must be there; every parameter between commas too.
    QTest::newRow("empty mnemonic")
        << QByteArray("SENS::FREQ?;FREQ:?;SYST:ERR?;SYST:ERR?\n")
        << QByteArray("-102,\"Syntax error;SENS::FREQ?\";-102,\"Syntax error;FREQ:?\"\n");
    QTest::newRow("empty parameter")
        << QByteArray("*ESE 1, ;SYST:ERR?\n") << QByteArray("-102,\"Syntax error;*ESE 1,\"\n");
    // The unclosed quote runs to the end of the line and takes in the semicolon, so SYST:ERR? is
    // part of the string and is never carried out. The identity before it is still answered.
    QTest::newRow("open string") << QByteArray("*IDN?;FREQ \"1;SYST:ERR?\n")
                                 << QByteArray(idn.chopped(1) + "\n");
    QTest::newRow("bad number") << QByteArray("FREQ 1 GIGA;SYST:ERR?\n")
                                << QByteArray("-220,\"Parameter error;1 GIGA\"\n");
    QTest::newRow("out of range") << QByteArray("AVER:COUN 2000;SYST:ERR?\n")
                                  << QByteArray("-222,\"Data out of range;2000: 1 to 1024\"\n");
    QTest::newRow("missing parameter")
        << QByteArray("FREQ;SYST:ERR?\n")
        << QByteArray("-220,\"Parameter error;missing parameter\"\n");
    // One *STB? a line: a reply before it in its line would set MAV (see statusModel).
    QTest::newRow("status byte") << QByteArray("FOO;*ESE 32;*STB?\n*SRE 32;*STB?\n*ESR?\n*STB?\n")
                                 << QByteArray("36\n100\n32\n4\n");
    // *RST here clears more than the settings: the enable mask goes from 1 to 0 and the error left
    // by FOO is gone.
    QTest::newRow("reset clears own state")
        << QByteArray("FOO;*ESE 1;*RST;*ESE?;SYST:ERR?\n") << QByteArray("0;0,\"No error\"\n");
    // *CLS empties both places where FOO left its mark, the event register and the error queue.
    QTest::newRow("clear status") << QByteArray("FOO;*CLS;*ESR?;SYST:ERR?\n")
                                  << QByteArray("0;0,\"No error\"\n");
    // With no procedure under way *OPC sets bit 0 of the event register at once, so *ESR? reads 1;
    // the second 1 is the answer of *OPC? itself.
    QTest::newRow("opc at once") << QByteArray("*OPC;*ESR?;*OPC?\n") << QByteArray("1;1\n");
    QTest::newRow("self test") << QByteArray("*TST?\n") << QByteArray("0\n");
}

// Each row gets a fresh meter, lock and session, so expected values start from the fake's initial
// state, such as 50 MHz. The client is declared last so that it is destroyed before the meter and
// lock it points to.
void TestScpiSession::replies()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    FakeMeter meter;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    QCOMPARE(client.send(input), output);
}

void TestScpiSession::statusModel_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    // Without the newline, unlike the text of the same name in replies_data(), because these rows
    // put more after it.
    const QByteArray idn = "OMX,OMX731 RF Power Meter,SN-1,FW 2.0";
    // Bit 6 is the summary of the others and cannot be enabled.
    QTest::newRow("sre bit 6") << QByteArray("*SRE 255;*SRE?\n") << QByteArray("191\n");
    // MAV while a reply waits for the client: one of this line before *STB?.
    QTest::newRow("mav") << QByteArray("*STB?;*IDN?;*STB?\n") << QByteArray("0;" + idn + ";16\n");
    // *SRE 16 enables MAV. The identity waiting in the same line sets it (16) and with it the
    // summary bit (64), giving 80. Once that line has gone out nothing waits, so the next *STB?
    // reads 0.
    QTest::newRow("mav requests service")
        << QByteArray("*SRE 16;*IDN?;*STB?\n*STB?\n") << QByteArray(idn + ";80\n0\n");
    // A parameter where none is taken is a command error (ESR bit 5), and the query that had
    // it answers nothing.
    QTest::newRow("parameter not allowed") << QByteArray("*IDN? 1;*ESR?;SYST:ERR?\n")
                                           << QByteArray("32;-108,\"Parameter not allowed\"\n");
    // One parameter too many refuses the whole setting: the valid 1GHZ before the comma is not
    // applied and the frequency stays at 50 MHz.
    QTest::newRow("second parameter of a setting")
        << QByteArray("FREQ 1GHZ,2;FREQ?;*ESR?;SYST:ERR?\n")
        << QByteArray("50000000;32;-108,\"Parameter not allowed\"\n");
}

void TestScpiSession::numericParameters_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    // The calls the fake meter records, in order and with values already converted to base units;
    // an empty list demands that the instrument was not touched.
    QTest::addColumn<QStringList>("calls");
    const QStringList none;
    // The limits in each query's own form, known without asking the instrument.
    QTest::newRow("frequency limits") << QByteArray("FREQ? MAX;FREQ? min;SENS:FREQ:CW? DEFault\n")
                                      << QByteArray("40000000000;1000;50000000\n") << none;
    QTest::newRow("offset limits") << QByteArray("CORR:OFFS? MAX;CORR:OFFS? MIN;CORR:OFFS? DEF\n")
                                   << QByteArray("100.00;-100.00;0.00\n") << none;
    QTest::newRow("averaging limits")
        << QByteArray("AVER:COUN? MIN;AVER:COUN? MAXIMUM;AVER:COUN? def\n")
        << QByteArray("1;1024;16\n") << none;
    // A query that takes a parameter answers even when it cannot.
    QTest::newRow("query parameter unknown")
        << QByteArray("FREQ? 5;SYST:ERR?\n")
        << QByteArray("9.91E37;-224,\"Illegal parameter value;5\"\n") << none;
    // Too many parameters still yield one value, so the client's read ends. The error counts as a
    // command error, which is the 32 from *ESR?.
    QTest::newRow("query parameters too many")
        << QByteArray("AVER:COUN? MIN,MAX;*ESR?;SYST:ERR?\n")
        << QByteArray("9.91E37;32;-108,\"Parameter not allowed\"\n") << none;
    // The same value has two forms: the reply keeps the fixed format "-100.00", while the call
    // recorded at the meter reads "OFFS -100".
    QTest::newRow("set limits") << QByteArray(
        "FREQ MAX;CORR:OFFS MIN;AVER:COUN MAX;FREQ?;CORR:OFFS?;AVER:COUN?\n")
                                << QByteArray("40000000000;-100.00;1024\n")
                                << QStringList{"FREQ 40000000000", "OFFS -100", "AVER 1024"};
    QTest::newRow("set defaults") << QByteArray("FREQ DEF;CORR:OFFS def;AVER:COUN DEFAULT\n")
                                  << QByteArray()
                                  << QStringList{"FREQ 50000000", "OFFS 0", "AVER 16"};
    // MAHZ and MHZ both multiply by a million, in either letter case: 2400 MAHZ becomes 2400000000
    // and 2.5 MHZ becomes 2500000.
    QTest::newRow("mega as MAHZ") << QByteArray("FREQ 2400 MAHZ;FREQ 18mahz;FREQ 2.5 MHZ\n")
                                  << QByteArray()
                                  << QStringList{"FREQ 2400000000", "FREQ 18000000",
                                                 "FREQ 2500000"};
    // A number other than 0 and 1 is taken as well: 2 and -1 switch on, while 0.4 counts as 0 and
    // switches off.
    QTest::newRow("numeric booleans")
        << QByteArray("CALC:REL 1.0;CALC:REL 0.0;CALC:REL 2;CALC:REL -1;CALC:REL 0.4\n")
        << QByteArray() << QStringList{"REL 1", "REL 0", "REL 1", "REL 1", "REL 0"};
}

// Every row gets a closing SYST:ERR? that must find the queue empty, so a row that provokes an
// error has to read it in its own input. A row of settings alone is thereby shown to raise no
// error.
void TestScpiSession::numericParameters()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, calls);
    FakeMeter meter;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    QCOMPARE(client.send(input + "SYST:ERR?\n"), output + "0,\"No error\"\n");
    QCOMPARE(meter.calls, calls);
}

// The reply a session keeps is the instrument's current identity, and none while it is closed.
void TestScpiSession::identityFollowsTheInstrument()
{
    FakeMeter meter;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    QCOMPARE(client.send("*IDN?\n"), QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));
    // *IDN? answers four fields separated by commas. The comma inside this firmware text would
    // make a fifth, so the session is to answer "FW 2.1 beta" with a space.
    meter.meter.identity = QStringLiteral("OMX731 RF Power Meter,SN-2,FW 2.1,beta");
    QCOMPARE(client.send("*IDN?\n"), QByteArray("OMX,OMX731 RF Power Meter,SN-2,FW 2.1 beta\n"));
    // Without an instrument the identity still has four fields, with 0 for serial number and
    // firmware, and *TST? answers 1 where an open one gives 0.
    meter.meter.open = false;
    QCOMPARE(client.send("*IDN?;*TST?\n"), QByteArray("OMX,OMX731,0,0;1\n"));
    meter.meter.open = true;
    QCOMPARE(client.send("*IDN?\n"), QByteArray("OMX,OMX731 RF Power Meter,SN-2,FW 2.1 beta\n"));
}

void TestScpiSession::settingsReachTheMeterInOrder()
{
    FakeMeter meter;
    // Operations now stay pending until finishHeld(), so the test can look at the session between
    // two steps.
    meter.holdOperations = true;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    // The query after the setting waits for it, and sees what the meter confirmed.
    QCOMPARE(client.send("FREQ 2.4 GHz;FREQ?;UNIT:POW W\n*IDN?\n"), QByteArray());
    // Only the first setting has reached the meter; FREQ?, the unit and even the next line's *IDN?
    // wait behind it.
    QCOMPARE(meter.calls, QStringList{"FREQ 2400000000"});
    meter.finishHeld();
    QCOMPARE(meter.calls, (QStringList{"FREQ 2400000000", "UNIT W"}));
    // FREQ? has its value by now, but a line's replies go out together when the line is finished,
    // and the unit setting is still pending.
    QCOMPARE(client.take(), QByteArray());
    // Ends the first line; the second is then run within this same call, so both replies are there
    // to take.
    meter.finishHeld();
    QCOMPARE(client.take(), QByteArray("2400000000\nOMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));
}

void TestScpiSession::refusedAndMissing_data()
{
    QTest::addColumn<RemoteResult>("result");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    // The quotes around x test the escaping: inside the quoted error text each is doubled, so "x"
    // is expected as ""x"".
    const RemoteResult refused{RemoteResult::Refused, QStringLiteral("RETURN:ERR \"x\"")};
    QTest::newRow("number refused")
        << refused << true << QByteArray("FREQ 1GHZ;SYST:ERR?\n")
        << QByteArray("-222,\"Data out of range;FREQ 1GHZ: the instrument answered RETURN:ERR "
                      "\"\"x\"\"\"\n");
    // A refused keyword is a plain execution error, -200, whereas the refused number above is
    // reported as -222, out of range.
    QTest::newRow("unit refused") << refused << true << QByteArray("UNIT:POW W;SYST:ERR?\n")
                                  << QByteArray("-200,\"Execution error;UNIT:POW W: the "
                                                "instrument answered RETURN:ERR \"\"x\"\"\"\n");
    QTest::newRow("unanswered")
        << RemoteResult{RemoteResult::Unanswered, QString()} << true
        << QByteArray("AVER:COUN 4;SYST:ERR?\n")
        << QByteArray("-240,\"Hardware error;AVER:COUN 4: the instrument did not answer\"\n");
    // A failed procedure still counts as finished, so *OPC? answers 1 and does not hang. The
    // failure shows in the event register as 16, the execution error bit.
    QTest::newRow("zero failed")
        << RemoteResult{RemoteResult::Refused, QStringLiteral("RETURN:CAL:ZERO:FAIL")} << true
        << QByteArray("CAL:ZERO:AUTO ONCE;*OPC?;*ESR?;SYST:ERR?\n")
        << QByteArray("1;16;-200,\"Execution error;CAL:ZERO:AUTO ONCE: the instrument answered "
                      "RETURN:CAL:ZERO:FAIL\"\n");
    QTest::newRow("no instrument: setting")
        << RemoteResult() << false << QByteArray("FREQ 1GHZ;SYST:ERR?\n")
        << QByteArray("-241,\"Hardware missing;no "
                      "instrument open\"\n");
    // A numeric query without a value answers SCPI's not-a-number, so no read waits for ever.
    QTest::newRow("no instrument: fetch")
        << RemoteResult() << false << QByteArray("FETC?;SYST:ERR?\n")
        << QByteArray("9.91E37;-241,\"Hardware missing;no instrument open\"\n");
    // The limits are the server's own: no instrument needed.
    QTest::newRow("no instrument: limits")
        << RemoteResult() << false << QByteArray("FREQ? MAX;FREQ?;SYST:ERR?\n")
        << QByteArray("40000000000;9.91E37;-241,\"Hardware missing;no instrument open\"\n");
    QTest::newRow("no instrument: identity")
        << RemoteResult() << false << QByteArray("*IDN?\n") << QByteArray("OMX,OMX731,0,0\n");
}

// The result is set before anything is sent, so it meets the row's operation. With the instrument
// closed, the setting or query must be turned down before any call is made.
void TestScpiSession::refusedAndMissing()
{
    QFETCH(RemoteResult, result);
    QFETCH(bool, open);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    FakeMeter meter;
    meter.meter.open = open;
    meter.nextResult = result;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    QCOMPARE(client.send(input), output);
    if (!open)
        QVERIFY(meter.calls.isEmpty());
}

void TestScpiSession::longLinesAreDroppedWhole()
{
    FakeMeter meter;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    // 100 KB in pieces, a setting at its end that must not be carried out, then a good line.
    QByteArray line(ScpiSession::lineLimit - 10, 'A');
    // 25 pieces of 4086 bytes make 102150. The first alone fits the bound and the second passes
    // it, but no error is written while the line is still open.
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(client.send(line), QByteArray());
        // The session must go on asking for input past the bound, or the end of the long line
        // would never arrive and the client would be stuck.
        QVERIFY(client.session.wantsInput());
    }
    // The tail belongs to the dropped line, so its FREQ is not carried out. The second SYST:ERR?
    // shows that the whole line costs one error, not one per piece.
    QCOMPARE(client.send(";FREQ 1GHZ\r\nSYST:ERR?;SYST:ERR?\n"),
             QByteArray("-363,\"Input buffer overrun;line longer than 4096 bytes\";0,\"No "
                        "error\"\n"));
    QVERIFY(meter.calls.isEmpty());
    // One byte over the bound in a single piece, its line end with it; the bound itself is taken.
    QCOMPARE(client.send(QByteArray(ScpiSession::lineLimit + 1, ' ') + "\nSYST:ERR?\n"),
             QByteArray("-363,\"Input buffer overrun;line longer than 4096 bytes\"\n"));
    QByteArray fits = "SYST:ERR?";
    // Pads the 9 bytes of the query with 4087 spaces to exactly 4096; the newline does not count
    // towards the bound.
    fits += QByteArray(ScpiSession::lineLimit - fits.size(), ' ');
    QCOMPARE(client.send(fits + "\n"), QByteArray("0,\"No error\"\n"));
}

void TestScpiSession::errorQueueOverflows()
{
    FakeMeter meter;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    QByteArray input;
    // Five errors more than the queue holds: with a limit of 20 these are BAD0 to BAD24, all in
    // one line.
    for (int i = 0; i < ScpiSession::errorQueueLimit + 5; ++i)
        input += "BAD" + QByteArray::number(i) + ";";
    client.send(input + "\n");
    QByteArray replies;
    // One read more than the limit, so that the last one finds the queue empty.
    for (int i = 0; i <= ScpiSession::errorQueueLimit; ++i)
        replies += client.send("SYST:ERR?\n");
    // The final newline is trimmed first, as split() would otherwise add an empty entry and upset
    // the count.
    const QList<QByteArray> lines = replies.trimmed().split('\n');
    QCOMPARE(lines.size(), ScpiSession::errorQueueLimit + 1);
    QCOMPARE(lines.first(), QByteArray("-113,\"Undefined header;BAD0\""));
    // The oldest errors are kept. BAD0 to BAD18 fill the first 19 places, the 20th is given over
    // to the overflow entry, and BAD19 to BAD24 are lost.
    QCOMPARE(lines.at(ScpiSession::errorQueueLimit - 2),
             QByteArray("-113,\"Undefined header;BAD18\""));
    QCOMPARE(lines.at(ScpiSession::errorQueueLimit - 1), QByteArray("-350,\"Queue overflow\""));
    QCOMPARE(lines.last(), QByteArray("0,\"No error\""));
}

void TestScpiSession::opcWaitsForTheProcedure()
{
    FakeMeter meter;
    meter.holdOperations = true;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    // The procedure runs on: later commands go on, and *OPC? holds the line.
    QCOMPARE(client.send("CAL:ZERO:AUTO ONCE;*OPC;*IDN?;*ESR?;*OPC?;*ESR?\nSYST:ERR?\n"),
             QByteArray());
    QCOMPARE(meter.calls, QStringList{"ZERO"});
    meter.finishHeld();
    // The first *ESR? reads 0 because *OPC has only been noted. When the zero ends, *OPC? answers
    // 1 and the second *ESR? finds bit 0 set by that earlier *OPC. Only then does the next line
    // run.
    QCOMPARE(client.take(),
             QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0;0;1;1\n"
                        "0,\"No error\"\n"));
    // *WAI holds what follows; two procedures, one *OPC? for both.
    QCOMPARE(client.send("CAL;CAL:ZERO:AUTO once;*WAI;*IDN?\n"), QByteArray());
    // The first ZERO is left from the conversation above. Both new procedures have started without
    // waiting for each other; only the *IDN? after *WAI is held.
    QCOMPARE(meter.calls, (QStringList{"ZERO", "CAL", "ZERO"}));
    // Ends one of the two procedures, which is not enough for *WAI.
    meter.finishHeld();
    QCOMPARE(client.take(), QByteArray());
    meter.finishHeld();
    QCOMPARE(client.take(), QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));
}

void TestScpiSession::readWaitsForALaterReading()
{
    FakeMeter meter;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    QCOMPARE(client.send("FETC?;READ?;MEAS?;FETC?\n"), QByteArray());
    // FETC? is answered from the current reading without a call. READ? asks for a new one and
    // holds the line, so MEAS? has not asked yet.
    QCOMPARE(meter.calls, QStringList{"READ"});
    meter.answerReadings(FakeMeter::reading(-10.5));
    // The first answer releases READ?, and MEAS? then asks for a reading of its own instead of
    // sharing that one.
    QCOMPARE(meter.calls, (QStringList{"READ", "READ"}));
    RemoteReading watts = FakeMeter::reading(0.0);
    watts.unit = RemotePowerUnit::Watt;
    meter.answerReadings(watts);
    // The 0.0 is in dBm, which is 1 mW, hence 1.0000E-03 once the unit is watts. The last FETC?
    // still gives -23.57, since the fake's current reading was not changed.
    QCOMPARE(client.take(), QByteArray("-23.57;-10.5;1.0000E-03;-23.57\n"));
    // A current reading gone stale answers not-a-number and says why.
    meter.meter.reading.valid = false;
    QCOMPARE(client.send("FETC?;SYST:ERR?\n"),
             QByteArray("9.91E37;-230,\"Data stale;no current reading\"\n"));
}

void TestScpiSession::lockProtectsSettingsOnly()
{
    FakeMeter meter;
    RemoteLock lock;
    Client a(&meter, &lock, 1);
    Client b(&meter, &lock, 2);
    // Asking again while holding the lock is granted too.
    QCOMPARE(a.send("SYST:LOCK:REQ?;SYST:LOCK:REQ?\n"), QByteArray("1;1\n"));
    QCOMPARE(b.send("SYST:LOCK:REQ?;SYST:LOCK:OWN?\n"), QByteArray("0;\"10.0.0.1:5000\"\n"));
    // The setting, the calibration and the release each leave an error, the release with a wording
    // of its own. The query passes, and its 50 MHz shows that the setting was not applied.
    QCOMPARE(b.send("FREQ 1GHZ;CAL;SYST:LOCK:REL;FREQ?;SYST:ERR?;SYST:ERR?;SYST:ERR?\n"),
             QByteArray("50000000;-203,\"Command protected;locked by 10.0.0.1:5000\";"
                        "-203,\"Command protected;locked by 10.0.0.1:5000\";"
                        "-203,\"Command protected;the lock is held by 10.0.0.1:5000\"\n"));
    QCOMPARE(a.send("FREQ 1GHZ;FREQ?\n"), QByteArray("1000000000\n"));
    // Of all that was sent, only the holder's setting reached the meter; b's FREQ and CAL were
    // stopped in the session.
    QCOMPARE(meter.calls, QStringList{"FREQ 1000000000"});
    // *RST gives it up, as does the operator's Local.
    a.send("*RST\n");
    QCOMPARE(b.send("SYST:LOCK:REQ?\n"), QByteArray("1\n"));
    // Here b is the holder, so the owner "NONE" that a reads next comes from this call.
    lock.releaseAll();
    QCOMPARE(a.send("SYST:LOCK:OWN?;SYST:LOCK:REQ?\n"), QByteArray("\"NONE\";1\n"));
    {
        // A session that ends releases its lock.
        Client c(&meter, &lock, 3);
        // Takes the lock from a, which was just granted it, so that c can have it.
        lock.releaseAll();
        QCOMPARE(c.send("SYST:LOCK:REQ?\n"), QByteArray("1\n"));
    }
    // Both a and b still exist here, so it is the end of c that freed the lock.
    QVERIFY(!lock.isHeld());
}

void TestScpiSession::blockedOutputHoldsCommands()
{
    FakeMeter meter;
    RemoteLock lock;
    Client client(&meter, &lock, 1);
    // Blocking stops the commands themselves, not just their replies: a line received now is kept
    // and nothing reaches the meter.
    client.session.setOutputBlocked(true);
    QCOMPARE(client.send("FREQ 1GHZ\n*IDN?\n"), QByteArray());
    QVERIFY(meter.calls.isEmpty());
    // Unblocking runs the kept lines in order within this call, with no further input needed.
    client.session.setOutputBlocked(false);
    QCOMPARE(meter.calls, QStringList{"FREQ 1000000000"});
    QCOMPARE(client.take(), QByteArray("OMX,OMX731 RF Power Meter,SN-1,FW 2.0\n"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestScpiSession)
#include "tst_scpisession.moc"
