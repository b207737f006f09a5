/*
 * Carries the conversation of one link between its callers and a ScpiSession. Written bytes go
 * into in and are fed to the session as it wants them; its replies collect in out until a read
 * takes them. Write, read and lock try to finish at once, and otherwise leave pending set and the
 * timer running until the session, the lock, the time-out or an abort ends them. The state is
 * reset and the callback moved out before it is called, because the callback may lead straight to
 * the next operation on this link.
 */
#include "vxi11link.h"

#include "remotelock.h"
#include "scpisession.h"
#include "vxi11protocol.h"

#include <QSignalBlocker>

#include <algorithm>

Vxi11Link::Vxi11Link(RemoteMeter *meter, RemoteLock *lock, quint64 sessionId, const QString &peer,
                     qint32 lid, QObject *parent)
    : QObject(parent)
    , meter(meter)
    , remoteLock(lock)
    , id(sessionId)
    , peerAddress(peer)
    , linkId(lid)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &Vxi11Link::timedOut);
    connect(remoteLock, &RemoteLock::changed, this, [this] {
        // A change of the lock matters here just while this link waits for it; tryLock then looks
        // whether it is free.
        if (pending == Pending::Lock)
            tryLock();
    });
    session = newSession();
}

// The session goes first (a child): it releases the lock it holds on its way.
Vxi11Link::~Vxi11Link() = default;

ScpiSession *Vxi11Link::newSession()
{
    auto *made = new ScpiSession(meter, remoteLock, id, peerAddress, this);
    connect(made, &ScpiSession::output, this, &Vxi11Link::output);
    connect(made, &ScpiSession::readyForInput, this, [this] {
        if (pending == Pending::Write)
            feed();
    });
    return made;
}

void Vxi11Link::output(const QByteArray &bytes)
{
    out += bytes;
    // The limit blocks the session and drops nothing: what it still sends is appended. answerRead
    // lifts the block.
    if (out.size() > outputLimit)
        session->setOutputBlocked(true);
    if (pending == Pending::Read)
        answerRead();
}

void Vxi11Link::start(Pending what, quint32 timeoutMs)
{
    pending = what;
    // QTimer takes an int of milliseconds, which a large quint32 would overflow; waits are capped
    // at a day, 86400000.
    timer.start(int(std::min<quint32>(timeoutMs, 24u * 3600 * 1000)));
}

void Vxi11Link::write(const QByteArray &data, bool end, quint32 timeoutMs, const WriteDone &done)
{
    in += data;
    if (end && !in.endsWith('\n'))
        in += '\n';
    writeSize = quint32(data.size());
    writeDone = done;
    // Set before feed(), which finishes the write just when it is pending. If the session takes
    // everything at once, done has run by the next line and no timer is started.
    pending = Pending::Write;
    feed();
    if (pending == Pending::Write)
        start(Pending::Write, timeoutMs);
}

void Vxi11Link::feed()
{
    while (!in.isEmpty() && session->wantsInput()) {
        // Pieces of at most one line limit, so that wantsInput() is asked again between them.
        const int piece = std::min(int(in.size()), int(ScpiSession::lineLimit));
        const QByteArray bytes = in.left(piece);
        in.remove(0, piece);
        session->receive(bytes);
    }
    if (in.isEmpty() && pending == Pending::Write)
        finishWrite(Vxi11::NoError);
}

// Ends the write and reports how much of it was taken: of 100 bytes with 30 left in the buffer,
// 70. The inner minimum covers the added line end: if nothing of 100 bytes was taken, 101 are
// left, and the size is 0 and does not wrap around.
void Vxi11Link::finishWrite(qint32 error)
{
    // What the session did not take is not written: the size says how much was.
    const quint32 taken = writeSize - std::min<quint32>(writeSize, quint32(in.size()));
    in.clear();
    pending = Pending::None;
    timer.stop();
    const WriteDone done = std::move(writeDone);
    writeDone = nullptr;
    done(error, taken);
}

void Vxi11Link::read(quint32 requestSize, bool termCharSet, char termChar, quint32 timeoutMs,
                     const ReadDone &done)
{
    readSize = requestSize;
    readTermCharSet = termCharSet;
    readTermChar = termChar;
    readDone = done;
    pending = Pending::Read;
    if (!answerRead())
        start(Pending::Read, timeoutMs);
}

