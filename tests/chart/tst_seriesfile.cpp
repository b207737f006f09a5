#include "droppedfile.h"
#include "seriesfile.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

#include <cmath>
#include <cstring>

// Table columns travel from addColumn to QFETCH inside a QVariant, which needs these types
// declared as metatypes, at global scope and before their first use there.
Q_DECLARE_METATYPE(QVector<QPointF>)
Q_DECLARE_METATYPE(SeriesFile::Status)
Q_DECLARE_METATYPE(SeriesFile::Problem)

class TestSeriesFile : public QObject
{
    Q_OBJECT

private slots:
    void readsTheLayoutsEngineersKeep_data();
    void readsTheLayoutsEngineersKeep();
    void headerNamesTheColumns_data();
    void headerNamesTheColumns();
    void refusesWithTheLineThatCannotBeRead_data();
    void refusesWithTheLineThatCannotBeRead();
    void numbersReadAsQStringToDouble();
    void readInPiecesAsWhole_data();
    void readInPiecesAsWhole();
};

void TestSeriesFile::readsTheLayoutsEngineersKeep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<QPointF>>("points");

    // Shared by the rows that write these three pairs in different layouts, so that a layout may
    // change neither a value nor the order.
    const QVector<QPointF> three{{-90, -40.1}, {0, 0.5}, {90, -39.5}};
    // The first line is already a pair, so nothing names the series and the "beam" passed by the
    // test stands in.
    QTest::newRow("comma, no header: the file's name") << "-90,-40.1\n0,0.5\n90,-39.5\n"
                                                       << "beam" << three;
    QTest::newRow("header names the series") << "Angle,Gain\n-90,-40.1\n0,0.5\n90,-39.5"
                                             << "Angle" << three;
    QTest::newRow("semicolon, CRLF") << "Angle;Gain\r\n-90;-40.1\r\n0;0.5\r\n90;-39.5\r\n"
                                     << "Angle" << three;
    // With a tab as separator, the space inside "Angle (deg)" belongs to the name, while the
    // spaces around the tab in the second pair are dropped.
    QTest::newRow("tab, header with spaces")
        << "Angle (deg)\tGain (dBi)\n-90\t-40.1\n0 \t 0.5\n90\t-39.5\n"
        << "Angle (deg)" << three;
    // Runs of spaces count as one separator, and those before or after a pair make no empty
    // fields.
    QTest::newRow("aligned columns of spaces") << "   -90    -40.1\n     0      0.5  \n    90 -39.5"
                                               << "beam" << three;
    QTest::newRow("indented by tabs, separated by spaces") << "\t-90 -40.1\t\n\t0 0.5\n\t\t90 -39.5"
                                                           << "beam" << three;
    QTest::newRow("space-separated header") << "Angle Gain\n-90 -40.1\n0 0.5\n90 -39.5"
                                            << "Angle" << three;
    // Lines starting with # or ! and lines of white space only are skipped, even before the
    // header: "Angle,Gain" is the fourth line here and still names the series.
    QTest::newRow("comments and blank lines anywhere")
        << "# exported 2026-12-18\n! H-plane\n\nAngle,Gain\n\n-90,-40.1\n# turn\n0,0.5\n\n  \n"
           "90,-39.5\n# end"
        << "Angle" << three;
    QTest::newRow("quoted header") << "\"Angle\",\"Gain\"\n-90,-40.1\n0,0.5\n90,-39.5"
                                   << "Angle" << three;
    QTest::newRow("empty first header field: the file's name")
        << ",Gain\n-90,-40.1\n0,0.5\n90,-39.5"
        << "beam" << three;
    // The empty field after the last separator is not a third column; compare "3;4;5" among the
    // refusals.
    QTest::newRow("separator after each pair") << "-90;-40.1;\n0;0.5;\n90;-39.5;"
                                               << "beam" << three;
    QTest::newRow("old Mac line ends") << "-90,-40.1\r0,0.5\r90,-39.5\r"
                                       << "beam" << three;
    // Left in place, the mark would become part of the first field, and "-90" would no longer be a
    // plain number.
    QTest::newRow("byte order mark") << QString(QChar(0xfeff)) + "-90,-40.1\n0,0.5\n90,-39.5"
                                     << "beam" << three;
    // Point equality in Qt is fuzzy and takes -0 for 0, so this row does not check the sign of
    // zero. The generated numbers do, by comparing bits.
    QTest::newRow("signs, exponents, no digit before the point")
        << "+1e-3, -2.5E+2\n.5,5.\n-0,1e5"
        << "beam" << QVector<QPointF>{{0.001, -250}, {0.5, 5}, {0, 1e5}};
    QTest::newRow("one pair") << "1,2"
                              << "beam" << QVector<QPointF>{{1, 2}};
    // A name followed by numbers on a single line holds the whole series: after "Filter", the
    // fields pair up as (1, -3), (2, -1.5), (3, -40).
    QTest::newRow("drop text on one line")
        << "Filter,1,-3,2,-1.5,3,-40\r\n"
        << "Filter" << QVector<QPointF>{{1, -3}, {2, -1.5}, {3, -40}};
    QTest::newRow("drop text, comma at the end, comments around")
        << "# loss\nLoss,0,1.5,10,2.25,\n\n"
        << "Loss" << QVector<QPointF>{{0, 1.5}, {10, 2.25}};
    QTest::newRow("every field quoted") << "\"Angle\",\"Gain\"\n\"-90\",\"-40.1\"\n\"0\",\"0.5\"\n"
                                           "\"90\",\"-39.5\"\n"
                                        << "Angle" << three;
    QTest::newRow("two separators after each pair") << "-90,-40.1,,\n0,0.5,,\n90,-39.5,,\n"
                                                    << "beam" << three;
    // Once semicolons separate the fields, a comma can only be a decimal mark: "-90;-40,1" reads
    // as (-90, -40.1).
    QTest::newRow("semicolons with decimal commas")
        << "Winkel;Gewinn\r\n-90;-40,1\r\n0;0,5\r\n90;-39,5\r\n"
        << "Winkel" << three;
    QTest::newRow("tabs with decimal commas, quoted") << "\"-90\"\t\"-40,1\"\n0\t0,5\n90\t-39,5\t\n"
                                                      << "beam" << three;
    QTest::newRow("drop text keeps any name")
        << QString::fromUtf8("Gewinn ° 方向图, 0 ,-20,1, -10")
        << QString::fromUtf8("Gewinn ° 方向图") << QVector<QPointF>{{0, -20}, {1, -10}};
}

