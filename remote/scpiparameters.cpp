/*
 * Turns the text of a command's parameter into a number, a boolean or an error code with its
 * detail. setting looks for a limit word first and otherwise hands the text to the parser of that
 * setting, which checks the form before the range, so malformed text and a number out of bounds
 * give different errors. Frequency goes through InstrumentFrequency, the others through the shared
 * number parser. Bounds come from SettingRanges, and results are in hertz, dB or a plain count.
 */
#include "scpiparameters.h"

#include "instrumentfrequency.h"
#include "scpierrors.h"
#include "settingranges.h"

#include <QRegularExpression>
#include <QVector>

#include <cmath>

using namespace ScpiErrors;

namespace ScpiParameters {

namespace {

// The instrument's own defaults, as it comes up and restarts.
const double defaultFrequencyHz = 50e6;
const double defaultOffsetDb = 0.0;
const double defaultAveraging = 16;

// None means the text is not a limit word and may still be a number.
enum class Limit { None, Min, Max, Def };

Limit limitOf(const QString &text)
{
    const QString word = text.toUpper();
    if (word == QLatin1String("MIN") || word == QLatin1String("MINIMUM"))
        return Limit::Min;
    if (word == QLatin1String("MAX") || word == QLatin1String("MAXIMUM"))
        return Limit::Max;
    if (word == QLatin1String("DEF") || word == QLatin1String("DEFAULT"))
        return Limit::Def;
    return Limit::None;
}

// None shares the default's path, so callers rule it out first.
double valueOf(Numeric which, Limit limit)
{
    switch (limit) {
    case Limit::Min:
        return minimum(which);
    case Limit::Max:
        return maximum(which);
    case Limit::Def:
    case Limit::None:
        break;
    }
    return defaultValue(which);
}

Value failed(int code, const QString &detail)
{
    Value v;
    v.error = code;
    v.detail = detail;
    return v;
}

Value valued(double value)
{
    Value v;
    v.value = value;
    return v;
}

// A decimal number with an optional suffix from the table (upper case), in any letter case.
std::optional<double> number(const QString &text, const QVector<QPair<QString, double>> &suffixes)
{
    // Group 1 is the number, group 2 the suffix: "-3.5 dB" gives "-3.5" and "dB". An E followed by
    // digits belongs to the number, so "1e3" has no suffix, while "5E" has the suffix E and fails
    // unless the table lists it.
    static const QRegularExpression form(
        QStringLiteral("^([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*([A-Za-z]*)$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    double factor = 1.0;
    const QString suffix = m.captured(2).toUpper();
    if (!suffix.isEmpty()) {
        bool known = false;
        for (const auto &s : suffixes) {
            if (s.first == suffix) {
                factor = s.second;
                known = true;
            }
        }
        // An unknown suffix fails the whole text, so with an empty table only bare numbers pass.
        if (!known)
            return std::nullopt;
    }
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok) * factor;
    // The finite check comes after scaling, so a product that overflows is refused as well.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// What a numeric setting takes, as an out-of-range error says it: "-100 to 100".
QString rangeText(const SettingRanges::Range &range)
{
    return QStringLiteral("%1 to %2")
        .arg(QString::number(range.minimum), QString::number(range.maximum));
}

// A number with a unit word in any letter case ("2.4 GHz", "1500khz", "2400 MAHZ"), or in
// hertz without one ("2.5E9").
Value frequency(const QString &text)
{
    using Unit = InstrumentFrequency::Unit;
    std::optional<InstrumentFrequency> f;
    // The last character decides: "2.4 GHz" ends in a letter and carries its own unit, while
    // "2.5E9" ends in a digit and is read as hertz. The empty check must come first, since back()
    // needs a character.
    if (!text.isEmpty() && text.back().isLetter()) {
        QString written = text;
        // SCPI's own word for mega in a frequency; MHZ means mega there too.
        if (written.endsWith(QLatin1String("MAHZ"), Qt::CaseInsensitive))
            written.replace(written.size() - 4, 4, QStringLiteral("MHz"));
        f = InstrumentFrequency::fromText(written);
    } else {
        f = InstrumentFrequency::fromValueText(text, Unit::Hz);
    }
    // The detail echoes at most 40 characters of what was sent, which leaves room for the range
    // text in the messages below.
    if (!f)
        return failed(ParameterError, text.left(40));
    if (!SettingRanges::frequencyAccepted(*f))
        return failed(DataOutOfRange,
                      QStringLiteral("%1: %2 kHz to %3 GHz")
                          .arg(text.left(40),
                               QString::number(SettingRanges::frequency(Unit::KHz).minimum),
                               QString::number(SettingRanges::frequency(Unit::GHz).maximum)));
    return valued(f->hertz());
}

Value offset(const QString &text)
{
    const std::optional<double> n = number(text, {{QStringLiteral("DB"), 1.0}});
    if (!n)
        return failed(ParameterError, text.left(40));
    // The bounds as they stand: Range::contains allows for a field's own rounding, and a
    // remote value is taken as sent.
    const SettingRanges::Range range = SettingRanges::offset();
    if (*n < range.minimum || *n > range.maximum)
        return failed(DataOutOfRange,
                      QStringLiteral("%1: %2 dB").arg(text.left(40), rangeText(range)));
    return valued(*n);
}

Value averaging(const QString &text)
{
    const std::optional<double> n = number(text, {});
    // Wholeness is judged by value, not by spelling: "16.0" and "1.6e1" pass as 16, while "16.5"
    // is a parameter error whatever the range.
    if (!n || *n != std::floor(*n))
        return failed(ParameterError, text.left(40));
    const SettingRanges::Range range = SettingRanges::averageCount();
    if (*n < range.minimum || *n > range.maximum)
        return failed(DataOutOfRange,
                      QStringLiteral("%1: %2").arg(text.left(40), rangeText(range)));
    return valued(*n);
}

} // namespace

Value setting(Numeric which, const QString &text)
{
    const Limit limit = limitOf(text);
    // Limit words skip the range check below, as their values come from the range itself or from
    // the defaults.
    if (limit != Limit::None)
        return valued(valueOf(which, limit));
    switch (which) {
    case Numeric::Frequency:
        return frequency(text);
    case Numeric::Offset:
        return offset(text);
    case Numeric::Averaging:
        // Averaging leaves the switch for the return after it, so every path returns a value;
        // minimum, maximum and defaultValue are built the same way.
        break;
    }
    return averaging(text);
}

// Unlike setting, this refuses numbers: a query such as FREQ? MAX may only ask for a limit.
Value limit(Numeric which, const QString &text)
{
    const Limit limit = limitOf(text);
    if (limit == Limit::None)
        return failed(IllegalParameterValue, text.left(40));
    return valued(valueOf(which, limit));
}

double minimum(Numeric which)
{
    switch (which) {
    case Numeric::Frequency:
        // The range is in the unit asked for, so it is scaled to hertz here: a minimum of 9 kHz
        // would come out as 9000. The lower bound is read in kHz and the upper in GHz, the same
        // pair the out-of-range message shows.
        return SettingRanges::frequency(InstrumentFrequency::Unit::KHz).minimum * 1e3;
    case Numeric::Offset:
        return SettingRanges::offset().minimum;
    case Numeric::Averaging:
        break;
    }
    return SettingRanges::averageCount().minimum;
}

double maximum(Numeric which)
{
    switch (which) {
    case Numeric::Frequency:
        return SettingRanges::frequency(InstrumentFrequency::Unit::GHz).maximum * 1e9;
    case Numeric::Offset:
        return SettingRanges::offset().maximum;
    case Numeric::Averaging:
        break;
    }
    return SettingRanges::averageCount().maximum;
}

double defaultValue(Numeric which)
{
    switch (which) {
    case Numeric::Frequency:
        return defaultFrequencyHz;
    case Numeric::Offset:
        return defaultOffsetDb;
    case Numeric::Averaging:
        break;
    }
    return defaultAveraging;
}

// Words are tried before numbers. Rounding goes half away from zero, so "0.4" is off, while "0.5"
// and "-1" are on.
std::optional<bool> boolean(const QString &text)
{
    const QString word = text.toUpper();
    if (word == QLatin1String("ON"))
        return true;
    if (word == QLatin1String("OFF"))
        return false;
    const std::optional<double> n = number(text, {});
    if (!n)
        return std::nullopt;
    return std::round(*n) != 0.0;
}

// The form is checked before the range: "3.5" is a parameter error, while "-1" and "256" are whole
// numbers out of range.
Value mask(const QString &text)
{
    const std::optional<double> n = number(text, {});
    if (!n || *n != std::floor(*n))
        return failed(ParameterError, text.left(40));
    if (*n < 0 || *n > 255)
        return failed(DataOutOfRange, text.left(40));
    return valued(*n);
}

} // namespace ScpiParameters
