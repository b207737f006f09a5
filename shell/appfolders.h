#pragma once

#include <QString>

// Where the panel keeps its files. A program whose folder it may write to is portable: the
// settings file, the log folder and the record folder lie beside it. An installed program (its
// folder read-only, or the installed layout with <prefix>/share/omx731-panel beside <prefix>/bin,
// which root could still write to) keeps them in the user's folders instead, so that nothing is
// silently not saved. Decided once per process; the font is found from the program's folder,
// never from the current directory.
class AppFolders
{
public:
    // The decision for a program in programFolder. userConfigRoot and userDataRoot are the
    // roots of the user's configuration and data folders (~/.config and ~/.local/share).
    AppFolders(const QString &programFolder, bool programFolderWritable,
               const QString &userConfigRoot, const QString &userDataRoot);

    // This process: the application's directory and QStandardPaths' generic locations.
    static const AppFolders &current();

    // Folder name of the program's own files in the user's folders and under <prefix>/share.
    static QString packageFolderName();

    bool isPortable() const;
    QString programFolder() const;

    // The folder of "config.ini" and the file itself.
    QString configFolder() const;
    QString configFile() const;
    // The folder that holds "Log/<yyyy-MM-dd>/<hh>.txt".
    QString logBaseFolder() const;
    // The folder that holds the default record folder "DataRecord", and that folder.
    QString recordBaseFolder() const;
    QString defaultRecordFolder() const;

    // The application font: font/Mulinito-Regular.ttf beside the program, else in the
    // installed data folder; the path beside the program when neither exists.
    QString fontFile() const;

private:
    QString m_programFolder;
    QString m_configFolder;
    QString m_dataFolder;
    bool m_portable;
};
