#pragma once

#include "lanservices.h"
#include "statuspage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class MdnsAdvertiser;
class MetricsPublisher;
class RemoteMeter;
class RemoteServer;
class Vxi11Server;
class QTimer;
struct LanSnapshot;

// The instrument on the lab's network, in both programs: the LXI identification document and the
// status page on the HTTP endpoint beside the metrics, and the mDNS announcement of every server
// that is reachable from beyond this computer (one on loopback is no one else's to find): the raw
// SCPI socket (_scpi-raw._tcp), VXI-11 (_vxi-11._tcp) and the HTTP endpoint (_lxi._tcp,
// _http._tcp), each with the instrument's identity. What is served and who the instrument is are
// followed as they change: an instrument opened or replaced is announced anew.
class LanSite : public QObject
{
    Q_OBJECT

public:
    explicit LanSite(RemoteMeter *meter, QObject *parent = nullptr);
    ~LanSite() override;

    // The HTTP endpoint the pages are served on (from its thread); its port is followed.
    void setMetrics(MetricsPublisher *publisher);
    // The raw socket server and the host it listens on (it does not tell); none: not served.
    void setScpi(RemoteServer *server, const QString &host);
    void setVxi11(Vxi11Server *server);

    // What is announced now; for the log and the tests.
    LanServices announced() const { return announcedServices; }

public slots:
    // Takes in what the servers and the instrument hold now, and announces any change. Every
    // half second by itself; the owner calls it too the moment an instrument is opened, so that
    // no client that has seen it open is shown the one before.
    void refresh();

private:
    RemoteMeter *meter;
    QPointer<RemoteServer> scpi;
    QString scpiHost;
    QPointer<Vxi11Server> vxi11;
    MetricsPublisher *metrics = nullptr;
    std::shared_ptr<LanSnapshot> snapshot;
    MdnsAdvertiser *advertiser = nullptr;
    QTimer *follow;
    LanServices announcedServices;
};
