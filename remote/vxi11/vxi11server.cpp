/*
 * Serves VXI-11 on two TCP servers: the core channel, which carries the link operations, and the
 * abort channel, which ends an operation waiting on a link. Each accepted socket becomes an
 * RpcChannel whose calls go to serveCore or serveAbort, which check the RPC header and pick a
 * method by procedure. That method decodes the arguments, finds the link by its id and replies at
 * once or from the link's callback. links finds a link by its id, and channelOf tells which core
 * connection made it; a link ends with that connection, by destroy_link or when the server closes.
 */
#include "vxi11server.h"

#include "portmapperregistration.h"
#include "rpcchannel.h"
#include "rpcmessage.h"
#include "socketpeer.h"
#include "vxi11.h"
#include "vxi11link.h"
#include "vxi11protocol.h"

#include <QDebug>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace {

// The session ids of links, apart from those the raw server counts up from 1: both hold the
// one lock by them.
const quint64 linkIdBase = quint64(1) << 48;

// The generated routines as XDR takes them.
template<typename Routine> xdrproc_t xdrOf(Routine routine)
{
    // The step through void (*)() is the usual way to cast between unlike function types without a
    // compiler warning.
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(routine));
}

// The template ties the routine to the type of the result, so a wrong pair does not compile;
// behind xdrproc_t that check would be lost.
template<typename Result>
void send(RpcChannel *channel, quint32 xid, bool_t (*routine)(XDR *, Result *),
          const Result &result)
{
    channel->reply(RpcReply::success(xid, xdrOf(routine), &result));
}

void sendError(RpcChannel *channel, quint32 xid, qint32 error)
{
    Device_Error result{error};
    send(channel, xid, xdr_Device_Error, result);
}

// The device names a client may ask for: the first instrument of the address.
bool servedDevice(const QString &name)
{
    // An empty name, "inst" and "INST0" are served; "inst1" is not.
    return name.isEmpty() || name.compare(QLatin1String("inst0"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("inst"), Qt::CaseInsensitive) == 0;
}

} // namespace

Vxi11Server::Vxi11Server(RemoteMeter *meter, RemoteLock *lock, QObject *parent)
    : QObject(parent)
    , meter(meter)
    , remoteLock(lock)
    , core(new QTcpServer(this))
    , abortServer(new QTcpServer(this))
    , portmapper(new PortmapperRegistration(this))
{
    connect(core, &QTcpServer::newConnection, this, &Vxi11Server::acceptCore);
    connect(abortServer, &QTcpServer::newConnection, this, &Vxi11Server::acceptAbort);
    connect(portmapper, &PortmapperRegistration::finished, this, [this](bool ok) {
        if (ok)
            qInfo().noquote() << QStringLiteral("VXI-11 registered with the portmapper");
        else
            qWarning().noquote()
                << QStringLiteral(
                       "VXI-11 cannot be registered: no portmapper (rpcbind) answers; clients must "
                       "be given port %1")
                       .arg(core->serverPort());
        emit registered(ok);
    });
}

Vxi11Server::~Vxi11Server()
{
    // Done here and not left to QObject, which deletes child objects only after links and
    // channelOf are gone; ending a link needs both.
    close();
}

bool Vxi11Server::listen(const QHostAddress &address, quint16 corePort)
{
    // Lets listen() be called again: the earlier servers, channels and links go first.
    close();
    if (!core->listen(address, corePort))
        return false;
    // Port 0 lets the system choose a free one; clients learn it from the reply to create_link. If
    // this fails the core server is closed too, so the two listen together or not at all.
    if (!abortServer->listen(address, 0)) {
        core->close();
        return false;
    }
    // Registered last, when connections can already be taken, and with the port really in use,
    // which differs from corePort when that is 0.
    portmapper->start(core->serverPort());
    return true;
}

void Vxi11Server::close()
{
    // The portmapper entry goes first, so that clients are no longer sent to a port about to
    // close. This waits for a registration still under way.
    portmapper->stop();
    core->close();
    abortServer->close();
    // Aborting a connected socket emits closed(), which ends the links of that channel. The
    // channels themselves are deleted later by the event loop, so the pointers in this list stay
    // valid throughout.
    for (RpcChannel *channel : findChildren<RpcChannel *>(QString(), Qt::FindDirectChildrenOnly))
        channel->abort();
    // A channel whose socket was closed already ends its links here.
    const QList<Vxi11Link *> all = links.values();
    // Runs over a copy, since endLink removes from links.
    for (Vxi11Link *each : all)
        endLink(each);
}

