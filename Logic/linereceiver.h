#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

class QTextDecoder;

// The text received from the instrument and not yet taken as a reply line: bytes are decoded as
// UTF-8 across chunk boundaries, fillers (flow control, NULs before a line) are dropped, text
// ends at a NUL after it in each chunk, and the raw bytes held are counted against a bound. Knows nothing of the port; SerialLogic feeds it.
class LineReceiver
{
public:
    // No more than this many bytes (NULs included) are received for one line, its line end not
    // counted: a longer line is never taken.
    static constexpr int byteLimit = 4096;
    // Software flow control, which some adapters and instruments put between lines.
    static constexpr char xon = 0x11;
    static constexpr char xoff = 0x13;

    LineReceiver();
    ~LineReceiver();
    LineReceiver(const LineReceiver &) = delete;
    LineReceiver &operator=(const LineReceiver &) = delete;

    void append(const QByteArray &bytes);
    void clear();
    // Nothing held, not even bytes that decoded to no text (NULs, half a character).
    bool isEmpty() const
    {
        return buffer.isEmpty() && lineBytes.isEmpty() && partialLineBytes == 0;
    }
    const QString &text() const { return buffer; }

    // Takes the first complete line that is not stale for header and the command just sent (see
    // ReplyRules::isStaleLine), without its line end (the carriage return and blanks before it
    // included) and without fillers before it (blanks, a prompt); stale lines before it are
    // passed over.
    // Everything after the line taken is dropped with it.
    bool takeReply(const QString &header, QString &line, const QString &command = QString());

    // True, and the text dropped, once more than byteLimit bytes came without a line end, or a
    // line longer than that stopped takeReply.
    bool overflowed();

private:
    QString buffer;
    // Raw bytes of each complete line in buffer, in order, and of the partial line after them:
    // what the bound counts, whatever the text decoded to. Lines passed over leave the count.
    QVector<int> lineBytes;
    int partialLineBytes = 0;
    // The partial line holds no text yet (only fillers): a NUL there is a filler too.
    bool partialTextEmpty = true;
    bool lineTooLong = false;
    // Carries a character split between two chunks over to the next one.
    std::unique_ptr<QTextDecoder> decoder;
};
