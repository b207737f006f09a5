#include "settingsfile.h"

#include <QBuffer>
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
};

QTEST_APPLESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