bool Vxi11Server::isListening() const
{
    return core->isListening();
}

QHostAddress Vxi11Server::serverAddress() const
{
    return core->serverAddress();
}

quint16 Vxi11Server::corePort() const
{
    return core->serverPort();
}

quint16 Vxi11Server::abortPort() const
{
    return abortServer->serverPort();
}

QString Vxi11Server::errorString() const
{
    return core->isListening() ? abortServer->errorString() : core->errorString();
}

bool Vxi11Server::admit(QTcpSocket *socket) const
{
    // Handed over before the event loop ran for it: nothing of it is read yet.
    const SocketPeer peer(socket->peerAddress(), socket->peerPort());
    // SocketPeer has already turned a mapped address into IPv4, so a client is checked in that
    // form on a dual-stack listener too.
    if (allowList.allows(peer.address))
        return true;
    qInfo().noquote() << QStringLiteral("remote %1 refused: not in --scpi-allow").arg(peer.text());
    socket->abort();
    socket->deleteLater();
    return false;
}

void Vxi11Server::acceptCore()
{
    // One newConnection signal may stand for several waiting connections, so they are taken until
    // none is left.
    while (QTcpSocket *socket = core->nextPendingConnection()) {
        if (!admit(socket))
            continue;
        auto *channel = new RpcChannel(
            socket, [this](RpcChannel *c, const RpcCall &call) { serveCore(c, call); }, this);
        // Connected for core channels alone: links belong to the connection that made them, and an
        // abort channel makes none.
        connect(channel, &RpcChannel::closed, this, [this, channel] { channelClosed(channel); });
    }
}

void Vxi11Server::acceptAbort()
{
    while (QTcpSocket *socket = abortServer->nextPendingConnection()) {
        if (admit(socket))
            new RpcChannel(
                socket, [this](RpcChannel *c, const RpcCall &call) { serveAbort(c, call); }, this);
    }
}

void Vxi11Server::channelClosed(RpcChannel *channel)
{
    // keys() gives a list of its own, so endLink may take entries out of channelOf during the
    // loop.
    const QList<Vxi11Link *> of = channelOf.keys(channel);
    for (Vxi11Link *each : of)
        endLink(each);
}

Vxi11Link *Vxi11Server::link(qint32 lid) const
{
    return links.value(lid, nullptr);
}

void Vxi11Server::endLink(Vxi11Link *link)
{
    // Taken out of both maps before the link is deleted: deleting it may release the lock and so
    // wake other links, and nothing run by that may find this one. The channel may be closing but
    // is deleted later, so its peer can still be logged.
    const RpcChannel *channel = channelOf.take(link);
    links.remove(link->lid());
    qInfo().noquote() << QStringLiteral("VXI-11 %1: link %2 ended (%3 links)")
                             .arg(channel ? channel->peer() : QString())
                             .arg(link->lid())
                             .arg(links.size());
    // Its session releases the lock it holds.
    delete link;
    emit linkCountChanged(int(links.size()));
}

// Checks from the outside in, RPC version, program, program version, procedure, because each
// mismatch has its own kind of reply. Each path must lead to one reply, at once or later, as the
// channel hands out no further call before it.
void Vxi11Server::serveCore(RpcChannel *channel, const RpcCall &call)
{
    if (call.rpcVersion != 2) {
        channel->reply(RpcReply::rpcMismatch(call.xid));
        return;
    }
    if (call.program != DEVICE_CORE) {
        channel->reply(RpcReply::failure(call.xid, PROG_UNAVAIL));
        return;
    }
    if (call.version != DEVICE_CORE_VERSION) {
        channel->reply(
            RpcReply::versionMismatch(call.xid, DEVICE_CORE_VERSION, DEVICE_CORE_VERSION));
        return;
    }
    switch (call.procedure) {
    // Procedure 0 is the null procedure of an RPC program: no arguments and no results, used to
    // see whether the server answers.
    case 0:
        channel->reply(RpcReply::success(call.xid, xdrOf(xdr_void), nullptr));
        return;
    case create_link:
        createLink(channel, call);
        return;
    case device_write:
        write(channel, call);
        return;
    case device_read:
        read(channel, call);
        return;
    case device_readstb:
        readStatusByte(channel, call);
        return;
    case device_clear:
        clear(channel, call);
        return;
    // Answered as done, though nothing is switched; just the link id is checked.
    case device_remote:
    case device_local:
        generic(channel, call, Vxi11::NoError);
        return;
    case device_trigger:
        generic(channel, call, Vxi11::OperationNotSupported);
        return;
    case device_lock:
        lockLink(channel, call);
        return;
    case device_unlock:
        unlockLink(channel, call);
        return;
    case destroy_link:
        destroyLink(channel, call);
        return;
    case device_enable_srq:
    case device_docmd:
    case create_intr_chan:
        // What they take is not looked at: nothing of theirs is served.
        sendError(channel, call.xid, Vxi11::OperationNotSupported);
        return;
    // create_intr_chan is refused above, so there is no interrupt channel to destroy.
    case destroy_intr_chan:
        sendError(channel, call.xid, Vxi11::ChannelNotEstablished);
        return;
    default:
        channel->reply(RpcReply::failure(call.xid, PROC_UNAVAIL));
        return;
    }
}

