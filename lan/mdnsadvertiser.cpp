/*
 * Keeps the wanted name and services, and registers them with avahi-daemon whenever the client is
 * running. advertise() stores the wish and connects when there is first something to announce;
 * after that the daemon's callbacks drive the work. clientChanged() registers once the daemon is
 * ready and reconnects after it has gone, while groupChanged() reports success or moves on to
 * another name. Both rely on register_(), which rebuilds the entry group from the stored state, so
 * a lost connection or a changed name needs no record of what was announced before.
 */
#include "mdnsadvertiser.h"

#include "qtavahipoll.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <QDebug>
#include <QTimer>

// Avahi's callbacks, with the exact types it calls them with.
struct MdnsCallbacks
{
    // Avahi takes plain C function pointers; self is the advertiser given when the client or the
    // group was created.
    static void client(AvahiClient *client, AvahiClientState state, void *self)
    {
        static_cast<MdnsAdvertiser *>(self)->clientChanged(client, state);
    }
    static void group(AvahiEntryGroup *, AvahiEntryGroupState state, void *self)
    {
        static_cast<MdnsAdvertiser *>(self)->groupChanged(state);
    }
};

MdnsAdvertiser::MdnsAdvertiser(QObject *parent)
    : QObject(parent)
    , poll(std::make_unique<QtAvahiPoll>())
{ }

// The client is freed in the body, while the poll member still exists: Avahi gives back its
// watches and timeouts through it.
MdnsAdvertiser::~MdnsAdvertiser()
{
    if (client)
        avahi_client_free(client); // frees the group too
}

void MdnsAdvertiser::advertise(const QByteArray &name, const QList<Service> &wanted)
{
    // The same wish again must do nothing, since callers may repeat it often and each registration
    // resets the group.
    if (name == wantedName && wanted == services)
        return;
    const bool renamed = name != wantedName;
    wantedName = name;
    // A name changed by a collision is kept while the wanted name stays the same: with "OMX731 #2"
    // in use, a new port is announced under "OMX731 #2" too. Only a new wanted name starts afresh.
    if (renamed || currentName.isEmpty())
        currentName = name;
    services = wanted;
    if (!client) {
        // No registration here: clientChanged() does it when the client reports that it is
        // running.
        if (!services.isEmpty())
            connectDaemon();
        return;
    }
    register_();
}

void MdnsAdvertiser::connectDaemon()
{
    int error = 0;
    // Without a daemon the client waits for one (AVAHI_CLIENT_CONNECTING) instead of failing.
    client = avahi_client_new(poll->poll(), AVAHI_CLIENT_NO_FAIL, &MdnsCallbacks::client, this,
                              &error);
    if (!client && !waitingNoticed)
        qInfo().noquote() << QStringLiteral("no mDNS announcement: %1")
                                 .arg(QString::fromUtf8(avahi_strerror(error)));
    // Asked again at the next change, in silence.
    waitingNoticed = waitingNoticed || !client;
}

void MdnsAdvertiser::reconnectLater()
{
    // Put off to the event loop because the caller is inside the old client's own callback, which
    // must return before that client is freed. With this object as context, the call is dropped if
    // the advertiser is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (client)
            avahi_client_free(client);
        client = nullptr;
        // The group was freed along with its client, so the pointer must go too; register_() then
        // makes a new one.
        group = nullptr;
        connectDaemon();
    });
}

void MdnsAdvertiser::clientChanged(AvahiClient *changed, int state)
{

    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        client = changed; // also while avahi_client_new has not returned yet
        waitingNoticed = false;
        // Needs the client member set above, as register_() returns at once without it.
        register_();
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The host's own name is being settled; the services follow it once it runs.
        if (group)
            avahi_entry_group_reset(group);
        break;
    case AVAHI_CLIENT_CONNECTING:
        if (!waitingNoticed)
            qInfo() << "no avahi-daemon yet: the mDNS announcement waits for one";
        waitingNoticed = true;
        break;
    case AVAHI_CLIENT_FAILURE:
        if (avahi_client_errno(changed) == AVAHI_ERR_DISCONNECTED) {
            qInfo() << "avahi-daemon went away: the mDNS announcement waits for it";
            // Set before reconnecting, so that the new client's connecting state does not log a
            // second notice.
            waitingNoticed = true;
            reconnectLater();
        } else {
            qWarning().noquote() << QStringLiteral("mDNS announcement failed: %1")
                                        .arg(QString::fromUtf8(
                                            avahi_strerror(avahi_client_errno(changed))));
        }
        break;
    }
}

