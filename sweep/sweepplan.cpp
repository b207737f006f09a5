/*
 * Makes the ordered frequencies of a sweep from a range or a list, and tells whether two plans
 * match closely enough for one to continue the other. It also converts between hertz and the text
 * an operator types or reads. A range goes through linear() or logarithmic(), and frequencyLabel()
 * words its ends for the description.
 */
#include "sweepplan.h"

#include <QRegularExpression>

#include <cmath>

QVector<double> SweepPlan::linear(double firstHz, double lastHz, int points)
{
    QVector<double> result;
    // Worked out from the first frequency each time, so rounding does not add up: 1 GHz to 2 GHz
    // in 5 points gives 1.25 GHz at i = 1. A single point is set apart because points - 1 would
    // divide by zero.
    for (int i = 0; i < points; ++i)
        result.append(points == 1 ? firstHz : firstHz + (lastHz - firstHz) * i / (points - 1));
    // Rounding could leave the last point slightly off the end that was asked for.
    if (points > 1)
        result.last() = lastHz;
    return result;
}

QVector<double> SweepPlan::logarithmic(double firstHz, double lastHz, int points)
{
    QVector<double> result;
    if (firstHz <= 0 || lastHz <= 0)
        return result;
    const double ratio = std::log(lastHz / firstHz);
    // 100 MHz to 10 GHz in 3 points: ratio is ln 100, so the middle point is exp(ln 100 / 2) = 10
    // times the first, 1 GHz.
    for (int i = 0; i < points; ++i)
        result.append(points == 1 ? firstHz : firstHz * std::exp(ratio * i / (points - 1)));
    if (points > 1)
        result.last() = lastHz;
    return result;
}

SweepPlan SweepPlan::fromRange(double firstHz, double lastHz, int points, bool logarithmic)
{
    SweepPlan plan;
    plan.frequenciesHz = logarithmic ? SweepPlan::logarithmic(firstHz, lastHz, points)
                                     : linear(firstHz, lastHz, points);
    plan.description
        = QStringLiteral("%1 %2 to %3, %4 points")
              .arg(logarithmic ? QStringLiteral("logarithmic") : QStringLiteral("linear"),
                   frequencyLabel(firstHz), frequencyLabel(lastHz))
              .arg(points);
    return plan;
}

SweepPlan SweepPlan::fromList(const QVector<double> &frequenciesHz)
{
    SweepPlan plan;
    plan.frequenciesHz = frequenciesHz;
    plan.description = QStringLiteral("a list of %1 frequencies").arg(frequenciesHz.size());
    return plan;
}

bool SweepPlan::sameAs(const SweepPlan &other) const
{
    if (frequenciesHz.size() != other.frequenciesHz.size())
        return false;
    for (int i = 0; i < frequenciesHz.size(); ++i) {
        // The tolerance is relative: at 1 GHz, a difference of up to 1 Hz passes. Order counts,
        // and the level and settling values below must match exactly; the description is not
        // compared.
        if (std::fabs(frequenciesHz[i] - other.frequenciesHz[i])
            > 1e-9 * std::fabs(frequenciesHz[i]))
            return false;
    }
    return levelDbm == other.levelDbm && settleCount == other.settleCount
        && settleToleranceDb == other.settleToleranceDb && dwellMs == other.dwellMs
        && readingGapMs == other.readingGapMs;
}

std::optional<double> parseFrequencyHz(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\s*([+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*([kKmMgG]?)(?:[hH][zZ])?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A bare prefix without "Hz" ("1G") is taken as well; "m" is mega, as no one sweeps in mHz.
    const QString prefix = match.captured(2).toLower();
    const double scale = prefix == QLatin1String("k") ? 1e3
        : prefix == QLatin1String("m")                ? 1e6
        : prefix == QLatin1String("g")                ? 1e9
                                                      : 1.0;
    const double hz = match.captured(1).toDouble() * scale;
    // Zero fits the form, and a large exponent can exceed a double; both end here. A minus sign
    // already fails the form.
    if (!std::isfinite(hz) || hz <= 0)
        return std::nullopt;
    return hz;
}

QString frequencyLabel(double hz)
{
    const char *unit = "Hz";
    double value = hz;
    if (hz >= 1e9) {
        value = hz / 1e9;
        unit = "GHz";
    } else if (hz >= 1e6) {
        value = hz / 1e6;
        unit = "MHz";
    } else if (hz >= 1e3) {
        value = hz / 1e3;
        unit = "kHz";
    }
    return QString::number(value, 'g', 10) + QLatin1Char(' ') + QLatin1String(unit);
}
