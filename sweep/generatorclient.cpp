/*
 * Talks to the generator one exchange at a time, over a TCP socket or through an LxiLink on a
 * thread of its own. A setting is queued as a command and a completion query; next() takes the
 * head when no reply is awaited, send() writes it and starts the reply timer for a query, and the
 * reply comes back through replyLine(), which tells the caller and calls next() again. Both
 * transports share the queue, the current exchange and the timer. Timeouts, link errors and a
 * wanted disconnect end in fail(), which empties that state before telling anyone.
 */
#include "generatorclient.h"

#include "lxilink.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cmath>

GeneratorClient::GeneratorClient(const GeneratorCommands &commands, QObject *parent)
    : QObject(parent)
    , commands(commands)
    , socket(new QTcpSocket(this))
    , replyTimer(new QTimer(this))
{
    replyTimer->setSingleShot(true);
    connect(replyTimer, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("the generator did not answer %1 within %2 ms")
                 .arg(QString::fromUtf8(current.line.trimmed()))
                 .arg(replyTimeoutMs));
    });
    connect(socket, &QTcpSocket::readyRead, this, &GeneratorClient::readReplies);
    connect(socket, &QTcpSocket::connected, this, [this] {
        connectedAddress = QStringLiteral("%1:%2")
                               .arg(socket->peerName().isEmpty() ? socket->peerAddress().toString()
                                                                 : socket->peerName())
                               .arg(socket->peerPort());
        askIdentity();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        fail(QStringLiteral("the generator's socket: %1").arg(socket->errorString()));
    });
}

GeneratorClient::~GeneratorClient()
{
    // Whoever still waits hears nothing more: this client is going.
    waiting.clear();
    current = Exchange();
    connectDone = nullptr;
    // Cut off before abort(), so that nothing the socket emits on its way down reaches fail() in
    // an object being destroyed.
    socket->disconnect(this);
    socket->abort();
    if (lxiThread) {
        // The output off goes out before the link's thread is let go of, behind only the
        // exchange it may be in; the thread is joined so that nothing of liblxi outlives us.
        const bool off = lxiOpen && outputMayBeOn;
        const QByteArray offLine = commands.outputOff.toUtf8() + '\n';
        LxiLink *link = lxi;
        const int timeoutMs = replyTimeoutMs;
        lxi->disconnect(this);
        // The lambda holds copies, as it runs on the other thread. quit() comes last in it, so
        // wait() below returns once the off line and the close are done.
        QMetaObject::invokeMethod(lxi, [link, off, offLine, timeoutMs] {
            if (off)
                link->writeNow(offLine, timeoutMs);
            link->close();
            QThread::currentThread()->quit();
        });
        lxiThread->wait();
    }
}

void GeneratorClient::askIdentity()
{
    // Sent past the queue: next() holds everything back while connectDone is set, and the
    // connection counts as made only when the identity is in.
    send({commands.identity.toUtf8() + '\n', true, [this](bool ok, const QString &text) {
              if (ok)
                  heldIdentity = text;
              // Cleared before the call, so that settings asked for from within done can go out.
              // After a failure fail() has already taken it, and the caller is not told twice.
              const Done done = connectDone;
              connectDone = nullptr;
              if (done)
                  done(ok, text);
          }});
}

void GeneratorClient::startLxi()
{
    if (lxiThread)
        return;
    lxiThread = new QThread(this);
    lxiThread->setObjectName(QStringLiteral("generator-lxi"));
    lxi = new LxiLink;
    lxi->moveToThread(lxiThread);
    connect(lxiThread, &QThread::finished, lxi, &QObject::deleteLater);
    connect(lxi, &LxiLink::opened, this, [this](quint64 session, bool ok, const QString &reason) {
        // An answer to an attempt that has timed out or been given up carries an old session
        // number and is dropped.
        if (session != lxiSession || !connectDone)
            return;
        if (!ok) {
            fail(reason);
            return;
        }
        lxiOpen = true;
        askIdentity();
    });
    connect(lxi, &LxiLink::replied, this, [this](quint64 session, const QString &line) {
        if (session == lxiSession)
            replyLine(line);
    });
    connect(lxi, &LxiLink::failed, this, [this](quint64 session, const QString &reason) {
        if (session == lxiSession)
            fail(reason);
    });
    lxiThread->start();
}

