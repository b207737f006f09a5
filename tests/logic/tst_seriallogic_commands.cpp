// The command language as the link speaks it to the simulated instrument: the bytes of every
// command, how each reply becomes a value, which replies give none, when a setting counts as
// confirmed and how it is read back, the older frequency form, and what a query does when its
// reply never comes.

#include "simulatedlink.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

// Runs the serial link against a scripted instrument and checks what went out, what was reported
// and how each operation ended. Each table function fills rows for the test that shares its name,
// and each run opens a SimulatedLink of its own, so nothing carries over between rows. Within a
// run the order matters: open the link, script the simulator, attach the spies, then run the
// operation and compare. The last three tests put unwanted input in the way, a late confirmation,
// an extra one or an echo, and check that it is not taken for an answer.
class TestSerialLogicCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds a table by name, the test's own name plus "_data". Both have to be renamed
    // together, or the test's QFETCH calls find no columns.
    void commandBytes_data();
    void commandBytes();
    void replyValue_data();
    void replyValue();
    void replyWithoutValue_data();
    void replyWithoutValue();
    void operationOutcome_data();
    void operationOutcome();
    void unansweredQuery_data();
    void unansweredQuery();
    void settingConfirmation_data();
    void settingConfirmation();
    void frequencyFallback_data();
    void frequencyFallback();
    // Has no table, so it runs once with its values written in the body.
    void lateConfirmation_isNotTakenForTheQuery();
    void extraConfirmation_isNotTakenByTheNextSetting_data();
    void extraConfirmation_isNotTakenByTheNextSetting();
    void echoedCommand_isNotItsAnswer_data();
    void echoedCommand_isNotItsAnswer();
};

void TestSerialLogicCommands::commandBytes_data()
{
    // Each row streams its values in column order and with exactly the column's type. That is why
    // the lambdas are wrapped in LinkCall and the expected bytes in QByteArray: a bare literal
    // would be stored as a QString and not match this column.
    QTest::addColumn<LinkCall>("call");
    QTest::addColumn<QByteArray>("bytes");

    // A confirmed setting is followed by its query; the simulator confirms every valid one.
    QTest::newRow("identity") << LinkCall([](SerialLogic &l) { l.queryIDN(); })
                              << QByteArray("*IDN?\n");
    QTest::newRow("frequency query")
        << LinkCall([](SerialLogic &l) { l.queryFrequency(); }) << QByteArray("FREQ?\n");
    // The value and the unit are texts joined without a blank, and the digits go out as given:
    // "2.4" and "GHz" become "FREQ 2.4GHz", not 2.40.
    QTest::newRow("frequency with unit") << LinkCall([](SerialLogic &l) {
        l.setFrequency(QStringLiteral("2.4"), QStringLiteral("GHz"));
    }) << QByteArray("FREQ 2.4GHz\nFREQ?\n");
    // The overload that takes a number sends no unit and at least two decimals, so 0.5 becomes
    // "0.50". The same form serves as the second attempt in the frequency fallback table.
    QTest::newRow("frequency, older form") << LinkCall([](SerialLogic &l) { l.setFrequency(0.5); })
                                           << QByteArray("FREQ 0.50\nFREQ?\n");
    QTest::newRow("offset query") << LinkCall([](SerialLogic &l) { l.queryOffset(); })
                                  << QByteArray("OFFS?\n");
    QTest::newRow("negative offset")
        << LinkCall([](SerialLogic &l) { l.setOffset(-1.5); }) << QByteArray("OFFS -1.50\nOFFS?\n");
    // Offsets keep two decimals even when they are whole, so 3.0 goes out as "3.00". Later tests
    // compare the text "OFFS 3.00" literally and depend on this format.
    QTest::newRow("whole offset") << LinkCall([](SerialLogic &l) { l.setOffset(3.0); })
                                  << QByteArray("OFFS 3.00\nOFFS?\n");
    QTest::newRow("power unit query")
        << LinkCall([](SerialLogic &l) { l.queryPowerUnit(); }) << QByteArray("UNIT:POW?\n");
    QTest::newRow("power unit") << LinkCall([](SerialLogic &l) {
        l.setPowerUnit(QStringLiteral("W"));
    }) << QByteArray("UNIT:POW W\nUNIT:POW?\n");
    QTest::newRow("relative query")
        << LinkCall([](SerialLogic &l) { l.queryMeasureState(); }) << QByteArray("REL?\n");
    QTest::newRow("relative on") << LinkCall([](SerialLogic &l) {
        l.setMeasureState(QStringLiteral("ON"));
    }) << QByteArray("REL ON\nREL?\n");
    QTest::newRow("averaging query")
        << LinkCall([](SerialLogic &l) { l.queryAverageCount(); }) << QByteArray("AVER:COUN?\n");
    // The count is an integer and is sent without decimals, unlike the offset.
    QTest::newRow("averaging") << LinkCall([](SerialLogic &l) { l.setAverageCount(64); })
                               << QByteArray("AVER:COUN 64\nAVER:COUN?\n");
    QTest::newRow("measurement") << LinkCall([](SerialLogic &l) { l.readMesureData(); })
                                 << QByteArray("GET?\n");
    // Zeroing and calibration stand apart from the settings above: one line goes out and no query
    // follows it, since there is no value to read back.
    QTest::newRow("zero") << LinkCall([](SerialLogic &l) { l.setZero(); })
                          << QByteArray("CAL:ZERO\n");
    QTest::newRow("calibration") << LinkCall([](SerialLogic &l) { l.calibrate(); })
                                 << QByteArray("CAL\n");
}

// Checks one command twice, once as the bytes that reach the instrument and once as the text the
// link shows in its log.
void TestSerialLogicCommands::commandBytes()
{
    QFETCH(LinkCall, call);
    QFETCH(QByteArray, bytes);
    SimulatedLink t;
    QVERIFY(t.open());
    // Attached after open(), and the received bytes are cleared after it too, so that both records
    // start with the command under test and hold nothing from the opening.
    QSignalSpy logs(&t.link, SIGNAL(displayLog(QString)));
    t.sim.clearReceived();

    QVERIFY(t.run(call));

    // The bytes are waited for rather than read at once, because the call can return before the
    // simulator has taken them in. On failure the message shows what did arrive.
    QVERIFY2(
        t.sim.waitForReceived(bytes),
        qPrintable("the instrument received \"" + QString::fromLatin1(t.sim.received()) + '"'));
    // The log texts are joined before the comparison, so it doesn't matter how many signals the
    // text is split over. The total has to equal the sent bytes, line ends included, which also
    // means that replies don't appear in this log.
    QString logged;
    for (const QList<QVariant> &log : logs)
        logged += log.at(0).toString();
    QCOMPARE(logged, QString::fromLatin1(bytes));
}

