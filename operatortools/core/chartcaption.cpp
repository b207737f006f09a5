/*
 * Formats what the meter holds into the two caption lines of a chart picture, and builds the
 * picture's file name. chartContextOf copies the state into a plain ChartContext, and
 * ChartCaption::lines works from that copy alone. It joins the parts of a line with three spaces,
 * the mark at which captionRows in chartexport.cpp breaks a line too wide for the picture, so the
 * two must stay the same.
 */
#include "chartcaption.h"

#include "meterstate.h"

#include <QDir>
#include <QFileInfo>

namespace {

// "UTC+01:00", "UTC-03:30", "UTC".
QString offsetText(const QDateTime &time)
{
    const int seconds = time.offsetFromUtc();
    if (seconds == 0)
        return QStringLiteral("UTC");
    // The sign is chosen from seconds and the digits from its absolute value, since dividing a
    // negative number would put a minus into both fields: -12600 s gives 210 minutes, hence
    // UTC-03:30.
    const int minutes = qAbs(seconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ChartContext chartContextOf(const MeterState &state, const QString &offsetTablePath,
                            const QDateTime &time)
{
    ChartContext context;
    context.time = time;
    context.identity = state.identity();
    context.frequency = state.frequency();
    context.offset = state.offset();
    context.averageCount = state.averageCount();
    context.relative = state.relative();
    context.offsetTable = offsetTablePath;
    return context;
}

QStringList ChartCaption::lines(const ChartContext &context)
{
    const QString unknown = tr("unknown");
    const QString moment = context.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        + QLatin1Char(' ') + offsetText(context.time);
    QString instrument = tr("no instrument open");
    const QStringList fields = context.identity.split(QLatin1Char(','));
    // "A,123,1.0" gives "A   S/N 123"; with the second field blank or absent the serial reads as
    // unknown.
    if (!context.identity.trimmed().isEmpty()) {
        instrument = fields.at(0).trimmed();
        const QString serial = fields.size() >= 2 ? fields.at(1).trimmed() : QString();
        instrument += QStringLiteral("   ") + tr("S/N %1").arg(serial.isEmpty() ? unknown : serial);
    }
    const QString frequency = context.frequency
        ? context.frequency->valueText() + QLatin1Char(' ') + context.frequency->unitText()
        : unknown;
    const QString offset
        = context.offset ? tr("%1 dB").arg(QString::number(*context.offset, 'f', 2)) : unknown;
    const QString averaging
        = context.averageCount ? QString::number(*context.averageCount) : unknown;
    // The outer test asks whether a value is held, the inner one reads it: a held false gives
    // "off", not "unknown".
    const QString relative
        = context.relative ? (*context.relative ? tr("on") : tr("off")) : unknown;
    const QString table
        = context.offsetTable.isEmpty() ? tr("none") : QFileInfo(context.offsetTable).fileName();
    const QString gap = QStringLiteral("   ");
    return {moment + gap + instrument,
            tr("Frequency: %1").arg(frequency) + gap + tr("Offset: %1").arg(offset) + gap
                + tr("Averaging: %1").arg(averaging) + gap + tr("Relative: %1").arg(relative) + gap
                + tr("Offset table: %1").arg(table)};
}

QString ChartCaption::pictureName(const QString &folder, const QDateTime &time)
{
    // The time has no colons, which Windows forbids in file names; running from year to second,
    // the names sort by time.
    const QString name
        = QStringLiteral("chart-%1.png").arg(time.toString(QStringLiteral("yyyy-MM-dd-hhmmss")));
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}