void GeneratorClient::connectTo(const GeneratorAddress &address, const Done &done)
{
    if (!address.usesLxi()) {
        connectTo(address.host, address.port, done);
        return;
    }
    viaLxi = true;
    startLxi();
    connectDone = done;
    // The one timer covers the connecting as well; send() starts it afresh for the identity query.
    replyTimer->start(replyTimeoutMs);
    current = {QByteArray("(connect)"), false, nullptr};
    connectedAddress = address.text();
    const quint64 session = ++lxiSession;
    const bool vxi11 = address.transport == GeneratorAddress::Transport::Vxi11;
    const QByteArray host = address.host.toUtf8();
    const QByteArray device = vxi11 ? address.device.toUtf8() : QByteArray();
    const int port = address.port;
    const int timeoutMs = replyTimeoutMs;
    LxiLink *link = lxi;
    QMetaObject::invokeMethod(lxi, [link, session, host, port, device, vxi11, timeoutMs] {
        link->open(session, host, port, device, vxi11, timeoutMs);
    });
}

void GeneratorClient::connectTo(const QString &host, quint16 port, const Done &done)
{
    viaLxi = false;
    connectDone = done;
    replyTimer->start(replyTimeoutMs);
    current = {QByteArray("(connect)"), false, nullptr};
    socket->connectToHost(host, port);
}

bool GeneratorClient::isConnected() const
{
    if (viaLxi)
        return lxiOpen;
    return socket->state() == QAbstractSocket::ConnectedState;
}

QString GeneratorClient::address() const
{
    return connectedAddress;
}

// With 0 decimals 2400000000 becomes "2400000000" and 1000.25 becomes "1000.250", since a fraction
// falls back to three places; with 2 decimals -10 becomes "-10.00".
QString GeneratorClient::valueCommand(const QString &form, double value, int decimals)
{
    // Hz are sent whole where they are (the generator's resolution is finer than any plan's).
    const QString number = decimals == 0 && std::fabs(value - std::round(value)) < 1e-6
        ? QString::number(value, 'f', 0)
        : QString::number(value, 'f', decimals == 0 ? 3 : decimals);
    return QString(form).replace(QLatin1String("%1"), number);
}

void GeneratorClient::setFrequency(double hz, const Done &done)
{
    setting(valueCommand(commands.frequency, hz, 0), done);
}

void GeneratorClient::setLevel(double dBm, const Done &done)
{
    setting(valueCommand(commands.level, dBm, 2), done);
}

void GeneratorClient::setOutput(bool on, const Done &done)
{
    setting(on ? commands.outputOn : commands.outputOff, done);
}

void GeneratorClient::setting(const QString &line, const Done &done)
{
    if (!isConnected()) {
        // Told from the event loop, so that the caller's done does not run inside its own call.
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(false, QStringLiteral("the generator is not connected"));
        });
        return;
    }
    // The command itself has no done: the caller hears only from the query behind it, where an
    // answer such as "0" counts as a failure even though a reply came.
    waiting.enqueue({line.toUtf8() + '\n', false, nullptr});
    waiting.enqueue({commands.complete.toUtf8() + '\n', true, [done](bool ok, const QString &text) {
                         if (!done)
                             return;
                         if (ok && text.trimmed() != QLatin1String("1"))
                             done(false,
                                  QStringLiteral("the generator answered %1 to its completion "
                                                 "query")
                                      .arg(text));
                         else
                             done(ok, text);
                     }});
    next();
}

void GeneratorClient::outputOffNow()
{
    if (!isConnected())
        return;
    const QByteArray line = commands.outputOff.toUtf8() + '\n';
    if (viaLxi) {
        // Cleared so that the destructor does not send the off a second time. The posted write
        // still runs behind an exchange the link is busy with.
        outputMayBeOn = false;
        LxiLink *link = lxi;
        const int timeoutMs = replyTimeoutMs;
        QMetaObject::invokeMethod(lxi,
                                  [link, line, timeoutMs] { link->writeNow(line, timeoutMs); });
        return;
    }
    socket->write(line);
    socket->flush();
}

