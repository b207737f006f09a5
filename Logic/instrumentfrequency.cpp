/*
 * Reads, converts, compares and writes frequencies as exact decimals. Text and doubles alike pass
 * through fromDecimal and parseDecimal, which leave a whole number without trailing zeros and a
 * power of ten. A change of unit then only shifts that power, so no digit is lost. Doubles appear
 * just at the edges: the constructor takes the shortest text of one, and valueIn makes one.
 * Equality relies on the stripped zeros, so whatever builds a value must keep that form.
 */
#include "instrumentfrequency.h"

#include <QLocale>

#include <cmath>

namespace {

struct UnitWord
{
    InstrumentFrequency::Unit unit;
    const char *text;
    int exponent;
};

// Both directions read this table: wordOf by unit and unitFromText by word. A unit without a row
// here would be treated as Hz by wordOf.
const UnitWord unitWords[] = {
    {InstrumentFrequency::Unit::Hz, "Hz", 0},
    {InstrumentFrequency::Unit::KHz, "KHz", 3},
    {InstrumentFrequency::Unit::MHz, "MHz", 6},
    {InstrumentFrequency::Unit::GHz, "GHz", 9},
};

const UnitWord &wordOf(InstrumentFrequency::Unit unit)
{
    for (const UnitWord &word : unitWords) {
        if (word.unit == unit)
            return word;
    }
    return unitWords[0];
}

// Narrower than QChar::isDigit, which also accepts digits of other scripts; parseDecimal subtracts
// '0' and needs the ASCII ones.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A decimal number read digit by digit: [sign] digits [. digits] [e [sign] digits].
struct Decimal
{
    bool negative = false;
    qint64 digits = 0;
    int exponent = 0;
};

// Reads the whole text or gives none. Blanks are refused too, so callers trim first. "2400.0" is
// gathered as 24000 with exponent -1 and ends as 24 with exponent 2.
std::optional<Decimal> parseDecimal(const QString &text)
{
    Decimal result;
    int i = 0;
    const int size = text.size();
    if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        result.negative = text.at(i++) == QLatin1Char('-');
    int significant = 0;
    int mantissaDigits = 0;
    bool point = false;
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (!isAsciiDigit(c))
            break;
        ++mantissaDigits;
        const int digit = c.unicode() - '0';
        // Leading zeros use up none of the significant digits, but after the point they still move
        // it: "0.0075" counts two here and two more with its digits, giving 75 with exponent -4.
        if (significant == 0 && digit == 0) {
            if (point)
                --result.exponent; // a leading zero after the point
            continue;
        }
        // Eighteen digits fit in a qint64, so the multiplication cannot overflow.
        if (significant < InstrumentFrequency::maximumDigits) {
            result.digits = result.digits * 10 + digit;
            ++significant;
            if (point)
                --result.exponent;
        } else if (!point) {
            ++result.exponent; // a digit cut off before the point still counts its place
        }
    }
    // "5." and ".5" pass, while a lone sign or point has no digit and is refused.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < size && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            negativeExponent = text.at(i++) == QLatin1Char('-');
        int exponentDigits = 0;
        int exponent = 0;
        for (; i < size && isAsciiDigit(text.at(i)); ++i, ++exponentDigits) {
            // Further digits are read but no longer counted, which keeps the int from overflowing;
            // the range test below still refuses so large an exponent.
            if (exponent < 10000)
                exponent = exponent * 10 + (text.at(i).unicode() - '0');
        }
        if (exponentDigits == 0)
            return std::nullopt;
        result.exponent += negativeExponent ? -exponent : exponent;
    }
    // Anything left over makes the text no number, such as the second point of "1.2.3".
    if (i != size)
        return std::nullopt;
    // Zero has one form whatever its exponent, so "0e999" is a valid 0 and not out of range.
    if (result.digits == 0)
        result.exponent = 0;
    // This gives each value a single form, which operator== and valueText need. Without the zero
    // test the loop would never end for 0.
    while (result.digits != 0 && result.digits % 10 == 0) {
        result.digits /= 10;
        ++result.exponent;
    }
    // Far beyond anything a double holds: no finite number.
    if (result.digits != 0 && (result.exponent > 300 || result.exponent < -300))
        return std::nullopt;
    return result;
}

} // namespace

InstrumentFrequency::InstrumentFrequency(double value, Unit unit)
{
    if (!std::isfinite(value))
        return;
    // The text may come in exponent form, such as "1e+09", which parseDecimal reads. When it gives
    // none, the members keep their defaults and the object stays invalid.
    const std::optional<InstrumentFrequency> exact
        = fromDecimal(QString::number(value, 'g', QLocale::FloatingPointShortest), unit);
    if (exact)
        *this = *exact;
}

std::optional<InstrumentFrequency> InstrumentFrequency::fromDecimal(const QString &number,
                                                                    Unit unit)
{
    const std::optional<Decimal> decimal = parseDecimal(number);
    if (!decimal)
        return std::nullopt;
    InstrumentFrequency frequency;
    frequency.valid = true;
    frequency.ownUnit = unit;
    frequency.digits = decimal->negative ? -decimal->digits : decimal->digits;
    frequency.exponent = decimal->exponent;
    return frequency;
}

