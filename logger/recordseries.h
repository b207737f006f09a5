#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// What a day's record held, as series for Prometheus: the power (rows with a reading only), the
// frequency in hertz and the offset in dB, each value the text the record wrote it with, so
// that it goes on unchanged. Every series is in time order, one value a second at most.
struct RecordSeries
{
    struct Point
    {
        qint64 seconds = 0; // since the epoch, UTC
        QByteArray value;
    };
    QVector<Point> power;
    QVector<Point> frequency;
    QVector<Point> offset;
    int rowsOutOfForm = 0; // lines that are neither the header nor a row, left out
    int rowsAtSameTime = 0; // rows whose time an earlier row of the file had, left out

    // A numeric record (NumericRecorder, "<day>-numeric.csv"): UTC times, plain numbers.
    static RecordSeries fromNumericRecord(const QByteArray &text);
    // A day file (DataRecorder, "<day>.csv"): local times to the minute or the second, the
    // frequency in GHz, the power with its unit. A time the local clock had twice (the hour
    // put back in autumn) is read as its first, so those rows fall behind the earlier ones.
    static RecordSeries fromDayFile(const QByteArray &text);
    // Is text a numeric record (by its header)?
    static bool isNumericRecord(const QByteArray &text);
    // "12.345678" GHz as "12345678000" Hz, digit by digit; empty when it is no such number.
    static QByteArray hertzOfGigahertz(const QByteArray &gigahertz);
};
