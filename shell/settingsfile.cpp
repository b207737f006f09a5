#include "settingsfile.h"

#include <QByteArray>
#include <QDebug>
#include <QIODevice>
#include <QTextStream>

namespace {
const int maximumChartPeriod = 10;
} // namespace

StoredSettings readStoredSettings(QIODevice &file)
{
    // Five short lines: a file beyond the bound is none the panel wrote. Looked at by its size
    // first, and never read further than the bound, so that a huge file (one long line of
    // nothing) cannot take the memory at every start; it reads to nothing, as binary bytes do.
    if (!file.isSequential() && file.size() > largestSettingsFile) {
        qWarning() << "settings file of" << file.size() << "bytes not read";
        return StoredSettings();
    }
    const QByteArray bytes = file.read(largestSettingsFile + 1);
    if (bytes.size() > largestSettingsFile) {
        qWarning() << "settings file of more than" << largestSettingsFile << "bytes not read";
        return StoredSettings();
    }

    QTextStream in(bytes);
    // The system's encoding from the first byte on: a file that happens to start with what looks
    // like a UTF-16 or UTF-32 byte order mark must not be decoded as that, which would join its
    // lines into other text (and leave halves of surrogate pairs that no write can keep).
    in.setAutoDetectUnicode(false);
    const auto nextLine = [&in] {
        return in.readLine().remove(QLatin1Char('\n'));
    };

    StoredSettings stored;
    // "language:" holds no "en" itself, so only an English entry selects English.
    stored.english = nextLine().contains(QLatin1String("en"));
    stored.ipAddress = nextLine().remove(QLatin1String("IP:"));
    stored.recordFolder = nextLine().remove(QLatin1String("Path:"));

    QString interval = nextLine();
    if (interval.contains(QLatin1String("Interval")))
        stored.interval = interval.remove(QLatin1String("Interval:")).toInt();

    QString period = nextLine();
    if (period.contains(QLatin1String("Period"))) {
        const int minutes = period.remove(QLatin1String("Period:")).toInt();
        const bool inRange = minutes >= 0 && minutes <= maximumChartPeriod;
        stored.chartPeriod = inRange ? minutes : maximumChartPeriod;
    }
    return stored;
}

QString storedSettingsText(const QString &languageCode, const QString &ipAddress,
                           const QString &recordFolder, int interval, int chartPeriod)
{
    // One pass of arg(), so that a "%" in the address or the folder stays as it is.
    return QStringLiteral("language:%1\nIP:%2\nPath:%3\nInterval:%4\nPeriod:%5\n")
        .arg(languageCode, ipAddress, recordFolder, QString::number(interval),
             QString::number(chartPeriod));
}
