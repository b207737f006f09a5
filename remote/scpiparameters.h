#pragma once

#include <QString>

#include <optional>

// What a command's parameter says, SCPI's way: numbers with their suffixes, the limits MIN, MAX
// and DEF of a numeric setting, booleans, register masks. Pure text work against the settings'
// ranges; nothing is carried out here.
namespace ScpiParameters {

// The numeric settings: the frequency in hertz, the offset in dB, the averaging count.
enum class Numeric { Frequency, Offset, Averaging };

// A parameter's value, or the error it gives (a code of ScpiErrors and its detail).
struct Value
{
    double value = 0.0;
    int error = 0;
    QString detail;

    bool ok() const { return error == 0; }
};

// A numeric setting's parameter: a number within the setting's range, or MIN, MAX, DEF (also
// MINimum, MAXimum, DEFault) in any letter case. A frequency may carry HZ, KHZ, MHZ, MAHZ (both
// mega) or GHZ, an offset DB; the averaging count is a whole number. -220 for what is no such
// parameter, -222 for a number outside the range.
Value setting(Numeric which, const QString &text);
// A numeric query's parameter: MIN, MAX or DEF; -224 for anything else.
Value limit(Numeric which, const QString &text);

double minimum(Numeric which);
double maximum(Numeric which);
// What the instrument restarts to: 50 MHz, 0 dB, an averaging count of 16.
double defaultValue(Numeric which);

// ON, OFF, or a number: rounded, non-zero is ON. None for anything else.
std::optional<bool> boolean(const QString &text);
// A register mask (*ESE, *SRE): a whole number from 0 to 255.
Value mask(const QString &text);

} // namespace ScpiParameters
