// A command's parameters read alone: numbers with their suffixes and bounds, MIN, MAX and DEF
// of each numeric setting, booleans and register masks.
#include "scpierrors.h"
#include "scpiparameters.h"

#include <QTest>

using ScpiParameters::Numeric;

// Lets Numeric be a column of a data table and be fetched from it. The macro has to stand outside
// any namespace and ahead of the first use.
Q_DECLARE_METATYPE(ScpiParameters::Numeric)

class TestScpiParameters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each _data slot with the slot of the same name and runs that one once per row.
    void numericSettings_data();
    void numericSettings();
    void queryLimits_data();
    void queryLimits();
    void booleans_data();
    void booleans();
    void masks_data();
    void masks();
};

namespace {

// Columns that three tables share. The values of a row must follow the order in which the columns
// were added, so a table with a "which" column adds it before calling this.
void valueColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("error");
}

// Fetches by column name from the current row, so it works for each test whose table came from
// valueColumns(). The value is compared only where no error is expected; the 0.0 in refused rows
// is a filler.
void compare(const ScpiParameters::Value &got)
{
    QFETCH(double, value);
    QFETCH(int, error);
    QCOMPARE(got.error, error);
    if (error == 0)
        QCOMPARE(got.value, value);
}

} // namespace

void TestScpiParameters::numericSettings_data()
{
    QTest::addColumn<Numeric>("which");
    valueColumns();
    const Numeric f = Numeric::Frequency;
    const Numeric o = Numeric::Offset;
    const Numeric a = Numeric::Averaging;
    using namespace ScpiErrors;
    QTest::newRow("MAX") << f << "MAX" << 40e9 << 0;
    // Both the short and the long form are taken, in any case.
    QTest::newRow("minimum") << f << "minimum" << 1e3 << 0;
    QTest::newRow("Def") << f << "Def" << 50e6 << 0;
    QTest::newRow("offset MIN") << o << "MIN" << -100.0 << 0;
    QTest::newRow("offset DEFAULT") << o << "DEFAULT" << 0.0 << 0;
    QTest::newRow("averaging MAX") << a << "max" << 1024.0 << 0;
    QTest::newRow("averaging DEF") << a << "DEF" << 16.0 << 0;
    // Not the limits: near-words are no parameter at all.
    QTest::newRow("MAXI") << f << "MAXI" << 0.0 << int(ParameterError);
    QTest::newRow("MINIMUMS") << o << "MINIMUMS" << 0.0 << int(ParameterError);
    // Frequency suffixes in any case; MHZ and MAHZ are both mega.
    QTest::newRow("hertz") << f << "2.5E9" << 2.5e9 << 0;
    QTest::newRow("GHz") << f << "2.4 GHz" << 2.4e9 << 0;
    QTest::newRow("khz") << f << "1500khz" << 1.5e6 << 0;
    QTest::newRow("MHZ") << f << "18 MHZ" << 18e6 << 0;
    // 2400 times 1e6 is 2.4e9. QCOMPARE allows doubles a tiny relative difference, so the scaling
    // need not be exact to the last bit.
    QTest::newRow("MAHZ") << f << "2400MAHZ" << 2.4e9 << 0;
    QTest::newRow("mahz") << f << "2.5 mahz" << 2.5e6 << 0;
    QTest::newRow("HZ") << f << "1000 HZ" << 1e3 << 0;
    QTest::newRow("unknown suffix") << f << "1 GIGA" << 0.0 << int(ParameterError);
    // 40000000001 Hz, a single hertz over the upper bound.
    QTest::newRow("over 40 GHz") << f << "40.000000001 GHz" << 0.0 << int(DataOutOfRange);
    // Without a suffix the number is in hertz, here a thousandth below the lower bound.
    QTest::newRow("under 1 kHz") << f << "999.999" << 0.0 << int(DataOutOfRange);
    QTest::newRow("offset DB") << o << "-1.5 db" << -1.5 << 0;
    QTest::newRow("offset not hertz") << o << "1 HZ" << 0.0 << int(ParameterError);
    QTest::newRow("offset over") << o << "100.000001" << 0.0 << int(DataOutOfRange);
    // Whole by value, not by spelling: 4.0 passes where 4.5 is a wrong parameter.
    QTest::newRow("averaging whole") << a << "4.0" << 4.0 << 0;
    QTest::newRow("averaging fraction") << a << "4.5" << 0.0 << int(ParameterError);
    // A whole number, but below the minimum of 1, hence out of range and not a wrong parameter.
    QTest::newRow("averaging zero") << a << "0" << 0.0 << int(DataOutOfRange);
    // Too large for a double, so it is refused as no usable number before any bound matters.
    QTest::newRow("infinite") << o << "1e999" << 0.0 << int(ParameterError);
}