// Serves aborts on a connection of their own, because the core channel hands out no call while an
// earlier one waits for its reply. A client stuck in a long device_read can thus still end it from
// here, naming the link by its id.
void Vxi11Server::serveAbort(RpcChannel *channel, const RpcCall &call)
{
    if (call.rpcVersion != 2) {
        channel->reply(RpcReply::rpcMismatch(call.xid));
        return;
    }
    if (call.program != DEVICE_ASYNC) {
        channel->reply(RpcReply::failure(call.xid, PROG_UNAVAIL));
        return;
    }
    if (call.version != DEVICE_ASYNC_VERSION) {
        channel->reply(
            RpcReply::versionMismatch(call.xid, DEVICE_ASYNC_VERSION, DEVICE_ASYNC_VERSION));
        return;
    }
    if (call.procedure == 0) {
        channel->reply(RpcReply::success(call.xid, xdrOf(xdr_void), nullptr));
        return;
    }
    if (call.procedure != device_abort) {
        channel->reply(RpcReply::failure(call.xid, PROC_UNAVAIL));
        return;
    }
    plain(channel, call, Vxi11::NoError);
}

// device_unlock, destroy_link and device_abort: a link id, the link's error back.
void Vxi11Server::plain(RpcChannel *channel, const RpcCall &call, qint32 error)
{
    // Frees what was decoded on each way out, also after a failed decoding.
    XdrValue<Device_Link> lid(xdrOf(xdr_Device_Link));
    if (!call.decodeArguments(lid.proc, &lid.value)) {
        channel->reply(RpcReply::failure(call.xid, GARBAGE_ARGS));
        return;
    }
    Vxi11Link *target = link(qint32(lid.value));
    if (!target) {
        sendError(channel, call.xid, Vxi11::InvalidLinkId);
        return;
    }
    // The program is looked at first, as procedure numbers count just within their program. An
    // abort is answered with NoError even when nothing was waiting; the operation it ends gets its
    // own reply on the core channel.
    if (call.program == DEVICE_ASYNC) {
        target->abort();
    } else if (call.procedure == device_unlock) {
        error = target->unlock();
    } else if (call.procedure == destroy_link) {
        // The link is deleted here, so target must not be used after this.
        endLink(target);
    }
    sendError(channel, call.xid, error);
}

