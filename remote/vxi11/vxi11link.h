#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class RemoteLock;
class RemoteMeter;
class ScpiSession;

// One VXI-11 link: a ScpiSession of its own, what it wrote and is still to be read, and the one
// operation of the link that waits (a write the session cannot take yet, a read before its
// reply, a lock held by another), each bounded by its call's time-out and ended early by an
// abort. Each operation finishes through its callback exactly once, unless the link goes first.
//
// A read gives one reply line at most: up to the request size, or the term character when the
// client asked for one; its end ends the message (END). A write that ends a message (the END
// flag) ends the line, as a line end does on the raw socket.
class Vxi11Link : public QObject
{
    Q_OBJECT

public:
    static constexpr int outputLimit = 64 * 1024;

    using WriteDone = std::function<void(qint32 error, quint32 size)>;
    using ReadDone = std::function<void(qint32 error, qint32 reason, const QByteArray &data)>;
    using Done = std::function<void(qint32 error)>;

    Vxi11Link(RemoteMeter *meter, RemoteLock *lock, quint64 sessionId, const QString &peer,
              qint32 lid, QObject *parent = nullptr);
    ~Vxi11Link() override;

    qint32 lid() const { return linkId; }
    quint64 sessionId() const { return id; }

    void write(const QByteArray &data, bool end, quint32 timeoutMs, const WriteDone &done);
    void read(quint32 requestSize, bool termCharSet, char termChar, quint32 timeoutMs,
              const ReadDone &done);
    // The session's status byte, the message available bit from what waits to be read.
    int statusByte() const;
    // Drops what waits to be written or read and starts the conversation afresh (a new session:
    // its parser, error queue and status registers); a lock held stays held.
    void clear();
    // The lock, waited for up to timeoutMs when wait.
    void lock(bool wait, quint32 timeoutMs, const Done &done);
    qint32 unlock();
    // Ends the operation that waits with Vxi11::Abort; false when none waits.
    bool abort();

private:
    enum class Pending { None, Write, Read, Lock };

    ScpiSession *newSession();
    void output(const QByteArray &bytes);
    void feed();
    void finishWrite(qint32 error);
    bool answerRead();
    void tryLock();
    void timedOut();
    void start(Pending what, quint32 timeoutMs);

    RemoteMeter *meter;
    RemoteLock *remoteLock;
    const quint64 id;
    const QString peerAddress;
    const qint32 linkId;
    ScpiSession *session = nullptr;

    QByteArray out; // replies not yet read
    QByteArray in; // written, not yet taken by the session

    Pending pending = Pending::None;
    QTimer timer;
    quint32 writeSize = 0;
    WriteDone writeDone;
    quint32 readSize = 0;
    bool readTermCharSet = false;
    char readTermChar = 0;
    ReadDone readDone;
    Done lockDone;
};
