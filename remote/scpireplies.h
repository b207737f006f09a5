#pragma once

#include "remotemeter.h"

#include <QString>

// The texts of the session's replies: numbers, readings and the identity.
namespace ScpiReplies {

// SCPI's "not a number": what a numeric query answers when it has no value (the error queue
// says why), so that a client's read never waits for a reply that will not come.
QString notANumber();

// A number in SCPI's NR form with up to 12 significant digits: "2400000000", "-10.5".
QString number(double value);
// The frequency, offset and averaging count as their queries give them.
QString frequency(double hertz);
QString offset(double dB);
QString averaging(double count);

// Whether a reading query has an answer: a reading, or the instrument's word that the power is
// beyond range.
bool answers(const RemoteReading &reading);
// A reading in its unit (W with four decimals and an exponent, dBm or a relative dB as a
// number), or SCPI's overload value when the power is beyond range.
QString reading(const RemoteReading &reading);

// The *IDN? reply to the identity text the instrument gave (empty while none is open): the
// maker, then the instrument's model, serial and firmware, four fields whatever it gave.
QString identity(const QString &own);

} // namespace ScpiReplies
