#include "operatorini.h"

#include "operatorsettings.h"

#include <QDir>

OperatorIni::OperatorIni(const QString &folder)
    : QSettings(QDir(folder).filePath(OperatorSettings::fileName()), QSettings::IniFormat)
{
    // Qt 5 reads an INI file as Latin-1 unless told otherwise; its own escapes are read either way.
    setIniCodec("UTF-8");
}
