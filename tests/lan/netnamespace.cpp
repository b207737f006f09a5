/*
 * Builds a private network with its own D-Bus and avahi-daemon by driving command-line tools
 * through QProcess. An unshare process, the holder, keeps the network namespace open, and launch()
 * puts each later program into it with nsenter by the holder's process id, so start() has to come
 * before launch() or run(). What launch() starts goes into one list, which run() reads through and
 * the destructor works off from the back. When a step of start() fails, the reason is left in why
 * and start() returns false.
 */
#include "netnamespace.h"

#include <QFile>
#include <QTest>

namespace {

// The %1 is filled in by start() with the path that busAddress() also gives, so daemon and clients
// meet at the same socket. The policy lets any user own any name, which avahi-daemon needs to
// claim its own.
const char *busConfig
    = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

// Limited to veth-a, and without the host's own HINFO and workstation records, so that a browse
// finds what the programs under test announce. The bus must stay enabled: the clients reach the
// daemon through it.
const char *avahiConfig = R"([server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=veth-a
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
)";

// A short write counts as a failure. The file is closed on return, before the daemon that reads it
// is started.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

NetNamespace::NetNamespace() = default;

NetNamespace::~NetNamespace()
{
    // The daemons and programs first (in reverse), then the namespace's holder.
    for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
        QProcess &process = **it;
        // Programs that run() waited for have ended but are still in the list.
        if (process.state() == QProcess::NotRunning)
            continue;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // sleep has nothing to save, so it is killed at once.
    if (holder.state() != QProcess::NotRunning) {
        holder.kill();
        holder.waitForFinished(5000);
    }
}

QString NetNamespace::unavailable()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")});
    // waitForFinished() is also false when unshare cannot be started, so a missing tool counts as
    // unavailable too.
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        return QStringLiteral("network namespaces are not permitted here (unshare -n needs root): "
                              "%1")
            .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
    return QString();
}

QString NetNamespace::busAddress() const
{
    return QStringLiteral("unix:path=%1").arg(dir.filePath(QStringLiteral("bus.sock")));
}

// The returned pointer belongs to the list and stays valid while the list grows, since the vector
// moves the unique_ptr and not the QProcess. It is null when nsenter could not be started.
QProcess *NetNamespace::launch(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without this the program would look for the machine's own system bus, whose socket file is
    // still visible: only the network is separate.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress());
    process->setProcessEnvironment(env);
    // nsenter enters the network namespace and becomes the program: its id is the program's.
    process->start(QStringLiteral("nsenter"),
                   QStringList{QStringLiteral("-t"), QString::number(holder.processId()),
                               QStringLiteral("-n"), QStringLiteral("--"), program}
                       + arguments);
    // This confirms nsenter alone. A program that nsenter cannot find shows up later, as a
    // non-zero exit code.
    if (!process->waitForStarted(5000))
        return nullptr;
    processes.push_back(std::move(process));
    return processes.back().get();
}

QByteArray NetNamespace::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess *process = launch(program, arguments);
    if (!process)
        return QByteArray();
    // On a timeout the program is killed, and what it had written so far is still returned.
    if (!process->waitForFinished(timeoutMs)) {
        process->kill();
        process->waitForFinished(5000);
    }
    return process->readAllStandardOutput();
}

bool NetNamespace::setUp(const QStringList &command)
{
    QProcess *process = launch(command.first(), command.mid(1));
    if (!process || !process->waitForFinished(10000) || process->exitCode() != 0) {
        why = QStringLiteral("%1 failed: %2")
                  .arg(command.join(QLatin1Char(' ')),
                       process ? QString::fromLocal8Bit(process->readAllStandardError())
                               : QStringLiteral("did not start"));
        return false;
    }
    return true;
}

bool NetNamespace::start()
{
    // The hour bounds the fixture's life: nsenter needs this process alive to find the namespace.
    holder.start(QStringLiteral("unshare"),
                 {QStringLiteral("-n"), QStringLiteral("sleep"), QStringLiteral("3600")});
    if (!dir.isValid() || !holder.waitForStarted(5000)) {
        why = QStringLiteral("unshare -n did not start");
        return false;
    }
    // unshare becomes sleep once the namespace is made; until then it is not the namespace.
    if (!QTest::qWaitFor(
            [&] {
                return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(holder.processId()))
                    .endsWith(QLatin1String("/sleep"));
            },
            5000)) {
        why = QStringLiteral("unshare -n did not make its namespace");
        return false;
    }
    const QString ip = QStringLiteral("ip");
    // A new namespace starts with its loopback down. Both ends of the veth pair have to be up, or
    // veth-a has no carrier. The chain stops at the first failure, whose reason setUp() has
    // stored.
    if (!setUp({ip, "link", "set", "lo", "up"})
        || !setUp({ip, "link", "add", "veth-a", "type", "veth", "peer", "name", "veth-b"})
        || !setUp({ip, "addr", "add", "10.200.0.1/24", "dev", "veth-a"})
        || !setUp({ip, "link", "set", "veth-a", "up"})
        || !setUp({ip, "link", "set", "veth-b", "up"}))
        return false;
    const QString bus = dir.filePath(QStringLiteral("bus.conf"));
    const QString avahi = dir.filePath(QStringLiteral("avahi.conf"));
    if (!writeFile(
            bus,
            QString::fromLatin1(busConfig).arg(dir.filePath(QStringLiteral("bus.sock"))).toUtf8())
        || !writeFile(avahi, avahiConfig)) {
        why = QStringLiteral("cannot write the configurations");
        return false;
    }
    // With --nofork the launched process is the daemon itself, so the destructor can end it. Its
    // socket file appearing ends the wait.
    if (!launch(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=%1").arg(bus), QStringLiteral("--nofork"),
                 QStringLiteral("--nopidfile")})
        || !QTest::qWaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("bus.sock"))); },
                            10000)) {
        why = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    QProcess *daemon = launch(QStringLiteral("avahi-daemon"),
                              {QStringLiteral("-f"), avahi, QStringLiteral("--no-drop-root"),
                               QStringLiteral("--no-chroot"), QStringLiteral("--no-rlimits")});
    if (!daemon) {
        why = QStringLiteral("avahi-daemon did not start (apt install avahi-daemon)");
        return false;
    }
    // Up once it answers on the bus, as every client will see it.
    if (!QTest::qWaitFor(
            [&] {
                // A daemon that died ends the wait early; the check after the wait tells this from
                // success.
                if (daemon->state() == QProcess::NotRunning)
                    return true;
                run(QStringLiteral("avahi-browse"),
                    {QStringLiteral("-tp"), QStringLiteral("_none._tcp")}, 5000);
                // run() appended avahi-browse to the list, so back() is that process. Nothing may
                // be launched between the two lines.
                return processes.back()->exitCode() == 0;
            },
            20000)
        || daemon->state() == QProcess::NotRunning) {
        why = QStringLiteral("avahi-daemon did not come up: %1")
                  .arg(QString::fromLocal8Bit(daemon->readAllStandardError()));
        return false;
    }
    return true;
}
