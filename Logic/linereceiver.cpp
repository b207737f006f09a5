#include "linereceiver.h"

#include "replyrules.h"

#include <QDebug>
#include <QTextCodec>

namespace {

QTextDecoder *newDecoder()
{
    return QTextCodec::codecForMib(106)->makeDecoder(); // UTF-8
}

} // namespace

LineReceiver::LineReceiver()
    : decoder(newDecoder())
{ }

LineReceiver::~LineReceiver() = default;

void LineReceiver::append(const QByteArray &bytes)
{
    // Text ends at a NUL: the rest of that chunk is dropped, but its bytes still count.
    const int nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    // A line end byte is never part of a multi-byte character, so the decoded text holds
    // exactly the line ends found here.
    int lineStart = 0;
    for (int end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', lineStart)) {
        lineBytes.append(partialLineBytes + end - lineStart);
        partialLineBytes = 0;
        lineStart = end + 1;
    }
    partialLineBytes += bytes.size() - lineStart;
    buffer += decoder->toUnicode(text);
}

void LineReceiver::clear()
{
    buffer.clear();
    lineBytes.clear();
    partialLineBytes = 0;
    lineTooLong = false;
    // Half a character left from the text dropped must not spoil the next line's first one.
    if (decoder->needsMoreData())
        decoder.reset(newDecoder());
}

bool LineReceiver::takeReply(const QString &header, QString &line)
{
    for (;;) {
        const int end = buffer.indexOf(QLatin1Char('\n'));
        if (end < 0)
            return false;
        if (!lineBytes.isEmpty() && lineBytes.first() > byteLimit) {
            lineTooLong = true; // overflowed() drops it with the rest
            return false;
        }
        const QString candidate = ReplyRules::withoutLineEnd(buffer.left(end));
        if (!ReplyRules::isStaleLine(candidate, header)) {
            // Only the first line counts; anything after it in the buffer is dropped with it.
            line = candidate;
            clear();
            return true;
        }
        // Not this command's reply (an earlier command's that came after its read gave up, the
        // tail of a line cut at a deadline): the reply to this command may still follow, in the
        // same chunk or later.
        qDebug() << "pass over stale line: " << candidate;
        buffer.remove(0, end + 1);
        if (!lineBytes.isEmpty())
            lineBytes.removeFirst();
    }
}

bool LineReceiver::overflowed()
{
    if (!lineTooLong && partialLineBytes <= byteLimit)
        return false;
    qWarning() << "receive buffer overflow: discarded"
               << (lineTooLong ? lineBytes.first() : partialLineBytes)
               << "bytes without a line end";
    clear();
    return true;
}
