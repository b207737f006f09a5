/*
 * Reads a text record of sent replies into SentReply entries and supplies monotonic time in
 * microseconds. Each non-empty line is split into tab-separated name=value fields, and each value
 * is unescaped before it is stored. The first malformed line stops the read: earlier entries are
 * still returned, but *ok becomes false.
 */
#include "sentreplies.h"

#include "escapes.h"

#include <QFile>
#include <QList>

#include <time.h>

namespace {

// The simulator writes each field with its escapes; decoded by the same rules it wrote them.
bool unescape(const QByteArray &text, QByteArray &bytes)
{
    std::string decoded;
    if (!decodeEscapes(text.toStdString(), decoded))
        return false;
    bytes = QByteArray::fromStdString(decoded);
    return true;
}

bool parseEntry(const QByteArray &line, SentReply &entry)
{
    bool sent = false;
    // Splitting comes before decoding, so a tab or newline produced by an escape stays inside its
    // value.
    for (const QByteArray &field : line.split('\t')) {
        const int equals = field.indexOf('=');
        // Rejects an empty name as well as a missing '=', so a trailing tab fails the whole line.
        if (equals <= 0)
            return false;
        const QByteArray name = field.left(equals);
        QByteArray value;
        if (!unescape(field.mid(equals + 1), value))
            return false;
        const QString text = QString::fromUtf8(value);
        if (name == "sent")
            entry.sentUs = value.toLongLong(&sent);
        else if (name == "request")
            entry.request = value;
        else if (name == "reply")
            entry.reply = value;
        else if (name == "frequency")
            entry.frequency = text;
        else if (name == "offset")
            entry.offset = text;
        else if (name == "relative")
            entry.relative = text;
        else if (name == "averaging")
            entry.averaging = text;
        else if (name == "unit")
            entry.unit = text;
        else if (name == "reading")
            entry.reading = text;
        else if (name == "display")
            entry.display = text;
    }
    // A missing or non-numeric sent leaves the flag false; unknown names are ignored.
    return sent && !entry.frequency.isEmpty();
}

} // namespace

QVector<SentReply> readSentReplies(const QString &path, bool *ok)
{
    QVector<SentReply> entries;
    if (ok)
        *ok = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return entries;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A final newline yields an empty last piece.
        if (line.isEmpty())
            continue;
        SentReply entry;
        if (!parseEntry(line, entry)) {
            if (ok)
                *ok = false;
            break;
        }
        entries << entry;
    }
    return entries;
}

qint64 monotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying; 2 s and 1500999 ns give 2001500, dropping the remainder.
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
