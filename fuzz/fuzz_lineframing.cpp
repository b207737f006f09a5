// The framing of reply lines: the input is the raw byte stream from the instrument, fed to the
// receiver whole, at every byte and in chunks of pseudo-random sizes, as a port delivers it.
#include "fuzzsupport.h"
#include "linereceiver.h"
#include "replyrules.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <vector>

using namespace ReplyRules;

namespace {

const QString awaitedHeaders[]
    = {QString(),         idnHeader(),          frequencyHeader(),    offsetHeader(),
       powerUnitHeader(), measureStateHeader(), averageCountHeader(), measurementHeader(),
       procedureHeader()};

struct Outcome
{
    bool taken = false; // a line was taken before the stream ended
    QString firstLine;
};

std::vector<int> chunkSizes(const QByteArray &stream, int mode)
{
    std::vector<int> sizes;
    const int total = stream.size();
    if (mode == 0) {
        sizes.push_back(total);
    } else if (mode == 1) {
        sizes.assign(size_t(total), 1);
    } else {
        // The same input always splits the same way, so a failure reproduces.
        quint32 state = 2166136261u ^ quint32(mode);
        for (char c : stream)
            state = (state ^ quint8(c)) * 16777619u;
        for (int done = 0; done < total;) {
            state = state * 1103515245u + 12345u;
            const int size = qMin(total - done, 1 + int((state >> 16) % 97));
            sizes.push_back(size);
            done += size;
        }
    }
    return sizes;
}

// Feeds the stream as a read does: after each chunk, a line is taken if one is complete, or the
// held text is dropped once it passes the bound.
Outcome feed(const QByteArray &stream, const std::vector<int> &sizes, const QString &header)
{
    LineReceiver receiver;
    Outcome outcome;
    // The raw bytes the bound counts: of the partial line, and of the longest line completed
    // since the receiver was last emptied. NULs count, and so do the bytes dropped after them.
    int partial = 0;
    int longest = 0;
    bool atLineStart = true;
    int pos = 0;
    for (int size : sizes) {
        const QByteArray chunk = stream.mid(pos, size);
        pos += size;
        receiver.append(chunk);
        // Flow control carries nothing anywhere, a NUL before a line's text is a filler, a NUL
        // after it ends the chunk's text; every byte counts, with the line it stands in.
        int start = 0;
        for (int i = 0; i < chunk.size(); ++i) {
            const char c = chunk.at(i);
            if (c == LineReceiver::xon || c == LineReceiver::xoff)
                continue;
            if (c == '\0') {
                if (atLineStart)
                    continue;
                break;
            }
            const bool lineEnd = c == '\n';
            atLineStart = lineEnd
                || (atLineStart
                    && (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '>'));
            if (lineEnd) {
                longest = qMax(longest, partial + i - start);
                partial = 0;
                start = i + 1;
            }
        }
        partial += chunk.size() - start;

        QString line;
        if (receiver.takeReply(header, line)) {
            FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
            FUZZ_CHECK(!isStaleLine(line, header));
            FUZZ_CHECK(line.size() <= LineReceiver::byteLimit);
            FUZZ_CHECK(receiver.isEmpty());
            if (!outcome.taken) {
                outcome.taken = true;
                outcome.firstLine = line;
            }
            partial = longest = 0;
            atLineStart = true;
        } else {
            // Held text is dropped exactly when a line, or the partial one, passed the bound.
            const bool overflowed = receiver.overflowed();
            FUZZ_CHECK(overflowed
                       == (longest > LineReceiver::byteLimit || partial > LineReceiver::byteLimit));
            if (overflowed) {
                FUZZ_CHECK(receiver.isEmpty());
                partial = longest = 0;
                atLineStart = true;
            } else {
                // Only stale lines were passed over; what is left is the partial line.
                FUZZ_CHECK(!receiver.text().contains(QLatin1Char('\n')));
                longest = 0;
            }
        }
        // Whatever is still held is within the bound.
        FUZZ_CHECK(receiver.text().size() <= LineReceiver::byteLimit);
    }
    return outcome;
}

// An invalid sequence becomes one or more U+FFFD, and how many depends on where the stream was
// split (Qt's decoder); every other character must come out the same.
QString withReplacementRunsJoined(QString text)
{
    static const QRegularExpression run(QStringLiteral("\\x{FFFD}+"));
    return text.replace(run, QString(QChar::ReplacementCharacter));
}

// The text a stream decodes to does not depend on where the port split it.
void checkDecodingSplitFree(const QByteArray &stream, const std::vector<int> &sizes)
{
    LineReceiver whole;
    whole.append(stream);
    LineReceiver split;
    int pos = 0;
    for (int size : sizes) {
        split.append(stream.mid(pos, size));
        pos += size;
    }
    if (split.text() == whole.text())
        return;
    FUZZ_CHECK(withReplacementRunsJoined(split.text()) == withReplacementRunsJoined(whole.text()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 3 * LineReceiver::byteLimit)
        return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data), int(size));
    const QString &header = awaitedHeaders[size % (sizeof awaitedHeaders / sizeof *awaitedHeaders)];
    // A NUL ends the text of its chunk, so only a stream without one reads alike however split.
    const bool splitFree = !stream.contains('\0');

    const Outcome reference = feed(stream, chunkSizes(stream, 0), header);
    for (int mode = 1; mode <= 3; ++mode) {
        if (mode == 1 && size > 256)
            continue; // byte by byte only for short streams: it costs a chunk per byte
        const std::vector<int> sizes = chunkSizes(stream, mode);
        const Outcome outcome = feed(stream, sizes, header);
        if (!splitFree)
            continue;
        checkDecodingSplitFree(stream, sizes);
        if (size <= size_t(LineReceiver::byteLimit)) {
            FUZZ_CHECK(outcome.taken == reference.taken);
            FUZZ_CHECK(withReplacementRunsJoined(outcome.firstLine)
                       == withReplacementRunsJoined(reference.firstLine));
        }
    }
    return 0;
}
