#pragma once

#include "scpihandlers.h"
#include "scpiparser.h"

#include <QString>
#include <QStringList>

#include <optional>

// The server's command tree: which header names which command, SCPI's way. A mnemonic matches
// in its short form (the upper-case letters of its long form) or its long form, in any letter
// case; nodes in brackets may be left out. Pure functions.
namespace ScpiCommandSet {

enum class Id {
    Idn,
    Rst,
    Cls,
    Ese,
    Esr,
    Stb,
    Sre,
    Opc,
    Wai,
    Tst,
    ErrorNext,
    Version,
    Fetch,
    Read,
    Measure,
    Frequency,
    Offset,
    Averaging,
    Relative,
    PowerUnit,
    Zero,
    Calibrate,
    LockRequest,
    LockRelease,
    LockOwner,
};

// The function of ScpiHandlers that carries a command out.
using Handler = void (ScpiHandlers::*)(const ScpiCommand &);

struct Match
{
    Id id;
    Handler handler;
    // At most one parameter in this form (a setting's value, a numeric query's MIN, MAX or
    // DEF); more is -108. A setting that takes one needs it.
    bool takesParameter;
    // A setting or procedure, which the lock protects and the log names.
    bool changesInstrument;
    // The node a following unit of the same line is relative to (SCPI's current path): the
    // matched header without its last mnemonic; common commands leave it as it was.
    QStringList path;
};

// What a unit names, tried first under path and then from the root. Nothing when no command
// of the tree has this header in this form (a query or a setting); the caller queues -113.
std::optional<Match> match(const ScpiCommand &command, const QStringList &path);

// Whether the command takes the form: a setting, a query or both.
bool allowsQuery(Id id);
bool allowsSetting(Id id);
// Settings and procedures, which the lock protects and the log names.
bool changesInstrument(Id id);

// The headers as built, long form, for the README and the usage.
QStringList headers();

} // namespace ScpiCommandSet
