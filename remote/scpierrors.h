#pragma once

#include <QString>

// The standard SCPI error numbers the server queues, and their texts.
namespace ScpiErrors {

enum Code {
    NoError = 0,
    CommandError = -100,
    SyntaxError = -102,
    ParameterNotAllowed = -108,
    UndefinedHeader = -113,
    ExecutionError = -200,
    CommandProtected = -203,
    ParameterError = -220,
    DataOutOfRange = -222,
    IllegalParameterValue = -224,
    DataStale = -230,
    HardwareError = -240,
    HardwareMissing = -241,
    QueueOverflow = -350,
    InputBufferOverrun = -363,
};

QString text(int code);

// One error queue entry as SYSTem:ERRor? gives it: code,"text[;detail]". The detail is made
// safe for the string: quotes doubled, control characters and bytes past ASCII as '?', and cut
// to a length a reply line can carry.
QString entry(int code, const QString &detail = QString());

} // namespace ScpiErrors
