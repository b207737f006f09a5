/*
 * Owns the server and its thread, and carries calls from the owner's thread over to them. The
 * shared body outlives each start and stop, so figures and pages set while not serving are there
 * at the next start.
 */
#include "metricsendpoint.h"

#include "metricsserver.h"

#include <QThread>

MetricsEndpoint::MetricsEndpoint()
    : body(std::make_shared<MetricsBody>())
{ }

MetricsEndpoint::~MetricsEndpoint()
{
    stop();
}

bool MetricsEndpoint::start(const MetricsAddress &address)
{
    stop();
    error.clear();
    thread = new QThread;
    thread->setObjectName(QStringLiteral("metrics"));
    server = new MetricsServer(body);
    server->moveToThread(thread);
    thread->start();
    bool listening = false;
    // The listening socket and the timer must be created in the thread that runs them. The
    // blocking call also keeps the captured locals alive until the lambda is done.
    QMetaObject::invokeMethod(
        server, [&] { listening = server->listen(address.host, address.port); },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        error = server->errorString();
        stop();
        return false;
    }
    listeningPort = server->port();
    listeningHost = address.host;
    return true;
}

void MetricsEndpoint::stop()
{
    if (!thread)
        return;
    // This must come before quit(): the call needs the thread's event loop still running, or it
    // would wait forever.
    QMetaObject::invokeMethod(
        server, [this] { server->shutdown(); }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    // The thread has ended: its objects can go from here.
    delete server;
    server = nullptr;
    delete thread;
    thread = nullptr;
    listeningPort = 0;
    listeningHost.clear();
}

void MetricsEndpoint::publish(const MeterMetrics &metrics)
{
    body->replace(QByteArray::fromStdString(metrics.text()));
}

void MetricsEndpoint::setPage(const QByteArray &path, MetricsPage page)
{
    body->setPage(path, std::move(page));
}
