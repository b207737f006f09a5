/*
 * Carries out blocking liblxi calls on one device handle at a time. open() gives up the previous
 * handle and notes the session, exchange() sends a line and collects the reply under one deadline,
 * and close() sets the handle back to -1, the mark for no connection that exchange(), writeNow()
 * and close() test for.
 */
#include "lxilink.h"

#include <QElapsedTimer>

#include <lxi.h>

#include <mutex>

namespace {

void initialiseOnce()
{
    // The library is set up once for the process, however many links there are.
    static std::once_flag once;
    std::call_once(once, [] { lxi_init(); });
}

} // namespace

LxiLink::LxiLink(QObject *parent)
    : QObject(parent)
{ }

LxiLink::~LxiLink()
{
    close();
}

void LxiLink::open(quint64 session, const QByteArray &host, int port, const QByteArray &name,
                   bool useVxi11, int timeoutMs)
{
    close();
    initialiseOnce();
    vxi11 = useVxi11;
    device = lxi_connect(host.constData(), useVxi11 ? 0 : port,
                         name.isEmpty() ? nullptr : name.constData(), timeoutMs,
                         useVxi11 ? VXI11 : RAW);
    if (device < 0) {
        device = -1;
        emit opened(session, false,
                    QStringLiteral("liblxi could not connect to %1").arg(QString::fromUtf8(host)));
        return;
    }
    openSession = session;
    emit opened(session, true, QString());
}

void LxiLink::exchange(quint64 session, const QByteArray &line, bool query, int timeoutMs)
{
    // An exchange posted before its session was closed may run after it, and is dropped without an
    // answer.
    if (device < 0 || session != openSession)
        return;
    if (lxi_send(device, line.constData(), int(line.size()), timeoutMs) < 0) {
        emit failed(
            session,
            QStringLiteral("liblxi could not send %1").arg(QString::fromUtf8(line.trimmed())));
        return;
    }
    if (!query)
        return;
    // VXI-11 hands over the whole reply at once; the raw socket may split it, so it is read up
    // to its newline.
    QByteArray reply;
    QElapsedTimer waited;
    waited.start();
    char buffer[4096];
    for (;;) {
        // Each receive gets only what is left: with 3000 ms and 1200 gone, 1800. Pieces of a reply
        // thus cannot stretch the wait.
        const int left = timeoutMs - int(waited.elapsed());
        const int got = left > 0 ? lxi_receive(device, buffer, int(sizeof buffer), left) : -1;
        // Zero bytes on the raw socket mean the far end has closed; over VXI-11 they only lead to
        // another read.
        if (got == 0 && !vxi11) {
            emit failed(session, QStringLiteral("the generator closed the connection"));
            return;
        }
        if (got < 0) {
            emit failed(session,
                        QStringLiteral("the generator did not answer %1 within %2 ms")
                            .arg(QString::fromUtf8(line.trimmed()))
                            .arg(timeoutMs));
            return;
        }
        reply.append(buffer, got);
        const int end = reply.indexOf('\n');
        if (end >= 0 || (vxi11 && got > 0)) {
            emit replied(session, QString::fromUtf8(end >= 0 ? reply.left(end) : reply).trimmed());
            return;
        }
    }
}

void LxiLink::writeNow(const QByteArray &line, int timeoutMs)
{
    if (device >= 0)
        lxi_send(device, line.constData(), int(line.size()), timeoutMs);
}

void LxiLink::close()
{
    if (device < 0)
        return;
    lxi_disconnect(device);
    device = -1;
    openSession = 0;
}
