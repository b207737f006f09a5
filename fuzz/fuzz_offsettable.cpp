// The offset table files, both kinds: a table either parser takes is non-empty, finite and in
// strictly rising frequency, and its loss looked up anywhere (at the points, between them, outside
// the table) stays within the table's loss range; a refusal names a line of the input. The offset
// such a table makes due is one the instrument takes, in a short command; a loss it would not
// take is never due, and the texts naming it stay short.
#include "fuzzsupport.h"
#include "offsetrange.h"
#include "offsettable.h"
#include "tableoffset.h"

#include <QByteArray>

#include <cmath>
#include <cstring>

namespace {

void checkLoss(const OffsetTable &table, double hz)
{
    const OffsetTable::Loss loss = table.lossAt(hz);
    FUZZ_CHECK(std::isfinite(loss.dB));
    FUZZ_CHECK(loss.dB >= table.lowestLossDb() && loss.dB <= table.highestLossDb());
    FUZZ_CHECK(loss.outside == (hz < table.lowestHz() || hz > table.highestHz() || std::isnan(hz)));
}

// One line of the status bar or the log, whatever the loss.
const int longestNote = 200;

void checkOffset(const OffsetTable &table, double hz)
{
    TableOffset rule;
    rule.setTable(table);
    rule.frequencyConfirmed(hz, QStringLiteral("Hz"));
    if (!rule.confirmedHz()) {
        FUZZ_CHECK(!rule.isDue() && !rule.notSent());
        return;
    }
    const std::optional<double> due = rule.takeDue();
    FUZZ_CHECK(due.has_value() != rule.notSent().has_value());
    if (due) {
        FUZZ_CHECK(OffsetRange::takes(*due));
        FUZZ_CHECK(QString::number(*due, 'f', 2).size() <= 7); // "-100.00"
    } else {
        FUZZ_CHECK(!OffsetRange::takes(TableOffset::twoDecimals(*rule.notSent())));
        FUZZ_CHECK(OffsetRange::notSentNote(*rule.confirmedHz(), *rule.notSent()).size()
                   <= longestNote);
    }
}

void check(const OffsetTableRead &read, const QByteArray &input, double probe)
{
    if (!read.table) {
        FUZZ_CHECK(!read.reason.isEmpty());
        FUZZ_CHECK(read.line >= 0 && read.line <= input.count('\n') + 1);
        return;
    }
    const OffsetTable &table = *read.table;
    const QVector<OffsetPoint> &points = table.points();
    FUZZ_CHECK(!points.isEmpty());
    for (int i = 0; i < points.size(); ++i) {
        FUZZ_CHECK(std::isfinite(points[i].hz) && points[i].hz >= 0.0);
        FUZZ_CHECK(std::isfinite(points[i].lossDb));
        if (i > 0)
            FUZZ_CHECK(points[i].hz > points[i - 1].hz);
        checkLoss(table, points[i].hz);
        FUZZ_CHECK(table.lossAt(points[i].hz).dB == points[i].lossDb);
        if (i > 0)
            checkLoss(table, points[i - 1].hz + (points[i].hz - points[i - 1].hz) / 3.0);
    }
    checkLoss(table, table.lowestHz() - 1.0);
    checkLoss(table, table.highestHz() * 2.0 + 1.0);
    checkLoss(table, probe);
    checkOffset(table, points.first().hz);
    checkOffset(table, points.last().hz);
    checkOffset(table, probe);
    FUZZ_CHECK(OffsetRange::pointsOutsideNote(table).size() <= 2 * longestNote);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    // The first eight bytes, as a double, are also a frequency to look up.
    double probe = 0.0;
    if (size >= sizeof probe)
        std::memcpy(&probe, data, sizeof probe);
    check(parseColumnTable(input), input, probe);
    check(parseTouchstone(input), input, probe);
    return 0;
}
