#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The generator's end of liblxi (VXI-11, or the raw socket), living on a thread of its own:
// every call into liblxi blocks, so none is made on the caller's thread. Its slots are reached
// by queued calls and run in the order posted; each answers by a signal carrying the session it
// belongs to, so that what comes back from a session given up is known as such.
class LxiLink : public QObject
{
    Q_OBJECT

public:
    explicit LxiLink(QObject *parent = nullptr);
    ~LxiLink() override;

    // Blocking, on the link's thread.
    void open(quint64 session, const QByteArray &host, int port, const QByteArray &device,
              bool vxi11, int timeoutMs);
    // A line out; with query, the reply line back.
    void exchange(quint64 session, const QByteArray &line, bool query, int timeoutMs);
    // A line out with no reply to wait for, whatever session asked.
    void writeNow(const QByteArray &line, int timeoutMs);
    void close();

signals:
    void opened(quint64 session, bool ok, const QString &reason);
    void replied(quint64 session, const QString &line);
    void failed(quint64 session, const QString &reason);

private:
    int device = -1;
    bool vxi11 = true;
    quint64 openSession = 0;
};
