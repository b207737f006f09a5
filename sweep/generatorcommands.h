#pragma once

#include <QString>

class QSettings;

// The command forms a signal generator takes, kept as data so that a generator of another
// dialect needs a settings group, not code. "%1" stands for the value: the frequency in Hz, the
// level in dBm. Every setting is followed by the completion query, which must answer "1".
struct GeneratorCommands
{
    QString identity = QStringLiteral("*IDN?");
    QString frequency = QStringLiteral("FREQ %1");
    QString level = QStringLiteral("POW %1");
    QString outputOn = QStringLiteral("OUTP ON");
    QString outputOff = QStringLiteral("OUTP OFF");
    QString complete = QStringLiteral("*OPC?");

    // The forms of group in settings ("identity", "frequency", "level", "output_on",
    // "output_off", "complete"), each missing key keeping the standard SCPI form.
    static GeneratorCommands fromSettings(QSettings &settings, const QString &group);
    // The same from an INI file; false, with the reason in error, for a file that cannot be read
    // or a frequency or level form without "%1".
    static bool fromIniFile(const QString &path, const QString &group, GeneratorCommands &commands,
                            QString &error);
};
