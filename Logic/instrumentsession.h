#pragma once

#include "linkresult.h"
#include "meterstate.h"

#include <QObject>
#include <QString>

#include <optional>

class SerialLogic;

// The instrument's session over one link, shared by the panel and the logger: what a reply
// tells (into MeterState), the poll's silence rule, the doubt a lost reply leaves and which
// settings a record row needs read back. It sends nothing itself and waits for nothing:
// MeterControl drives the link and tells it how each exchange ended.
class InstrumentSession : public QObject
{
    Q_OBJECT

public:
    using Query = void (SerialLogic::*)(const LinkDone &);

    struct Question
    {
        Query ask;
        const char *command;
    };
    // The questions of an open after "*IDN?", in their order.
    static const Question settingQuestions[5];

    // The poll's cadence: the next "GET?" goes this long after a reply.
    static constexpr int pollIntervalMs = 500;
    // Measurement requests in a row without a reply line before the instrument counts as silent:
    // one may be lost to a slow moment, two cost twice the link's wait.
    static constexpr int silentPollLimit = 2;

    explicit InstrumentSession(SerialLogic *link, QObject *parent = nullptr);

    const MeterState &state() const { return held; }

    // An open starts asking: nothing of an earlier instrument is known.
    void begin();
    // The link was closed or lost.
    void end();

    enum class Poll {
        Answered, // a reply line came (a reading or none)
        Unanswered, // no reply line, but the instrument is not yet silent
        Silent, // silentPollLimit requests in a row got no reply line
    };
    // How a "GET?" ended.
    Poll pollEnded(const LinkResult &result);

    // A command went unanswered since the settings were last asked: what the instrument holds
    // is not known until they are asked again, after its next answered poll.
    bool settingsInDoubt() const { return inDoubt; }
    // The settings were asked again: all gave a usable answer, or the doubt stays.
    void settingsAskedAgain(bool allAnswered);

    // Before a record row: what to read back (the frequency and offset nothing confirmed since
    // the previous row) and what was held before.
    struct RowReadBack
    {
        bool frequency = false;
        bool offset = false;
        std::optional<InstrumentFrequency> frequencyBefore;
        std::optional<double> offsetBefore;
    };
    RowReadBack rowReadBack() const;
    // One of them read back is not what was held (a restart nobody saw, the front panel): both
    // are read back.
    bool changedUnseen(const RowReadBack &asked) const;
    bool frequencyConfirmedSinceRow() const { return frequencySinceRow; }
    bool offsetConfirmedSinceRow() const { return offsetSinceRow; }
    // These are read back again: until they are, they count as not confirmed since the row.
    void unconfirmForRow(bool frequency, bool offset);
    // What is still not confirmed since the previous row is unknown for this one.
    void forgetUnconfirmedForRow();
    // The row is taken: from now on, what is confirmed is confirmed since it.
    void rowTaken();

    // What was measured no longer holds (a setting is under way, a zero started).
    void endReading() { held.endReading(); }
    // A setting or a procedure waits for its turn: a reading that comes meanwhile was measured
    // before it, and is not taken as the instrument's present one.
    void holdBackReadings(bool on) { readingsHeldBack = on; }
    // "REL ON" goes out: the instrument takes its reference at the present level.
    void relativeAskedOn() { held.relativeAskedOn(); }

    // Counts the settings reported since construction, so that a caller can tell a question
    // answered.
    int reports() const { return reportCount; }

signals:
    // A request got no reply line within the link's wait; command without its line end.
    void readTimedOut(const QString &command);

private:
    void identitySlot(const QString &identity);
    void frequencySlot(double value, const QString &unit);
    void offsetSlot(double dB);
    void averageCountSlot(int count);
    void relativeSlot(const QString &state);
    void powerUnitSlot(const QString &unit);
    void powerSlot(double dialValue, const QString &text);
    void readTimedOutSlot(const QString &command);

    MeterState held;
    bool overRangeThisPoll = false; // the link reported this poll beyond range
    bool readingsHeldBack = false;
    int silentPolls = 0;
    bool inDoubt = false;
    bool frequencySinceRow = false;
    bool offsetSinceRow = false;
    int reportCount = 0;
};
