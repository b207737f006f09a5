// The instrument's frequency vocabulary: replies read by meaning in any letter case, every digit
// kept through a change of unit, and the texts a setting sends.

#include "instrumentfrequency.h"

#include <QtTest>

using Unit = InstrumentFrequency::Unit;
// QTest::addColumn and QFETCH pass the units through QVariant, so Unit has to be known as a
// metatype.
Q_DECLARE_METATYPE(InstrumentFrequency::Unit)

class TestInstrumentFrequency : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs each test with its table by the _data suffix and runs the test once per row, so
    // the two names must change together.
    void readsReply_data();
    void readsReply();
    void refusesReply_data();
    void refusesReply();
    void keepsEveryDigit_data();
    void keepsEveryDigit();
    void settingUnit_data();
    void settingUnit();
    void fromDouble_data();
    void fromDouble();
    // Has no table: it loops over its own combinations, 11 digit strings, 61 exponents, 4 units
    // read and 4 units asked, 10736 checks in one run.
    void valueIsTheDecimalsDouble();
};

void TestInstrumentFrequency::readsReply_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Unit>("unit");
    QTest::addColumn<QString>("valueText");
    QTest::addColumn<double>("hertz");
    QTest::addColumn<QString>("command");

    // Three spellings of the same unit lead to one Unit and one command text, "500KHz", so the
    // case of a reply never reaches a setting.
    QTest::newRow("lower-case k") << "500kHz" << Unit::KHz << "500" << 5e5 << "500KHz";
    QTest::newRow("instrument's KHz") << "500KHz" << Unit::KHz << "500" << 5e5 << "500KHz";
    QTest::newRow("all capitals") << "500KHZ" << Unit::KHz << "500" << 5e5 << "500KHz";
    QTest::newRow("bare hertz") << "2400000000Hz" << Unit::Hz << "2400000000" << 2.4e9
                                << "2400000000Hz";
    QTest::newRow("MHz") << "2400.001MHz" << Unit::MHz << "2400.001" << 2400001000.0
                         << "2400.001MHz";
    QTest::newRow("ghz, lower case") << "1ghz" << Unit::GHz << "1" << 1e9 << "1GHz";
    // A reply may still carry its carriage return and padding; both ends are trimmed before the
    // unit is looked for.
    QTest::newRow("CR and spaces") << " 1GHz \r" << Unit::GHz << "1" << 1e9 << "1GHz";
    QTest::newRow("space before the unit") << "1.5 GHz" << Unit::GHz << "1.5" << 1.5e9 << "1.5GHz";
    // Zeros that carry no value are dropped at either end: 2.400000 becomes 2.4 here and 007.50
    // becomes 7.5 in the next row.
    QTest::newRow("trailing zeros") << "2.400000GHz" << Unit::GHz << "2.4" << 2.4e9 << "2.4GHz";
    QTest::newRow("leading zeros") << "007.50MHz" << Unit::MHz << "7.5" << 7.5e6 << "7.5MHz";
    // An exponent is read but not written back: 2.4e9 comes out as plain digits, 2400000000.
    QTest::newRow("exponent") << "2.4e9Hz" << Unit::Hz << "2400000000" << 2.4e9 << "2400000000Hz";
    QTest::newRow("zero") << "0.000GHz" << Unit::GHz << "0" << 0.0 << "0GHz";
}

void TestInstrumentFrequency::readsReply()
{
    QFETCH(QString, text);
    QFETCH(Unit, unit);
    QFETCH(QString, valueText);
    QFETCH(double, hertz);
    QFETCH(QString, command);

    const std::optional<InstrumentFrequency> frequency = InstrumentFrequency::fromText(text);
    // QVERIFY leaves the test when it fails, so the dereferences below are reached only with a
    // value.
    QVERIFY(frequency);
    QVERIFY(frequency->isValid());
    QCOMPARE(frequency->unit(), unit);
    QCOMPARE(frequency->valueText(), valueText);
    // QCOMPARE allows doubles a small relative difference; the exact comparison is made in
    // valueIsTheDecimalsDouble().
    QCOMPARE(frequency->hertz(), hertz);
    QCOMPARE(frequency->commandText(), command);
    // The way back: 5e5 hertz asked for in KHz must equal what "500kHz" was read as. The
    // dereference relies on the hertz column holding finite numbers, as fromHertz() gives nothing
    // for nan or infinity.
    QCOMPARE(*InstrumentFrequency::fromHertz(hertz, unit), *frequency);
}