void TestSeriesFile::readsTheLayoutsEngineersKeep()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QVector<QPointF>, points);

    // "beam" is the fallback that the rows without a usable header expect as the name.
    const SeriesFile file = readSeriesFile(text, "beam");
    // Status comes first because a failed QCOMPARE leaves the function, so a refusal is reported
    // as such and not as a wrong name or missing points.
    QCOMPARE(file.status, SeriesFile::Read);
    QCOMPARE(file.series.name, name);
    QCOMPARE(file.series.points, points);
}

void TestSeriesFile::headerNamesTheColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("two names") << "Angle (deg),Gain (dBi)\n0,1\n"
                               << "Angle (deg)"
                               << "Gain (dBi)";
    // The header ends with a separator, so its third field is empty; the two names before it must
    // come through without their quotes.
    QTest::newRow("quoted, semicolons, a third name") << "\"Winkel\";\"Pegel\";\n0;1\n"
                                                      << "Winkel"
                                                      << "Pegel";
    QTest::newRow("spaces") << "Angle Gain\n0 1\n"
                            << "Angle"
                            << "Gain";
    QTest::newRow("no header") << "0,1\n"
                               << ""
                               << "";
    // "Beam" names the series here, not a column, so both column names stay empty although the
    // text reads well.
    QTest::newRow("drop text: a name, no columns") << "Beam,0,1,2,3"
                                                   << ""
                                                   << "";
}

void TestSeriesFile::headerNamesTheColumns()
{
    QFETCH(QString, text);
    QFETCH(QString, x);
    QFETCH(QString, y);
    const SeriesFile file = readSeriesFile(text, "beam");
    QCOMPARE(file.status, SeriesFile::Read);
    QCOMPARE(file.xName, x);
    QCOMPARE(file.yName, y);
}

