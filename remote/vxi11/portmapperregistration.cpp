/*
 * Enters the served port with the portmapper on a worker thread and reports the answer as a signal
 * on the object's own thread; start and stop both join the worker first, so one registration runs
 * at a time.
 */
#include "portmapperregistration.h"

#include "vxi11.h"

#include <netinet/in.h>
#include <rpc/pmap_clnt.h>
#include <rpc/rpc.h>

PortmapperRegistration::PortmapperRegistration(QObject *parent)
    : QObject(parent)
{ }

PortmapperRegistration::~PortmapperRegistration()
{
    stop();
}

void PortmapperRegistration::start(quint16 port)
{
    stop();
    worker = std::thread([this, port] {
        // An entry left by a program that ended without taking it out goes first.
        pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
        const bool ok = pmap_set(DEVICE_CORE, DEVICE_CORE_VERSION, IPPROTO_TCP, port);
        registered = ok;
        // Queued, so finished() is emitted by the object's event loop and not on the worker.
        QMetaObject::invokeMethod(
            this, [this, ok] { emit finished(ok); }, Qt::QueuedConnection);
    });
}

void PortmapperRegistration::stop()
{
    if (worker.joinable())
        worker.join();
    // The exchange lets a second stop() find nothing to take out.
    if (registered.exchange(false))
        pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
}
