#pragma once

#include <QByteArray>
#include <QList>

// ONC RPC's record marking on a stream (RFC 5531, section 11): each fragment behind a four-byte
// header that holds its length and, in its top bit, whether it ends the record.
class RpcRecordReader
{
public:
    // A record longer than this is refused: the connection is then to be closed.
    explicit RpcRecordReader(int recordLimit)
        : limit(recordLimit)
    { }

    // Takes bytes of the stream; false once a record went past the limit (nothing more is read).
    bool feed(const QByteArray &bytes);
    // The whole records read so far, in order.
    QList<QByteArray> takeRecords();

private:
    int limit;
    bool failed = false;
    QByteArray pending; // not yet a whole fragment
    QByteArray record; // fragments of the record under way
    QList<QByteArray> records;
};

// One message as a single fragment that ends its record.
QByteArray rpcRecord(const QByteArray &message);
