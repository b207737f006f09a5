#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

class QtAvahiPoll;
struct AvahiClient;
struct AvahiEntryGroup;

// Announces services over mDNS/DNS-SD through the system's avahi-daemon, on the Qt event loop.
// The daemon need not run: without it the announcement waits for it (one notice in the log),
// and one that restarts gets the services again. A name taken by another host becomes the
// daemon's next alternative ("NAME #2").
class MdnsAdvertiser : public QObject
{
    Q_OBJECT

public:
    struct Service
    {
        QByteArray type; // "_scpi-raw._tcp"
        int port = 0;
        QList<QByteArray> txt; // "key=value" strings

        bool operator==(const Service &other) const
        {
            return type == other.type && port == other.port && txt == other.txt;
        }
    };

    explicit MdnsAdvertiser(QObject *parent = nullptr);
    ~MdnsAdvertiser() override;

    // Announces exactly these services under name from now on; none withdraws them all.
    void advertise(const QByteArray &name, const QList<Service> &services);
    // The name the services are announced under (an alternative after a collision).
    QByteArray announcedName() const { return currentName; }

signals:
    // The daemon has announced the services under name.
    void established(const QByteArray &name);

private:
    friend struct MdnsCallbacks;

    void clientChanged(AvahiClient *changed, int state);
    void groupChanged(int state);
    void connectDaemon();
    void reconnectLater();
    void register_();
    void renameAfterCollision();

    std::unique_ptr<QtAvahiPoll> poll;
    AvahiClient *client = nullptr;
    AvahiEntryGroup *group = nullptr;
    QByteArray wantedName;
    QByteArray currentName;
    QList<Service> services;
    bool waitingNoticed = false;
};
