#include "linereceiver.h"

#include "replyrules.h"

#include <QDebug>
#include <QTextCodec>

namespace {

QTextDecoder *newDecoder()
{
    return QTextCodec::codecForMib(106)->makeDecoder(); // UTF-8
}

// What ReplyRules::withoutLeadingFillers drops before a line: blanks and a prompt.
bool isLeadingFiller(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\v' || byte == '\f'
        || byte == '>';
}

} // namespace

LineReceiver::LineReceiver()
    : decoder(newDecoder())
{ }

LineReceiver::~LineReceiver() = default;

void LineReceiver::append(const QByteArray &bytes)
{
    // Bytes that carry no value go: flow control anywhere, NULs where a line begins (fillers
    // before a reply). A NUL after text ends the text of its chunk; the rest of that chunk is
    // dropped. Every byte still counts against the bound, each line's with its line.
    QByteArray text;
    text.reserve(bytes.size());
    bool atLineStart = partialTextEmpty;
    int rawLineStart = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        if (byte == xon || byte == xoff)
            continue;
        if (byte == '\0') {
            if (atLineStart)
                continue;
            break;
        }
        text.append(byte);
        // A prompt or blanks before a line hold no text of it: a NUL after them is a filler.
        const bool lineEnd = byte == '\n';
        atLineStart = lineEnd || (atLineStart && isLeadingFiller(byte));
        if (lineEnd) {
            lineBytes.append(partialLineBytes + i - rawLineStart);
            partialLineBytes = 0;
            rawLineStart = i + 1;
        }
    }
    partialTextEmpty = atLineStart;
    partialLineBytes += bytes.size() - rawLineStart;
    // A line end byte is never part of a multi-byte character, so the decoded text holds
    // exactly the line ends counted here.
    buffer += decoder->toUnicode(text);
}

void LineReceiver::clear()
{
    buffer.clear();
    lineBytes.clear();
    partialLineBytes = 0;
    partialTextEmpty = true;
    lineTooLong = false;
    // Half a character left from the text dropped must not spoil the next line's first one.
    if (decoder->needsMoreData())
        decoder.reset(newDecoder());
}

bool LineReceiver::takeReply(const QString &header, QString &line, const QString &command)
{
    for (;;) {
        const int end = buffer.indexOf(QLatin1Char('\n'));
        if (end < 0)
            return false;
        if (!lineBytes.isEmpty() && lineBytes.first() > byteLimit) {
            lineTooLong = true; // overflowed() drops it with the rest
            return false;
        }
        const QString candidate
            = ReplyRules::withoutLeadingFillers(ReplyRules::withoutLineEnd(buffer.left(end)));
        if (!ReplyRules::isStaleLine(candidate, header, command)) {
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