void TestSeriesFile::refusesWithTheLineThatCannotBeRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SeriesFile::Status>("status");
    // Lines count from 1; 0 goes with NoPair, where no single line is to blame.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<SeriesFile::Problem>("problem");

    const auto notAPair = SeriesFile::NotAPair;
    const auto noPair = SeriesFile::NoPair;
    // "-1,1" alone would pass as the pair (-1, 1). The header with one name shows that the comma
    // must be a decimal mark, so the line is refused instead of plotted wrongly.
    QTest::newRow("one column with decimal commas under its header")
        << "Pegel (dBm)\n-1,1\n-2,3\n"
        << notAPair << 2 << "-1,1" << SeriesFile::OneColumnHeader;
    // Four comma-separated numbers could be two values with decimal commas, -90,5 and -40,1, so
    // the problem differs from that of the three numbers in the next row.
    QTest::newRow("decimal commas after commas")
        << "-90,5,-40,1\n"
        << notAPair << 1 << "-90,5,-40,1" << SeriesFile::CommasOnly;
    QTest::newRow("three columns")
        << "1,2,3\n4,5,6" << notAPair << 1 << "1,2,3" << SeriesFile::ThirdColumn;
    QTest::newRow("header, then three columns")
        << "A,B,C\n1,2,3" << notAPair << 2 << "1,2,3" << SeriesFile::ThirdColumn;
    QTest::newRow("a third column after semicolons")
        << "1;2\n3;4;5" << notAPair << 2 << "3;4;5" << SeriesFile::ThirdColumn;
    QTest::newRow("one column") << "1.5\n2.5\n" << notAPair << 1 << "1.5" << SeriesFile::OneNumber;
    // One number beside a word makes a bad pair, whereas "C,D" in the next row, with no number at
    // all, is reported as a second header.
    QTest::newRow("a word among the numbers") << "Angle,Gain\n-90,-40\n0,peak\n90,-41" << notAPair
                                              << 3 << "0,peak" << SeriesFile::NotANumber;
    QTest::newRow("a second header")
        << "A,B\n1,2\nC,D\n3,4" << notAPair << 3 << "C,D" << SeriesFile::SecondHeader;
    QTest::newRow("infinity") << "1,2\n3,inf" << notAPair << 2 << "3,inf" << SeriesFile::NotANumber;
    // 1e400 lies beyond the largest double, about 1.8e308, and must not slip in as infinity.
    QTest::newRow("overflow") << "1,2\n1e400,3" << notAPair << 2 << "1e400,3"
                              << SeriesFile::NotANumber;
    // The word stands on the first line, yet the line must be refused and not skipped as a header.
    QTest::newRow("not a number") << "nan,2" << notAPair << 1 << "nan,2" << SeriesFile::NotANumber;
    // Comments and blanks count as lines and CRLF counts once, which puts the bad line at 6. It is
    // shown without its outer spaces, but with those inside.
    QTest::newRow("lines counted with comments, blanks and CRLF")
        << "# c\r\n\r\n1,2\r\n\r\n! x\r\n  3,4 , 5  \r\n"
        << notAPair << 6 << "3,4 , 5" << SeriesFile::ThirdColumn;
    // An x without its y is refused here, whereas parseSeriesText drops it from the same text.
    QTest::newRow("drop text with an unpaired x")
        << "A,1,2,3" << notAPair << 1 << "A,1,2,3" << SeriesFile::UnpairedX;
    QTest::newRow("drop text with a word")
        << "A,1,two" << notAPair << 1 << "A,1,two" << SeriesFile::NotANumber;
    // A hundred digits still make one finite number, hence OneNumber. The shown text keeps the
    // first ShownLength characters and adds an ellipsis, so the limit has to stay below 100 for
    // this row.
    QTest::newRow("long line shown cut")
        << "1,2\n" + QString(100, QLatin1Char('7')) << notAPair << 2
        << QString(SeriesFile::ShownLength, QLatin1Char('7')) + QChar(0x2026)
        << SeriesFile::OneNumber;
    QTest::newRow("empty file") << "" << noPair << 0 << "" << SeriesFile::NoProblem;
    QTest::newRow("comments only") << "# nothing\n\n! yet\n"
                                   << noPair << 0 << "" << SeriesFile::NoProblem;
    QTest::newRow("header only") << "Angle,Gain\n" << noPair << 0 << "" << SeriesFile::NoProblem;
    QTest::newRow("a name only") << "Just a name" << noPair << 0 << "" << SeriesFile::NoProblem;
}

void TestSeriesFile::refusesWithTheLineThatCannotBeRead()
{
    QFETCH(QString, text);
    QFETCH(SeriesFile::Status, status);
    QFETCH(int, line);
    QFETCH(QString, shown);
    QFETCH(SeriesFile::Problem, problem);

    const SeriesFile file = readSeriesFile(text, "beam");
    QCOMPARE(file.status, status);
    QCOMPARE(file.line, line);
    QCOMPARE(file.lineText, shown);
    QCOMPARE(file.problem, problem);
    // Holds also where good pairs came before the bad line, as in "1,2" followed by "3,inf": no
    // partial series is handed out.
    QVERIFY2(file.series.points.isEmpty(), "a refused file adds nothing");
}

