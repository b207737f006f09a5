#pragma once

#include <avahi-common/watch.h>

// Avahi's main loop abstraction (AvahiPoll) on the Qt event loop of the thread that makes it:
// a watch is a QSocketNotifier per direction, a timeout a single-shot QTimer. An Avahi client
// made with poll() then runs in that thread's event loop like any Qt object.
class QtAvahiPoll
{
public:
    QtAvahiPoll();
    QtAvahiPoll(const QtAvahiPoll &) = delete;
    QtAvahiPoll &operator=(const QtAvahiPoll &) = delete;

    const AvahiPoll *poll() const { return &api; }

private:
    AvahiPoll api;
};
