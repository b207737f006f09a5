/*
 * Polls the meter and the servers, and turns their state into two things: a view for the HTTP
 * pages and a list of services for mDNS. The setters only store a source and call refresh(), which
 * rebuilds both from scratch. The page callbacks run in the endpoint's thread, so they read
 * nothing but the snapshot, whose mutex refresh() takes to replace the view.
 */
#include "lansite.h"

#include "lxiidentification.h"
#include "mdnsadvertiser.h"
#include "mdnsrecords.h"
#include "metricspublisher.h"
#include "metricsserver.h"
#include "remoteserver.h"
#include "vxi11server.h"

#include <QHostAddress>
#include <QTimer>

#include <mutex>

// What the pages show, copied in the owner's thread and read in the HTTP endpoint's.
struct LanSnapshot
{
    mutable std::mutex mutex;
    StatusView view;

    // Returns a copy, so the lock is released before a page is built from it.
    StatusView current() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return view;
    }
};

namespace {

bool beyondLoopback(const QString &host)
{
    const QHostAddress address(host);
    return !address.isNull() && !address.isLoopback();
}

} // namespace

LanSite::LanSite(RemoteMeter *meter, QObject *parent)
    : QObject(parent)
    , meter(meter)
    , snapshot(std::make_shared<LanSnapshot>())
    , follow(new QTimer(this))
{
    // The instrument and the servers tell no one of every change; half a second is soon enough
    // for a page and an announcement.
    follow->setInterval(500);
    connect(follow, &QTimer::timeout, this, &LanSite::refresh);
    follow->start();
}

LanSite::~LanSite() = default;

void LanSite::setMetrics(MetricsPublisher *publisher)
{
    metrics = publisher;
    // The callbacks hold the shared pointer and not this object, so the snapshot lives as long as
    // a page can still ask for it.
    const std::shared_ptr<const LanSnapshot> shown = snapshot;
    MetricsEndpoint &endpoint = publisher->httpEndpoint();
    endpoint.setPage("/lxi/identification",
                     {"text/xml; charset=utf-8", [shown](const QString &host) {
                          const StatusView view = shown->current();
                          return lxiIdentification(view.identity, view.served, host);
                      }});
    endpoint.setPage("/", {"text/html; charset=utf-8", [shown](const QString &host) {
                               return statusPage(shown->current(), host);
                           }});
    refresh();
}

void LanSite::setScpi(RemoteServer *server, const QString &host)
{
    scpi = server;
    scpiHost = host;
    refresh();
}

void LanSite::setVxi11(Vxi11Server *server)
{
    vxi11 = server;
    refresh();
}

void LanSite::refresh()
{
    StatusView view;
    view.state = meter->state();
    view.identity = LanIdentity::fromInstrument(view.state.identity);
    LanServices reachable;
    if (scpi && scpi->isListening()) {
        view.served.scpiPort = scpi->servingPort();
        view.clients += scpi->clientCount();
        if (beyondLoopback(scpiHost))
            reachable.scpiPort = view.served.scpiPort;
    }
    if (vxi11 && vxi11->isListening()) {
        view.served.vxi11Port = vxi11->corePort();
        view.clients += vxi11->linkCount();
        if (!vxi11->serverAddress().isLoopback())
            reachable.vxi11Port = view.served.vxi11Port;
    }
    if (metrics && metrics->isServing()) {
        view.served.httpPort = metrics->servingPort();
        if (beyondLoopback(metrics->httpEndpoint().host()))
            reachable.httpPort = view.served.httpPort;
    }
    {
        const std::lock_guard<std::mutex> lock(snapshot->mutex);
        snapshot->view = view;
    }

    QList<MdnsAdvertiser::Service> services;
    const auto add = [&](const QByteArray &type, int port) {
        if (port > 0)
            services << MdnsAdvertiser::Service{type, port, MdnsRecords::txt(view.identity, type)};
    };
    // One HTTP port is announced under two types; a port left at 0 adds nothing.
    add("_lxi._tcp", reachable.httpPort);
    add("_http._tcp", reachable.httpPort);
    add("_scpi-raw._tcp", reachable.scpiPort);
    add("_vxi-11._tcp", reachable.vxi11Port);
    announcedServices = reachable;
    // Nothing reaches the daemon while nothing is to be announced.
    if (!advertiser && services.isEmpty())
        return;
    // Once made, the advertiser is kept, so a later empty list still reaches it and withdraws what
    // was announced.
    if (!advertiser)
        advertiser = new MdnsAdvertiser(this);
    advertiser->advertise(MdnsRecords::serviceName(view.identity), services);
}