void GeneratorClient::disconnectFromGenerator()
{
    fail(QStringLiteral("disconnected"));
}

void GeneratorClient::send(const Exchange &exchange)
{
    current = exchange;
    if (viaLxi) {
        // Noted when the command is posted, not when it is confirmed, so an output on whose
        // completion is still out already counts for the destructor.
        const QByteArray command = exchange.line.trimmed();
        if (command == commands.outputOn.toUtf8())
            outputMayBeOn = true;
        else if (command == commands.outputOff.toUtf8())
            outputMayBeOn = false;
        LxiLink *link = lxi;
        const quint64 session = lxiSession;
        const QByteArray line = exchange.line;
        const bool query = exchange.query;
        const int timeoutMs = replyTimeoutMs;
        QMetaObject::invokeMethod(lxi, [link, session, line, query, timeoutMs] {
            link->exchange(session, line, query, timeoutMs);
        });
    } else {
        socket->write(exchange.line);
    }
    if (exchange.query) {
        awaitingReply = true;
        replyTimer->start(replyTimeoutMs);
    } else {
        awaitingReply = false;
        replyTimer->stop();
        // No reply will come to call next(), so the event loop does; a next() from elsewhere in
        // between takes the same head of the queue, and the order holds.
        QTimer::singleShot(0, this, &GeneratorClient::next);
    }
}

void GeneratorClient::next()
{
    if (awaitingReply || waiting.isEmpty() || !isConnected() || connectDone)
        return;
    send(waiting.dequeue());
}

void GeneratorClient::readReplies()
{
    // Data may arrive in any pieces: of "1", a newline and "0", the line "1" is handed on and "0"
    // stays until its own newline comes.
    received += socket->readAll();
    for (int end = received.indexOf('\n'); end >= 0; end = received.indexOf('\n')) {
        const QString line = QString::fromUtf8(received.left(end)).trimmed();
        // Taken off before replyLine(), whose callbacks may end in fail() and clear received; the
        // loop then finds no newline and stops.
        received.remove(0, end + 1);
        replyLine(line);
    }
}

void GeneratorClient::replyLine(const QString &line)
{
    // A line nobody asked for (a reply that came after its wait) is passed over.
    if (!awaitingReply)
        return;
    // All cleared before done runs, because done may ask for a new setting and so send the next
    // exchange at once; the next() below then finds a reply awaited and does nothing.
    awaitingReply = false;
    replyTimer->stop();
    const Done done = current.done;
    current = Exchange();
    if (done)
        done(true, line);
    next();
}

void GeneratorClient::fail(const QString &reason)
{
    if (failing)
        return;
    failing = true;
    // Must be read before the teardown below wipes the state it looks at.
    const bool wasOpen = socket->state() != QAbstractSocket::UnconnectedState || lxiOpen
        || awaitingReply || !waiting.isEmpty() || connectDone;
    replyTimer->stop();
    awaitingReply = false;
    QQueue<Exchange> ended;
    // Swapped out whole, with the exchange under way put in front, so that callers hear in the
    // order they asked and anything they queue from a callback is not ended with the rest.
    ended.swap(waiting);
    if (current.done)
        ended.prepend(current);
    current = Exchange();
    const Done opening = connectDone;
    connectDone = nullptr;
    socket->abort();
    received.clear();
    if (viaLxi && lxi) {
        // What the link's session still sends back is passed over from here on.
        ++lxiSession;
        lxiOpen = false;
        outputMayBeOn = false;
        LxiLink *link = lxi;
        QMetaObject::invokeMethod(lxi, [link] { link->close(); });
    }
    // Open again before the callbacks, which may connect anew or fail for a reason of their own.
    failing = false;
    if (opening)
        opening(false, reason);
    for (const Exchange &exchange : ended) {
        if (exchange.done)
            exchange.done(false, reason);
    }
    // A failed connect is told through its own done and a wanted disconnect is no loss; neither
    // emits lost().
    if (wasOpen && !opening && reason != QLatin1String("disconnected"))
        emit lost(reason);
}
