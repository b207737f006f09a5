#pragma once

#include "sentreplies.h"

#include <QJsonObject>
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

// The "watts" scenario's readings (READ? and FETCH? in watts, then READ? after the switch back
// to dBm), each looked for among the first readings the instrument sent after it was asked;
// empty when every one is there, else the first that is not.
inline QString wattsReadingNotSent(const QJsonObject &got, const QString &states)
{
    const struct
    {
        const char *reply;
        const char *asked;
        const char *unit;
        int count;
    } replies[] = {{"read", "asked_us", "W", 2},
                   {"fetch", "asked_us", "W", 3},
                   {"read_after", "asked_after_us", "dBm", 2}};
    for (const auto &r : replies) {
        const QString value = inItsForm(got.value(r.reply).toString(), QLatin1String(r.unit));
        const QStringList sent = readingsAfter(states, qint64(got.value(r.asked).toDouble()),
                                               QLatin1String(r.unit), r.count);
        if (!sent.contains(value))
            return QStringLiteral("%1 %2 not in %3").arg(r.reply, value, sent.join(' '));
    }
    return QString();
}
