#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal in the event loop: the handler only writes a byte to a
// pipe, which a socket notifier watches.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;
    bool isInstalled() const { return notifier != nullptr; }

signals:
    void stopRequested(int signalNumber);

private slots:
    void readPipe();

private:
    QSocketNotifier *notifier = nullptr;
};
