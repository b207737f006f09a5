/*
 * Keeps the operator's choices in an INI file and brings them back as a plain value. Loading and
 * saving both go through OperatorIni, so the encoding agrees, and both spell out the same keys: a
 * new setting needs its key in each, with a default that matches the member's initialiser. A limit
 * takes two keys, a switch and a number, which a pair of helpers reads and writes.
 */
#include "operatorsettings.h"

#include "operatorini.h"

#include <cmath>

namespace {

// A limit counts only when its switch is on and its number is usable: enabled=true with dBm=abc
// gives no limit, not one at 0 dBm.
std::optional<double> readLimit(const QSettings &settings, const QString &key)
{
    if (!settings.value(key + QStringLiteral("/enabled"), false).toBool())
        return std::nullopt;
    bool ok = false;
    const double value = settings.value(key + QStringLiteral("/dBm")).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Switching a limit off leaves the number stored before in the file; the switch alone makes
// readLimit ignore it.
void writeLimit(QSettings &settings, const QString &key, const std::optional<double> &limit)
{
    settings.setValue(key + QStringLiteral("/enabled"), limit.has_value());
    if (limit)
        settings.setValue(key + QStringLiteral("/dBm"), *limit);
}

} // namespace

OperatorSettings OperatorSettings::load(const QString &folder)
{
    const OperatorIni settings(folder);
    OperatorSettings result;
    result.upperLimit = readLimit(settings, QStringLiteral("UpperLimit"));
    result.lowerLimit = readLimit(settings, QStringLiteral("LowerLimit"));
    result.autoReconnect = settings.value(QStringLiteral("Link/autoReconnect"), false).toBool();
    result.metricsAddress = settings.value(QStringLiteral("Metrics/address")).toString();
    result.remoteAddress = settings.value(QStringLiteral("Remote/address")).toString();
    // Written by hand without quotes, INI takes "a, b" for a list: the same entries still.
    const QVariant allow = settings.value(QStringLiteral("Remote/allow"));
    result.remoteAllow = allow.userType() == QMetaType::QStringList
        ? allow.toStringList().join(QStringLiteral(", "))
        : allow.toString();
    result.remoteVxi11 = settings.value(QStringLiteral("Remote/vxi11"), false).toBool();
    result.askBeforeZero
        = settings.value(QStringLiteral("Procedures/askBeforeZero"), true).toBool();
    result.askBeforeCalibration
        = settings.value(QStringLiteral("Procedures/askBeforeCalibration"), true).toBool();
    result.numericRecord = settings.value(QStringLiteral("Record/numeric"), false).toBool();
    return result;
}

bool OperatorSettings::save(const QString &folder) const
{
    OperatorIni settings(folder);
    writeLimit(settings, QStringLiteral("UpperLimit"), upperLimit);
    writeLimit(settings, QStringLiteral("LowerLimit"), lowerLimit);
    settings.setValue(QStringLiteral("Link/autoReconnect"), autoReconnect);
    settings.setValue(QStringLiteral("Metrics/address"), metricsAddress);
    settings.setValue(QStringLiteral("Remote/address"), remoteAddress);
    // QSettings quotes a string that holds a comma, so what is saved here loads as one string, not
    // as a list.
    settings.setValue(QStringLiteral("Remote/allow"), remoteAllow);
    settings.setValue(QStringLiteral("Remote/vxi11"), remoteVxi11);
    settings.setValue(QStringLiteral("Procedures/askBeforeZero"), askBeforeZero);
    settings.setValue(QStringLiteral("Procedures/askBeforeCalibration"), askBeforeCalibration);
    settings.setValue(QStringLiteral("Record/numeric"), numericRecord);
    // QSettings puts off its writing; without sync(), status() could not yet tell of a failure to
    // write these values.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