void TestSeriesFile::numbersReadAsQStringToDouble()
{
    // Numbers of the shapes instruments and spreadsheets write, with every separator, against
    // QString::toDouble on the same field.
    QRandomGenerator random(16);
    // The separator is drawn anew for each line, so the reader may not settle on one for the whole
    // text.
    const char *separators[] = {",", ";", "\t", " ", "  ", " , ", " ;\t"};
    QString text;
    QStringList xs;
    QStringList ys;
    for (int i = 0; i < 20000; ++i) {
        QString pair[2];
        for (QString &number : pair) {
            // Magnitudes run from 0 up to 5e28, with both signs: a factor from -0.5 up to 0.5
            // times a power of ten from -30 to 29.
            const double value
                = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-30, 30));
            const char formats[] = {'g', 'e', 'f'};
            const char format = formats[random.bounded(3)];
            // QString::number writes a point whatever the locale, so a number never contains one
            // of the separators. Format 'f' gets 0 to 11 decimals, the others a precision of 0 to
            // 17; small negative values can come out as "-0".
            number = QString::number(value, format, random.bounded(format == 'f' ? 12 : 18));
        }
        xs.append(pair[0]);
        ys.append(pair[1]);
        const char *separator = separators[random.bounded(int(std::size(separators)))];
        text += pair[0] + QLatin1String(separator) + pair[1] + QLatin1Char('\n');
    }
    const SeriesFile file = readSeriesFile(text, "generated");
    QCOMPARE(file.status, SeriesFile::Read);
    // Equal sizes also keep the at(i) calls below within range.
    QCOMPARE(file.series.points.size(), xs.size());
    for (int i = 0; i < xs.size(); ++i) {
        const double read[] = {file.series.points.at(i).x(), file.series.points.at(i).y()};
        const double expected[] = {xs.at(i).toDouble(), ys.at(i).toDouble()};
        // Comparing bytes catches an error in the last bit and a lost sign of zero, both of which
        // the fuzzy comparison of points would let pass.
        QVERIFY2(std::memcmp(read, expected, sizeof read) == 0,
                 qPrintable(xs.at(i) + QLatin1Char(' ') + ys.at(i)));
    }
}

void TestSeriesFile::readInPiecesAsWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CRLF split between its two bytes") << QByteArray("A,B\r\n1,2\r\n3,4\r\n");
    QTest::newRow("CR only, blank lines counted") << QByteArray("# c\r\r1;2,5\r3;4\r\rx\r");
    QTest::newRow("refused after a CRLF") << QByteArray("1,2\r\n3,4,5\r\n6,7\r\n");
    QTest::newRow("UTF-8 mark and text cut inside a character")
        << QByteArray("\xef\xbb\xbfGewinn \xc2\xb0,dB\n0,-20\n1,-10");
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe"
                                                        "A\0,\0B\0\n\0"
                                                        "1\0,\0"
                                                        "2\0",
                                                        16);
    QTest::newRow("the drop text's form on one line") << QByteArray("Loss,0,1.5,10,2.25");
    QTest::newRow("one column with decimal commas, then a bad line")
        << QByteArray("Level\n-1,1\n-2,2\nword\n");
    QTest::newRow("no pair") << QByteArray("# only\n\n");
}

// A file read in pieces of any size, down to one byte, reads as its whole text: the pieces may
// end inside a line, a CRLF or a character.
void TestSeriesFile::readInPiecesAsWhole()
{
    QFETCH(QByteArray, bytes);
    const SeriesFile whole = readSeriesFile(
        QTextCodec::codecForUtfText(bytes, QTextCodec::codecForName("UTF-8"))->toUnicode(bytes),
        "file");
    for (int piece : {1, 2, 3, 7, 1 << 20}) {
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        DroppedFileControl control;
        const DroppedFile read = loadDroppedSeries(buffer, "file", 1 << 20, 8, control, piece);
        const QByteArray where = "pieces of " + QByteArray::number(piece);
        QCOMPARE(read.status,
                 whole.status == SeriesFile::Read ? DroppedFile::Loaded : DroppedFile::Refused);
        QVERIFY2(read.file.status == whole.status, where);
        QVERIFY2(read.file.problem == whole.problem, where);
        QVERIFY2(read.file.line == whole.line, where);
        QCOMPARE(read.file.lineText, whole.lineText);
        QCOMPARE(read.file.series.name, whole.series.name);
        QCOMPARE(read.file.xName, whole.xName);
        QCOMPARE(read.series.kept, whole.series.points);
    }
}

// The test needs no window, so a core application is enough. The moc output is included below
// because the Q_OBJECT class lives in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSeriesFile)
#include "tst_seriesfile.moc"
