#pragma once

#include <QFile>
#include <QSet>
#include <QString>

// The readings a simulated instrument sent (its --sent file), each as "<dBm, two decimals>,
// <display text>": the form a record row carries them in.
inline QSet<QString> sentReadings(const QString &sentFile)
{
    QSet<QString> readings;
    QFile file(sentFile);
    if (!file.open(QIODevice::ReadOnly))
        return readings;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int header = line.indexOf("RETURN:GET ");
        if (header < 0)
            continue;
        const QList<QByteArray> fields = line.mid(header + 11).split(',');
        if (fields.size() != 2)
            continue;
        QByteArray power = fields.at(0);
        power.replace("dBm", "");
        bool ok = false;
        const double dBm = power.toDouble(&ok);
        if (ok)
            readings.insert(QString::number(dBm, 'f', 2) + QLatin1Char(',')
                            + QString::fromUtf8(fields.at(1)));
    }
    return readings;
}
