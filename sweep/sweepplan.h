#pragma once

#include <QString>
#include <QVector>

#include <optional>

// What a sweep measures: the frequencies in order, the generator's level, and when a point's
// reading counts as settled.
struct SweepPlan
{
    QVector<double> frequenciesHz;
    double levelDbm = -10.0;
    // Settled: this many readings in a row within toleranceDb of each other (highest less
    // lowest), at most dwellMs after the point's frequencies were set.
    int settleCount = 3;
    double settleToleranceDb = 0.05;
    int dwellMs = 5000;
    // The wait between two readings of one point, so that a drift shows between them.
    int readingGapMs = 50;
    // How the frequencies were made, for the file's header: "linear 1 GHz to 18 GHz, 35 points".
    QString description;

    // points from first to last, evenly spaced (linear) or in equal ratios (logarithmic: both
    // ends above zero); a single point is first.
    static QVector<double> linear(double firstHz, double lastHz, int points);
    static QVector<double> logarithmic(double firstHz, double lastHz, int points);
    static SweepPlan fromRange(double firstHz, double lastHz, int points, bool logarithmic);
    static SweepPlan fromList(const QVector<double> &frequenciesHz);

    // Two plans measure the same points in the same way (a resumed sweep needs it).
    bool sameAs(const SweepPlan &other) const;
};

// A frequency as an operator types it: "1GHz", "2.4 GHz", "500MHz", "10kHz", "1e9", "2400000000"
// (Hz without a unit); none for anything else, zero or below.
std::optional<double> parseFrequencyHz(const QString &text);
// The shortest text that reads back as hz: "1 GHz", "2.411765 GHz", "500 kHz".
QString frequencyLabel(double hz);
