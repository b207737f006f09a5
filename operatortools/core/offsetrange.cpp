/*
 * Decides whether a table's loss fits the instrument's offset range and words the notes about
 * losses that do not. The test and both notes take their bounds from SettingRanges::offset(), so
 * the text cannot disagree with the decision. Each note starts from a marked source string that
 * wording either translates at run time or leaves in English.
 */
#include "offsetrange.h"

#include "settingranges.h"
#include "tableoffset.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace OffsetRange {

namespace {

// Must equal the context in each QT_TRANSLATE_NOOP below, or the lookup finds no translation and
// returns the source text.
const char *const context = "OffsetRange";
// More points than this are counted, not named: the note stays one readable line.
const int pointsNamed = 4;
// A loss this large is shown in powers of ten, so that its text stays short.
const double plainLimit = 1e6;

QString wording(const char *text, bool translated)
{
    return translated ? QCoreApplication::translate(context, text) : QString::fromUtf8(text);
}

QString rangeBound(double dB)
{
    return QString::number(dB, 'f', 0);
}

} // namespace

bool takes(double dB)
{
    return SettingRanges::offset().contains(dB);
}

QString lossText(double dB)
{
    // Infinity and NaN fail this test and take the 'g' form as well; 1.5 gives "1.50", 2500000
    // gives "2.5e+06".
    if (std::isfinite(dB) && std::fabs(dB) < plainLimit)
        return QString::number(dB, 'f', 2);
    return QString::number(dB, 'g', 3);
}

QString notSentNote(double hz, double dB, bool translated)
{
    const SettingRanges::Range range = SettingRanges::offset();
    return wording(QT_TRANSLATE_NOOP("OffsetRange",
                                     "The offset table asks %1 dB at %2, outside %3 to %4 dB: "
                                     "not sent"),
                   translated)
        .arg(lossText(dB), frequencyText(hz), rangeBound(range.minimum), rangeBound(range.maximum));
}

QString pointsOutsideNote(const OffsetTable &table, bool translated)
{
    QStringList named;
    int outside = 0;
    for (const OffsetPoint &point : table.points()) {
        // Rounded first, as takes expects: with a limit of 100 dB, 100.004 still passes and
        // 100.006 does not.
        if (takes(TableOffset::twoDecimals(point.lossDb)))
            continue;
        // The count goes on after the names stop: with seven points outside, four are named and
        // the list ends "and 3 more".
        if (++outside <= pointsNamed)
            named.append(wording(QT_TRANSLATE_NOOP("OffsetRange", "%1 dB at %2"), translated)
                             .arg(lossText(point.lossDb), frequencyText(point.hz)));
    }
    if (outside == 0)
        return QString();
    QString list = named.join(QStringLiteral(", "));
    if (outside > pointsNamed)
        list = wording(QT_TRANSLATE_NOOP("OffsetRange", "%1 and %2 more"), translated)
                   .arg(list)
                   .arg(outside - pointsNamed);
    const SettingRanges::Range range = SettingRanges::offset();
    return wording(QT_TRANSLATE_NOOP("OffsetRange",
                                     "Outside the instrument's offset range of %1 to %2 dB, "
                                     "never sent: %3."),
                   translated)
        .arg(rangeBound(range.minimum), rangeBound(range.maximum), list);
}

} // namespace OffsetRange