void TestSerialLogicCommands::replyValue_data()
{
    // "signal" holds the text made by SIGNAL(), from which the test builds its spy, and "values"
    // is the complete argument list of the one emission expected. The replies are plain literals,
    // which Qt Test stores as QString, the type of that column.
    QTest::addColumn<LinkCall>("call");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("values");

    const LinkCall identity = [](SerialLogic &l) {
        l.queryIDN();
    };
    const QByteArray idn = SIGNAL(updateIDN(QString));
    QTest::newRow("identity") << identity << "RETURN:IDN OMX731,SN42,FW 2.1" << idn
                              << QVariantList{QStringLiteral("OMX731,SN42,FW 2.1")};
    // The header goes wherever it stands, together with the blank after it. From "RETURN:IDN ID
    // RETURN:IDN X" that leaves "ID X" with a single blank, where removing the header word alone
    // would leave two.
    QTest::newRow("identity header removed anywhere")
        << identity << "RETURN:IDN ID RETURN:IDN X" << idn << QVariantList{QStringLiteral("ID X")};

    const LinkCall frequency = [](SerialLogic &l) {
        l.queryFrequency();
    };
    const QByteArray freq = SIGNAL(updateFrequency(double, QString));
    // The number is reported in the unit of the reply and is not converted: 1.5GHz gives 1.5 with
    // "GHz", and 500MHz gives 500 with "MHz".
    QTest::newRow("frequency in GHz")
        << frequency << "RETURN:FREQ 1.5GHz" << freq << QVariantList{1.5, QStringLiteral("GHz")};
    QTest::newRow("frequency in MHz")
        << frequency << "RETURN:FREQ 500MHz" << freq << QVariantList{500.0, QStringLiteral("MHz")};
    QTest::newRow("frequency in KHz")
        << frequency << "RETURN:FREQ 250KHz" << freq << QVariantList{250.0, QStringLiteral("KHz")};
    // Units by meaning, in any letter case, given as the instrument spells them.
    QTest::newRow("frequency in bare Hz") << frequency << "RETURN:FREQ 2400000000Hz" << freq
                                          << QVariantList{2.4e9, QStringLiteral("Hz")};
    // The unit is recognised in any letter case but reported in one fixed spelling, "KHz". The
    // number stays 500, so only the unit text changes between this row and the reply.
    QTest::newRow("frequency in kHz")
        << frequency << "RETURN:FREQ 500kHz" << freq << QVariantList{500.0, QStringLiteral("KHz")};
    QTest::newRow("frequency in KHZ")
        << frequency << "RETURN:FREQ 500KHZ" << freq << QVariantList{500.0, QStringLiteral("KHz")};
    // The reply ends in CR LF, so a carriage return is left behind the unit once the line is split
    // at LF. It has to go before the unit is matched. The doubled backslash keeps the instruction
    // itself free of a real carriage return.
    QTest::newRow("frequency, CR LF")
        << frequency << "RETURN:FREQ 1GHz\\r" << freq << QVariantList{1.0, QStringLiteral("GHz")};
    QTest::newRow("frequency, header in lower case")
        << frequency << "return:freq 1ghz  " << freq << QVariantList{1.0, QStringLiteral("GHz")};
    // A missing unit doesn't make the reply invalid: the number is still reported, with an empty
    // unit text.
    QTest::newRow("frequency without Hz")
        << frequency << "RETURN:FREQ 2.4" << freq << QVariantList{2.4, QString()};

    const LinkCall offset = [](SerialLogic &l) {
        l.queryOffset();
    };
    const QByteArray offs = SIGNAL(updateOffset(double));
    QTest::newRow("offset") << offset << "RETURN:OFFS -1.50dB" << offs << QVariantList{-1.5};
    QTest::newRow("offset without dB") << offset << "RETURN:OFFS 3" << offs << QVariantList{3.0};
    // Blanks are allowed after the header and between the number and its unit, so "  -2.5 dB"
    // still gives -2.5.
    QTest::newRow("offset with blanks")
        << offset << "RETURN:OFFS  -2.5 dB" << offs << QVariantList{-2.5};
    QTest::newRow("offset, CR LF and DB")
        << offset << "RETURN:OFFS 5.00DB\\r" << offs << QVariantList{5.0};

    const LinkCall powerUnit = [](SerialLogic &l) {
        l.queryPowerUnit();
    };
    const QByteArray unit = SIGNAL(updatePowUnit(QString));
    QTest::newRow("power unit") << powerUnit << "RETURN:UNIT:POW dBm" << unit
                                << QVariantList{QStringLiteral("dBm")};
    QTest::newRow("power unit, CR LF")
        << powerUnit << "RETURN:UNIT:POW dBm\\r" << unit << QVariantList{QStringLiteral("dBm")};
    // As with the frequency, the unit is reported in its fixed spelling: "DBM" and "dbm" both
    // become "dBm", and "w " with its trailing blank becomes "W".
    QTest::newRow("power unit DBM")
        << powerUnit << "RETURN:UNIT:POW DBM" << unit << QVariantList{QStringLiteral("dBm")};
    QTest::newRow("power unit dbm, header in lower case")
        << powerUnit << "return:unit:pow dbm" << unit << QVariantList{QStringLiteral("dBm")};
    QTest::newRow("power unit w") << powerUnit << "RETURN:UNIT:POW w " << unit
                                  << QVariantList{QStringLiteral("W")};

    const LinkCall relative = [](SerialLogic &l) {
        l.queryMeasureState();
    };
    const QByteArray state = SIGNAL(updateMeasureState(QString));
    QTest::newRow("relative state")
        << relative << "RETURN:REL ON" << state << QVariantList{QStringLiteral("ON")};
    QTest::newRow("relative, trailing spaces")
        << relative << "RETURN:REL ON   " << state << QVariantList{QStringLiteral("ON")};
    // The state may come as a word or as a digit. 1 is reported as "ON" and 0 as "OFF", so a
    // receiver of the signal has just the words to deal with.
    QTest::newRow("relative as 1")
        << relative << "RETURN:REL 1\\r" << state << QVariantList{QStringLiteral("ON")};
    QTest::newRow("relative off in lower case")
        << relative << "return:rel off" << state << QVariantList{QStringLiteral("OFF")};
    QTest::newRow("relative as 0")
        << relative << "RETURN:REL 0" << state << QVariantList{QStringLiteral("OFF")};
    // A header with nothing behind it still emits the signal, with an empty text. The offset
    // differs: its empty reply gives no signal at all, as the table of replies without a value
    // shows.
    QTest::newRow("relative, header alone")
        << relative << "RETURN:REL" << state << QVariantList{QString()};

    const LinkCall average = [](SerialLogic &l) {
        l.queryAverageCount();
    };
    const QByteArray aver = SIGNAL(updateAverageCount(int));
    QTest::newRow("averaging") << average << "RETURN:AVER:COUN 16" << aver << QVariantList{16};
    QTest::newRow("averaging, CR LF")
        << average << "RETURN:AVER:COUN 16\\r" << aver << QVariantList{16};

    // The measurement reply has two fields separated by a comma. The first becomes the number,
    // with its dBm removed if present, and the second is passed on as display text. In "-3.5,4.40
    // uW" the number is therefore -3.5 although the text shows another unit.
    const LinkCall measure = [](SerialLogic &l) {
        l.readMesureData();
    };
    const QByteArray power = SIGNAL(updatePower(double, QString));
    QTest::newRow("measurement in dBm") << measure << "RETURN:GET -10.25dBm,-10.25 dBm" << power
                                        << QVariantList{-10.25, QStringLiteral("-10.25 dBm")};
    QTest::newRow("measurement without dBm") << measure << "RETURN:GET -3.5,4.40 uW" << power
                                             << QVariantList{-3.5, QStringLiteral("4.40 uW")};
    // The line end's carriage return and blanks are no part of the display text.
    QTest::newRow("measurement text unchanged")
        << measure << "RETURN:GET -20dBm, +0.03 dB  \\r" << power
        << QVariantList{-20.0, QStringLiteral(" +0.03 dB")};
    // The letter case is ignored for the header and for the unit of the first field, while the
    // second field keeps its own spelling, because it is shown as it came.
    QTest::newRow("measurement, header and unit in another case")
        << measure << "return:get -10.25DBM,-10.25 dBm" << power
        << QVariantList{-10.25, QStringLiteral("-10.25 dBm")};
}

