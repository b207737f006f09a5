#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// One accepted TCP connection on its socket descriptor, without Qt's socket classes: those end
// the whole connection once the client has sent all it will (shutdown of its sending side, as
// "nc -N" does), and a client that has done so is still owed its replies. Here the two
// directions end apart: the input ends, the output goes on until closed.
class RemoteConnection : public QObject
{
    Q_OBJECT

public:
    // Takes the descriptor over, non-blocking.
    explicit RemoteConnection(qintptr descriptor, QObject *parent = nullptr);
    ~RemoteConnection() override;

    // "ADDRESS:PORT" of the client, "[ADDRESS]:PORT" for IPv6 (IPv4 in IPv6 as IPv4).
    QString peer() const { return peerText; }

    // Up to max bytes of what the client sent; empty when nothing is there yet, at the end of
    // its input, or once closed.
    QByteArray read(int max);
    // The client sends no more: everything before its end has been read.
    bool inputEnded() const { return ended; }
    // While off, what the client sends stays in the kernel (and the client's own sending stops
    // once the window is full).
    void setReading(bool on);

    // Sent at once as far as the kernel takes it, the rest as it drains.
    void write(const QByteArray &bytes);
    qint64 bytesToWrite() const { return pending.size(); }
    // Closes once everything written is out.
    void closeWhenWritten();
    // Closes now; what was not sent is lost.
    void abort();
    bool isOpen() const { return descriptor >= 0; }

signals:
    void readyRead();
    void bytesWritten();
    // The connection ended, by either side or by an error; once, on a later turn of the event
    // loop.
    void closed();

private:
    void flush();
    void shut();

    int descriptor = -1;
    QString peerText;
    QSocketNotifier *readable = nullptr;
    QSocketNotifier *writable = nullptr;
    QByteArray pending;
    bool ended = false;
    bool closing = false;
};
