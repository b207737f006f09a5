/*
 * Checks where the program's files go, given whether its own folder is writable and whether an
 * installed data folder exists. Most tests build a throwaway tree with Layout, pass its paths to
 * AppFolders and compare the answers with paths taken from the same Layout. A slot ending in _data
 * fills a table, and the slot of the same name runs once per row. The last test leaves that tree
 * and asks for the folders of the running process.
 */
#include "appfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// <tmp>/prefix/bin holds the program; <tmp>/home/.config and <tmp>/home/.local/share are the
// user's roots.
class Layout
{
public:
    // Creates just the program folder. share() stays absent until a test makes it, so a fresh
    // Layout stands for a program that is not installed.
    Layout() { QDir().mkpath(bin()); }
    QString root() const { return dir.path(); }
    QString bin() const { return dir.path() + "/prefix/bin"; }
    QString share() const { return dir.path() + "/prefix/share/omx731-panel"; }
    QString configRoot() const { return dir.path() + "/home/.config"; }
    QString dataRoot() const { return dir.path() + "/home/.local/share"; }
    AppFolders folders(bool writable) const
    {
        return AppFolders(bin(), writable, configRoot(), dataRoot());
    }
    // Makes the parent folders first, because QFile::open() does not create them. The file is left
    // empty, and false means it could not be opened.
    static bool touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }

private:
    // Removes the tree when the Layout is destroyed, so its paths are of use only while that
    // object lives.
    QTemporaryDir dir;
};

} // namespace

class TestAppFolders : public QObject
{
    Q_OBJECT

private slots:
    void filesGoBesideAPortableProgramElseToTheUserFolders_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("installedLayout");
        QTest::addColumn<bool>("portable");
        QTest::newRow("writable folder") << true << false << true;
        QTest::newRow("read-only folder") << false << false << false;
        // Root may write to /usr/bin; the installed layout still keeps the files out of it.
        QTest::newRow("installed, writable") << true << true << false;
        QTest::newRow("installed, read-only") << false << true << false;
    }
    void filesGoBesideAPortableProgramElseToTheUserFolders()
    {
        QFETCH(bool, writable);
        QFETCH(bool, installedLayout);
        QFETCH(bool, portable);
        const Layout layout;
        if (installedLayout)
            QVERIFY(QDir().mkpath(layout.share()));
        const AppFolders folders = layout.folders(writable);

        QCOMPARE(folders.isPortable(), portable);
        QCOMPARE(folders.programFolder(), layout.bin());
        // In the read-only row, config becomes <tmp>/home/.config/omx731-panel and data
        // <tmp>/home/.local/share/omx731-panel; in the portable row both are <tmp>/prefix/bin.
        const QString config = portable ? layout.bin() : layout.configRoot() + "/omx731-panel";
        const QString data = portable ? layout.bin() : layout.dataRoot() + "/omx731-panel";
        QCOMPARE(folders.configFolder(), config);
        QCOMPARE(folders.configFile(), config + "/config.ini");
        QCOMPARE(folders.logBaseFolder(), data);
        QCOMPARE(folders.recordBaseFolder(), data);
        QCOMPARE(folders.defaultRecordFolder(), data + "/DataRecord");
    }

    void programFolderIsTakenWithoutDotsOrTrailingSlash()
    {
        const Layout layout;
        // Passes <tmp>/prefix/bin/../bin/ and expects <tmp>/prefix/bin. The comparison is on the
        // text, so an equivalent but uncleaned path fails.
        const AppFolders folders(layout.bin() + "/../bin/", true, layout.configRoot(),
                                 layout.dataRoot());
        QCOMPARE(folders.programFolder(), layout.bin());
        QCOMPARE(folders.configFile(), layout.bin() + "/config.ini");
    }

    void fontIsFoundFromTheProgramFolder_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("found");
        QTest::newRow("beside the program") << true << false << "bin";
        QTest::newRow("installed data folder") << false << true << "share";
        QTest::newRow("both: beside wins") << true << true << "bin";
        // With no font anywhere the answer is still the path beside the program, not an empty
        // string.
        QTest::newRow("none: the path beside") << false << false << "bin";
    }
    void fontIsFoundFromTheProgramFolder()
    {
        QFETCH(bool, beside);
        QFETCH(bool, installed);
        QFETCH(QString, found);
        const Layout layout;
        const QString besidePath = layout.bin() + "/font/Mulinito-Regular.ttf";
        const QString installedPath = layout.share() + "/font/Mulinito-Regular.ttf";
        if (beside)
            QVERIFY(Layout::touch(besidePath));
        if (installed)
            QVERIFY(Layout::touch(installedPath));

        // A font folder in the current directory is never the one taken.
        const QString previous = QDir::currentPath();
        QVERIFY(Layout::touch(layout.root() + "/font/Mulinito-Regular.ttf"));
        QVERIFY(QDir::setCurrent(layout.root()));
        const QString font = layout.folders(true).fontFile();
        // Goes back before the comparison: a failing QCOMPARE returns at once and would leave the
        // process in a folder that is about to be deleted.
        QDir::setCurrent(previous);

        QCOMPARE(font, found == "bin" ? besidePath : installedPath);
    }

    // The tests run from the build tree, whose program folders are portable.
    void thisProcessIsPortableInTheBuildTree()
    {
        const AppFolders &folders = AppFolders::current();
        QVERIFY(folders.isPortable());
        QCOMPARE(folders.programFolder(), QCoreApplication::applicationDirPath());
        QCOMPARE(folders.configFile(), QCoreApplication::applicationDirPath() + "/config.ini");
        // Compares addresses, so current() must hand out the same object on each call.
        QCOMPARE(&AppFolders::current(), &folders);
    }
};

QTEST_GUILESS_MAIN(TestAppFolders)
#include "tst_appfolders.moc"
