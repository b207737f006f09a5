#pragma once

#include "metricsaddress.h"

#include <QByteArray>
#include <QString>

// A Prometheus file_sd target file naming this logger's metrics: one target group, its target
// the address served on and its label the instrument's serial number, so that one Prometheus
// with a file_sd_configs job over a folder of them finds every logger on a computer. Each write
// replaces the file whole (a temporary file in the same folder, renamed over it), so Prometheus
// never reads half of one; the file is removed when the object goes, at a stop.
class TargetFile
{
public:
    TargetFile(const QString &path, const QString &target);
    ~TargetFile();
    TargetFile(const TargetFile &) = delete;
    TargetFile &operator=(const TargetFile &) = delete;

    // Writes the file with serial as its label (none while empty) unless it already says so.
    // False, with the reason in errorString(), when it cannot be written.
    bool write(const QString &serial);
    // Removes what was written; true when nothing is left.
    bool remove();
    QString errorString() const { return error; }
    QString path() const { return filePath; }

    // What a scraper on this computer connects to: the address served on, an address that
    // takes every interface given as the loopback one, with the port the system picked.
    static QString target(const MetricsAddress &served, int port);
    // The file's JSON: [{"targets": [target], "labels": {"serial": serial}}].
    static QByteArray content(const QString &target, const QString &serial);

private:
    QString filePath;
    QString targetAddress;
    QString writtenSerial;
    bool written = false;
    QString error;
};
