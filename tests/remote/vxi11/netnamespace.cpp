/*
 * Moves the process into new network and mount namespaces, covers /run with an empty tmpfs and
 * brings lo up, returning at the first step that fails.
 */
#include "netnamespace.h"

#include <cerrno>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString failed(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

QString enterOwnNetwork()
{
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return failed("unshare");
    // A new mount namespace can still share mount events with the old one; without this the tmpfs
    // could appear on the machine's own /run.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("mount --make-rprivate /");
    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        return failed("mount tmpfs /run");
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket < 0)
        return failed("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = ::ioctl(socket, SIOCGIFFLAGS, &request) == 0
        && (request.ifr_flags |= IFF_UP, ::ioctl(socket, SIOCSIFFLAGS, &request) == 0);
    // Built before close(), which may change errno.
    const QString why = up ? QString() : failed("ip link set lo up");
    ::close(socket);
    return why;
}
