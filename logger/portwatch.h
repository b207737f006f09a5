#pragma once

#include "portcandidates.h"

#include <QSet>
#include <QString>

// Whether a port to try has appeared: the device named (--device), or any candidate port
// (--serial). A look costs a file test or a listing, so it can be made often while the
// instrument is away.
class PortWatch
{
public:
    PortWatch(const QString &device, const PortCandidates &candidates);

    // Takes the ports present now as the ones already known.
    void remember();
    // True when a port is present now that was not at the previous look or remember(); the
    // ports present now become the known ones.
    bool appeared();

private:
    QSet<QString> present() const;

    QString device;
    PortCandidates candidates;
    QSet<QString> known;
};
