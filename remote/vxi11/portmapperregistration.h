#pragma once

#include <QObject>

#include <atomic>
#include <thread>

// The VXI-11 core program entered with the portmapper (rpcbind) for TCP on the port served, so
// that clients find it by the instrument's address alone. Asking the portmapper blocks, so it
// is asked on a thread of its own; without one running the answer is a refusal at once.
class PortmapperRegistration : public QObject
{
    Q_OBJECT

public:
    explicit PortmapperRegistration(QObject *parent = nullptr);
    // Takes the entry out again.
    ~PortmapperRegistration() override;

    void start(quint16 port);
    // Waits for the registration under way, then takes the entry out if it was made.
    void stop();

signals:
    // After start(): whether the portmapper took the entry.
    void finished(bool registered);

private:
    std::thread worker;
    std::atomic<bool> registered{false};
};
