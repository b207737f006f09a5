// The settings file as read at start: any bytes may be in it. What it reads to must be written
// back by the panel and read again to the same settings.
#include "fuzzsupport.h"
#include "settingsfile.h"

#include <QBuffer>
#include <QByteArray>
#include <QTextCodec>
#include <QTextStream>

namespace {

StoredSettings read(const QByteArray &bytes)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    return readStoredSettings(file);
}

// A value survives a write and a read unless it holds a line end or the prefix that reading
// removes.
bool survives(const QString &value, const char *prefix)
{
    return !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'))
        && !value.contains(QLatin1String(prefix));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::silenceQtMessages();
    // The system's 8-bit encoding on the machines the panel runs on here.
    QTextCodec::setCodecForLocale(QTextCodec::codecForMib(106));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const StoredSettings stored
        = read(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    if (stored.chartPeriod)
        FUZZ_CHECK(*stored.chartPeriod >= 0 && *stored.chartPeriod <= 10);

    const int interval = stored.interval.value_or(1);
    const int period = stored.chartPeriod.value_or(10);
    QByteArray written;
    {
        QBuffer file(&written);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        out << storedSettingsText(stored.english ? QStringLiteral("en") : QStringLiteral("cn"),
                                  stored.ipAddress, stored.recordFolder, interval, period);
    }
    const StoredSettings again = read(written);
    FUZZ_CHECK(again.english == stored.english);
    if (survives(stored.ipAddress, "IP:"))
        FUZZ_CHECK(again.ipAddress == stored.ipAddress);
    if (survives(stored.recordFolder, "Path:"))
        FUZZ_CHECK(again.recordFolder == stored.recordFolder);
    FUZZ_CHECK(again.interval == interval);
    FUZZ_CHECK(again.chartPeriod == period);
    return 0;
}
