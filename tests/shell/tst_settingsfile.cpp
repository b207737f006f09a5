#include "settingsfile.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QTest>
#include <QTextCodec>
#include <QTextStream>

namespace {

// A literal's bytes, NULs inside included.
template<int Size> QByteArray bytesOf(const char (&literal)[Size])
{
    return QByteArray(literal, Size - 1);
}

StoredSettings read(const QByteArray &bytes)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    return readStoredSettings(file);
}

// The bytes the panel writes for these settings, encoded as its window writes them.
QByteArray written(const StoredSettings &stored)
{
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    QTextStream out(&file);
    out << storedSettingsText(stored.english ? QStringLiteral("en") : QStringLiteral("cn"),
                              stored.ipAddress, stored.recordFolder, stored.interval.value_or(1),
                              stored.chartPeriod.value_or(10));
    out.flush();
    return bytes;
}

// A stream of unknown length (a pipe, a device): settings lines, then line-less bytes up to
// `size`; counts what was taken from it.
class EndlessStream : public QIODevice
{
public:
    explicit EndlessStream(qint64 size)
        : size(size)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 served = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        static const QByteArray head("language:en\nIP:COM3\nPath:/d\nInterval:5\nPeriod:3\n");
        const qint64 count = qMin(maxSize, size - served);
        for (qint64 i = 0; i < count; ++i, ++served)
            data[i] = served < head.size() ? head.at(int(served)) : 'x';
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 size = 0;
};

// What a file no line of which is recognised reads to: every setting at its default.
bool readsToNothing(const StoredSettings &stored)
{
    return !stored.english && stored.ipAddress.isEmpty() && stored.recordFolder.isEmpty()
        && !stored.interval && !stored.chartPeriod;
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The system's 8-bit encoding on the machines the panel runs on.
        QTextCodec::setCodecForLocale(QTextCodec::codecForMib(106));
    }

    // The file is read in the system's encoding from its first byte: bytes that look like a
    // byte order mark of UTF-16 or UTF-32 must not switch the whole file to that encoding,
    // which would turn the lines into other text and join or split them.
    void readsEveryFileInTheSystemEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("ipAddress");
        QTest::addColumn<QString>("recordFolder");
        const QString bad(QChar::ReplacementCharacter);
        QTest::newRow("plain") << QByteArray("language:en\nIP:/dev/ttyUSB0\nPath:/data\n") << true
                               << "/dev/ttyUSB0"
                               << "/data";
        QTest::newRow("UTF-8, Chinese folder")
            << QByteArray("language:cn\nIP:\nPath:/数据\n") << false << "" << QString("/数据");
        QTest::newRow("UTF-8 byte order mark")
            << QByteArray("\xEF\xBB\xBFlanguage:en\nIP:COM3\nPath:/d\n") << true << "COM3"
            << "/d";
        QTest::newRow("starts as UTF-16 LE")
            << QByteArray("\xFF\xFElanguage:en\nIP:COM3\nPath:/d\n") << true << "COM3"
            << "/d";
        QTest::newRow("starts as UTF-16 BE")
            << QByteArray("\xFE\xFFlanguage:en\nIP:COM3\nPath:/d\n") << true << "COM3"
            << "/d";
        QTest::newRow("starts as UTF-32 LE")
            << bytesOf("\xFF\xFE\0\0language:en\nIP:COM3\nPath:/d\n") << true << "COM3"
            << "/d";
        // What the fuzzer found: a first line opened by a UTF-32 BE mark, then invalid bytes.
        QTest::newRow("starts as UTF-32 BE")
            << QByteArray::fromBase64("AAD+////AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAK/v///woK")
            << false << QString(4, QChar::ReplacementCharacter) << "";
        QTest::newRow("invalid bytes in the address")
            << QByteArray("language:en\nIP:\xFE\xFF\xC3\n") << true << bad + bad + bad << "";
    }
    void readsEveryFileInTheSystemEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, english);
        QFETCH(QString, ipAddress);
        QFETCH(QString, recordFolder);
        const StoredSettings stored = read(bytes);
        QCOMPARE(stored.english, english);
        QCOMPARE(stored.ipAddress, ipAddress);
        QCOMPARE(stored.recordFolder, recordFolder);

        // What was read is written back and reads as the same settings.
        const StoredSettings again = read(written(stored));
        QCOMPARE(again.english, stored.english);
        QCOMPARE(again.ipAddress, stored.ipAddress);
        QCOMPARE(again.recordFolder, stored.recordFolder);
    }

    // A file beyond the bound is not read, even where its first lines are settings: it reads to
    // nothing, as a file of binary bytes does. Within the bound it is read as usual.
    void readsNoFileBeyondTheBound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << largestSettingsFile << true;
        QTest::newRow("one byte beyond") << largestSettingsFile + 1 << false;
    }
    void readsNoFileBeyondTheBound()
    {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        QByteArray bytes("language:en\nIP:COM3\nPath:/d\nInterval:5\nPeriod:3\n");
        bytes.append(QByteArray(int(size) - bytes.size(), 'x'));
        const StoredSettings stored = ::read(bytes);
        if (read) {
            QVERIFY(stored.english);
            QCOMPARE(stored.ipAddress, QString("COM3"));
            QCOMPARE(stored.chartPeriod.value_or(-1), 3);
        } else {
            QVERIFY(readsToNothing(stored));
        }

        // A stream of unknown length is read no further than the bound.
        EndlessStream stream(size);
        const StoredSettings streamed = readStoredSettings(stream);
        QCOMPARE(streamed.english, read);
        QCOMPARE(readsToNothing(streamed), !read);
        QVERIFY(stream.served <= largestSettingsFile + 1);
    }

    // A settings file of more than a gigabyte with no line end, as a disk fault leaves one:
    // looked at by its size and not read at all (reading it line by line took the memory at
    // every start). Sparse, so it costs no disk.
    void hugeFileWithoutLineEndIsNotRead()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QVERIFY(file.write("language:en\nIP:") > 0);
        QVERIFY(file.resize(qint64(1) << 30 | 1));
        QVERIFY(file.seek(0));
        QVERIFY(readsToNothing(readStoredSettings(file)));
        QCOMPARE(file.pos(), qint64(0));
    }
};

QTEST_APPLESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