void TestSerialLogicCommands::replyValue()
{
    QFETCH(LinkCall, call);
    QFETCH(QString, reply);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, values);
    SimulatedLink t;
    QVERIFY(t.open());
    // The reply is scripted before the query runs, so it is ready when the command arrives. The
    // "\\n" stays two characters in the instruction and stands for the line end without which the
    // reply would not be a complete line.
    QVERIFY(t.sim.control("reply " + reply + "\\n"));
    QSignalSpy spy(&t.link, signal.constData());

    QVERIFY(t.run(call));

    // Exactly one emission is expected, so a value reported twice fails as well. The comparison
    // then covers every argument, the unit or text as well as the number.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), values);
}

void TestSerialLogicCommands::replyWithoutValue_data()
{
    QTest::addColumn<LinkCall>("call");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QByteArray>("signal");
    // An empty list means that silence is expected, not that the signal comes without arguments.
    // The test chooses its branch by this.
    QTest::addColumn<QVariantList>("values"); // empty: the signal must not come

    // A query takes only a line with its own header; anything else is passed over until its
    // deadline. A value that is no number is none: reported as 0 it would pass for one the
    // instrument holds.
    const LinkCall identity = [](SerialLogic &l) {
        l.queryIDN();
    };
    const LinkCall frequency = [](SerialLogic &l) {
        l.queryFrequency();
    };
    const LinkCall offset = [](SerialLogic &l) {
        l.queryOffset();
    };
    const LinkCall average = [](SerialLogic &l) {
        l.queryAverageCount();
    };
    const QByteArray freq = SIGNAL(updateFrequency(double, QString));
    const QByteArray offs = SIGNAL(updateOffset(double));
    const QByteArray aver = SIGNAL(updateAverageCount(int));
    // The text alone would make a plausible identity, but without "RETURN:IDN" it is not accepted
    // as the answer to this query.
    QTest::newRow("identity without header")
        << identity << "OMX731" << QByteArray(SIGNAL(updateIDN(QString))) << QVariantList{};
    QTest::newRow("frequency without header")
        << frequency << "FREQ 50MHz" << freq << QVariantList{};
    QTest::newRow("frequency not a number")
        << frequency << "RETURN:FREQ fastMHz" << freq << QVariantList{};
    QTest::newRow("frequency not finite")
        << frequency << "RETURN:FREQ infGHz" << freq << QVariantList{};
    QTest::newRow("offset without header") << offset << "-1.50dB" << offs << QVariantList{};
    QTest::newRow("offset not a number") << offset << "RETURN:OFFS high" << offs << QVariantList{};
    QTest::newRow("offset empty") << offset << "RETURN:OFFS " << offs << QVariantList{};
    QTest::newRow("averaging not a number")
        << average << "RETURN:AVER:COUN many" << aver << QVariantList{};
    // "COUN 16" ends in a valid count, but part of a header is not the header, so the 16 is not
    // reported.
    QTest::newRow("averaging without header") << average << "COUN 16" << aver << QVariantList{};
    QTest::newRow("power unit without header")
        << LinkCall([](SerialLogic &l) { l.queryPowerUnit(); }) << "POW W"
        << QByteArray(SIGNAL(updatePowUnit(QString))) << QVariantList{};

    // The measurement reports no reading as 100 with no text.
    const LinkCall measure = [](SerialLogic &l) {
        l.readMesureData();
    };
    const QByteArray power = SIGNAL(updatePower(double, QString));
    // The pair a measurement reports when it has nothing to show. The other queries stay silent in
    // the same situation, so their rows use an empty list where these use noReading.
    const QVariantList noReading{100.0, QString()};
    QTest::newRow("measurement number not a number")
        << measure << "RETURN:GET low,LOW" << power << noReading;
    QTest::newRow("measurement of errors") << measure << "RETURN:GET ERR,ERR" << power << noReading;
    // The comma gives the two fields that are required, but both are empty and the first is no
    // number.
    QTest::newRow("measurement of empty fields") << measure << "RETURN:GET ," << power << noReading;
    // The first field, -1dBm, would convert. The reply is turned down for its shape: exactly two
    // fields are required, so three here and one in the next row both give no reading.
    QTest::newRow("measurement with three fields")
        << measure << "RETURN:GET -1dBm,a,b" << power << noReading;
    QTest::newRow("measurement with one field")
        << measure << "RETURN:GET -1dBm" << power << noReading;
    // The line lacks "RETURN:GET" and is passed over, so the query runs to its deadline. Even then
    // the measurement emits once, with its no-reading pair.
    QTest::newRow("measurement without header") << measure << "GET -1dBm,x" << power << noReading;
}