void Vxi11Server::createLink(RpcChannel *channel, const RpcCall &call)
{
    XdrValue<Create_LinkParms> parms(xdrOf(xdr_Create_LinkParms));
    if (!call.decodeArguments(parms.proc, &parms.value)) {
        channel->reply(RpcReply::failure(call.xid, GARBAGE_ARGS));
        return;
    }
    Create_LinkResp result{};
    const QString device = QString::fromLatin1(parms.value.device ? parms.value.device : "");
    if (!servedDevice(device)) {
        result.error = Vxi11::DeviceNotAccessible;
        send(channel, call.xid, xdr_Create_LinkResp, result);
        return;
    }
    // Checked before an id is chosen, so the search below runs with fewer than maxLinks ids in use
    // and finds a free one.
    if (links.size() >= maxLinks) {
        qInfo().noquote() << QStringLiteral("VXI-11 %1: refused, %2 links are open")
                                 .arg(channel->peer())
                                 .arg(links.size());
        result.error = Vxi11::OutOfResources;
        send(channel, call.xid, xdr_Create_LinkResp, result);
        return;
    }
    // Ids count up, go from 2147483647 back to 1 and skip those still in use, so the id of a link
    // just ended is not given out again at once.
    do
        lastLid = lastLid == std::numeric_limits<qint32>::max() ? 1 : lastLid + 1;
    while (links.contains(lastLid));
    // Link 5 gets the session id 2^48 + 5, under which its session and its lock requests are
    // known.
    auto *made = new Vxi11Link(meter, remoteLock, linkIdBase + quint64(lastLid), channel->peer(),
                               lastLid, this);
    // Entered in both maps before the lock is asked for, since that callback may run at once and
    // the ending of a link relies on them.
    links.insert(made->lid(), made);
    channelOf.insert(made, channel);
    qInfo().noquote() << QStringLiteral("VXI-11 %1: link %2 to %3 (%4 links)")
                             .arg(channel->peer())
                             .arg(made->lid())
                             .arg(device.isEmpty() ? QStringLiteral("inst0") : device)
                             .arg(links.size());
    emit linkCountChanged(int(links.size()));

    result.lid = made->lid();
    // The client needs this port to open its abort channel, as just the core port is registered.
    result.abortPort = abortServer->serverPort();
    result.maxRecvSize = maxReceiveSize;
    if (!parms.value.lockDevice) {
        send(channel, call.xid, xdr_Create_LinkResp, result);
        return;
    }
    // The lock may come long after this method returned. The QPointer turns null if the client has
    // gone by then, and the xid is copied because call does not outlive the handler.
    const QPointer<RpcChannel> to(channel);
    const quint32 xid = call.xid;
    // Waits up to lock_timeout milliseconds; with 0 the lock is got at once or the link is
    // refused.
    made->lock(true, quint32(parms.value.lock_timeout),
               [this, to, xid, result, made](qint32 error) {
                   Create_LinkResp answer = result;
                   if (error != Vxi11::NoError) {
                       // No link without the lock it was asked with.
                       answer = Create_LinkResp{};
                       // The cleared answer carries the error with link id 0 and abort port 0, so
                       // the client gets no id of a link about to end.
                       answer.error = error;
                       // Not from inside the link's own call.
                       QTimer::singleShot(0, this, [this, gone = QPointer<Vxi11Link>(made)] {
                           // The connection may have closed before the timer fired, and the link
                           // ended with it.
                           if (gone)
                               endLink(gone.data());
                       });
                   }
                   if (to)
                       send(to.data(), xid, xdr_Create_LinkResp, answer);
               });
}

void Vxi11Server::write(RpcChannel *channel, const RpcCall &call)
{
    XdrValue<Device_WriteParms> parms(xdrOf(xdr_Device_WriteParms));
    if (!call.decodeArguments(parms.proc, &parms.value)) {
        channel->reply(RpcReply::failure(call.xid, GARBAGE_ARGS));
        return;
    }
    Vxi11Link *target = link(qint32(parms.value.lid));
    if (!target) {
        Device_WriteResp result{Vxi11::InvalidLinkId, 0};
        send(channel, call.xid, xdr_Device_WriteResp, result);
        return;
    }
    // Copied with its length, as the data may hold zero bytes and the decoded buffer is freed when
    // this method returns.
    const QByteArray data(parms.value.data.data_val, int(parms.value.data.data_len));
    const QPointer<RpcChannel> to(channel);
    const quint32 xid = call.xid;
    // The callback may run inside this call or later, from the link's timer, its session or an
    // abort. In the later case the channel may be gone, and the answer is then dropped.
    target->write(data, parms.value.flags & Vxi11::End, quint32(parms.value.io_timeout),
                  [to, xid](qint32 error, quint32 size) {
                      if (!to)
                          return;
                      Device_WriteResp result{error, size};
                      send(to.data(), xid, xdr_Device_WriteResp, result);
                  });
}

