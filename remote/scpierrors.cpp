/*
 * Builds the text of an error queue entry from a code and an optional detail. entry takes the
 * standard message from text, adds the cleaned detail after a semicolon and puts the whole in
 * quotes. For example, code -222 with detail a"b gives -222,"Data out of range;a""b".
 */
#include "scpierrors.h"

namespace ScpiErrors {

namespace {
const int longestDetail = 160;
}

QString text(int code)
{
    switch (code) {
    case NoError:
        return QStringLiteral("No error");
    case CommandError:
        return QStringLiteral("Command error");
    case SyntaxError:
        return QStringLiteral("Syntax error");
    case ParameterNotAllowed:
        return QStringLiteral("Parameter not allowed");
    case UndefinedHeader:
        return QStringLiteral("Undefined header");
    case ExecutionError:
        return QStringLiteral("Execution error");
    case CommandProtected:
        return QStringLiteral("Command protected");
    case ParameterError:
        return QStringLiteral("Parameter error");
    case DataOutOfRange:
        return QStringLiteral("Data out of range");
    case IllegalParameterValue:
        return QStringLiteral("Illegal parameter value");
    case DataStale:
        return QStringLiteral("Data stale");
    case HardwareError:
        return QStringLiteral("Hardware error");
    case HardwareMissing:
        return QStringLiteral("Hardware missing");
    case QueueOverflow:
        return QStringLiteral("Queue overflow");
    case InputBufferOverrun:
        return QStringLiteral("Input buffer overrun");
    }
    // A code outside the enum still yields a usable entry.
    return QStringLiteral("Error");
}

QString entry(int code, const QString &detail)
{
    QString message = text(code);
    if (!detail.isEmpty()) {
        QString safe;
        // The cut comes before the quotes are doubled, so a doubled pair is never split, but the
        // result can be longer than longestDetail.
        for (const QChar c : detail.left(longestDetail)) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                safe += QLatin1Char('?');
            else if (c == QLatin1Char('"'))
                safe += QLatin1String("\"\"");
            else
                safe += c;
        }
        message += QLatin1Char(';') + safe;
    }
    // The message goes in last, so a percent sign in the detail is not taken for a placeholder.
    return QStringLiteral("%1,\"%2\"").arg(code).arg(message);
}

} // namespace ScpiErrors