void MdnsAdvertiser::groupChanged(int state)
{

    switch (AvahiEntryGroupState(state)) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        qInfo().noquote() << QStringLiteral("announced on the network (mDNS) as \"%1\"")
                                 .arg(QString::fromUtf8(currentName));
        emit established(currentName);
        break;
    case AVAHI_ENTRY_GROUP_COLLISION:
        renameAfterCollision();
        break;
    case AVAHI_ENTRY_GROUP_FAILURE:
        qWarning().noquote() << QStringLiteral("mDNS announcement failed: %1")
                                    .arg(QString::fromUtf8(
                                        avahi_strerror(avahi_client_errno(client))));
        break;
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING:
        break;
    }
}

void MdnsAdvertiser::renameAfterCollision()
{
    // Avahi allocates the new name, as "OMX731 #2" for "OMX731" and "OMX731 #3" after that. The
    // assignment to currentName copies it, so it can be freed at once. wantedName is left alone,
    // or the next advertise() would see a changed name.
    char *next = avahi_alternative_service_name(currentName.constData());
    qInfo().noquote() << QStringLiteral("the name \"%1\" is taken on the network; announcing as "
                                        "\"%2\"")
                             .arg(QString::fromUtf8(currentName), QString::fromUtf8(next));
    currentName = next;
    avahi_free(next);
    // Registers from the event loop, because this method is called from the group's callback or
    // from the middle of register_() itself.
    QTimer::singleShot(0, this, &MdnsAdvertiser::register_);
}

void MdnsAdvertiser::register_()
{
    // Nothing is lost by leaving here: the name and services are stored, and clientChanged() calls
    // again when the client runs.
    if (!client || avahi_client_get_state(client) != AVAHI_CLIENT_S_RUNNING)
        return;
    // Emptying the group withdraws what it announced, so with no services left the return below is
    // all a withdrawal takes.
    if (group)
        avahi_entry_group_reset(group);
    if (services.isEmpty())
        return;
    if (!group) {
        group = avahi_entry_group_new(client, &MdnsCallbacks::group, this);
        if (!group) {
            qWarning().noquote() << QStringLiteral("mDNS announcement failed: %1")
                                        .arg(QString::fromUtf8(
                                            avahi_strerror(avahi_client_errno(client))));
            return;
        }
    }
    for (const Service &service : qAsConst(services)) {
        AvahiStringList *txt = nullptr;
        // Prepending in reverse keeps the strings in their order.
        for (auto it = service.txt.crbegin(); it != service.txt.crend(); ++it)
            txt = avahi_string_list_add_arbitrary(
                txt, reinterpret_cast<const uint8_t *>(it->constData()), size_t(it->size()));
        // Any interface and any protocol; the null domain and host leave both to the daemon's
        // defaults.
        const int error = avahi_entry_group_add_service_strlst(
            group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
            currentName.constData(), service.type.constData(), nullptr, nullptr,
            uint16_t(service.port), txt);
        // The list stays ours after the call, and is freed before the error is looked at so that
        // every way out is covered.
        avahi_string_list_free(txt);
        if (error == AVAHI_ERR_COLLISION) {
            renameAfterCollision();
            return;
        }
        if (error < 0) {
            qWarning().noquote() << QStringLiteral("cannot announce %1 on port %2: %3")
                                        .arg(QString::fromUtf8(service.type))
                                        .arg(service.port)
                                        .arg(QString::fromUtf8(avahi_strerror(error)));
            // Leaves before the commit, so one refused service keeps the whole set from being
            // announced.
            return;
        }
    }
    // Entries are published only by the commit; its outcome comes later, through groupChanged().
    const int error = avahi_entry_group_commit(group);
    if (error < 0)
        qWarning().noquote() << QStringLiteral("mDNS announcement failed: %1")
                                    .arg(QString::fromUtf8(avahi_strerror(error)));
}