void Vxi11Server::read(RpcChannel *channel, const RpcCall &call)
{
    XdrValue<Device_ReadParms> parms(xdrOf(xdr_Device_ReadParms));
    if (!call.decodeArguments(parms.proc, &parms.value)) {
        channel->reply(RpcReply::failure(call.xid, GARBAGE_ARGS));
        return;
    }
    const QPointer<RpcChannel> to(channel);
    const quint32 xid = call.xid;
    // One function builds the reply for both ways, the unknown link below and the read itself, so
    // errors carry the same fields as data: an empty block and reason 0.
    const auto done = [to, xid](qint32 error, qint32 reason, const QByteArray &data) {
        if (!to)
            return;
        Device_ReadResp result{};
        result.error = error;
        result.reason = reason;
        result.data.data_len = u_int(data.size());
        // Encoded before data goes: XDR only reads it.
        result.data.data_val = const_cast<char *>(data.constData());
        send(to.data(), xid, xdr_Device_ReadResp, result);
    };
    Vxi11Link *target = link(qint32(parms.value.lid));
    if (!target) {
        done(Vxi11::InvalidLinkId, 0, QByteArray());
        return;
    }
    // termChar counts just when its flag is set; without it a read ends at the line end or the
    // requested size.
    target->read(quint32(parms.value.requestSize), parms.value.flags & Vxi11::TermCharSet,
                 parms.value.termChar, quint32(parms.value.io_timeout), done);
}

void Vxi11Server::readStatusByte(RpcChannel *channel, const RpcCall &call)
{
    XdrValue<Device_GenericParms> parms(xdrOf(xdr_Device_GenericParms));
    if (!call.decodeArguments(parms.proc, &parms.value)) {
        channel->reply(RpcReply::failure(call.xid, GARBAGE_ARGS));
        return;
    }
    // Zeroed, so error is NoError unless the link is unknown; in that case the status byte stays
    // 0.
    Device_ReadStbResp result{};
    Vxi11Link *target = link(qint32(parms.value.lid));
    if (!target)
        result.error = Vxi11::InvalidLinkId;
    else
        result.stb = u_char(target->statusByte());
    send(channel, call.xid, xdr_Device_ReadStbResp, result);
}

void Vxi11Server::clear(RpcChannel *channel, const RpcCall &call)
{
    XdrValue<Device_GenericParms> parms(xdrOf(xdr_Device_GenericParms));
    if (!call.decodeArguments(parms.proc, &parms.value)) {
        channel->reply(RpcReply::failure(call.xid, GARBAGE_ARGS));
        return;
    }
    Vxi11Link *target = link(qint32(parms.value.lid));
    // Replies not yet read go as well, and the link keeps its id and its lock, so the client can
    // go on with the same link.
    if (target)
        target->clear();
    sendError(channel, call.xid, target ? Vxi11::NoError : Vxi11::InvalidLinkId);
}

// device_trigger, device_remote, device_local: a link and an answer that does not depend on it.
void Vxi11Server::generic(RpcChannel *channel, const RpcCall &call, qint32 error)
{
    XdrValue<Device_GenericParms> parms(xdrOf(xdr_Device_GenericParms));
    if (!call.decodeArguments(parms.proc, &parms.value)) {
        channel->reply(RpcReply::failure(call.xid, GARBAGE_ARGS));
        return;
    }
    // An unknown link comes before the fixed answer: device_trigger gives OperationNotSupported on
    // an open link and InvalidLinkId on any other id.
    sendError(channel, call.xid, link(qint32(parms.value.lid)) ? error : Vxi11::InvalidLinkId);
}

void Vxi11Server::lockLink(RpcChannel *channel, const RpcCall &call)
{
    XdrValue<Device_LockParms> parms(xdrOf(xdr_Device_LockParms));
    if (!call.decodeArguments(parms.proc, &parms.value)) {
        channel->reply(RpcReply::failure(call.xid, GARBAGE_ARGS));
        return;
    }
    Vxi11Link *target = link(qint32(parms.value.lid));
    if (!target) {
        sendError(channel, call.xid, Vxi11::InvalidLinkId);
        return;
    }
    const QPointer<RpcChannel> to(channel);
    const quint32 xid = call.xid;
    // Without WaitLock the time-out is not used and the answer comes at once, NoError or
    // DeviceLocked. With it just this channel is held up; the event loop goes on serving the
    // others, among them the one whose release ends the wait.
    target->lock(parms.value.flags & Vxi11::WaitLock, quint32(parms.value.lock_timeout),
                 [to, xid](qint32 error) {
                     if (to)
                         sendError(to.data(), xid, error);
                 });
}

void Vxi11Server::unlockLink(RpcChannel *channel, const RpcCall &call)
{
    // The NoError passed here is replaced in plain() by what the link's unlock() returns,
    // NoLockHeld when it did not hold the lock.
    plain(channel, call, Vxi11::NoError);
}

void Vxi11Server::destroyLink(RpcChannel *channel, const RpcCall &call)
{
    // plain() ends the link first and replies after, so a client that has the reply can count on
    // the lock being released.
    plain(channel, call, Vxi11::NoError);
}
