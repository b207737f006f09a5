#pragma once

#include "sentreplies.h"

#include <QStringList>

#include <cmath>

// The first count readings the simulated instrument sent after askedUs, each as a remote client
// gets it in unit: "W" in the server's form (four decimals, exponent), "dBm" with two decimals.
// A reading the instrument sent in the other unit stays in the list in a form no reply has, so
// that a reply in the wrong unit never passes.
inline QStringList readingsAfter(const QString &states, qint64 askedUs, const QString &unit,
                                 int count = 2)
{
    QStringList texts;
    for (const SentReply &reply : readSentReplies(states)) {
        if (reply.request != "GET?" || reply.reading.isEmpty() || reply.sentUs <= askedUs)
            continue;
        if (reply.unit != unit)
            texts << QStringLiteral("(%1 dBm sent in %2)").arg(reply.reading, reply.unit);
        else if (unit == QLatin1String("W"))
            texts << QString::number(std::pow(10.0, (reply.reading.toDouble() - 30.0) / 10.0), 'E',
                                     4);
        else
            texts << reply.reading;
        if (texts.size() == count)
            break;
    }
    return texts;
}

// A reply as readingsAfter() gives it: dBm to two decimals, watts as they came.
inline QString inItsForm(const QString &reply, const QString &unit)
{
    return unit == QLatin1String("W") ? reply : QString::number(reply.toDouble(), 'f', 2);
}