void TestInstrumentFrequency::refusesReply_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("no unit") << "2.4";
    QTest::newRow("empty") << "";
    QTest::newRow("no number") << "GHz";
    QTest::newRow("unknown unit") << "2.4THz";
    QTest::newRow("a word before the unit") << "2.4 fooGHz";
    QTest::newRow("two points") << "2.4.1GHz";
    // Common number parsers accept "nan" and "inf", so these two rows show that such words are
    // refused as well.
    QTest::newRow("not a number") << "nanGHz";
    QTest::newRow("infinite") << "infGHz";
    QTest::newRow("exponent without digits") << "2eGHz";
    // Well formed, but above the largest double, about 1.8e308.
    QTest::newRow("beyond any double") << "1e999Hz";
    QTest::newRow("a comma") << "2,4GHz";
}

void TestInstrumentFrequency::refusesReply()
{
    QFETCH(QString, text);
    QVERIFY(!InstrumentFrequency::fromText(text));
    // Without its unit the text is a value in a unit; only a number passes.
    const int unitStart = text.indexOf(QLatin1String("GHz"));
    // The search is case-sensitive and knows only GHz: "2.4 fooGHz" leaves "2.4 foo", while
    // "2.4THz" and "1e999Hz" stay whole and must fail because of their letters.
    const QString number = unitStart < 0 ? text : text.left(unitStart);
    // Only the "no unit" row leaves exactly "2.4", so it alone must pass. A new row whose
    // remainder is a proper number needs this condition extended.
    QCOMPARE(bool(InstrumentFrequency::fromValueText(number, Unit::GHz)),
             number == QLatin1String("2.4"));
}

void TestInstrumentFrequency::keepsEveryDigit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Unit>("target");
    QTest::addColumn<QString>("valueText");

    QTest::newRow("12.345678 GHz") << "12.345678GHz" << Unit::GHz << "12.345678";
    // From KHz to GHz the point moves six places to the left, and all eight digits must survive
    // the move.
    QTest::newRow("39999999 KHz in GHz") << "39999999KHz" << Unit::GHz << "39.999999";
    QTest::newRow("2400.001 MHz in GHz") << "2400.001MHz" << Unit::GHz << "2.400001";
    // Small values are filled with zeros after the point instead of switching to exponent
    // notation.
    QTest::newRow("1 KHz in GHz") << "1KHz" << Unit::GHz << "0.000001";
    QTest::newRow("7.5 MHz in GHz") << "7.5MHz" << Unit::GHz << "0.0075";
    QTest::newRow("18000 MHz in KHz") << "18000MHz" << Unit::KHz << "18000000";
    QTest::newRow("18000.5 MHz in KHz") << "18000.5MHz" << Unit::KHz << "18000500";
    QTest::newRow("bare hertz in GHz") << "2400000001Hz" << Unit::GHz << "2.400000001";
    // Eighteen significant digits are more than a double can keep, so this row fails if the
    // conversion goes through one.
    QTest::newRow("eighteen digits")
        << "12.3456789012345678GHz" << Unit::Hz << "12345678901.2345678";
    // Digits after the eighteenth are cut, not rounded: rounding ...678999 would end in 679, the
    // expected text ends in 678.
    QTest::newRow("cut after eighteen")
        << "1.23456789012345678999GHz" << Unit::GHz << "1.23456789012345678";
    // The nineteenth digit, 9, turns into 0 but keeps its place, so the number still has 22 digits
    // and its magnitude.
    QTest::newRow("many whole digits")
        << "1234567890123456789000Hz" << Unit::Hz << "1234567890123456780000";
}

void TestInstrumentFrequency::keepsEveryDigit()
{
    QFETCH(QString, text);
    QFETCH(Unit, target);
    QFETCH(QString, valueText);

    const InstrumentFrequency frequency = *InstrumentFrequency::fromText(text);
    // The text can be had in another unit directly or through a converted copy; both ways must
    // give the same digits.
    QCOMPARE(frequency.valueText(target), valueText);
    const InstrumentFrequency converted = frequency.in(target);
    QCOMPARE(converted.unit(), target);
    QCOMPARE(converted.valueText(), valueText);
    // Equality goes by the frequency, not by the unit it is written in: 39999999 KHz equals
    // 39.999999 GHz.
    QCOMPARE(converted, frequency);
    QCOMPARE(converted.value(), valueText.toDouble());
}

void TestInstrumentFrequency::settingUnit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");

    // Bare hertz move to the largest unit that keeps the value at 1 or more. One hertz below a
    // gigahertz therefore becomes 999.999999MHz.
    QTest::newRow("bare hertz, gigahertz") << "2400000000Hz"
                                           << "2.4GHz";
    QTest::newRow("bare hertz, megahertz") << "999999999Hz"
                                           << "999.999999MHz";
    // KHz is the smallest unit a setting gets, so 500 Hz becomes a fraction of it.
    QTest::newRow("bare hertz below a kilohertz") << "500Hz"
                                                  << "0.5KHz";
    // Only bare hertz are converted: 0.5GHz is not turned into 500MHz.
    QTest::newRow("a setting's unit stays") << "0.5GHz"
                                            << "0.5GHz";
}

