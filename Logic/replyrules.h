#pragma once

#include "instrumentfrequency.h"

#include <QString>

#include <optional>

// How values are read out of the instrument's reply lines, and which lines belong to which
// command. Pure functions of the line: sending, reading and the signals stay in SerialLogic.
namespace ReplyRules {

// Reply headers of the queries and of the zero and calibration results, without the space that
// separates a query's header from its value. Functions, not constants, so that they can be used
// while other files' statics are initialised.
inline QString idnHeader()
{
    return QStringLiteral("RETURN:IDN");
}
inline QString frequencyHeader()
{
    return QStringLiteral("RETURN:FREQ");
}
inline QString offsetHeader()
{
    return QStringLiteral("RETURN:OFFS");
}
inline QString powerUnitHeader()
{
    return QStringLiteral("RETURN:UNIT:POW");
}
inline QString measureStateHeader()
{
    return QStringLiteral("RETURN:REL");
}
inline QString averageCountHeader()
{
    return QStringLiteral("RETURN:AVER:COUN");
}
inline QString measurementHeader()
{
    return QStringLiteral("RETURN:GET");
}
inline QString procedureHeader()
{
    return QStringLiteral("RETURN:CAL");
}

// With its one space before the value, as a reply carries it.
QString valueHeader(const QString &header);

// A reply line as it holds its value: the line end, and the carriage return and blanks before
// it, are no part of it.
QString withoutLineEnd(QString line);

// A reply line without what may stand before its header and carries no value: blanks and a
// prompt ("> ") an instrument writes after each reply, in front of the next line.
QString withoutLeadingFillers(QString line);

// Headers, unit words and state words are read in any letter case: "return:get" is the
// measurement's header, "DBM" and "dbm" are "dBm".

// A query's own reply: the line is its header, alone or followed by a space and the value.
bool isOwnReply(const QString &line, const QString &header);

// A line that is not the reply being read and is passed over: the command itself sent back
// (an instrument's local echo); for a query every line without its own header (a late reply of
// an earlier exchange, a setting's "OK", the tail of a line cut at a deadline); for a setting
// (empty header) a reply of another query or a status line; for a procedure every line but a
// reply ("RETURN:..."), its own result's or one that says no result follows.
bool isStaleLine(const QString &line, const QString &header, const QString &command = QString());

// A line an instrument sends of its own about what it is doing ("ZEROING", "BUSY", a warning):
// never the answer to a command.
bool isStatusLine(const QString &line);

// "OK" alone, in any letter case: how an instrument acknowledges a command it has taken.
bool isAcknowledgement(const QString &line);

// A setting is confirmed by a line that holds the word "OK", in any letter case.
bool confirmsSetting(const QString &reply);

// Each takes the reply line of its query without line ends. A number query gives nothing for a
// line without its header or whose value is no finite number: 0 would pass for a value the
// instrument holds. A text query passes a line without its header on whole.
QString identity(QString line);
// A number and a unit word in any letter case ("500kHz", "2400000000Hz"); nothing without one.
std::optional<InstrumentFrequency> frequency(QString line);
// A frequency reply's bare number, whose unit is not known.
std::optional<double> frequencyWithoutUnit(QString line);
std::optional<double> offset(QString line);
// "dBm" and "W" in any letter case are given as "dBm" and "W"; any other text as it stands.
QString powerUnit(QString line);
// "ON" and "1" in any letter case are given as "ON", "OFF" and "0" as "OFF"; any other text as
// it stands.
QString measureState(QString line);
std::optional<int> averageCount(QString line);

// 100.0 with an empty text: no valid reading.
struct PowerReading
{
    double dialValue = 100.0;
    QString text;
    // +1 or -1 when the instrument says the power is beyond the sensor's range (SCPI's 9.9E37,
    // "OVER", "UNDER", dashes): no reading then, text holds its display text.
    int overRange = 0;
};

// SCPI's value for a measurement beyond range.
constexpr double overRangeValue = 9.9e37;

// Whether what the link reported for a poll is a measurement: not the no-reading value, and a
// finite number ("nan" and "inf" convert to numbers but measure nothing).
bool isReading(double dialValue, const QString &text);

// The measurement reply, line ends anywhere in it ignored. A first field that is no finite
// number, "dBm" after it aside, is no reading; one at or beyond 9.9E37 or a text that says over
// or under range is over range.
PowerReading measurement(QString line);

enum class ProcedureResult {
    None,
    CalibrationSucceeded,
    CalibrationFailed,
    ZeroSucceeded,
    ZeroFailed
};

// The result a line announces; the first text found decides, whichever procedure was started.
ProcedureResult procedureResult(const QString &line);

} // namespace ReplyRules
