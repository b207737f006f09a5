#pragma once

#include <QString>
#include <QVector>

#include <optional>

// A frequency in the instrument's vocabulary: a value and one of its units. The value is held
// as an exact decimal (a whole number of significant digits and a power of ten), so a change of
// unit and every text made from it keep each digit the instrument sent or was asked: 12.345678
// GHz stays 12.345678 GHz, 39999999 KHz is 39.999999 GHz, 2400.001 MHz is 2.400001 GHz.
class InstrumentFrequency
{
public:
    enum class Unit { Hz, KHz, MHz, GHz };

    // No frequency: isValid() is false, every text empty.
    InstrumentFrequency() = default;
    // The shortest decimal that reads back as value; no frequency for a value that is no finite
    // number.
    InstrumentFrequency(double value, Unit unit);

    // A value with its unit as a reply carries it: "500kHz", "1.5 GHz", "2400000000Hz",
    // "1GHz\r", surrounding blanks and line ends ignored, the unit in any letter case. None
    // for a text that is no finite number followed by a unit.
    static std::optional<InstrumentFrequency> fromText(const QString &text);
    // A value text ("7.5", " 1e3 ") in a unit; none when it is no finite number.
    static std::optional<InstrumentFrequency> fromValueText(const QString &value, Unit unit);
    // The nearest frequency in unit to a value in hertz; none for no finite number.
    static std::optional<InstrumentFrequency> fromHertz(double hertz, Unit unit);
    // A value in a unit word in any letter case ("KHz", "kHz", "GHz"), in hertz; none for an
    // unknown unit or no finite number.
    static std::optional<double> hertzOf(double value, const QString &unit);

    // A unit word in any letter case ("kHz", "KHZ", "ghz"), surrounding blanks ignored.
    static std::optional<Unit> unitFromText(const QString &text);
    // The unit as the instrument speaks and takes it: "Hz", "KHz", "MHz", "GHz".
    static QString unitText(Unit unit);
    // The power of ten of a unit in hertz: 0, 3, 6, 9.
    static int unitExponent(Unit unit);
    // The units the instrument takes in a frequency setting, smallest first.
    static QVector<Unit> settingUnits();

    bool isValid() const { return valid; }
    Unit unit() const { return ownUnit; }
    QString unitText() const { return unitText(ownUnit); }
    // The same frequency expressed in another unit, exactly.
    InstrumentFrequency in(Unit unit) const;
    // The same frequency in a unit a setting takes: its own when it is one, otherwise the
    // largest that keeps the value at 1 or more (KHz for less): 2400000000 Hz is 2.4 GHz.
    InstrumentFrequency inSettingUnit() const;

    // The value in its unit or in another one, the nearest double; 0 for no frequency.
    double value() const { return valueIn(ownUnit); }
    double valueIn(Unit unit) const;
    double hertz() const { return valueIn(Unit::Hz); }

    // The value as plain decimal text with every digit it needs and no more: no exponent, no
    // trailing zeros, no point for a whole number ("7.5", "0.0075", "2400000000").
    QString valueText() const { return valueText(ownUnit); }
    QString valueText(Unit unit) const;
    // The value and unit as a frequency setting takes them: "7.5MHz".
    QString commandText() const { return valueText() + unitText(); }

    // The same frequency, whatever the unit each is expressed in.
    bool operator==(const InstrumentFrequency &other) const;
    bool operator!=(const InstrumentFrequency &other) const { return !(*this == other); }

    // At most this many significant digits are held; further ones are cut off.
    static constexpr int maximumDigits = 18;

private:
    static std::optional<InstrumentFrequency> fromDecimal(const QString &number, Unit unit);

    bool valid = false;
    Unit ownUnit = Unit::Hz;
    // The frequency is digits x 10^exponent of ownUnit; digits has no trailing zero.
    qint64 digits = 0;
    int exponent = 0;
};