void TestSerialLogicCommands::replyWithoutValue()
{
    QFETCH(LinkCall, call);
    QFETCH(QString, reply);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, values);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.sim.control("reply " + reply + "\\n"));
    QSignalSpy spy(&t.link, signal.constData());
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));

    QVERIFY(t.run(call));

    if (values.isEmpty()) {
        // value(0) is used for the message because it returns an empty list when nothing was
        // recorded, where at(0) requires an entry.
        QVERIFY2(spy.isEmpty(),
                 qPrintable("emitted " + QVariant(spy.value(0)).toStringList().join(", ")));
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0), values);
    }
    // An unusable reply is an ordinary result and must not appear as an error of the link.
    QVERIFY(errors.isEmpty());
    // The exchange is over: the next query gets its own reply.
    QSignalSpy counts(&t.link, SIGNAL(updateAverageCount(int)));
    // This second query is answered by the simulator itself, whose count is 16. It would fail if
    // the scripted reply were still pending or if the first exchange had not ended. Its spy is
    // attached after the first run and sees this exchange alone.
    QVERIFY(t.run([](SerialLogic &l) { l.queryAverageCount(); }));
    QCOMPARE(counts.count(), 1);
    QCOMPARE(counts.at(0).at(0).toInt(), 16);
}

// One operation given its LinkDone, so that a table of cases can name what each row does.
using LinkOperation = std::function<void(SerialLogic &, const LinkDone &)>;
// Makes the function type known to Qt's meta-type system, which addColumn and QFETCH need to store
// it in a table. It has to stand at file scope, ahead of the first table that uses it.
Q_DECLARE_METATYPE(LinkOperation)

void TestSerialLogicCommands::operationOutcome_data()
{
    QTest::addColumn<LinkOperation>("operation");
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<LinkResult::Outcome>("outcome");
    // The answer is the instrument's line with its header but without line end or trailing blanks.
    // An empty text means that no answer line was received or, for zeroing, that none was awaited.
    QTest::addColumn<QString>("answer");

    const LinkOperation offset = [](SerialLogic &l, const LinkDone &done) {
        l.queryOffset(done);
    };
    const LinkOperation setOffset = [](SerialLogic &l, const LinkDone &done) {
        l.setOffset(3.0, done);
    };
    const LinkOperation setFrequency = [](SerialLogic &l, const LinkDone &done) {
        l.setFrequency(QStringLiteral("2.4"), QStringLiteral("GHz"), done);
    };
    const LinkOperation measure = [](SerialLogic &l, const LinkDone &done) {
        l.readMesureData(done);
    };
    const QStringList mute{QStringLiteral("mute on")};
    QTest::newRow("query with a value") << offset << QStringList{"reply RETURN:OFFS 1.25dB\\n"}
                                        << LinkResult::Confirmed << "RETURN:OFFS 1.25dB";
    // A line that carries the right header but no usable value counts as Refused, not Unanswered:
    // the instrument did speak, and its line is handed on as the answer.
    QTest::newRow("query without a value") << offset << QStringList{"reply RETURN:OFFS high\\n"}
                                           << LinkResult::Refused << "RETURN:OFFS high";
    // The blank behind the header is trimmed, which is why the answer reads "RETURN:IDN". An
    // identity with no text is Refused.
    QTest::newRow("blank identity")
        << LinkOperation([](SerialLogic &l, const LinkDone &done) { l.queryIDN(done); })
        << QStringList{"reply RETURN:IDN \\n"} << LinkResult::Refused << "RETURN:IDN";
    QTest::newRow("query unanswered") << offset << mute << LinkResult::Unanswered << QString();
    // A setting is its own reply's, whatever its read-back got.
    QTest::newRow("setting confirmed")
        << setOffset << QStringList{} << LinkResult::Confirmed << "OK";
    QTest::newRow("setting refused")
        << setOffset << QStringList{"unconfirmed on"} << LinkResult::Refused << "RETURN:ERR";
    QTest::newRow("setting unanswered") << setOffset << mute << LinkResult::Unanswered << QString();
    // An answer that is no confirmation is judged by the read-back: the frequency the
    // instrument holds (the simulator takes it, whatever it answered) or the one it kept.
    QTest::newRow("frequency answered otherwise, but taken")
        << setFrequency << QStringList{"reply RETURN:ERR\\n"} << LinkResult::Confirmed
        << "RETURN:ERR";
    // The replies are used up in order. The first answers "FREQ 2.4GHz" with an error and the
    // second answers "FREQ?" with 50MHz, which is not the wanted value, so the older form follows.
    // With no script left the simulator confirms that by itself, and its "OK" becomes the answer
    // of the whole operation.
    QTest::newRow("frequency taken in the older form")
        << setFrequency << QStringList{"reply RETURN:ERR\\n", "reply RETURN:FREQ 50MHz\\n"}
        << LinkResult::Confirmed << "OK";
    // The instruction stays in force, so both forms are refused, and the operation ends with the
    // error line as its one answer.
    QTest::newRow("frequency refused in both forms")
        << setFrequency << QStringList{"unconfirmed on"} << LinkResult::Refused << "RETURN:ERR";
    // A line the instrument sends of its own before the confirmation is not its answer.
    QTest::newRow("setting after a warning")
        << setOffset << QStringList{"stray WARNING: TEMP HIGH"} << LinkResult::Confirmed << "OK";
    QTest::newRow("setting after a busy line")
        << setOffset << QStringList{"stray BUSY"} << LinkResult::Confirmed << "OK";
    // The warning must neither count as the answer nor hide the refusal behind it: the answer
    // handed over is "RETURN:ERR", not the warning.
    QTest::newRow("frequency refused after a warning")
        << setFrequency << QStringList{"unconfirmed on", "stray WARNING: TEMP HIGH"}
        << LinkResult::Refused << "RETURN:ERR";
    QTest::newRow("reading") << measure << QStringList{"reply RETURN:GET -1.50dBm,-1.50 dBm\\n"}
                             << LinkResult::Confirmed << "RETURN:GET -1.50dBm,-1.50 dBm";
    // The outcome is Refused although the measurement signal still reports its no-reading pair, so
    // a caller can tell the two cases apart without looking at the 100.
    QTest::newRow("no reading") << measure << QStringList{"reply RETURN:GET ERR,ERR\\n"}
                                << LinkResult::Refused << "RETURN:GET ERR,ERR";
    QTest::newRow("measurement unanswered")
        << measure << mute << LinkResult::Unanswered << QString();
    // Done once written: its result comes on its own.
    QTest::newRow("zero") << LinkOperation(
        [](SerialLogic &l, const LinkDone &done) { l.setZero(done); })
                          << QStringList{"zero silent"} << LinkResult::Confirmed << QString();
}

