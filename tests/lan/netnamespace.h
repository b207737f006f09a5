#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A network namespace of the test's own with a system D-Bus and an avahi-daemon in it, as root:
// loopback, and a veth pair whose veth-a (10.200.0.1) the daemon announces on. Nothing of the
// machine's own network, bus or daemon is touched; every process is the test's own, ended with
// the namespace.
class NetNamespace
{
public:
    NetNamespace();
    ~NetNamespace();
    NetNamespace(const NetNamespace &) = delete;
    NetNamespace &operator=(const NetNamespace &) = delete;

    // Why one cannot be made here; empty when it can.
    static QString unavailable();
    // Makes it, with its bus and daemon running; false with the reason in error().
    bool start();
    QString error() const { return why; }

    // A program started in the namespace, on its bus; the namespace ends it.
    QProcess *launch(const QString &program, const QStringList &arguments);
    // A program run to its end in the namespace (at most timeoutMs): its standard output.
    QByteArray run(const QString &program, const QStringList &arguments, int timeoutMs = 20000);
    QString busAddress() const;

private:
    bool setUp(const QStringList &command);

    QTemporaryDir dir;
    QProcess holder;
    std::vector<std::unique_ptr<QProcess>> processes;
    QString why;
};
