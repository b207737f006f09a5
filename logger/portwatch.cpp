#include "portwatch.h"

#include <QFileInfo>

PortWatch::PortWatch(const QString &device, const PortCandidates &candidates)
    : device(device)
    , candidates(candidates)
{ }

QSet<QString> PortWatch::present() const
{
    if (!device.isEmpty()) {
        // A link whose device is gone does not count: there is nothing to open yet.
        if (QFileInfo::exists(device))
            return {device};
        return {};
    }
    const QStringList listed = candidates.list();
    return QSet<QString>(listed.begin(), listed.end());
}

void PortWatch::remember()
{
    known = present();
}

bool PortWatch::appeared()
{
    const QSet<QString> now = present();
    const bool anyNew = !(now - known).isEmpty();
    known = now;
    return anyNew;
}