void TestSerialLogicCommands::operationOutcome()
{
    QFETCH(LinkOperation, operation);
    QFETCH(QStringList, instructions);
    QFETCH(LinkResult::Outcome, outcome);
    QFETCH(QString, answer);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.control(instructions));
    QList<LinkResult> results;

    // The callback writes into the local list by reference, so run() has to finish the operation
    // before the test returns. A list is used instead of a single variable so that a second
    // callback would be noticed.
    QVERIFY(t.run([&](SerialLogic &l) {
        operation(l, [&](const LinkResult &result) { results << result; });
    }));

    // The completion callback comes exactly once per operation, even for a frequency that takes
    // two settings and two read-backs.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).outcome, outcome);
    QCOMPARE(results.at(0).answer, answer);
}

void TestSerialLogicCommands::unansweredQuery_data()
{
    QTest::addColumn<LinkCall>("call");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("values");

    // A query whose reply never comes says nothing, so the window keeps what it shows. The
    // measurement alone reports it, as its no-reading value.
    QTest::newRow("identity") << LinkCall([](SerialLogic &l) { l.queryIDN(); })
                              << QByteArray(SIGNAL(updateIDN(QString))) << QVariantList{};
    QTest::newRow("frequency") << LinkCall([](SerialLogic &l) { l.queryFrequency(); })
                               << QByteArray(SIGNAL(updateFrequency(double, QString)))
                               << QVariantList{};
    QTest::newRow("offset") << LinkCall([](SerialLogic &l) { l.queryOffset(); })
                            << QByteArray(SIGNAL(updateOffset(double))) << QVariantList{};
    QTest::newRow("power unit") << LinkCall([](SerialLogic &l) { l.queryPowerUnit(); })
                                << QByteArray(SIGNAL(updatePowUnit(QString))) << QVariantList{};
    QTest::newRow("relative state")
        << LinkCall([](SerialLogic &l) { l.queryMeasureState(); })
        << QByteArray(SIGNAL(updateMeasureState(QString))) << QVariantList{};
    QTest::newRow("averaging") << LinkCall([](SerialLogic &l) { l.queryAverageCount(); })
                               << QByteArray(SIGNAL(updateAverageCount(int))) << QVariantList{};
    // The only row that expects an emission: the same pair as for an unusable reading, so a
    // receiver of the signal sees no difference between silence and an invalid reply.
    QTest::newRow("measurement") << LinkCall([](SerialLogic &l) { l.readMesureData(); })
                                 << QByteArray(SIGNAL(updatePower(double, QString)))
                                 << QVariantList{100.0, QString()};
}

void TestSerialLogicCommands::unansweredQuery()
{
    QFETCH(LinkCall, call);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, values);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.sim.control(QStringLiteral("mute on")));
    QSignalSpy spy(&t.link, signal.constData());
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));
    // Created before the query runs, so that the time-out message falls within what it records.
    LinkLog log;

    QVERIFY(t.run(call));

    // Proves that the query really waited and gave up. Without this check, the rows that expect no
    // signal would also pass if the query had never been sent.
    QVERIFY2(log.contains(QStringLiteral("Read time out")),
             "the silent instrument was not noticed");
    if (values.isEmpty()) {
        QVERIFY2(spy.isEmpty(),
                 qPrintable("emitted " + QVariant(spy.value(0)).toStringList().join(", ")));
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0), values);
    }
    QVERIFY2(errors.isEmpty(), "a time-out was reported as an error");
}

void TestSerialLogicCommands::settingConfirmation_data()
{
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QByteArray>("bytes");
    // A QVariant column lets one value mean "no read-back". The number has to be wrapped in
    // QVariant in the rows, since a bare double would not match the column type.
    QTest::addColumn<QVariant>("readBack"); // the offset reported after it; invalid: none
    QTest::addColumn<bool>("confirmed");

    // Whatever the instrument answered, its query then shows what it holds; a given reply
    // stands in for the answer while the setting still takes effect.
    const QByteArray readBack = "OFFS 3.00\nOFFS?\n";
    QTest::newRow("OK") << QStringList{"reply OK\\n"} << readBack << QVariant(3.0) << true;
    // "BOOKED" contains the letters OK but is not the word. The setting is confirmed all the same,
    // because the read-back shows the 3.00 that was sent.
    QTest::newRow("OK inside a longer word, value held")
        << QStringList{"reply BOOKED\\n"} << readBack << QVariant(3.0) << true;
    QTest::newRow("lower-case ok")
        << QStringList{"reply ok\\n"} << readBack << QVariant(3.0) << true;
    // Its read-back lost, the answer alone decides: "OK" as a word, in any letter case.
    QTest::newRow("ok, its read-back lost")
        << QStringList{"reply ok\\n", "reply "} << readBack << QVariant() << true;
    // The same answer with the opposite result. The second instruction, "reply " with nothing
    // behind it, leaves the read-back without a line, so "BOOKED" has to decide alone, and it is
    // no confirmation.
    QTest::newRow("OK inside a longer word, its read-back lost")
        << QStringList{"reply BOOKED\\n", "reply "} << readBack << QVariant() << false;
    // The setting is not taken, so the read-back reports the 0.0 the instrument still holds. That
    // value reaches the offset signal, which lets a display return to the true state.
    QTest::newRow("refused") << QStringList{"unconfirmed on"} << readBack << QVariant(0.0) << false;
    // No reply line: a silent instrument is not asked again.
    QTest::newRow("OK without line end")
        << QStringList{"reply OK"} << QByteArray("OFFS 3.00\n") << QVariant() << false;
    QTest::newRow("silent") << QStringList{"mute on"} << QByteArray("OFFS 3.00\n") << QVariant()
                            << false;
}

