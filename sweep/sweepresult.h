#pragma once

#include "offsettable.h"
#include "sweepplan.h"
#include "sweeprunner.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

// A sweep as it is written: its plan, what measured it, its points, and what its loss is taken
// against: a through measured earlier (a table of the through's loss against the generator's
// level, as a sweep without a through writes it), or the generator's level itself.
struct SweepResult
{
    SweepPlan plan;
    QVector<SweepPoint> points;
    QString meterIdentity;
    QString generatorIdentity;
    QDateTime takenUtc;
    // The through's loss against the generator's level, and the file it came from.
    std::optional<OffsetTable> through;
    QString throughFile;
    // This sweep is itself a through, written to be given to a later one.
    bool isThrough = false;

    struct Loss
    {
        double hz = 0.0;
        double dB = 0.0;
        bool settled = false;
    };
    // Point by point: the generator's level less the reading, less the through's loss there
    // (that is, the through's reading less the path's at the same level).
    QVector<Loss> losses() const;
    // The header's lines, without their comment mark.
    QStringList header() const;
};

// Writes the result as the offset table reads it: a ".s2p" path as a Touchstone two-port file
// (S21 in dB from the loss), any other as CSV ("Frequency (Hz),Loss (dB),Settled"). The file is
// replaced whole or not at all; false, with the reason in error, when it cannot be written.
bool writeSweepResult(const QString &path, const SweepResult &result, QString &error);
QByteArray sweepCsv(const SweepResult &result);
QByteArray sweepTouchstone(const SweepResult &result);
