#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The instrument as the remote server sees it: what the instrument confirmed, the current
// reading with when it was taken, and the operations a client may ask for. The server knows
// nothing of the link behind it; each program gives it an implementation over its own session.
// Every operation finishes exactly once, through its callback, from the event loop.

enum class RemotePowerUnit { Unknown, DBm, Watt };

struct RemoteReading
{
    bool valid = false;
    double dBm = 0.0; // the first field as the instrument sent it (dB in relative mode)
    QString display; // the instrument's own display text
    // +1 or -1 while the instrument reports the power above or below its sensor's range: no
    // reading then (valid is false, dBm means nothing), but an answer SCPI has a value for.
    int overRange = 0;
    bool relative = false; // the relative state confirmed when it was taken
    RemotePowerUnit unit = RemotePowerUnit::Unknown; // the power unit confirmed then
    qint64 takenMs = 0; // QDateTime::currentMSecsSinceEpoch() when it was answered
    quint64 sequence = 0; // counts readings, so that "a later one" can be told
};

struct RemoteMeterState
{
    bool open = false; // an instrument answered the opening questions and is polled
    QString identity; // the *IDN? text the instrument gave, without header
    // Each setting as last confirmed or read back; empty while unknown (never read, or its
    // reply lost in an exchange).
    std::optional<double> frequencyHz;
    std::optional<double> offsetDb;
    std::optional<int> averaging;
    std::optional<bool> relative;
    RemotePowerUnit unit = RemotePowerUnit::Unknown;
    RemoteReading reading; // the current reading; invalid when there is none, or beyond range
};

struct RemoteResult
{
    enum Outcome {
        Confirmed,
        Refused, // the instrument answered something else: answer holds it
        Unanswered, // the instrument did not answer in time
        NoInstrument, // no instrument open, or the link was lost meanwhile
    };
    Outcome outcome = Confirmed;
    QString answer;
};

class RemoteMeter : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const RemoteResult &)>;
    using ReadingDone = std::function<void(const RemoteResult &, const RemoteReading &)>;

    explicit RemoteMeter(QObject *parent = nullptr)
        : QObject(parent)
    { }

    virtual RemoteMeterState state() const = 0;
    // The two fields *IDN? and *TST? need, which a client may ask in a tight loop: state()
    // builds every field, the frequency through its exact decimal.
    virtual bool isOpen() const { return state().open; }
    virtual QString identity() const { return state().identity; }

    // Settings: sent, confirmed and read back as the window's are; done once the read-back
    // is in.
    virtual void setFrequency(double hertz, Done done) = 0;
    virtual void setOffset(double dB, Done done) = 0;
    virtual void setAveraging(int count, Done done) = 0;
    virtual void setRelative(bool on, Done done) = 0;
    virtual void setPowerUnit(RemotePowerUnit unit, Done done) = 0;
    // Procedures: done with the instrument's result (Refused for a failure). client names
    // who asked (its peer address), for the program to tell whoever watches it.
    virtual void zero(const QString &client, Done done) = 0;
    virtual void calibrate(const QString &client, Done done) = 0;
    // A reading answered after this call: the next poll's, or one exchange at once.
    virtual void takeReading(ReadingDone done) = 0;
};