void TestSerialLogicCommands::settingConfirmation()
{
    QFETCH(QStringList, instructions);
    QFETCH(QByteArray, bytes);
    QFETCH(QVariant, readBack);
    QFETCH(bool, confirmed);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.control(instructions));
    QSignalSpy offsets(&t.link, SIGNAL(updateOffset(double)));
    QSignalSpy notConfirmed(&t.link, SIGNAL(settingNotConfirmed(QString)));
    QSignalSpy errors(&t.link, SIGNAL(errors(QString)));
    t.sim.clearReceived();

    QVERIFY(t.run([](SerialLogic &l) { l.setOffset(3.0); }));

    QVERIFY2(
        t.sim.waitForReceived(bytes),
        qPrintable("the instrument received \"" + QString::fromLatin1(t.sim.received()) + '"'));
    // The read-back travels through the same signal as an ordinary offset query, once if it was
    // answered and not at all otherwise.
    QCOMPARE(offsets.count(), readBack.isValid() ? 1 : 0);
    if (readBack.isValid())
        QCOMPARE(offsets.at(0).at(0).toDouble(), readBack.toDouble());
    // An unconfirmed setting is announced once, with the command as it was sent but without its
    // line end.
    QCOMPARE(notConfirmed.count(), confirmed ? 0 : 1);
    if (!confirmed)
        QCOMPARE(notConfirmed.at(0).at(0).toString(), QStringLiteral("OFFS 3.00"));
    QVERIFY2(errors.isEmpty(), "an unconfirmed setting was reported as an error");
}

void TestSerialLogicCommands::frequencyFallback_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("reports"); // frequencies the read-backs reported

    // The older form goes out only once the read-back shows the first one was not taken.
    const QStringList refused{QStringLiteral("unconfirmed on")};
    // Scripts a read-back of 50MHz, which differs from the 2.4GHz being set. Used as the second
    // reply, it makes the link conclude that the first form was not taken.
    const QString notTaken = QStringLiteral("reply RETURN:FREQ 50MHz\\n");
    QTest::newRow("confirmed at once")
        << "2.4"
        << "GHz" << QStringList{} << QByteArray("FREQ 2.4GHz\nFREQ?\n") << 1;
    // The error answer alone doesn't trigger the older form. The simulator took the value despite
    // its scripted reply, the read-back shows 2.4GHz, and the exchange ends there with one report.
    QTest::newRow("answered otherwise, but taken")
        << "2.4"
        << "GHz" << QStringList{"reply RETURN:ERR\\n"} << QByteArray("FREQ 2.4GHz\nFREQ?\n") << 1;
    // Two reports: 50MHz from the scripted read-back, then the frequency read after the older
    // form. Both settings are followed by their own query.
    QTest::newRow("GHz retried, older form confirmed")
        << "2.4"
        << "GHz" << QStringList{"reply RETURN:ERR\\n", notTaken}
        << QByteArray("FREQ 2.4GHz\nFREQ?\nFREQ 2.40\nFREQ?\n") << 2;
    // Refused in every form: the frequency the instrument holds is read back.
    QTest::newRow("GHz retried, both refused")
        << "2.4"
        << "GHz" << refused << QByteArray("FREQ 2.4GHz\nFREQ?\nFREQ 2.40\nFREQ?\n") << 2;
    // The older form has no unit and is understood in GHz, so the value is converted: 500 MHz /
    // 1000 = 0.5, written with the minimum of two decimals as "0.50".
    QTest::newRow("MHz retried in GHz")
        << "500"
        << "MHz" << refused << QByteArray("FREQ 500MHz\nFREQ?\nFREQ 0.50\nFREQ?\n") << 2;
    // Every digit the frequency needs, never rounded to two decimals of GHz.
    QTest::newRow("below 5 MHz keeps its digits")
        << "4"
        << "MHz" << refused << QByteArray("FREQ 4MHz\nFREQ?\nFREQ 0.004\nFREQ?\n") << 2;
    // 7.5 MHz is 0.0075 GHz. Two decimals would turn it into 0.01, which is 10 MHz, so as many
    // digits are written as the value needs.
    QTest::newRow("7.5 MHz keeps its digits")
        << "7.5"
        << "MHz" << refused << QByteArray("FREQ 7.5MHz\nFREQ?\nFREQ 0.0075\nFREQ?\n") << 2;
    // 1 KHz is 0.000001 GHz, and it is written out in full. A general number format would turn so
    // small a value into exponent notation.
    QTest::newRow("1 kHz keeps its digits")
        << "1"
        << "KHz" << refused << QByteArray("FREQ 1KHz\nFREQ?\nFREQ 0.000001\nFREQ?\n") << 2;
    QTest::newRow("KHz retried in GHz")
        << "250000"
        << "KHz" << refused << QByteArray("FREQ 250000KHz\nFREQ?\nFREQ 0.25\nFREQ?\n") << 2;
    // The fallback covers GHz, MHz and KHz. For plain Hz the refused setting ends after its
    // read-back, which gives the single report.
    QTest::newRow("other unit not retried")
        << "100"
        << "Hz" << refused << QByteArray("FREQ 100Hz\nFREQ?\n") << 1;
    // The unit goes out in the first form just as it was passed in, "ghz", yet it is recognised as
    // GHz when the value for the older form is worked out.
    QTest::newRow("unit in another case")
        << "2.4"
        << "ghz" << refused << QByteArray("FREQ 2.4ghz\nFREQ?\nFREQ 2.40\nFREQ?\n") << 2;
    // Its read-back unanswered: the instrument fell silent, nothing follows.
    QTest::newRow("read-back unanswered") << "2.4"
                                          << "GHz" << QStringList{"reply RETURN:ERR\\n", "reply "}
                                          << QByteArray("FREQ 2.4GHz\nFREQ?\n") << 0;
    // Three replies for three commands: an error, a read-back of 50MHz and nothing for the older
    // form. The instrument is then treated as silent, so no second "FREQ?" follows and the one
    // report comes from the first read-back.
    QTest::newRow("older form unanswered")
        << "2.4"
        << "GHz" << QStringList{"reply RETURN:ERR\\n", notTaken, "reply "}
        << QByteArray("FREQ 2.4GHz\nFREQ?\nFREQ 2.40\n") << 1;
    // No answer at all is a silent instrument, not an old one.
    QTest::newRow("first form unanswered")
        << "2.4"
        << "GHz" << QStringList{"mute on"} << QByteArray("FREQ 2.4GHz\n") << 0;
}

