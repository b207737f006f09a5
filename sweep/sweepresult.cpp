/*
 * Turns the measured powers into losses and writes them, under a header that records how they were
 * taken, as CSV or Touchstone. writeSweepResult() picks the format from the path and replaces the
 * file; both formats draw on the same losses() and header(), so they differ only in layout and
 * precision of presentation. Nothing is cached: each call works from the points as they stand.
 */
#include "sweepresult.h"

#include <QSaveFile>

namespace {

// What S11, S12 and S22 are written as: not measured, and far below anything a path passes.
constexpr double notMeasuredDb = -200.0;

// QString::number() writes a decimal point whatever the locale, so a comma can't split a CSV
// field.
QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

QVector<SweepResult::Loss> SweepResult::losses() const
{
    QVector<Loss> result;
    result.reserve(points.size());
    for (const SweepPoint &point : points) {
        // The through is looked up at the point's own frequency; without one, nothing is taken
        // off.
        const double throughDb = through ? through->lossAt(point.hz).dB : 0.0;
        // Level -10 dBm, reading -35.5 dBm and a through loss of 1.2 dB give -10 + 35.5 - 1.2 =
        // 24.3 dB.
        result.append({point.hz, plan.levelDbm - point.dBm - throughDb, point.settled});
    }
    return result;
}

QStringList SweepResult::header() const
{
    QStringList lines;
    lines << (isThrough ? QStringLiteral("Through sweep: loss against the generator's level")
                        : QStringLiteral("Path loss sweep"));
    lines << QStringLiteral("Taken %1 UTC").arg(takenUtc.toUTC().toString(Qt::ISODate));
    lines << QStringLiteral("Plan: %1, generator level %2 dBm")
                 .arg(plan.description, number(plan.levelDbm, 2));
    lines << QStringLiteral("Settled: %1 readings in a row within %2 dB, %3 ms apart, dwell %4 ms")
                 .arg(plan.settleCount)
                 .arg(number(plan.settleToleranceDb, 3))
                 .arg(plan.readingGapMs)
                 .arg(plan.dwellMs);
    lines << QStringLiteral("Meter: %1").arg(meterIdentity);
    lines << QStringLiteral("Generator: %1").arg(generatorIdentity);
    if (through)
        lines << QStringLiteral("Reference: the through in %1").arg(throughFile);
    else
        lines << QStringLiteral("Reference: the generator's level (no through)");
    int unsettled = 0;
    for (const SweepPoint &point : points)
        unsettled += point.settled ? 0 : 1;
    // The line appears only when a point failed to settle, so its absence means that all did.
    if (unsettled > 0)
        lines << QStringLiteral("%1 of %2 points did not settle: their last reading is given")
                     .arg(unsettled)
                     .arg(points.size());
    return lines;
}

QByteArray sweepCsv(const SweepResult &result)
{
    QString text;
    for (const QString &line : result.header())
        text += QStringLiteral("# ") + line + QLatin1Char('\n');
    text += QStringLiteral("Frequency (Hz),Loss (dB),Settled\n");
    // Frequencies are rounded to whole hertz: 2411764705.88 is written as 2411764706.
    for (const SweepResult::Loss &loss : result.losses())
        text += QStringLiteral("%1,%2,%3\n")
                    .arg(number(loss.hz, 0), number(loss.dB, 4),
                         loss.settled ? QStringLiteral("yes") : QStringLiteral("no"));
    return text.toUtf8();
}

QByteArray sweepTouchstone(const SweepResult &result)
{
    QString text;
    for (const QString &line : result.header())
        text += QStringLiteral("! ") + line + QLatin1Char('\n');
    text += QStringLiteral("! S21 from the measured loss; its phase not measured (0)\n");
    text += QStringLiteral("! S11, S12, S22 not measured (written as %1 dB)\n")
                .arg(number(notMeasuredDb, 0));
    // A Touchstone row has no column for the settled flag, so these points are named in a comment.
    QStringList unsettled;
    for (const SweepResult::Loss &loss : result.losses()) {
        if (!loss.settled)
            unsettled << frequencyLabel(loss.hz);
    }
    if (!unsettled.isEmpty())
        text += QStringLiteral("! Unsettled: %1\n").arg(unsettled.join(QStringLiteral(", ")));
    text += QStringLiteral("# HZ S DB R 50\n");
    const QString absent = number(notMeasuredDb, 1) + QStringLiteral(" 0");
    // A two-port row runs S11, S21, S12, S22, each as dB and angle. absent already holds both, so
    // %2 fills a whole pair. A loss is a negative gain: 24.3 dB gives "-24.3000 0" for S21.
    for (const SweepResult::Loss &loss : result.losses())
        text += QStringLiteral("%1 %2 %3 0 %2 %2\n")
                    .arg(number(loss.hz, 0), absent, number(-loss.dB, 4));
    return text.toUtf8();
}

bool writeSweepResult(const QString &path, const SweepResult &result, QString &error)
{
    const QByteArray content = path.endsWith(QLatin1String(".s2p"), Qt::CaseInsensitive)
        ? sweepTouchstone(result)
        : sweepCsv(result);
    QSaveFile file(path);
    // The order matters: commit() puts the new file in place and is reached only once every byte
    // was taken. On an earlier failure the file already at path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()
        || !file.commit()) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
