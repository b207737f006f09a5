/*
 * Turns a stopped sweep's plan and finished points into one JSON object and back. save() and
 * load() share nothing but the key names written out in both, so a key renamed or added in one has
 * to change in the other, and files written earlier lose that value. The plan is stored with the
 * points because a resumed sweep takes its frequencies and settings from here.
 */
#include "sweepstate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

bool SweepState::save(const QString &path, QString &error) const
{
    QJsonArray frequencies;
    for (double hz : plan.frequenciesHz)
        frequencies.append(hz);
    QJsonArray finished;
    for (const SweepPoint &point : points)
        finished.append(QJsonObject{{QStringLiteral("hz"), point.hz},
                                    {QStringLiteral("dBm"), point.dBm},
                                    {QStringLiteral("settled"), point.settled},
                                    {QStringLiteral("readings"), point.readings}});
    const QJsonObject root{
        {QStringLiteral("frequencies_hz"), frequencies},
        {QStringLiteral("level_dbm"), plan.levelDbm},
        {QStringLiteral("settle_count"), plan.settleCount},
        {QStringLiteral("settle_tolerance_db"), plan.settleToleranceDb},
        {QStringLiteral("dwell_ms"), plan.dwellMs},
        {QStringLiteral("reading_gap_ms"), plan.readingGapMs},
        {QStringLiteral("description"), plan.description},
        {QStringLiteral("points"), finished},
    };
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit(), so a
    // write that breaks off leaves the previous state readable.
    QSaveFile file(path);
    const QByteArray content = QJsonDocument(root).toJson();
    // The order matters: commit() runs only after a complete write. A short write returns before
    // it, and the temporary file is then dropped with the object.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()
        || !file.commit()) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool SweepState::load(const QString &path, SweepState &state, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A document that is empty or holds an array gives an empty object here, so the check for
    // "points" refuses those too.
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError || !root.contains(QStringLiteral("points"))) {
        error = QStringLiteral("%1: no sweep state").arg(path);
        return false;
    }
    // Filled apart from the caller's state, which therefore stays as it was when the load fails. A
    // key that is absent reads as 0, false or an empty text and raises no error.
    SweepState read;
    for (const QJsonValue hz : root.value(QStringLiteral("frequencies_hz")).toArray())
        read.plan.frequenciesHz.append(hz.toDouble());
    read.plan.levelDbm = root.value(QStringLiteral("level_dbm")).toDouble();
    read.plan.settleCount = root.value(QStringLiteral("settle_count")).toInt();
    read.plan.settleToleranceDb = root.value(QStringLiteral("settle_tolerance_db")).toDouble();
    read.plan.dwellMs = root.value(QStringLiteral("dwell_ms")).toInt();
    read.plan.readingGapMs = root.value(QStringLiteral("reading_gap_ms")).toInt();
    read.plan.description = root.value(QStringLiteral("description")).toString();
    for (const QJsonValue value : root.value(QStringLiteral("points")).toArray()) {
        const QJsonObject point = value.toObject();
        // The values follow the order of SweepPoint's members: hz, dBm, settled, readings.
        // Reordering that struct means reordering this list.
        read.points.append({point.value(QStringLiteral("hz")).toDouble(),
                            point.value(QStringLiteral("dBm")).toDouble(),
                            point.value(QStringLiteral("settled")).toBool(),
                            point.value(QStringLiteral("readings")).toInt()});
    }
    // Equal counts pass: 20 points for 20 frequencies is a finished sweep, 21 points cannot belong
    // to the plan.
    if (read.points.size() > read.plan.frequenciesHz.size()) {
        error = QStringLiteral("%1: more points than frequencies").arg(path);
        return false;
    }
    state = read;
    return true;
}