void TestSerialLogicCommands::frequencyFallback()
{
    QFETCH(QString, value);
    QFETCH(QString, unit);
    QFETCH(QStringList, instructions);
    QFETCH(QByteArray, bytes);
    QFETCH(int, reports);
    SimulatedLink t;
    QVERIFY(t.open());
    QVERIFY(t.control(instructions));
    QSignalSpy frequencies(&t.link, SIGNAL(updateFrequency(double, QString)));
    t.sim.clearReceived();

    QVERIFY(t.run([&](SerialLogic &l) { l.setFrequency(value, unit); }));

    // Waits until the expected commands have arrived. The comparison at the end of the test is
    // still needed, because it shows that no further form or query came after them.
    QVERIFY2(
        t.sim.waitForReceived(bytes),
        qPrintable("the instrument received \"" + QString::fromLatin1(t.sim.received()) + '"'));
    QCOMPARE(frequencies.count(), reports);
    // Nothing more was sent after the time it took.
    QCOMPARE(t.receivedUpToNow(), bytes);
}

void TestSerialLogicCommands::lateConfirmation_isNotTakenForTheQuery()
{
    SimulatedLink t;
    QVERIFY(t.open());
    // The instrument confirms after the read gave up: the setting is unconfirmed, but not
    // refused, so the older form must not follow.
    QVERIFY(t.sim.control(QStringLiteral("late 500")));
    QSignalSpy notConfirmed(&t.link, SIGNAL(settingNotConfirmed(QString)));
    t.sim.clearReceived();
    // 2400 MHz is a value that could be repeated in the older form, as "FREQ 2.40". A link that
    // mistook the missing confirmation for a refusal would therefore show up in the received
    // bytes.
    QVERIFY(t.run(
        [](SerialLogic &l) { l.setFrequency(QStringLiteral("2400"), QStringLiteral("MHz")); }));
    QCOMPARE(notConfirmed.count(), 1);
    QCOMPARE(t.sim.received(), QByteArray("FREQ 2400MHz\n"));

    // The late "OK" comes while the next query waits: it is no frequency.
    QSignalSpy frequencies(&t.link, SIGNAL(updateFrequency(double, QString)));
    // Started after the setting, so the stale line it looks for must have been met by the query.
    LinkLog log;
    QVERIFY(t.run([](SerialLogic &l) { l.queryFrequency(); }));
    QCOMPARE(frequencies.count(), 1);
    // The instrument did take the setting and was merely late to say so: the query reports the new
    // 2400 MHz.
    QCOMPARE(frequencies.at(0), (QVariantList{2400.0, QStringLiteral("MHz")}));
    // Shows that the late "OK" really arrived during the query. Without this check the test could
    // pass because the line had not come in yet.
    QVERIFY2(log.contains(QStringLiteral("pass over stale line")), qPrintable(log.all()));
}

void TestSerialLogicCommands::extraConfirmation_isNotTakenByTheNextSetting_data()
{
    // Decides where the extra line waits when the next setting starts. Both places have to be
    // emptied, since bytes in the port's buffer and bytes still in the device are separate.
    QTest::addColumn<bool>("inQtsBuffer");
    // Still in the device, or already read into the port's buffer by the event loop.
    QTest::newRow("in the device") << false;
    QTest::newRow("in the port's buffer") << true;
}

void TestSerialLogicCommands::extraConfirmation_isNotTakenByTheNextSetting()
{
    QFETCH(bool, inQtsBuffer);
    SimulatedLink t;
    QVERIFY(t.open());
    LinkLog log;
    // An ordinary confirmed setting that leaves the instrument holding 1.0. The 7.0 sent later
    // differs from it, so a read-back can't match by chance.
    QVERIFY(t.run([](SerialLogic &l) { l.setOffset(1.0); }));
    // An instrument that confirms twice: the second "OK" waits when the next setting goes out.
    QVERIFY(t.sim.control(QStringLiteral("send OK\\n")));
    // QTRY_VERIFY runs the event loop while it waits, and that lets the port read the line into
    // its buffer. In the other row the loop is not run here, so the line is left in the device.
    if (inQtsBuffer)
        QTRY_VERIFY(t.port()->bytesAvailable() > 0);
    // Switched on after the first setting, which has to succeed, and before the second, which has
    // to fail. From here on any "OK" the link sees is the extra one.
    QVERIFY(t.sim.control(QStringLiteral("unconfirmed on")));
    QSignalSpy notConfirmed(&t.link, SIGNAL(settingNotConfirmed(QString)));

    QVERIFY(t.run([](SerialLogic &l) { l.setOffset(7.0); }));
    QCOMPARE(notConfirmed.count(), 1);
    QCOMPARE(notConfirmed.first().first().toString(), QStringLiteral("OFFS 7.00"));
    // The outcome alone would not show why the setting stayed unconfirmed. The log message proves
    // that the waiting "OK" was found and thrown away before the command's own answer was read.
    QVERIFY2(log.contains(QStringLiteral("discard unread input")), qPrintable(log.all()));
}

