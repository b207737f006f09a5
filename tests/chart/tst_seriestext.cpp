#include "seriestext.h"

#include <QtTest>

#include <cmath>
#include <cstring>

Q_DECLARE_METATYPE(QVector<QPointF>)

namespace {

// Same value to the bit, NaN equal to NaN, -0 apart from +0.
bool sameDouble(double a, double b)
{
    // NaN goes first because two NaNs may differ in sign or payload bits and would fail the byte
    // comparison.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Seventeen significant digits tell any two different doubles apart, and the suffix makes the sign
// visible even on a NaN.
QString describe(double v)
{
    return QString::number(v, 'g', 17) + (std::signbit(v) ? " (negative sign)" : "");
}

} // namespace

class TestSeriesText : public QObject
{
    Q_OBJECT

private slots:
    void splitsNameAndPairs_data();
    void splitsNameAndPairs();
    void everyFieldReadsAsQStringToDouble_data();
    void everyFieldReadsAsQStringToDouble();
    void generatedNumbersReadAsQStringToDouble();
};

void TestSeriesText::splitsNameAndPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<QPointF>>("points");

    // The comma at the end leaves one empty field, an x without y, so it adds no point.
    QTest::newRow("trailing comma") << "Loss,0,1.5,10,2.25,"
                                    << "Loss" << QVector<QPointF>{{0, 1.5}, {10, 2.25}};
    QTest::newRow("one pair") << "A,1,2"
                              << "A" << QVector<QPointF>{{1, 2}};
    QTest::newRow("unpaired x ignored") << "A,1,2,3"
                                        << "A" << QVector<QPointF>{{1, 2}};
    // An empty field keeps its place: the pairs are (1, 0) and (3, 4), not (1, 3) with 4 left
    // over.
    QTest::newRow("empty field reads 0") << "A,1,,3,4"
                                         << "A" << QVector<QPointF>{{1, 0}, {3, 4}};
    QTest::newRow("no comma: name only") << "Just a name"
                                         << "Just a name" << QVector<QPointF>{};
    QTest::newRow("empty text") << ""
                                << "" << QVector<QPointF>{};
    QTest::newRow("empty name") << ",1,2"
                                << "" << QVector<QPointF>{{1, 2}};
    // The last number is an x without y and must vanish, however many characters it has.
    QTest::newRow("long fields at the end") << "A,1,-123456.78125,12345678901.5"
                                            << "A" << QVector<QPointF>{{1, -123456.78125}};
    QTest::newRow("long pair at the end")
        << "A,0.000001953125,-123456.78125"
        << "A" << QVector<QPointF>{{0.000001953125, -123456.78125}};
    QTest::newRow("name only, comma") << "A,"
                                      << "A" << QVector<QPointF>{};
    // White space, line ends included, is dropped around numbers but kept in the name.
    QTest::newRow("white space around numbers") << " Beam , 1 ,\t-2.5\n, 3\r\n,4 "
                                                << " Beam " << QVector<QPointF>{{1, -2.5}, {3, 4}};
    // Each unreadable field becomes 0 and its partner survives; "0x10" is no decimal number, so it
    // reads 0 and not 16.
    QTest::newRow("non-numbers read 0") << "A,one,2,3,two,0x10,5"
                                        << "A" << QVector<QPointF>{{0, 2}, {3, 0}, {0, 5}};
    // A line end does not separate fields. They are "1", "2\n3" and "4": the second is no number
    // and reads 0, the third has no partner.
    QTest::newRow("lines are not pairs") << "A,1,2\n3,4"
                                         << "A" << QVector<QPointF>{{1, 0}};
    QTest::newRow("name keeps any text")
        << QString::fromUtf8("Gewinn ° 方向图,1e1,-1E-1") << QString::fromUtf8("Gewinn ° 方向图")
        << QVector<QPointF>{{10, -0.1}};
}

void TestSeriesText::splitsNameAndPairs()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QVector<QPointF>, points);

    const SeriesText parsed = parseSeriesText(text);
    QCOMPARE(parsed.name, name);
    QCOMPARE(parsed.points, points);
}

