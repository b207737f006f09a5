#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One program message unit of a command line, as written: a common command ("*IDN?") or a
// header of mnemonics ("SENS:FREQ"), the query mark, and the parameters. Pure text work; what
// the header means is the command set's business (ScpiCommandSet).
struct ScpiCommand
{
    QString text; // the unit as written, trimmed, for the log and error texts
    bool common = false; // "*XXX"
    bool absolute = false; // began with ':': not relative to the previous command's node
    QStringList mnemonics; // upper case; a common command is its one name with the '*'
    bool query = false;
    QStringList parameters; // trimmed; a quoted string keeps its quotes
    int error = 0; // non-zero when the unit could not be read: -102 (syntax)
};

namespace ScpiParser {

// The units of one line (without its line end; a CR before it is taken off here), in order.
// Units are separated by ';' outside quotes; empty units are passed over. Bytes are taken as
// Latin-1: SCPI is ASCII, and anything else is a syntax error where it matters.
QVector<ScpiCommand> parseLine(const QByteArray &line);

} // namespace ScpiParser