void TestSerialLogicCommands::echoedCommand_isNotItsAnswer_data()
{
    QTest::addColumn<LinkOperation>("operation");
    QTest::addColumn<QStringList>("instructions");
    QTest::addColumn<LinkResult::Outcome>("outcome");
    QTest::addColumn<QString>("answer");
    // The bytes are compared as well as the outcome, because an echo taken for an answer could
    // also show as an additional command or a missing one.
    QTest::addColumn<QByteArray>("bytes");

    const LinkOperation identity = [](SerialLogic &l, const LinkDone &done) {
        l.queryIDN(done);
    };
    const LinkOperation frequency = [](SerialLogic &l, const LinkDone &done) {
        l.queryFrequency(done);
    };
    const LinkOperation offset = [](SerialLogic &l, const LinkDone &done) {
        l.queryOffset(done);
    };
    const LinkOperation powerUnit = [](SerialLogic &l, const LinkDone &done) {
        l.queryPowerUnit(done);
    };
    const LinkOperation relative = [](SerialLogic &l, const LinkDone &done) {
        l.queryMeasureState(done);
    };
    const LinkOperation averaging = [](SerialLogic &l, const LinkDone &done) {
        l.queryAverageCount(done);
    };
    const LinkOperation measure = [](SerialLogic &l, const LinkDone &done) {
        l.readMesureData(done);
    };
    const LinkOperation setFrequency = [](SerialLogic &l, const LinkDone &done) {
        l.setFrequency(QStringLiteral("2.4"), QStringLiteral("GHz"), done);
    };
    const LinkOperation setOffset = [](SerialLogic &l, const LinkDone &done) {
        l.setOffset(3.0, done);
    };
    const LinkOperation setPowerUnit = [](SerialLogic &l, const LinkDone &done) {
        l.setPowerUnit(QStringLiteral("W"), done);
    };
    const LinkOperation setRelative = [](SerialLogic &l, const LinkDone &done) {
        l.setMeasureState(QStringLiteral("ON"), done);
    };
    const LinkOperation setAveraging = [](SerialLogic &l, const LinkDone &done) {
        l.setAverageCount(64, done);
    };
    const QStringList none;
    const QStringList refused{QStringLiteral("unconfirmed on")};
    const LinkResult::Outcome confirmed = LinkResult::Confirmed;

    // Every command comes back as sent, before its reply: the same exchanges and the same
    // answers as without the echo.
    QTest::newRow("identity") << identity << none << confirmed
                              << "RETURN:IDN OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)"
                              << QByteArray("*IDN?\n");
    // The echo "FREQ?" carries no "RETURN:FREQ" header, so it is passed over and the line behind
    // it is the answer. The 50MHz is what the simulator holds before anything has been set.
    QTest::newRow("frequency query")
        << frequency << none << confirmed << "RETURN:FREQ 50MHz" << QByteArray("FREQ?\n");
    QTest::newRow("offset query") << offset << none << confirmed << "RETURN:OFFS 0.00dB"
                                  << QByteArray("OFFS?\n");
    QTest::newRow("power unit query")
        << powerUnit << none << confirmed << "RETURN:UNIT:POW dBm" << QByteArray("UNIT:POW?\n");
    QTest::newRow("relative query")
        << relative << none << confirmed << "RETURN:REL OFF" << QByteArray("REL?\n");
    QTest::newRow("averaging query")
        << averaging << none << confirmed << "RETURN:AVER:COUN 16" << QByteArray("AVER:COUN?\n");
    QTest::newRow("measurement") << measure << QStringList{"reply RETURN:GET -1.50dBm,-1.50 dBm\\n"}
                                 << confirmed << "RETURN:GET -1.50dBm,-1.50 dBm"
                                 << QByteArray("GET?\n");
    QTest::newRow("frequency") << setFrequency << none << confirmed << "OK"
                               << QByteArray("FREQ 2.4GHz\nFREQ?\n");
    // The longest exchange in this table: four commands, each echoed before its reply. The links
    // between the steps have to hold through all of them, from the refusal to the read-back and on
    // to the older form.
    QTest::newRow("frequency in both forms")
        << setFrequency << refused << LinkResult::Refused << "RETURN:ERR"
        << QByteArray("FREQ 2.4GHz\nFREQ?\nFREQ 2.40\nFREQ?\n");
    QTest::newRow("offset") << setOffset << none << confirmed << "OK"
                            << QByteArray("OFFS 3.00\nOFFS?\n");
    // The echo "OFFS 3.00" shows the very value that was wanted. It must not pass for a
    // confirmation or a read-back, so the outcome remains Refused with the error line as the
    // answer.
    QTest::newRow("offset refused") << setOffset << refused << LinkResult::Refused << "RETURN:ERR"
                                    << QByteArray("OFFS 3.00\nOFFS?\n");
    QTest::newRow("power unit") << setPowerUnit << none << confirmed << "OK"
                                << QByteArray("UNIT:POW W\nUNIT:POW?\n");
    QTest::newRow("relative") << setRelative << none << confirmed << "OK"
                              << QByteArray("REL ON\nREL?\n");
    QTest::newRow("averaging") << setAveraging << none << confirmed << "OK"
                               << QByteArray("AVER:COUN 64\nAVER:COUN?\n");
}

void TestSerialLogicCommands::echoedCommand_isNotItsAnswer()
{
    QFETCH(LinkOperation, operation);
    QFETCH(QStringList, instructions);
    QFETCH(LinkResult::Outcome, outcome);
    QFETCH(QString, answer);
    QFETCH(QByteArray, bytes);
    SimulatedLink t;
    QVERIFY(t.open());
    // The echo is switched on ahead of the row's own instructions, so it is in force for the whole
    // exchange.
    QVERIFY(t.control(QStringList{"echo on"} + instructions));
    QSignalSpy replied(&t.link, SIGNAL(settingReplied(QString)));
    QList<LinkResult> results;
    t.sim.clearReceived();

    QVERIFY(t.run([&](SerialLogic &l) {
        operation(l, [&](const LinkResult &result) { results << result; });
    }));

    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).outcome, outcome);
    QCOMPARE(results.at(0).answer, answer);
    // Splitting at the line ends gives the commands as an echo would show them, plus an empty last
    // entry: "OFFS 3.00\nOFFS?\n" yields "OFFS 3.00", "OFFS?" and "". An empty text handed over as
    // a reply would therefore fail too.
    const QList<QByteArray> sent = bytes.split('\n');
    for (const QList<QVariant> &reply : replied)
        QVERIFY2(!sent.contains(reply.at(0).toString().toLatin1()),
                 qPrintable("the echo was taken as a reply: " + reply.at(0).toString()));
    // Compares everything received so far, so commands beyond the expected ones are caught here.
    QCOMPARE(t.receivedUpToNow(), bytes);
}

// Supplies main() with a QCoreApplication, enough for the event loop and signals without any
// window system. The moc file is included below it because a class with Q_OBJECT that is defined
// in a source file needs its generated code compiled in the same file.
QTEST_GUILESS_MAIN(TestSerialLogicCommands)
#include "tst_seriallogic_commands.moc"
