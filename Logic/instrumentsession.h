#pragma once

#include "meterstate.h"

#include <QObject>
#include <QString>

#include <functional>

class SerialLogic;

// The instrument's session over one link, shared by the panel and the logger: the questions of
// an open, the poll and its silence rule, what a reply tells (into MeterState), the doubt a lost
// reply leaves and the read-back before a record row. It opens and closes nothing and shows
// nothing; each program decides when to open, what a failure does and how to tell it.
//
// Every call is a blocking exchange on the link in the calling thread, as the link's own are.
// Where a call takes `stopped`, it gives up once that says the program has let go of the link
// meanwhile (an error box, a lost port).
class InstrumentSession : public QObject
{
    Q_OBJECT

public:
    using Query = void (SerialLogic::*)();
    using Stopped = std::function<bool()>;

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

    SerialLogic *link() const { return serialLink; }
    const MeterState &state() const { return held; }

    // An open starts asking: nothing of an earlier instrument is known.
    void begin();
    // The link was closed or lost.
    void end();

    // "*IDN?": true when the instrument gave an identity that is not blank.
    bool askIdentity();
    // One question of the open: true when it got a usable answer.
    bool ask(const Question &question);

    enum class Poll {
        Answered, // a reply line came (a reading or none)
        Unanswered, // no reply line, but the instrument is not yet silent
        Silent, // silentPollLimit requests in a row got no reply line
    };
    Poll poll();

    // A command went unanswered since the settings were last asked: what the instrument holds
    // is not known until they are asked again, after its next answered poll.
    bool settingsInDoubt() const { return inDoubt; }
    // Asks the settings after the identity again. Stops at the first without a usable answer,
    // the doubt staying; false when stopped.
    bool askSettingsAgain(const Stopped &stopped);

    // Before a record row: reads back the frequency and offset nothing confirmed since the
    // previous row, and both when one read back is not what was held (a restart nobody saw, the
    // front panel). mayAsk: whether the program lets anything be asked now. What is still not
    // confirmed is then unknown. True when something was read back.
    bool readBackForRow(const Stopped &mayAsk);
    // The row is taken: from now on, what is confirmed is confirmed since it.
    void rowTaken();

    // What was measured no longer holds (a setting is under way, a zero started).
    void endReading() { held.endReading(); }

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

    SerialLogic *serialLink;
    MeterState held;
    bool identityAnswered = false;
    bool answered = false;
    bool measurementTimedOut = false;
    int silentPolls = 0;
    bool inDoubt = false;
    bool frequencySinceRow = false;
    bool offsetSinceRow = false;
    int reportCount = 0;
};
