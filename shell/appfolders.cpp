/*
 * Decides where the program's settings, logs, records and font lie. The constructor settles two
 * base folders from the program's folder, its writability and the user's roots, and the accessors
 * for settings, logs and records derive their paths from those two. current() makes the decision
 * once for the running process; other callers can construct their own with other folders.
 */
#include "appfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char *const fontRelativePath = "font/Mulinito-Regular.ttf";

QString joined(const QString &folder, const QString &name)
{
    // Textual only: "/usr/bin" with "../share/omx731-panel" becomes "/usr/share/omx731-panel"
    // without looking at the disk or resolving links.
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

// <prefix>/share/omx731-panel for a program in <prefix>/bin.
QString installedDataFolder(const QString &programFolder)
{
    return joined(programFolder, QLatin1String("../share/") + AppFolders::packageFolderName());
}

} // namespace

AppFolders::AppFolders(const QString &programFolder, bool programFolderWritable,
                       const QString &userConfigRoot, const QString &userDataRoot)
    : m_programFolder(QDir::cleanPath(programFolder))
    , m_portable(programFolderWritable && !QFileInfo(installedDataFolder(programFolder)).isDir())
{
    // A writable /usr/bin with a folder /usr/share/omx731-panel is still not portable, so its
    // settings go to <userConfigRoot>/omx731-panel.
    if (m_portable) {
        m_configFolder = m_programFolder;
        m_dataFolder = m_programFolder;
    } else {
        m_configFolder = joined(userConfigRoot, packageFolderName());
        m_dataFolder = joined(userDataRoot, packageFolderName());
    }
}

const AppFolders &AppFolders::current()
{
    // Built at the first call, which must come after the QCoreApplication exists, since
    // applicationDirPath() depends on it. Later changes of permissions do not move the folders.
    static const AppFolders folders = [] {
        const QString program = QCoreApplication::applicationDirPath();
        return AppFolders(program, QFileInfo(program).isWritable(),
                          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    }();
    return folders;
}

QString AppFolders::packageFolderName()
{
    return QStringLiteral("omx731-panel");
}

bool AppFolders::isPortable() const
{
    return m_portable;
}

QString AppFolders::programFolder() const
{
    return m_programFolder;
}

QString AppFolders::configFolder() const
{
    return m_configFolder;
}

QString AppFolders::configFile() const
{
    return joined(m_configFolder, QStringLiteral("config.ini"));
}

QString AppFolders::logBaseFolder() const
{
    return m_dataFolder;
}

QString AppFolders::recordBaseFolder() const
{
    return m_dataFolder;
}

QString AppFolders::defaultRecordFolder() const
{
    return joined(m_dataFolder, QStringLiteral("DataRecord"));
}

QString AppFolders::fontFile() const
{
    const QString beside = joined(m_programFolder, QLatin1String(fontRelativePath));
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed
        = joined(installedDataFolder(m_programFolder), QLatin1String(fontRelativePath));
    // The result may name a file that does not exist; ApplicationFrame::applicationFont copes with
    // that.
    return QFileInfo(installed).isFile() ? installed : beside;
}