// Answers the waiting read from out, or returns false when out is empty. For "1,2\n" and a large
// request the whole line goes with EndOfMessage; with ',' as term character "1," goes with
// TermChar; with '\n' as term character the line goes with both reasons. A line still without its
// end is handed out as it is, with reason 0.
bool Vxi11Link::answerRead()
{
    if (out.isEmpty())
        return false;
    const int lineEnd = out.indexOf('\n');
    int size = lineEnd < 0 ? out.size() : lineEnd + 1;
    qint32 reason = lineEnd < 0 ? 0 : qint32(Vxi11::EndOfMessage);
    if (readTermCharSet) {
        const int term = out.left(size).indexOf(readTermChar);
        if (term >= 0) {
            reason = term + 1 == size ? reason | Vxi11::TermChar : qint32(Vxi11::TermChar);
            size = term + 1;
        }
    }
    // A cut reply has reached neither its end nor the term character, so the reason is replaced. A
    // reply of exactly the requested size keeps its own.
    if (quint32(size) > readSize) {
        size = int(readSize);
        reason = Vxi11::RequestCount;
    }
    const QByteArray data = out.left(size);
    out.remove(0, size);
    // Unblocked at half the limit and not just below it, so the session is not switched on and off
    // with each small read.
    if (out.size() <= outputLimit / 2)
        session->setOutputBlocked(false);
    pending = Pending::None;
    timer.stop();
    const ReadDone done = std::move(readDone);
    readDone = nullptr;
    done(Vxi11::NoError, reason, data);
    return true;
}

int Vxi11Link::statusByte() const
{
    return session->statusModel().statusByte(!out.isEmpty());
}

void Vxi11Link::clear()
{
    out.clear();
    in.clear();
    // Asked before the old session is deleted, since its end releases the lock.
    const bool held = remoteLock->heldBy(id);
    // The old session releases the lock on its way and the new one takes it again at once: to
    // everyone else the lock never changed hands, so no one waiting for it gets it meanwhile.
    const QSignalBlocker quiet(remoteLock);
    delete session;
    session = newSession();
    if (held)
        remoteLock->request(id, peerAddress);
}

void Vxi11Link::lock(bool wait, quint32 timeoutMs, const Done &done)
{
    // Finishes at once when the lock is got, when the caller does not wait or when the time-out is
    // 0; heldBy then tells which answer is due.
    if (remoteLock->request(id, peerAddress) || !wait || timeoutMs == 0) {
        done(remoteLock->heldBy(id) ? Vxi11::NoError : Vxi11::DeviceLocked);
        return;
    }
    lockDone = done;
    start(Pending::Lock, timeoutMs);
}

void Vxi11Link::tryLock()
{
    // Still or again held by another: this link goes on waiting and its timer runs on.
    if (remoteLock->heldByOther(id))
        return;
    // Done before the request: it tells every link, this one too, that the lock changed.
    pending = Pending::None;
    timer.stop();
    const Done done = std::move(lockDone);
    lockDone = nullptr;
    remoteLock->request(id, peerAddress);
    done(Vxi11::NoError);
}

qint32 Vxi11Link::unlock()
{
    if (!remoteLock->heldBy(id))
        return Vxi11::NoLockHeld;
    remoteLock->release(id);
    return Vxi11::NoError;
}

void Vxi11Link::timedOut()
{
    switch (pending) {
    case Pending::None:
        return;
    case Pending::Write:
        finishWrite(Vxi11::IoTimeout);
        return;
    // out is left alone, so a reply that comes after the time-out is there for the next read.
    case Pending::Read: {
        pending = Pending::None;
        const ReadDone done = std::move(readDone);
        readDone = nullptr;
        done(Vxi11::IoTimeout, 0, QByteArray());
        return;
    }
    // A lock not got in time is reported as DeviceLocked, as when it was not waited for.
    case Pending::Lock: {
        pending = Pending::None;
        const Done done = std::move(lockDone);
        lockDone = nullptr;
        done(Vxi11::DeviceLocked);
        return;
    }
    }
}

bool Vxi11Link::abort()
{
    switch (pending) {
    case Pending::None:
        return false;
    // finishWrite stops the timer itself and reports the part already taken.
    case Pending::Write:
        finishWrite(Vxi11::Abort);
        return true;
    case Pending::Read: {
        pending = Pending::None;
        timer.stop();
        const ReadDone done = std::move(readDone);
        readDone = nullptr;
        done(Vxi11::Abort, 0, QByteArray());
        return true;
    }
    case Pending::Lock: {
        pending = Pending::None;
        timer.stop();
        const Done done = std::move(lockDone);
        lockDone = nullptr;
        done(Vxi11::Abort);
        return true;
    }
    }
    return false;
}
