#pragma once

#include <QString>
#include <QStringList>

// Decides when a port that was lost to an unplug is worth opening again. The port must first
// be seen gone, then seen back: a device that is still listed right after the unplug is the
// dead one, and opening it would only fail. One attempt per return; after a failed attempt
// the port has to go and come back again, so a broken device is not hammered every second.
// It opens nothing itself and owns no timer: the caller asks it on each look at the ports.
class ReconnectWatch
{
public:
    // Starts watching `port` (as the operator chose it) after the link to it was lost.
    void arm(const QString &port);
    // Stops watching: the operator opened or closed a port, or the option was switched off.
    void disarm();
    bool isArmed() const { return !watched.isEmpty(); }
    QString port() const { return watched; }

    // Looks at whether the watched port is present now; true means "open it now", and the
    // watch then waits for the outcome.
    bool shouldOpen(bool present);
    // The attempt failed: wait for the port to go and come back again.
    void attemptFailed();

private:
    QString watched;
    bool seenGone = false;
    bool attempting = false;
};
