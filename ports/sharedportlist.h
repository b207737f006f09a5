#pragma once

#include "portcatalogue.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The ports present, listed once for every port box of the window. The listing at start runs on
// a worker thread: the system's device tree is walked for each port, milliseconds the first
// frame need not wait for, and listed() says when it is in; it stands for the watcher's first
// scan. Later listings (the watcher's rescans) run on the spot and are shared alike.
class SharedPortList : public QObject
{
    Q_OBJECT

public:
    using Lister = std::function<PortCatalogue::Listing()>;

    // PortCatalogue::listSerialPorts().
    explicit SharedPortList(QObject *parent = nullptr);
    // lister runs on a worker thread for listInBackground(), so it may touch nothing of this one.
    explicit SharedPortList(Lister lister, QObject *parent = nullptr);

    // Lists on a worker thread; listed() follows on this one. Nothing while a listing runs.
    void listInBackground();
    // The entries offered after a listing: the one made in the background when no rescan took
    // it yet (waited for if still under way), otherwise one made now. listed() follows a
    // listing it made or waited for.
    QStringList rescan();

    bool hasListing() const;
    // The last listing's entries, as PortCatalogue::offered() gives them (none before the
    // first), and what tells its ports apart, by name.
    QStringList entries() const;
    const QHash<QString, QString> &descriptions() const;

signals:
    void listed();

private:
    void take(const PortCatalogue::Listing &listing);
    // The listing of the worker, done: taken, and the worker's watcher let go of.
    void takeFromWorker();

    Lister lister;
    QFutureWatcher<PortCatalogue::Listing> *running = nullptr;
    PortCatalogue::Listing last;
    bool listedOnce = false;
    // A listing of the worker that no rescan has returned yet.
    bool unclaimed = false;
};
