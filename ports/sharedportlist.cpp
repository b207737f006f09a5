#include "sharedportlist.h"

#include <QtConcurrent>

SharedPortList::SharedPortList(QObject *parent)
    : SharedPortList(&PortCatalogue::listSerialPorts, parent)
{ }

SharedPortList::SharedPortList(Lister lister, QObject *parent)
    : QObject(parent)
    , lister(std::move(lister))
{ }

void SharedPortList::listInBackground()
{
    if (running)
        return;
    running = new QFutureWatcher<PortCatalogue::Listing>(this);
    connect(running, &QFutureWatcherBase::finished, this, [this] {
        takeFromWorker();
        unclaimed = true;
    });
    // A copy of the lister goes to the worker; should this object go first, the walk ends
    // unread (it only reads the system).
    running->setFuture(QtConcurrent::run(lister));
}

QStringList SharedPortList::rescan()
{
    if (running) {
        // The first tick came before the listing at start: that listing is its scan.
        running->waitForFinished();
        takeFromWorker();
    } else if (!unclaimed) {
        take(lister());
    }
    unclaimed = false;
    return entries();
}

bool SharedPortList::hasListing() const
{
    return listedOnce;
}

QStringList SharedPortList::entries() const
{
    // The demo entry in the language installed now, whenever the ports were listed.
    return listedOnce ? PortCatalogue::offered(last.serialPorts) : QStringList();
}

const QHash<QString, QString> &SharedPortList::descriptions() const
{
    return last.descriptions;
}

void SharedPortList::takeFromWorker()
{
    disconnect(running, nullptr, this, nullptr);
    const PortCatalogue::Listing listing = running->result();
    running->deleteLater();
    running = nullptr;
    take(listing);
}

void SharedPortList::take(const PortCatalogue::Listing &listing)
{
    last = listing;
    listedOnce = true;
    emit listed();
}
