#pragma once

#include <QSettings>
#include <QString>

// operator.ini in a folder, opened as the operator tools read and write it: UTF-8, so that a
// path written into it by hand in any text editor reads as written, and written back as UTF-8.
// What earlier versions wrote (plain ASCII, other characters as "\xNNNN" escapes) reads as
// before.
class OperatorIni : public QSettings
{
public:
    explicit OperatorIni(const QString &folder);
};
