#pragma once

#include "instrumentfrequency.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class MeterState;

// What a chart picture says of its moment in the band above the plot: when it was saved, the
// instrument and what it held then. A value is empty while the instrument holds none.
struct ChartContext
{
    QDateTime time; // local, with its offset from UTC
    QString identity; // as the instrument answered: model, serial number, firmware
    std::optional<InstrumentFrequency> frequency;
    std::optional<double> offset; // dB
    std::optional<int> averageCount;
    std::optional<bool> relative;
    QString offsetTable; // the table's path; empty when none is in use
};

// The context of a picture saved at time from what the instrument holds (its identity, empty
// when none is open) and the offset table in use.
ChartContext chartContextOf(const MeterState &state, const QString &offsetTablePath,
                            const QDateTime &time);

class ChartCaption
{
    Q_DECLARE_TR_FUNCTIONS(ChartCaption)

public:
    // Two lines: the moment and the instrument; what it held.
    static QStringList lines(const ChartContext &context);
    // "<folder>/chart-<yyyy-MM-dd-hhmmss>.png"; the bare name for no folder.
    static QString pictureName(const QString &folder, const QDateTime &time);
};
