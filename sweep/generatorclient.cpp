#include "generatorclient.h"

#include <QHostAddress>
#include <QTcpSocket>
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
        send({this->commands.identity.toUtf8() + '\n', true, [this](bool ok, const QString &text) {
                  if (ok)
                      heldIdentity = text;
                  const Done done = connectDone;
                  connectDone = nullptr;
                  if (done)
                      done(ok, text);
              }});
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
    socket->disconnect(this);
    socket->abort();
}

void GeneratorClient::connectTo(const QString &host, quint16 port, const Done &done)
{
    connectDone = done;
    replyTimer->start(replyTimeoutMs);
    current = {QByteArray("(connect)"), false, nullptr};
    socket->connectToHost(host, port);
}

bool GeneratorClient::isConnected() const
{
    return socket->state() == QAbstractSocket::ConnectedState;
}

QString GeneratorClient::address() const
{
    return connectedAddress;
}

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
        QTimer::singleShot(0, this, [done] {
            if (done)
                done(false, QStringLiteral("the generator is not connected"));
        });
        return;
    }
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
    socket->write(commands.outputOff.toUtf8() + '\n');
    socket->flush();
}

void GeneratorClient::disconnectFromGenerator()
{
    fail(QStringLiteral("disconnected"));
}

void GeneratorClient::send(const Exchange &exchange)
{
    current = exchange;
    socket->write(exchange.line);
    if (exchange.query) {
        awaitingReply = true;
        replyTimer->start(replyTimeoutMs);
    } else {
        awaitingReply = false;
        replyTimer->stop();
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
    received += socket->readAll();
    for (int end = received.indexOf('\n'); end >= 0; end = received.indexOf('\n')) {
        const QString line = QString::fromUtf8(received.left(end)).trimmed();
        received.remove(0, end + 1);
        // A line nobody asked for (a reply that came after its wait) is passed over.
        if (!awaitingReply)
            continue;
        awaitingReply = false;
        replyTimer->stop();
        const Done done = current.done;
        current = Exchange();
        if (done)
            done(true, line);
        next();
    }
}

void GeneratorClient::fail(const QString &reason)
{
    if (failing)
        return;
    failing = true;
    const bool wasOpen = socket->state() != QAbstractSocket::UnconnectedState || awaitingReply
        || !waiting.isEmpty() || connectDone;
    replyTimer->stop();
    awaitingReply = false;
    QQueue<Exchange> ended;
    ended.swap(waiting);
    if (current.done)
        ended.prepend(current);
    current = Exchange();
    const Done opening = connectDone;
    connectDone = nullptr;
    socket->abort();
    received.clear();
    failing = false;
    if (opening)
        opening(false, reason);
    for (const Exchange &exchange : ended) {
        if (exchange.done)
            exchange.done(false, reason);
    }
    if (wasOpen && !opening && reason != QLatin1String("disconnected"))
        emit lost(reason);
}
