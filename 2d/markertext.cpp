/*
 * Turns the markers found on a pattern into display strings, with translated headings to match.
 * Numbers share one two-decimal format, and a value that was not found becomes a dash, so no field
 * of the result is left empty.
 */
#include "markertext.h"

#include <cmath>

namespace {

// Enough digits for a step of a hundredth, none of the noise below it; no "-0.00".
QString value(double v)
{
    QString text = QString::number(v, 'f', 2);
    // Checked after rounding, because -0.004 is not zero yet prints as "-0.00".
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

QString valueOrDash(bool found, double v)
{
    return found ? value(v) : QStringLiteral("\u2013");
}

QString pairOf(bool leftFound, double left, bool rightFound, double right)
{
    return valueOrDash(leftFound, left) + QStringLiteral(" / ") + valueOrDash(rightFound, right);
}

} // namespace

QString MarkerText::peakHeading()
{
    return tr("Peak (x, level)");
}

QString MarkerText::widthHeading()
{
    return tr("-3 width");
}

QString MarkerText::sideLobesHeading()
{
    return tr("Side lobes below peak (L / R)");
}

QString MarkerText::nullsHeading()
{
    return tr("First nulls at (L / R)");
}

MarkerText markerText(const PatternMarkers &m)
{
    MarkerText text;
    if (!m.valid) {
        text.peak = text.width = valueOrDash(false, 0);
        text.sideLobes = text.nulls = pairOf(false, 0, false, 0);
        return text;
    }
    text.peak = value(m.peak.x()) + QStringLiteral(", ") + value(m.peak.y());
    // Needs both crossings: at -1.5 and 2 the width reads "3.50", with either missing a dash.
    text.width = valueOrDash(m.hasLeftCrossing && m.hasRightCrossing,
                             m.rightCrossing.x() - m.leftCrossing.x());
    // Lobe minus peak, so a lobe at -13 under a peak at 0 reads "-13.00".
    text.sideLobes = pairOf(m.hasLeftLobe, m.leftLobe.y() - m.peak.y(), m.hasRightLobe,
                            m.rightLobe.y() - m.peak.y());
    text.nulls = pairOf(m.hasLeftNull, m.leftNull.x(), m.hasRightNull, m.rightNull.x());
    return text;
}
