#include "qtavahipoll.h"

#include <avahi-common/timeval.h>

#include <QSocketNotifier>
#include <QTimer>

// Avahi's opaque types are ours to define.
struct AvahiWatch
{
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void *userdata = nullptr;
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;
    AvahiWatchEvent happened = AvahiWatchEvent(0); // the events of the callback under way
};

struct AvahiTimeout
{
    AvahiTimeoutCallback callback = nullptr;
    void *userdata = nullptr;
    QTimer *timer = nullptr;
};

namespace {

// The notifier or timer whose signal is being delivered: freed from within its own callback it
// can only go later, anything else goes at once (also after the event loop has ended).
thread_local const QObject *dispatching = nullptr;

void dispose(QObject *object)
{
    if (object == dispatching)
        object->deleteLater();
    else
        delete object;
}

QSocketNotifier *notifier(AvahiWatch *w, QSocketNotifier::Type type, AvahiWatchEvent event)
{
    auto *n = new QSocketNotifier(w->fd, type);
    QObject::connect(n, &QSocketNotifier::activated, [n, w, event] {
        const QObject *outer = dispatching;
        dispatching = n;
        w->happened = event;
        w->callback(w, w->fd, event, w->userdata); // may free w: nothing of it after this
        dispatching = outer;
    });
    return n;
}

void retire(QSocketNotifier *&n)
{
    if (!n)
        return;
    n->setEnabled(false);
    dispose(n);
    n = nullptr;
}

void watchUpdate(AvahiWatch *w, AvahiWatchEvent event)
{
    const bool in = event & (AVAHI_WATCH_IN | AVAHI_WATCH_HUP | AVAHI_WATCH_ERR);
    const bool out = event & AVAHI_WATCH_OUT;
    if (in && !w->read)
        w->read = notifier(w, QSocketNotifier::Read, AVAHI_WATCH_IN);
    if (w->read)
        w->read->setEnabled(in);
    if (out && !w->write)
        w->write = notifier(w, QSocketNotifier::Write, AVAHI_WATCH_OUT);
    if (w->write)
        w->write->setEnabled(out);
}

AvahiWatch *watchNew(const AvahiPoll *, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void *userdata)
{
    auto *w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    watchUpdate(w, event);
    return w;
}

AvahiWatchEvent watchGetEvents(AvahiWatch *w)
{
    return w->happened;
}

void watchFree(AvahiWatch *w)
{
    retire(w->read);
    retire(w->write);
    delete w;
}

void timeoutUpdate(AvahiTimeout *t, const struct timeval *tv)
{
    if (!tv) {
        t->timer->stop();
        return;
    }
    // avahi_age: how long ago tv was, in microseconds; a moment to come is negative.
    const AvahiUsec due = -avahi_age(tv);
    t->timer->start(due <= 0 ? 0 : int((due + 999) / 1000));
}

AvahiTimeout *timeoutNew(const AvahiPoll *, const struct timeval *tv, AvahiTimeoutCallback callback,
                         void *userdata)
{
    auto *t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = new QTimer;
    t->timer->setSingleShot(true);
    QTimer *timer = t->timer;
    QObject::connect(timer, &QTimer::timeout, [timer, t] {
        const QObject *outer = dispatching;
        dispatching = timer;
        t->callback(t, t->userdata); // may free t
        dispatching = outer;
    });
    timeoutUpdate(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout *t)
{
    t->timer->stop();
    dispose(t->timer);
    delete t;
}

} // namespace

QtAvahiPoll::QtAvahiPoll()
{
    api.userdata = this;
    api.watch_new = watchNew;
    api.watch_update = watchUpdate;
    api.watch_get_events = watchGetEvents;
    api.watch_free = watchFree;
    api.timeout_new = timeoutNew;
    api.timeout_update = timeoutUpdate;
    api.timeout_free = timeoutFree;
}
