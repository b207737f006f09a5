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
    receivedBytes += bytes.size();
    // Text ends at a NUL: the rest of that chunk is dropped.
    const int nul = bytes.indexOf('\0');
    buffer += decoder->toUnicode(nul < 0 ? bytes : bytes.left(nul));
}

void LineReceiver::clear()
{
    buffer.clear();
    receivedBytes = 0;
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
        if (!ReplyRules::isLateReply(buffer.left(end), header)) {
            // Only the first line counts; anything after it in the buffer is dropped with it.
            line = buffer.left(end);
            clear();
            return true;
        }
        // An earlier command's reply that came after its read gave up: the reply to this
        // command may still follow, in the same chunk or later.
        qDebug() << "discard late reply: " << buffer.left(end);
        buffer.remove(0, end + 1);
    }
}

bool LineReceiver::overflowed()
{
    if (receivedBytes <= byteLimit)
        return false;
    qWarning() << "receive buffer overflow: discarded" << receivedBytes
               << "bytes without a line end";
    clear();
    return true;
}
