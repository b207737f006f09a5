/*
 * Cuts a byte stream into records and puts the mark on outgoing ones. Bytes gather in pending
 * until a fragment is whole, fragments gather in record until one is marked last, and finished
 * records wait for takeRecords.
 */
#include "rpcrecord.h"

#include <QtEndian>

namespace {

const quint32 lastFragment = 0x80000000u;
const int headerSize = 4;

} // namespace

bool RpcRecordReader::feed(const QByteArray &bytes)
{
    if (failed)
        return false;
    pending += bytes;
    int at = 0;
    while (pending.size() - at >= headerSize) {
        const quint32 header = qFromBigEndian<quint32>(pending.constData() + at);
        const qint64 length = header & ~lastFragment;
        // Checked on the header alone, before the fragment's bytes are gathered. With a limit of
        // 1000, 900 bytes held and a header of 200 are refused.
        if (length + record.size() > limit) {
            failed = true;
            pending.clear();
            record.clear();
            return false;
        }
        if (pending.size() - at - headerSize < length)
            break;
        record.append(pending.constData() + at + headerSize, int(length));
        at += headerSize + int(length);
        if (header & lastFragment) {
            records.append(record);
            record.clear();
        }
    }
    pending.remove(0, at);
    return true;
}

QList<QByteArray> RpcRecordReader::takeRecords()
{
    QList<QByteArray> taken;
    taken.swap(records);
    return taken;
}

QByteArray rpcRecord(const QByteArray &message)
{
    QByteArray out(headerSize, Qt::Uninitialized);
    // A message of 40 bytes gets the header 0x80000028.
    qToBigEndian<quint32>(lastFragment | quint32(message.size()), out.data());
    return out + message;
}