void TestSeriesText::everyFieldReadsAsQStringToDouble_data()
{
    QTest::addColumn<QString>("field");

    // No field may contain a comma, since the test joins them with commas. Some literals are split
    // in two because a hex escape takes in every hex digit after it: "\xa0" directly followed by 1
    // would be read as one longer escape.
    const char *fields[]
        = {// plain and signed
           "0", "-0", "+0", "7", "-7", "+7", "007", "-0.0", "12.5", "-12.5", "+12.5", ".5", "-.5",
           "5.", "-5.", "0.1", "0.30000000000000004", "123456789012345678901234567890",
           "3.14159265358979323846264338327950288", "-73.2", "9007199254740993",
           // exponents
           "1e5", "1E5", "1e+5", "1e-5", "-1.5e-3", "+2.5E+02", "5.e3", ".5e1", "1e", "1e+", "e5",
           "1e5.5", "1e0005", "2e-0", "1.7976931348623157e308", "1.7976931348623159e308", "1e309",
           "-1e309", "1e400", "2.2250738585072014e-308", "2.2250738585072011e-308", "4.9e-324",
           "2e-324", "1e-400", "-1e-400", "0e-400", "0.0000e999", "1e99999999999999999999",
           "1e-99999999999999999999",
           // white space
           " 1", "1 ", "\t1.5\n", "\r\n-2\r\n", " ", "", "1 2", "- 1", "1\xc2\xa0",
           "\xc2\xa0"
           "1",
           "\xe2\x80\x83"
           "1",
           "1\xe3\x80\x80",
           "\x0b"
           "3\x0c",
           // words and specials
           "inf", "-inf", "+inf", "INF", "Inf", "infinity", "-Infinity", "nan", "NaN", "-nan",
           "+nan", "nan(1)", "abc", "1abc", "abc1", "--1", "+-1", "-+1", "++1", "+", "-", ".", "-.",
           "..5", "1..5", "1.2.3",
           // hex-looking and other bases
           "0x10", "0X1A", "-0x1", "0x1p3", "0b101", "1h", "0o7", "1f", "1d", "1L",
           // other scripts and marks
           "\xd9\xa3", "\xef\xbc\x91",
           "\xe2\x88\x92"
           "1",
           "1\xe2\x80\xaf"
           "000",
           "\xc2\xbd",
           "1\xc2\xb7"
           "5",
           "1%", "%1", "1e5%", "$1"};
    for (const char *field : fields) {
        const QString text = QString::fromUtf8(field);
        // Percent encoding keeps row names printable for fields with control characters or other
        // scripts; the characters passed to it stay as they are, so that plain numbers remain
        // readable.
        QTest::newRow(text.toUtf8().toPercentEncoding(" .+-").constData()) << text;
    }
    QTest::newRow("very long digits") << QString(800, QLatin1Char('9'));
    QTest::newRow("very long fraction") << QStringLiteral("0.") + QString(1000, QLatin1Char('3'));
    // This is 1e-401, below the smallest double above zero, about 4.9e-324.
    QTest::newRow("very long zeros then one")
        << QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1");
    // The exponent cancels the sixty zeros, leaving 2^53 + 1, exactly halfway between the doubles
    // 9007199254740992 and 9007199254740994, so rounding has to agree with the reference.
    QTest::newRow("very long half-way")
        << QStringLiteral("9007199254740993") + QString(60, QLatin1Char('0')) + "1e-60";
    QTest::newRow("long white space")
        << QString(100, QLatin1Char(' ')) + "42" + QString(100, QLatin1Char('\t'));
    // The length is given because a NUL would otherwise end the string, and the literal is split
    // so that the 2 does not join the octal escape.
    QTest::newRow("NUL inside") << QString::fromLatin1("1\0"
                                                       "2",
                                                       3);
}

void TestSeriesText::everyFieldReadsAsQStringToDouble()
{
    QFETCH(QString, field);

    // The field in the x and in the y place of a pair, among plain neighbours.
    const SeriesText parsed
        = parseSeriesText(QStringLiteral("N,1,2,") + field + QLatin1Char(',') + field + ",3,4");
    // Three points show that the field neither swallowed a comma nor added one, and make the at()
    // calls below valid.
    QCOMPARE(parsed.points.size(), 3);
    const double expected = field.toDouble();
    QVERIFY2(sameDouble(parsed.points.at(1).x(), expected),
             qPrintable(QStringLiteral("x reads %1, QString::toDouble gives %2")
                            .arg(describe(parsed.points.at(1).x()), describe(expected))));
    QVERIFY2(sameDouble(parsed.points.at(1).y(), expected),
             qPrintable(QStringLiteral("y reads %1, QString::toDouble gives %2")
                            .arg(describe(parsed.points.at(1).y()), describe(expected))));
    // The neighbours must be untouched, wherever reading of the odd field stopped.
    QCOMPARE(parsed.points.at(0), QPointF(1, 2));
    QCOMPARE(parsed.points.at(2), QPointF(3, 4));
}

void TestSeriesText::generatedNumbersReadAsQStringToDouble()
{
    // Many numbers of the shapes an instrument or a spreadsheet writes, against the reference
    // on the same text split the same way.
    QRandomGenerator random(731);
    QString text = QStringLiteral("Generated");
    for (int i = 0; i < 20000; ++i) {
        const double value
            = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-30, 30));
        const char formats[] = {'g', 'e', 'f'};
        const char format = formats[random.bounded(3)];
        const int precision = random.bounded(format == 'f' ? 12 : 18);
        // The comma goes before each number, so "Generated" stays the name and the text ends
        // without an empty field.
        text += QLatin1Char(',') + QString::number(value, format, precision);
    }
    const SeriesText parsed = parseSeriesText(text);
    const QStringList fields = text.split(QLatin1Char(','));
    // The split gives 20001 fields, the name and 20000 numbers, hence 10000 points.
    QCOMPARE(parsed.points.size(), (fields.size() - 1) / 2);
    for (int i = 0; i < parsed.points.size(); ++i) {
        // Field 0 is the name, so point i comes from fields 1 + 2i and 2 + 2i: point 3 from fields
        // 7 and 8.
        const QString &x = fields.at(1 + 2 * i);
        const QString &y = fields.at(2 + 2 * i);
        QVERIFY2(sameDouble(parsed.points.at(i).x(), x.toDouble()), qPrintable(x));
        QVERIFY2(sameDouble(parsed.points.at(i).y(), y.toDouble()), qPrintable(y));
    }
}

QTEST_GUILESS_MAIN(TestSeriesText)
#include "tst_seriestext.moc"
