/*
 * Fills a set of command forms from a settings group or an INI file; what the file gives is
 * checked before the caller's set is touched.
 */
#include "generatorcommands.h"

#include <QFileInfo>
#include <QSettings>

GeneratorCommands GeneratorCommands::fromSettings(QSettings &settings, const QString &group)
{
    GeneratorCommands commands;
    settings.beginGroup(group);
    const auto take = [&settings](const char *key, QString &form) {
        form = settings.value(QLatin1String(key), form).toString();
    };
    take("identity", commands.identity);
    take("frequency", commands.frequency);
    take("level", commands.level);
    take("output_on", commands.outputOn);
    take("output_off", commands.outputOff);
    take("complete", commands.complete);
    settings.endGroup();
    return commands;
}

bool GeneratorCommands::fromIniFile(const QString &path, const QString &group,
                                    GeneratorCommands &commands, QString &error)
{
    // QSettings takes a file that is not there for an empty one, without an error, so this has to
    // be asked first.
    if (!QFileInfo(path).isReadable()) {
        error = QStringLiteral("%1: cannot be read").arg(path);
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        error = QStringLiteral("%1: not an INI file").arg(path);
        return false;
    }
    const GeneratorCommands read = fromSettings(settings, group);
    if (!read.frequency.contains(QLatin1String("%1"))
        || !read.level.contains(QLatin1String("%1"))) {
        // Both arguments go in at one pass, so the "%1" put in for %2 stays in the text as it is.
        error = QStringLiteral("%1: the frequency and level forms need %2 for the value")
                    .arg(path, QStringLiteral("%1"));
        return false;
    }
    commands = read;
    return true;
}