std::optional<InstrumentFrequency> InstrumentFrequency::fromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    int unitStart = trimmed.size();
    // Walks back over the closing letters only, so the e of "1e3Hz" stays with the number. A text
    // ending in a digit leaves an empty unit word and is refused.
    while (unitStart > 0 && isAsciiLetter(trimmed.at(unitStart - 1)))
        --unitStart;
    const std::optional<Unit> unit = unitFromText(trimmed.mid(unitStart));
    if (!unit)
        return std::nullopt;
    return fromDecimal(trimmed.left(unitStart).trimmed(), *unit);
}

std::optional<InstrumentFrequency> InstrumentFrequency::fromValueText(const QString &value,
                                                                      Unit unit)
{
    return fromDecimal(value.trimmed(), unit);
}

std::optional<InstrumentFrequency> InstrumentFrequency::fromHertz(double hertz, Unit unit)
{
    const InstrumentFrequency inHertz(hertz, Unit::Hz);
    if (!inHertz.isValid())
        return std::nullopt;
    return inHertz.in(unit);
}

std::optional<double> InstrumentFrequency::hertzOf(double value, const QString &unit)
{
    const std::optional<Unit> known = unitFromText(unit);
    const InstrumentFrequency frequency
        = known ? InstrumentFrequency(value, *known) : InstrumentFrequency();
    if (!frequency.isValid())
        return std::nullopt;
    return frequency.hertz();
}

std::optional<InstrumentFrequency::Unit> InstrumentFrequency::unitFromText(const QString &text)
{
    const QString word = text.trimmed();
    for (const UnitWord &unitWord : unitWords) {
        if (word.compare(QLatin1String(unitWord.text), Qt::CaseInsensitive) == 0)
            return unitWord.unit;
    }
    return std::nullopt;
}

QString InstrumentFrequency::unitText(Unit unit)
{
    return QLatin1String(wordOf(unit).text);
}

int InstrumentFrequency::unitExponent(Unit unit)
{
    return wordOf(unit).exponent;
}

QVector<InstrumentFrequency::Unit> InstrumentFrequency::settingUnits()
{
    return {Unit::KHz, Unit::MHz, Unit::GHz};
}

InstrumentFrequency InstrumentFrequency::in(Unit unit) const
{
    if (!valid)
        return *this;
    InstrumentFrequency other = *this;
    other.ownUnit = unit;
    // The digits stay and only the power moves: 24 with exponent 8 in Hz becomes 24 with exponent
    // -1 in GHz. Zero keeps its exponent of 0.
    if (digits != 0)
        other.exponent = exponent + unitExponent(ownUnit) - unitExponent(unit);
    return other;
}

InstrumentFrequency InstrumentFrequency::inSettingUnit() const
{
    const QVector<Unit> units = settingUnits();
    if (!valid || units.contains(ownUnit))
        return *this;
    // Tries the largest unit first, which relies on the ascending order of settingUnits. The
    // smallest is left out as the fallback, so 500 Hz becomes 0.5 KHz.
    for (int i = units.size() - 1; i > 0; --i) {
        if (std::fabs(valueIn(units.at(i))) >= 1.0)
            return in(units.at(i));
    }
    return in(units.first());
}

double InstrumentFrequency::valueIn(Unit unit) const
{
    if (!valid || digits == 0)
        return 0.0;
    const int shift = exponent + unitExponent(ownUnit) - unitExponent(unit);
    // A whole number up to 2^53 and a power of ten up to 10^22 are both exact doubles, so one
    // product or quotient of them is correctly rounded: the very double the conversion of the
    // decimal text gives, without the text (every remote FETCh? and FREQ? asks for this).
    static const double powersOfTen[]
        = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const qint64 magnitude = digits < 0 ? -digits : digits;
    if (magnitude <= (qint64(1) << 53) && shift >= -22 && shift <= 22) {
        const double whole = double(digits);
        // A negative shift divides, because 10^-6 is no exact double while 10^6 is: 39999999 KHz
        // in GHz is 39999999 / 10^6.
        return shift >= 0 ? whole * powersOfTen[shift] : whole / powersOfTen[-shift];
    }
    // Otherwise the library's conversion of the decimal text, which is correctly rounded; a
    // product of doubles would not be.
    return QStringLiteral("%1e%2").arg(digits).arg(shift).toDouble();
}

QString InstrumentFrequency::valueText(Unit unit) const
{
    if (!valid)
        return QString();
    if (digits == 0)
        return QStringLiteral("0");
    const int shift = exponent + unitExponent(ownUnit) - unitExponent(unit);
    // The sign is added last, so that the point's position counts digits alone.
    QString text = QString::number(digits < 0 ? -digits : digits);
    if (shift >= 0) {
        text += QString(shift, QLatin1Char('0'));
    } else {
        // How many digits stand before the point. For 75, a shift of -1 leaves one and gives
        // "7.5"; a shift of -4 gives -2, so two zeros follow "0." in "0.0075".
        const int point = text.size() + shift;
        if (point <= 0)
            text = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + text;
        else
            text.insert(point, QLatin1Char('.'));
    }
    return digits < 0 ? QLatin1Char('-') + text : text;
}

bool InstrumentFrequency::operator==(const InstrumentFrequency &other) const
{
    if (valid != other.valid)
        return false;
    if (!valid)
        return true;
    // Zero is the same in every unit, so the units' powers must not be compared.
    if (digits == 0 || other.digits == 0)
        return digits == other.digits;
    // With zeros stripped, equal values have equal digits and the same power in hertz: 2400 MHz
    // (24, 2 + 6) equals 2.4 GHz (24, -1 + 9).
    return digits == other.digits
        && exponent + unitExponent(ownUnit) == other.exponent + unitExponent(other.ownUnit);
}