void TestInstrumentFrequency::settingUnit()
{
    QFETCH(QString, text);
    QFETCH(QString, command);
    QCOMPARE(InstrumentFrequency::fromText(text)->inSettingUnit().commandText(), command);
}

void TestInstrumentFrequency::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<Unit>("unit");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("valueText");

    // A spin box's value: the shortest decimal of the double, not its binary expansion.
    QTest::newRow("7.5 MHz") << 7.5 << Unit::MHz << true << "7.5";
    QTest::newRow("0.1 GHz") << 0.1 << Unit::GHz << true << "0.1";
    QTest::newRow("2400.001 MHz") << 2400.001 << Unit::MHz << true << "2400.001";
    // Large values are written out in full, without an exponent.
    QTest::newRow("large") << 4e10 << Unit::Hz << true << "40000000000";
    // The sign is no reason for refusal; of the values here only nan and infinity are invalid.
    QTest::newRow("negative") << -1.25 << Unit::GHz << true << "-1.25";
    QTest::newRow("nan") << qQNaN() << Unit::GHz << false << "";
    QTest::newRow("infinite") << qInf() << Unit::GHz << false << "";
}

void TestInstrumentFrequency::fromDouble()
{
    QFETCH(double, value);
    QFETCH(Unit, unit);
    QFETCH(bool, valid);
    QFETCH(QString, valueText);

    const InstrumentFrequency frequency(value, unit);
    QCOMPARE(frequency.isValid(), valid);
    QCOMPARE(frequency.valueText(), valueText);
    // What value() returns for an invalid frequency is left open here.
    if (valid)
        QCOMPARE(frequency.value(), value);
    QCOMPARE(bool(InstrumentFrequency::fromHertz(value, unit)), valid);
}

// Every value in every unit is the double its exact decimal reads as: the nearest one, also
// where a product of doubles would be one off, and past the digits and powers a double holds.
void TestInstrumentFrequency::valueIsTheDecimalsDouble()
{
    // Chosen around the limits of a double: 9007199254740992 is 2 to the power of 53, and the
    // number after it is the first whole number a double cannot hold. The last entry has eighteen
    // digits.
    const QStringList digitsList{"1",
                                 "7",
                                 "3",
                                 "123456789",
                                 "2400000001",
                                 "12345678901234",
                                 "999999999999999",
                                 "9007199254740992",
                                 "9007199254740993",
                                 "-8999999999999999",
                                 "123456789012345678"};
    const QVector<Unit> units{Unit::Hz, Unit::KHz, Unit::MHz, Unit::GHz};
    for (const QString &digits : digitsList) {
        for (int exponent = -30; exponent <= 30; ++exponent) {
            const QString text = QStringLiteral("%1e%2").arg(digits).arg(exponent);
            for (const Unit own : units) {
                const std::optional<InstrumentFrequency> frequency
                    = InstrumentFrequency::fromValueText(text, own);
                QVERIFY2(frequency, qPrintable(text));
                for (const Unit unit : units) {
                    // The power of ten left after the change of unit. For 2400000001 with exponent
                    // 0, read in Hz and asked for in GHz, it is 0 + 0 - 9 = -9.
                    const int shift = exponent + InstrumentFrequency::unitExponent(own)
                        - InstrumentFrequency::unitExponent(unit);
                    // Parsing the shifted decimal rounds once. Scaling a double by a power of ten
                    // could round a second time and land on a neighbouring double.
                    const double expected
                        = QStringLiteral("%1e%2").arg(digits).arg(shift).toDouble();
                    // Compared exactly, since QCOMPARE would let a neighbouring double pass. The
                    // message prints 17 digits, enough to tell any two doubles apart.
                    if (frequency->valueIn(unit) != expected)
                        QFAIL(qPrintable(QStringLiteral("%1 %2 in %3: %4, not %5")
                                             .arg(text, InstrumentFrequency::unitText(own),
                                                  InstrumentFrequency::unitText(unit))
                                             .arg(frequency->valueIn(unit), 0, 'g', 17)
                                             .arg(expected, 0, 'g', 17)));
                }
            }
        }
    }
}

// No application object is created: these tests are plain conversions and need no event loop.
QTEST_APPLESS_MAIN(TestInstrumentFrequency)
#include "tst_instrumentfrequency.moc"
