#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One line of the simulator's --states file: a reply that went out and what the meter held
// when it made it (see sim/README.md).
struct SentReply
{
    qint64 sentUs = 0; // CLOCK_MONOTONIC, as monotonicMicroseconds()
    QByteArray request;
    QByteArray reply;
    QString frequency; // number and unit, "50MHz"
    QString offset; // dB, two decimals
    QString relative; // "ON" or "OFF"
    QString averaging;
    QString unit; // "dBm" or "W"
    QString reading; // for GET?: the measured dBm, two decimals; empty otherwise
    QString display; // for GET?: the meter's display text
};

// Every entry of a --states file, in the order the replies went out; a line out of form ends
// the list there (ok, when given, is then false).
QVector<SentReply> readSentReplies(const QString &path, bool *ok = nullptr);

// The clock of the sent= field.
qint64 monotonicMicroseconds();
