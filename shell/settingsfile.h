#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QIODevice;

// The five lines of the settings file, in their fixed order. A line is recognised by its
// position, not by a key; a missing line reads as empty.
struct StoredSettings
{
    bool english = false; // the first line holds "en" anywhere
    QString ipAddress;
    QString recordFolder; // as stored: it may name no folder any more
    std::optional<int> interval; // minutes as written, not yet limited to the spin box's range
    std::optional<int> chartPeriod; // minutes, 0 to 10; any other value reads as 10
};

// The largest settings file read, in bytes; its five lines take a few hundred.
constexpr qint64 largestSettingsFile = 1024 * 1024;

// Reads the settings from an open file, decoded in the system's 8-bit encoding whatever its
// first bytes are. A file larger than largestSettingsFile is not read: it gives the settings
// of a file of which no line is recognised (every member at its default above).
StoredSettings readStoredSettings(QIODevice &file);

// The whole file for these values, ready to be written in one piece.
QString storedSettingsText(const QString &languageCode, const QString &ipAddress,
                           const QString &recordFolder, int interval, int chartPeriod);
