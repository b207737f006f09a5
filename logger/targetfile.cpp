/*
 * Keeps one JSON target file in step with a serial number; the written flag lets remove(), which
 * the destructor also runs, delete only a file this object wrote.
 */
#include "targetfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

TargetFile::TargetFile(const QString &path, const QString &target)
    : filePath(path)
    , targetAddress(target)
{ }

TargetFile::~TargetFile()
{
    remove();
}

QString TargetFile::target(const MetricsAddress &served, int port)
{
    QString host = served.host;
    if (host == QLatin1String("0.0.0.0"))
        host = QStringLiteral("127.0.0.1");
    else if (host == QLatin1String("::"))
        host = QStringLiteral("::1");
    return MetricsAddress{host, port}.text();
}

QByteArray TargetFile::content(const QString &target, const QString &serial)
{
    QJsonObject labels;
    if (!serial.isEmpty())
        labels.insert(QStringLiteral("serial"), serial);
    const QJsonObject group{{QStringLiteral("targets"), QJsonArray{target}},
                            {QStringLiteral("labels"), labels}};
    return QJsonDocument(QJsonArray{group}).toJson(QJsonDocument::Indented);
}

bool TargetFile::write(const QString &serial)
{
    // An empty first serial equals the initial writtenSerial, so without the written check that
    // file would never be made.
    if (written && serial == writtenSerial)
        return true;
    // QSaveFile writes "<name>.XXXXXX" beside it, which a "*.json" pattern does not take, and
    // renames it over the file once whole.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(content(targetAddress, serial)) < 0
        || !file.commit()) {
        // written and writtenSerial still describe the earlier file, so the next call with this
        // serial tries again.
        error = file.errorString();
        return false;
    }
    written = true;
    writtenSerial = serial;
    error.clear();
    return true;
}

bool TargetFile::remove()
{
    if (!written)
        return true;
    QFile file(filePath);
    // A file already gone counts as removed; otherwise written stays true and a later call
    // retries.
    if (!file.remove() && file.exists()) {
        error = file.errorString();
        return false;
    }
    written = false;
    return true;
}
