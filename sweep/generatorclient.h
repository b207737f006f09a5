#pragma once

#include "generatoraddress.h"
#include "generatorcommands.h"

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

class LxiLink;
class QTcpSocket;
class QThread;
class QTimer;

// A signal generator over SCPI on a raw TCP socket (LXI's port 5025), or through liblxi (VXI-11,
// for a generator that answers nothing else): the identity, then frequency, level and output,
// each setting followed by the completion query so that it is done at the generator when its
// caller hears of it. One exchange at a time, in the order asked; nothing waits on the socket.
// liblxi's calls block, so they run on a thread of the client's own, each exchange posted there
// and its reply handed back by a queued signal. A reply that does not come within the reply
// wait, or a link that fails, loses the generator: every exchange under way or waiting ends
// failed, and lost() tells why.
class GeneratorClient : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 5025;
    // ok, and the reply (a query) or why not.
    using Done = std::function<void(bool ok, const QString &text)>;

    explicit GeneratorClient(const GeneratorCommands &commands = GeneratorCommands(),
                             QObject *parent = nullptr);
    ~GeneratorClient() override;

    void setReplyTimeout(int ms) { replyTimeoutMs = ms; }
    // Connects and asks the identity; done with it.
    void connectTo(const QString &host, quint16 port, const Done &done);
    void connectTo(const GeneratorAddress &address, const Done &done);
    bool isConnected() const;
    const QString &identity() const { return heldIdentity; }
    QString address() const;

    void setFrequency(double hz, const Done &done);
    void setLevel(double dBm, const Done &done);
    void setOutput(bool on, const Done &done);
    // The output off for a close that cannot wait for the completion: written at once, ahead of
    // anything waiting, which ends failed.
    void outputOffNow();
    // Lets go of the socket; what waits ends failed.
    void disconnectFromGenerator();

    // The command line a frequency or a level goes out as: "FREQ 2400000000", "POW -10.00".
    static QString valueCommand(const QString &form, double value, int decimals);

signals:
    void lost(const QString &reason);

private:
    struct Exchange
    {
        QByteArray line;
        bool query = false;
        Done done; // only the last exchange of a setting tells its caller
    };

    void askIdentity();
    void replyLine(const QString &line);
    void startLxi();
    void setting(const QString &line, const Done &done);
    void send(const Exchange &exchange);
    void next();
    void readReplies();
    void fail(const QString &reason);

    GeneratorCommands commands;
    QTcpSocket *socket;
    QTimer *replyTimer;
    int replyTimeoutMs = 3000;
    QQueue<Exchange> waiting;
    bool awaitingReply = false;
    Exchange current;
    QByteArray received;
    QString heldIdentity;
    QString connectedAddress;
    Done connectDone;
    bool failing = false;
    // The liblxi transport: the link lives on lxiThread; a session is one connection, and what
    // comes back from an earlier one is passed over.
    bool viaLxi = false;
    LxiLink *lxi = nullptr;
    QThread *lxiThread = nullptr;
    quint64 lxiSession = 0;
    bool lxiOpen = false;
    bool outputMayBeOn = false;
};
