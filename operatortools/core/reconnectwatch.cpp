/*
 * Works as a small state machine: arm resets it, shouldOpen needs an absence and then a presence
 * before it answers true once, and attemptFailed starts over.
 */
#include "reconnectwatch.h"

void ReconnectWatch::arm(const QString &port)
{
    watched = port;
    seenGone = false;
    attempting = false;
}

void ReconnectWatch::disarm()
{
    arm(QString());
}

bool ReconnectWatch::shouldOpen(bool present)
{
    if (!isArmed() || attempting)
        return false;
    if (!present) {
        seenGone = true;
        return false;
    }
    if (!seenGone)
        return false;
    attempting = true;
    return true;
}

void ReconnectWatch::attemptFailed()
{
    attempting = false;
    seenGone = false;
}