void TestScpiParameters::numericSettings()
{
    QFETCH(Numeric, which);
    QFETCH(QString, text);
    compare(ScpiParameters::setting(which, text));
}

void TestScpiParameters::queryLimits_data()
{
    QTest::addColumn<Numeric>("which");
    valueColumns();
    // An int because the error column is one: Qt Test checks the type of each value in a row, and
    // an enumerator would not match.
    const int illegal = ScpiErrors::IllegalParameterValue;
    QTest::newRow("MAX") << Numeric::Frequency << "MAX" << 40e9 << 0;
    QTest::newRow("maximum") << Numeric::Offset << "maximum" << 100.0 << 0;
    QTest::newRow("MIN") << Numeric::Averaging << "MIN" << 1.0 << 0;
    // A query takes the limits only, not a value.
    QTest::newRow("number") << Numeric::Frequency << "1GHZ" << 0.0 << illegal;
    QTest::newRow("word") << Numeric::Offset << "ONCE" << 0.0 << illegal;
}

void TestScpiParameters::queryLimits()
{
    QFETCH(Numeric, which);
    QFETCH(QString, text);
    compare(ScpiParameters::limit(which, text));
}

void TestScpiParameters::booleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 1 ON, 0 OFF, -1 no boolean
    QTest::newRow("ON") << "ON" << 1;
    QTest::newRow("off") << "off" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("1.0") << "1.0" << 1;
    QTest::newRow("0.0") << "0.0" << 0;
    // Any number that does not round to 0 is ON, negative ones included.
    QTest::newRow("-3") << "-3" << 1;
    QTest::newRow("0.4 rounds to 0") << "0.4" << 0;
    QTest::newRow("0.5 rounds to 1") << "0.5" << 1;
    QTest::newRow("1e-3") << "1e-3" << 0;
    QTest::newRow("TRUE") << "TRUE" << -1;
    // A boolean takes no suffix, even after a number that would pass alone.
    QTest::newRow("1 DB") << "1 DB" << -1;
}

void TestScpiParameters::booleans()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<bool> got = ScpiParameters::boolean(text);
    // Folds the optional into the table's three numbers: an empty one becomes -1, which neither ON
    // nor OFF can give.
    QCOMPARE(got ? int(*got) : -1, expected);
}

void TestScpiParameters::masks_data()
{
    valueColumns();
    QTest::newRow("0") << "0" << 0.0 << 0;
    QTest::newRow("255") << "255" << 255.0 << 0;
    // One past 255, the largest value eight bits hold.
    QTest::newRow("256") << "256" << 0.0 << int(ScpiErrors::DataOutOfRange);
    QTest::newRow("-1") << "-1" << 0.0 << int(ScpiErrors::DataOutOfRange);
    // Refused for its form, although 1.5 lies between the bounds.
    QTest::newRow("fraction") << "1.5" << 0.0 << int(ScpiErrors::ParameterError);
    QTest::newRow("word") << "ALL" << 0.0 << int(ScpiErrors::ParameterError);
}

void TestScpiParameters::masks()
{
    QFETCH(QString, text);
    compare(ScpiParameters::mask(text));
}

// No application object is made: the tests just call functions and need no event loop.
QTEST_APPLESS_MAIN(TestScpiParameters)
#include "tst_scpiparameters.moc"
