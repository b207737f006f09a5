#pragma once

#include <optional>

#include <QString>

// The operator tools' own settings, kept in an INI file of their own beside the panel's
// five-line settings file, which they leave exactly as it is.
struct OperatorSettings
{
    std::optional<double> upperLimit;
    std::optional<double> lowerLimit;
    // Reopen the same port by itself after an unplug closed the link; off unless chosen.
    bool autoReconnect = false;
    // Where the panel serves its metrics to Prometheus ("PORT" or "HOST:PORT"); empty: off.
    QString metricsAddress;
    // Where the panel serves remote control over SCPI ("PORT" or "HOST:PORT"); empty: off.
    QString remoteAddress;
    // The only clients remote control serves: addresses and ADDRESS/PREFIX ranges separated by
    // commas or spaces, as typed; empty: any client.
    QString remoteAllow;
    // Whether the same is served over VXI-11 too, beside it; off unless chosen.
    bool remoteVxi11 = false;
    // Whether the operator is asked to take the RF signal off the sensor before a zero, and to
    // connect it to the reference output before a calibration; on unless declined in the box.
    bool askBeforeZero = true;
    bool askBeforeCalibration = true;
    // A numeric record (UTC time, dBm and W as plain numbers, every setting) beside the day
    // file; off unless chosen.
    bool numericRecord = false;

    static QString fileName() { return QStringLiteral("operator.ini"); }

    // Reads the file in `folder`; a missing file or missing keys give the defaults above, and
    // a limit that is not a finite number is off.
    static OperatorSettings load(const QString &folder);
    // Writes the file in `folder`; false when it could not be written.
    bool save(const QString &folder) const;
};
