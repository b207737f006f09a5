/*
 * Checks how offset tables are read from text and files, how a loss is looked up in them, and when
 * that loss becomes an offset to send. Most parser tests feed bytes straight to parseTouchstone or
 * parseColumnTable and check either the table or the refused line and its reason; others go
 * through readOffsetTableFile, where the file name picks the parser. The settings tests write the
 * chosen table's path to an ini file in a temporary folder and read it back. The last tests drive
 * a TableOffset through confirmed frequencies, table changes and ended links, where the order of
 * calls decides what is due.
 */
#include "instrumentfrequency.h"
#include "offsetrange.h"
#include "offsettable.h"
#include "operatorsettings.h"
#include "tableoffset.h"

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <cmath>

// Offset tables read from the files engineers have (two of them laid out as a network analyser
// writes them, in tests/operator/offsettables/) and the loss looked up in them.
class TestOffsetTable : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first, then runs its partner once for each row. Both
    // have to be slots, as the test functions are found through the meta-object.
    void readsKnownTables_data();
    void readsKnownTables();
    void otherColumnsMayHoldAnything_data();
    void otherColumnsMayHoldAnything();
    void refusesNamingTheLine_data();
    void refusesNamingTheLine();
    void headerNamingS21GivesItsNegativeAsTheLoss_data();
    void headerNamingS21GivesItsNegativeAsTheLoss();
    void fileKindFollowsTheName();
    void lossIsLinearInsideAndTheEndValueOutside();
    void instrumentFrequenciesInHertz();
    void chosenTableIsRememberedBesideTheOtherSettings();
    void tablePathReadsAsWrittenByHandOrByEarlierVersions_data();
    void tablePathReadsAsWrittenByHandOrByEarlierVersions();
    void nonAsciiTablePathIsWrittenAsUtf8AndReadBack();
    void offsetIsDueOnceAfterEachConfirmation();
    void lossOutsideTheOffsetRangeIsNeverDue_data();
    void lossOutsideTheOffsetRangeIsNeverDue();
};

namespace {

QString fixture(const char *name)
{
    // The macro must expand to a string literal, since it is joined to the slash at compile time.
    return QStringLiteral(OMX_OFFSET_TABLE_FIXTURES "/") + QLatin1String(name);
}

QByteArray fixtureContent(const char *name)
{
    // A file that cannot be opened gives empty bytes, so a missing fixture shows up as a failing
    // row and not as an error here.
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder and a file name with Chinese and Latin-1 letters and a space, as a lab's share has.
const char *const nonAsciiFolder = "数据/损耗 2.4GHz";
// Both names are UTF-8 bytes and go through QString::fromUtf8 where used. The rows of
// tablePathReadsAsWrittenByHandOrByEarlierVersions_data spell the same path out again, so a change
// here has to be made there too.
const char *const nonAsciiName = "电缆é.csv";

bool writeFile(const QString &path, const QByteArray &content)
{
    // The file is closed when this object goes out of scope, so whoever opens the path after the
    // call sees the whole content. A short write counts as failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// 20 log10 of a magnitude, as the loss of an S21 given in MA or RI.
double decibels(double magnitude)
{
    // Negative for a magnitude below 1, so rows expecting a loss negate it: 0.5 gives about -6.02,
    // a loss of 6.02 dB.
    return 20.0 * std::log10(magnitude);
}

} // namespace

void TestOffsetTable::readsKnownTables_data()
{
    // Each row must stream its values in this column order and with exactly these types: 5 is an
    // int, while a loss has to be written 15.0 to be a double.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("touchstone");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("probeHz");
    QTest::addColumn<double>("lossDb");

    QTest::newRow("analyser .s2p, MHz, DB")
        << fixtureContent("cable_mhz_db.s2p") << true << 5 << 2.4e9 << 1.36;
    // 0.3+0.1j has the magnitude sqrt(0.1), a loss of 10 dB, and -0.1j has a loss of 20 dB. The 15
    // dB between them shows that interpolation runs on decibels; halfway between the magnitudes
    // would give about 13.6 dB.
    QTest::newRow("analyser .s2p, GHz, RI (S21 0.3+0.1j, then -0.1j)")
        << fixtureContent("attenuator_ghz_ri.s2p") << true << 3 << 1.5e9 << 15.0;
    // 1050 MHz lies halfway between 100 and 2000 MHz, so the loss is halfway between 0.5 and 1.5
    // dB. The comment line between the two points must not count as a point or end the table.
    QTest::newRow("CSV, unit in the header, comments")
        << QByteArray("# cable W-12, measured 2026-12-01\nFrequency (MHz),Loss (dB)\n"
                      "100,0.5\n# the connector was changed here\n2000,1.5\n")
        << false << 2 << 1.05e9 << 1.0;
    // The byte order mark stands before the opening quote and must not spoil the header. The
    // trailing comma makes an empty third cell, which is no unit column. 501 MHz is halfway from 1
    // to 1001 MHz: 4 dB.
    QTest::newRow("CSV, quoted header in brackets, CRLF, exponents, trailing comma")
        << QByteArray("\xEF\xBB\xBF\"Freq [Hz]\",\"Loss\",\r\n1e6,3,\r\n1.001E9,5,\r\n") << false
        << 2 << 501e6 << 4.0;
    // Each row carries its own unit, in either case, so 1 GHz, 2000 MHz and 3 ghz rise although
    // the bare numbers do not. Halfway from 2 to 3 GHz the loss is 0.6 dB.
    QTest::newRow("tab-separated, unit in a third column")
        << QByteArray("1\t0.2\tGHz\n2000\t0.4\tMHz\n3\t0.8\tghz\n") << false << 3 << 2.5e9 << 0.6;
    QTest::newRow("semicolons with the decimal point a dot")
        << QByteArray("Frequency/GHz;Loss/dB\n1;0.25\n2;0.75\n") << false << 2 << 1.5e9 << 0.5;
    QTest::newRow("one point: the same loss everywhere")
        << QByteArray("2400,1.25,MHz\n") << false << 1 << 9e9 << 1.25;
    // The options count in any order and case. The nine numbers are the frequency and then pairs
    // for S11, S21, S12 and S22, so the loss comes from the 0.5 in the second pair.
    QTest::newRow("S21 as magnitude, kHz, options in another order")
        << QByteArray("# R 75 ma khz S\n100 0 0 0.5 0 0.5 0 0 0\n200 0 0 0.25 0 0.25 0 0 0\n")
        << true << 2 << 100e3 << -decibels(0.5);
    // Without an option line the file is read as GHz and magnitude: 0.1 is a loss of 20 dB at 1
    // GHz.
    QTest::newRow("no option line: GHz and MA")
        << QByteArray("1 0 0 0.1 0 0.1 0 0 0\n") << true << 1 << 1e9 << 20.0;
    // The frequency drops from 2 back to 1 and the rows have five numbers instead of nine. They
    // end the network data without adding points, whereas a nine-number row with a falling
    // frequency is refused.
    QTest::newRow("noise data after the network data")
        << QByteArray("# GHz S DB R 50\n1 0 0 -1 0 -1 0 0 0\n2 0 0 -3 0 -3 0 0 0\n"
                      "1 1.2 0.5 10 0.3\n2 1.4 0.5 12 0.3\n")
        << true << 2 << 1.5e9 << 2.0;
    // With semicolons between the cells a comma is a decimal comma: "2,4;1,36" is 2.4 GHz and 1.36
    // dB.
    QTest::newRow("German spreadsheet: semicolons, decimal commas")
        << QByteArray("Frequenz (GHz);D\xc3\xa4mpfung (dB)\r\n1;1,2\r\n2,4;1,36\r\n") << false << 2
        << 2.4e9 << 1.36;
    QTest::newRow("decimal commas, tab-separated, unit column")
        << QByteArray("0,5\t0,25\tGHz\n1,5\t0,75\tGHz\n") << false << 2 << 1e9 << 0.5;
    QTest::newRow("per-port references on a version 1 option line")
        << QByteArray("# GHz S DB R 50 50\n1 0 0 -1.5 0 -1.5 0 0 0\n") << true << 1 << 1e9 << 1.5;
    // The "50 75" below [Reference] must not be taken for a frequency of 50 MHz. Each frequency is
    // complete only when nine numbers are gathered, here from two lines, with the text after "!"
    // dropped.
    QTest::newRow("version 2: a frequency over two lines, [Reference] on the next line")
        << QByteArray("[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Reference]\n"
                      "50 75\n[Number of Frequencies] 2\n[Network Data]\n"
                      "100 0 0 0.5 0\n   0.5 0 0 0\n200 0 0 0.25 0 ! S21 first\n 0.25 0 0 0\n"
                      "[End]\n")
        << true << 2 << 100e6 << -decibels(0.5);
    // The two references are counted across lines; the lone 50 is the second of them and not the
    // start of the data.
    QTest::newRow("version 2: one reference on the keyword line, one on the next")
        << QByteArray("[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Reference] 50\n"
                      "50\n[Network Data]\n1 0 0 -3 0 -3 0 0 0\n[End]\n")
        << true << 1 << 1e9 << 3.0;
    // The lower triangle leaves out S12, so the pairs are S11, S21 and S22, and the loss comes
    // from the second one, -4.
    QTest::newRow("version 2: lower triangle, seven numbers a frequency")
        << QByteArray("[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n"
                      "[Matrix Format] Lower\n[Network Data]\n1 0 0 -4 0 0 0\n[End]\n")
        << true << 1 << 1e9 << 4.0;
    // S12 comes before S21 here, so the loss is 2 dB from the third pair. Reading the usual order
    // would give 9 dB.
    QTest::newRow("version 2 with the 12_21 order")
        << QByteArray("[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n"
                      "[Two-Port Data Order] 12_21\n[Number of Frequencies] 1\n[Network Data]\n"
                      "1 0 0 -9 0 -2 0 0 0\n[End]\n")
        << true << 1 << 1e9 << 2.0;
}

void TestOffsetTable::readsKnownTables()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, touchstone);
    QFETCH(int, points);
    QFETCH(double, probeHz);
    QFETCH(double, lossDb);

    // The row picks the parser itself; no file name is involved here.
    const OffsetTableRead read = touchstone ? parseTouchstone(content) : parseColumnTable(content);
    // QVERIFY2 leaves the test function on failure, so the lines below may use the table.
    QVERIFY2(read.table, qPrintable(QString("line %1: %2").arg(read.line).arg(read.reason)));
    QCOMPARE(read.table->points().size(), points);
    QCOMPARE(read.table->kind(),
             touchstone ? OffsetTable::Kind::Touchstone : OffsetTable::Kind::Columns);
    // Unit scaling, logarithms and interpolation leave rounding errors, so the loss is compared
    // within 1e-9 dB and not with QCOMPARE's tighter relative tolerance.
    QVERIFY2(std::fabs(read.table->lossAt(probeHz).dB - lossDb) < 1e-9,
             qPrintable(QString::number(read.table->lossAt(probeHz).dB, 'g', 12)));
}

// Only the frequency and the loss decide: the parameters a table does not take, unmeasured and
// written as 0, nothing, "nan", "-inf" or a word, are never a reason to refuse the file.
void TestOffsetTable::otherColumnsMayHoldAnything_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("touchstone");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("probeHz");
    QTest::addColumn<double>("lossDb");
    // A table names its loss column only when the loss was not taken from the second column, so
    // that the operator can be told where it came from.
    QTest::addColumn<QString>("lossColumn"); // "S21" in the dialog's words; empty: the second

    QTest::newRow(".s2p, S21 alone measured: -inf, nan, an angle of nan")
        << fixtureContent("thru_s21_only_db.s2p") << true << 3 << 2e9 << 3.13 << QString();
    QTest::newRow(".s2p, a word for S11") << QByteArray("# MHz S DB R 50\n1 a 0 -1 0 -1 0 0 0\n")
                                          << true << 1 << 1e6 << 1.0 << QString();
    // In magnitude and angle form the magnitude alone gives the loss, so "n/a" as the S21 angle
    // does no harm.
    QTest::newRow(".s2p in MA: the S21 angle is of no use")
        << QByteArray("# GHz S MA R 50\n1 nan nan 0.5 n/a nan nan nan nan\n") << true << 1 << 1e9
        << -decibels(0.5) << QString();
    // The dashes and infinities on the second line still count towards the nine cells of the
    // frequency; only their values are ignored.
    QTest::newRow(".ts over two lines, the second unmeasured")
        << QByteArray("[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 2\n[Network Data]\n"
                      "100 nan nan 0.5 0\n -inf -inf - -\n[End]\n")
        << true << 1 << 100e6 << -decibels(0.5) << QString();
    QTest::newRow("analyser CSV: S21 in the third column, the others empty, nan, -inf, a note")
        << fixtureContent("analyser_export.csv") << false << 3 << 3e9 << 1.5
        << QStringLiteral("S21(dB)");
    // A header can name S21 several times. The column in dB wins over the real and imaginary parts
    // before it, and as it is the fourth column its name is reported.
    QTest::newRow("S21 in dB after its real and imaginary parts")
        << QByteArray("Freq(GHz),S21 re,S21 im,S21 dB\n1,x,x,-1\n3,x,x,-3\n") << false << 2 << 2e9
        << 2.0 << QStringLiteral("S21 dB");
    // "Log Mag" counts as decibels without a unit being named, and the phase column is passed
    // over. The loss is in the second column, so no name is reported.
    QTest::newRow("S21 as log magnitude beside its phase")
        << QByteArray("Freq(Hz),S21 Log Mag,S21 Phase(deg)\n1e9,-1,nan\n3e9,-3,-inf\n") << false
        << 2 << 2e9 << 2.0 << QString();
    QTest::newRow("a unit column, then unmeasured ones")
        << QByteArray("1,0.5,GHz,nan,-inf\n2,1.5,GHz,,text\n") << false << 2 << 1.5e9 << 1.0
        << QString();
    // The quoted note contains the separator and must stay one cell. At 150 MHz the loss is
    // halfway between 0.5 and 1.5 dB.
    QTest::newRow("named columns after the loss: empty, nan, a note with the separator")
        << QByteArray("Frequency (MHz);Loss (dB);S11 (dB);Note\n100;0,5;;\n"
                      "200;1,5;nan;\"not measured; see sheet 2\"\n")
        << false << 2 << 150e6 << 1.0 << QString();
    // Rows made only of separators are skipped. A row with a loss but no frequency is a different
    // case and is refused.
    QTest::newRow("rows of empty cells below the table")
        << QByteArray("Frequency (GHz);Loss (dB)\r\n1;0,5\r\n;;\r\n;\r\n") << false << 1 << 1e9
        << 0.5 << QString();
}

void TestOffsetTable::otherColumnsMayHoldAnything()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, touchstone);
    QFETCH(int, points);
    QFETCH(double, probeHz);
    QFETCH(double, lossDb);
    QFETCH(QString, lossColumn);

    // Stops at a fixture that could not be opened, which would otherwise look like a parser
    // refusal.
    QVERIFY(!content.isEmpty());
    const OffsetTableRead read = touchstone ? parseTouchstone(content) : parseColumnTable(content);
    QVERIFY2(read.table, qPrintable(QString("line %1: %2").arg(read.line).arg(read.reason)));
    QCOMPARE(read.table->points().size(), points);
    QVERIFY2(std::fabs(read.table->lossAt(probeHz).dB - lossDb) < 1e-9,
             qPrintable(QString::number(read.table->lossAt(probeHz).dB, 'g', 12)));
    QCOMPARE(read.table->lossColumn, lossColumn);
}

// Line numbers start at 1 and count headers, comments and keyword lines. 0 means that the file as
// a whole has no table and no single line is to blame.
void TestOffsetTable::refusesNamingTheLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("touchstone");
    QTest::addColumn<int>("line");

    QTest::newRow("falling frequency")
        << QByteArray("Frequency (MHz),Loss\n100,1\n200,2\n150,3\n") << false << 4;
    // 1 GHz and 1000 MHz are equal once in hertz, so the comparison must come after the unit is
    // applied.
    QTest::newRow("the same frequency twice") << QByteArray("1,1,GHz\n1000,2,MHz\n") << false << 2;
    // A header without a unit is no error by itself, as a unit column could still follow; the
    // first row of numbers is the one refused.
    QTest::newRow("no unit anywhere") << QByteArray("Frequency,Loss\n100,1\n") << false << 2;
    QTest::newRow("headerless without unit") << QByteArray("100,1\n") << false << 1;
    QTest::newRow("a word among the numbers")
        << QByteArray("Frequency (GHz),Loss\n1,0.5\ntwo,0.6\n") << false << 3;
    QTest::newRow("unknown unit column") << QByteArray("1,0.5,THz\n") << false << 1;
    // Split at the commas, "1,0,5" would give a loss of 0 instead of 0.5, so the extra number is
    // refused and not ignored.
    QTest::newRow("a decimal comma in a comma-separated line")
        << QByteArray("Frequency (GHz),Loss\n1,0,5\n") << false << 2;
    QTest::newRow("a one-column line") << QByteArray("Frequency (GHz);Loss\n1\n") << false << 2;
    QTest::newRow("comma and point in one field")
        << QByteArray("Frequency (MHz);Loss\n1,000.5;0,5\n") << false << 2;
    // The last frequency has four of its nine numbers when the file ends, and the line holding
    // them is named.
    QTest::newRow("a frequency cut short at the end")
        << QByteArray("# GHz S DB R 50\n1 0 0 -1 0 -1 0 0 0\n2 0 0 -1\n") << true << 3;
    // The line with the bad value is named, not the keyword line above it.
    QTest::newRow("reference value missing after [Reference]")
        << QByteArray("[Version] 2.0\n# GHz S DB R 50\n[Reference]\n50 x\n") << true << 4;
    // The upper triangle holds S11, S12 and S22, so the file is refused at the keyword, before any
    // data is read.
    QTest::newRow("upper triangle: no S21")
        << QByteArray("[Version] 2.0\n# GHz S DB R 50\n[Matrix Format] Upper\n") << true << 3;
    QTest::newRow("not a number") << QByteArray("1,nan,GHz\n") << false << 1;
    QTest::newRow("negative frequency") << QByteArray("-1,0.5,GHz\n") << false << 1;
    QTest::newRow("only comments") << QByteArray("# nothing\n\n") << false << 0;
    // The length is given because the bytes contain zeros; without it the array would end at the
    // first one.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false << 2;
    QTest::newRow("Z parameters") << QByteArray("# GHz Z RI R 50\n1 0 0 1 0 1 0 0 0\n") << true
                                  << 1;
    QTest::newRow("unknown format") << QByteArray("# GHz S XY R 50\n") << true << 1;
    QTest::newRow("resistance missing") << QByteArray("!x\n# GHz S DB R\n") << true << 2;
    QTest::newRow("eight numbers")
        << QByteArray("# GHz S DB R 50\n1 0 0 -1 0 -1 0 0\n") << true << 2;
    // Nine numbers make this network data, so the drop from 2 to 1 GHz is an error and not the
    // start of noise data.
    QTest::newRow("falling frequency in .s2p")
        << QByteArray("# GHz S DB R 50\n2 0 0 -1 0 -1 0 0 0\n1 0 0 -1 0 -1 0 0 0\n") << true << 3;
    // A magnitude of 0 has no finite value in decibels.
    QTest::newRow("S21 of zero") << QByteArray("# GHz S RI R 50\n1 0 0 0 0 0 0 0 0\n") << true << 2;
    QTest::newRow("a one-port file")
        << QByteArray("[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 1\n") << true << 3;
    QTest::newRow("text for S21") << QByteArray("# MHz S DB R 50\n1 0 0 a 0 -1 0 0 0\n") << true
                                  << 2;
    // The first row has the same unmeasured parameters and passes; the second fails only because
    // S21 itself is nan.
    QTest::newRow("S21 nan among unmeasured parameters")
        << QByteArray("# GHz S DB R 50\n1 nan nan -1 0 nan nan nan nan\n"
                      "2 nan nan nan 0 nan nan nan nan\n")
        << true << 3;
    // Real and imaginary parts both enter the magnitude, so an infinite one spoils the loss,
    // unlike an S21 angle.
    QTest::newRow("an infinite imaginary part of S21 in RI")
        << QByteArray("# GHz S RI R 50\n1 0 0 0.5 -inf 0 0 0 0\n") << true << 2;
    QTest::newRow("a frequency of nan in .s2p")
        << QByteArray("# GHz S DB R 50\nnan 0 0 -1 0 -1 0 0 0\n") << true << 2;
    QTest::newRow("the S21 column empty")
        << QByteArray("Freq(Hz),S11(dB),S21(dB)\n1e9,0,-1\n2e9,0,\n") << false << 3;
    QTest::newRow("the S21 column nan")
        << QByteArray("Freq(Hz),S11(dB),S21(dB),S12(dB)\n1e9,0,nan,0\n") << false << 2;
    QTest::newRow("a loss of -inf") << QByteArray("1,-inf,GHz\n") << false << 1;
    QTest::newRow("the frequency empty")
        << QByteArray("Frequency (GHz),Loss\n1,0.5\n,0.6\n") << false << 3;
    QTest::newRow("an infinite frequency")
        << QByteArray("Frequency (GHz),Loss\n1,0.5\ninf,0.6\n") << false << 3;
    QTest::newRow("S11 but no S21 in the header")
        << QByteArray("Freq(Hz),S11(dB),S22(dB)\n1e9,-20,-20\n") << false << 1;
    // Column tables take S21 in decibels only; the parts are not converted as they are in a
    // Touchstone file.
    QTest::newRow("S21 only as real and imaginary parts")
        << QByteArray("Freq(Hz),S21 re,S21 im\n1e9,0.5,0\n") << false << 1;
    QTest::newRow("CSV given as .s2p") << QByteArray("Frequency (MHz),Loss\n100,1\n") << true << 1;
}

void TestOffsetTable::refusesNamingTheLine()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, touchstone);
    QFETCH(int, line);

    const OffsetTableRead read = touchstone ? parseTouchstone(content) : parseColumnTable(content);
    QVERIFY2(!read.table, "the table was taken");
    QCOMPARE(read.line, line);
    QVERIFY(!read.reason.isEmpty());
}

void TestOffsetTable::headerNamingS21GivesItsNegativeAsTheLoss_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("s21");
    QTest::newRow("S21 in dB") << QByteArray("Freq(Hz),S21(dB)\n1e9,-1.5\n3e9,-2.5\n") << true;
    // A gain is turned round like S21 and shares its kind, although the header never says S21.
    QTest::newRow("a gain, German") << QByteArray("\"Frequenz [Hz]\";\"Gain [dB]\"\n1e9;-1,5\n"
                                                  "3e9;-2,5\n")
                                    << true;
    QTest::newRow("a loss as written")
        << QByteArray("Freq(Hz),Loss(dB)\n1e9,1.5\n3e9,2.5\n") << false;
}

void TestOffsetTable::headerNamingS21GivesItsNegativeAsTheLoss()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, s21);
    const OffsetTableRead read = parseColumnTable(content);
    QVERIFY2(read.table, qPrintable(read.reason));
    QCOMPARE(read.table->kind(), s21 ? OffsetTable::Kind::S21Columns : OffsetTable::Kind::Columns);
    // Every row means 1.5 dB at 1 GHz and 2.5 dB at 3 GHz once the sign is settled, so 2 GHz gives
    // 2.0 in each.
    QCOMPARE(read.table->lossAt(2e9).dB, 2.0);
}

// The names and contents are crossed on purpose: a file read by the wrong parser fails, which
// shows that the suffix decides and not the content.
void TestOffsetTable::fileKindFollowsTheName()
{
    QTemporaryDir folder;
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    const QByteArray columns("Frequency (GHz),Loss (dB)\n1,0.5\n");
    const QByteArray touchstone("# GHz S DB R 50\n1 0 0 -0.5 0 -0.5 0 0 0\n");
    QVERIFY(write("loss.txt", columns) && write("loss.S2P", columns));
    QVERIFY(write("cable.s2p", touchstone) && write("cable.tsv", touchstone));
    QVERIFY(write("cable.ts",
                  "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n"
                  "[Network Data]\n1 0 0 -0.5 0 -0.5 0 0 0\n[End]\n"));
    // "switch.S4P" holds valid two-port data, so only its name can be the reason for the refusal.
    QVERIFY(write("probe.s1p", "# GHz S DB R 50\n1 -20 0\n") && write("switch.S4P", touchstone));

    QCOMPARE(readOffsetTableFile(folder.filePath("loss.txt")).table->kind(),
             OffsetTable::Kind::Columns);
    QCOMPARE(readOffsetTableFile(folder.filePath("loss.S2P")).line, 1);
    const OffsetTableRead cable = readOffsetTableFile(folder.filePath("cable.s2p"));
    QCOMPARE(cable.table->kind(), OffsetTable::Kind::Touchstone);
    QCOMPARE(cable.table->lossAt(1e9).dB, 0.5);
    // A .ts file goes to the Touchstone parser as well, here with version 2 keywords.
    const OffsetTableRead version2 = readOffsetTableFile(folder.filePath("cable.ts"));
    QVERIFY2(version2.table, qPrintable(version2.reason));
    QCOMPARE(version2.table->lossAt(1e9).dB, 0.5);
    // Other port counts are refused by their name, before their content could mislead.
    const OffsetTableRead onePort = readOffsetTableFile(folder.filePath("probe.s1p"));
    QVERIFY(!onePort.table);
    QCOMPARE(onePort.line, 0);
    QVERIFY2(onePort.reason.contains("one-port"), qPrintable(onePort.reason));
    const OffsetTableRead fourPort = readOffsetTableFile(folder.filePath("switch.S4P"));
    QVERIFY2(!fourPort.table && fourPort.reason.contains("4-port"), qPrintable(fourPort.reason));
    // Read as columns, its one line is a header: a table without points.
    const OffsetTableRead asColumns = readOffsetTableFile(folder.filePath("cable.tsv"));
    QVERIFY(!asColumns.table);
    QCOMPARE(asColumns.line, 0);
}

void TestOffsetTable::lossIsLinearInsideAndTheEndValueOutside()
{
    // The highest loss sits at the middle point, so the extremes have to be looked for over all
    // points and not just at the ends.
    const OffsetTable table({{1e9, 1.0}, {2e9, 3.0}, {4e9, 2.0}}, OffsetTable::Kind::Columns);
    struct Probe
    {
        double hz;
        double dB;
        bool outside;
    };
    // 1.25 GHz is a quarter of the way from 1.0 to 3.0 dB, which gives 1.5; 3 GHz is halfway from
    // 3.0 down to 2.0, which gives 2.5. The end points themselves are inside. NAN compares false
    // with everything, and is expected to be outside with the first point's loss.
    const Probe probes[] = {
        {0.5e9, 1.0, true}, {1e9, 1.0, false}, {1.25e9, 1.5, false}, {2e9, 3.0, false},
        {3e9, 2.5, false},  {4e9, 2.0, false}, {40e9, 2.0, true},    {NAN, 1.0, true},
    };
    for (const Probe &probe : probes) {
        const OffsetTable::Loss loss = table.lossAt(probe.hz);
        QCOMPARE(loss.dB, probe.dB);
        QCOMPARE(loss.outside, probe.outside);
    }
    QCOMPARE(table.lowestHz(), 1e9);
    QCOMPARE(table.highestHz(), 4e9);
    QCOMPARE(table.lowestLossDb(), 1.0);
    QCOMPARE(table.highestLossDb(), 3.0);
}

void TestOffsetTable::instrumentFrequenciesInHertz()
{
    // value_or(0) turns a missing result into a plain mismatch. An unknown or empty unit gives no
    // value at all, so it cannot be mistaken for 0 Hz.
    QCOMPARE(InstrumentFrequency::hertzOf(50, "MHz").value_or(0), 50e6);
    QCOMPARE(InstrumentFrequency::hertzOf(2.4, "GHz").value_or(0), 2.4e9);
    QCOMPARE(InstrumentFrequency::hertzOf(1, "KHz").value_or(0), 1e3);
    QVERIFY(!InstrumentFrequency::hertzOf(1, "THz"));
    QVERIFY(!InstrumentFrequency::hertzOf(1, ""));
    QCOMPARE(frequencyText(2.4e9), QString("2.4 GHz"));
    QCOMPARE(frequencyText(10e6), QString("10 MHz"));
    QCOMPARE(frequencyText(999), QString("999 Hz"));
    QCOMPARE(frequencyText(0), QString("0 Hz"));
}

void TestOffsetTable::chosenTableIsRememberedBesideTheOtherSettings()
{
    QTemporaryDir folder;
    const OffsetTableRead read = readOffsetTableFile(fixture("cable_mhz_db.s2p"));
    QVERIFY(read.table);
    // The path is stored for a later run, which may start in another working directory.
    QVERIFY(QFileInfo(read.table->path).isAbsolute());
    QVERIFY(saveOffsetTablePath(folder.path(), read.table->path));

    // The other tools store their settings later; the table's key stays as it was.
    OperatorSettings settings;
    settings.autoReconnect = true;
    // This object was never loaded from the folder and knows nothing of the table, yet its save
    // must leave the table's key in place.
    QVERIFY(settings.save(folder.path()));
    QCOMPARE(loadOffsetTablePath(folder.path()), read.table->path);
    QVERIFY(OperatorSettings::load(folder.path()).autoReconnect);

    // An empty path forgets the table, and the tools' settings in the same file stay.
    QVERIFY(saveOffsetTablePath(folder.path(), QString()));
    QVERIFY(loadOffsetTablePath(folder.path()).isEmpty());
    QVERIFY(OperatorSettings::load(folder.path()).autoReconnect);

    const OffsetTableRead missing = readOffsetTableFile(folder.filePath("gone.csv"));
    QVERIFY(!missing.table);
    QCOMPARE(missing.line, 0);
}

// operator.ini as a hand in a text editor writes it (UTF-8, with or without a byte order mark)
// and as earlier versions wrote it (QSettings' escapes, "\xNNNN" for each letter beyond ASCII):
// the path reads as the folder's real name, so the table is found.
void TestOffsetTable::tablePathReadsAsWrittenByHandOrByEarlierVersions_data()
{
    QTest::addColumn<QByteArray>("ini"); // "<dir>" stands for the test's folder
    QTest::newRow("UTF-8 by hand")
        << QByteArray("[OffsetTable]\npath=<dir>/数据/损耗 2.4GHz/电缆é.csv\n");
    // The mark and the CRLF endings are what an editor may add; neither may end up in the section
    // name or in the path.
    QTest::newRow("UTF-8 by hand, byte order mark")
        << QByteArray("\xEF\xBB\xBF[OffsetTable]\r\npath=<dir>/数据/损耗 2.4GHz/电缆é.csv\r\n");
    // The escapes vary in length: \xe9 has two digits and ends at the dot of ".csv", the others
    // have four.
    QTest::newRow("escaped by an earlier version")
        << QByteArray("[OffsetTable]\npath=<dir>/\\x6570\\x636e/\\x635f\\x8017 "
                      "2.4GHz/\\x7535\\x7f06\\xe9.csv\n");
}

void TestOffsetTable::tablePathReadsAsWrittenByHandOrByEarlierVersions()
{
    QFETCH(QByteArray, ini);
    // File names are UTF-8 on the machines the panel runs on.
    QTextCodec::setCodecForLocale(QTextCodec::codecForMib(106));
    QTemporaryDir folder;
    const QString tableFolder = folder.filePath(QString::fromUtf8(nonAsciiFolder));
    const QString table = tableFolder + QLatin1Char('/') + QString::fromUtf8(nonAsciiName);
    QVERIFY(QDir().mkpath(tableFolder));
    QVERIFY(writeFile(table, "Frequency (MHz),Loss (dB)\n10,0.1\n1000,0.8\n"));
    QVERIFY(writeFile(folder.filePath(OperatorSettings::fileName()),
                      ini.replace("<dir>", folder.path().toUtf8())));

    const QString path = loadOffsetTablePath(folder.path());
    QCOMPARE(path, table);
    const OffsetTableRead read = readOffsetTableFile(path);
    QVERIFY2(read.table, qPrintable(read.reason));
    QCOMPARE(read.table->points().size(), 2);
}

void TestOffsetTable::nonAsciiTablePathIsWrittenAsUtf8AndReadBack()
{
    QTemporaryDir folder;
    // The path is only stored and compared, never opened, so it need not exist.
    const QString table = QStringLiteral("/srv/lab/") + QString::fromUtf8(nonAsciiFolder)
        + QLatin1Char('/') + QString::fromUtf8(nonAsciiName);
    QVERIFY(saveOffsetTablePath(folder.path(), table));
    OperatorSettings settings;
    // The tools' own settings share the file and its encoding.
    settings.remoteAddress = QString::fromUtf8("实验室:5025");
    QVERIFY(settings.save(folder.path()));

    // Written as the operator would type it, so that an edit by hand stays readable.
    QFile stored(folder.filePath(OperatorSettings::fileName()));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    // The raw bytes are checked because reading back proves too little: a path written with
    // escapes would read back correctly too.
    QVERIFY2(text.contains(table.toUtf8()), text.constData());
    QCOMPARE(loadOffsetTablePath(folder.path()), table);
    QCOMPARE(OperatorSettings::load(folder.path()).remoteAddress, settings.remoteAddress);
}

void TestOffsetTable::offsetIsDueOnceAfterEachConfirmation()
{
    TableOffset rule;
    // Without a table a confirmed frequency is only kept.
    rule.frequencyConfirmed(2.4, "GHz");
    QVERIFY(!rule.takeDue());

    // A table chosen with the frequency known is due at once, rounded as the instrument takes it.
    rule.setTable(OffsetTable({{1e9, 1.0}, {3e9, 2.006}}, OffsetTable::Kind::Columns));
    // 2.4 GHz is 0.7 of the way from 1 to 3 GHz: 1 + 0.7 * 1.006. The -1 stands for "nothing due"
    // in the failure message.
    QCOMPARE(rule.takeDue().value_or(-1), 1.7); // 1.7042
    // takeDue hands the offset out and clears it, so a caller may ask repeatedly without sending
    // it twice.
    QVERIFY2(!rule.takeDue(), "due only once");
    QVERIFY(!rule.outside());

    rule.frequencyConfirmed(3000, "MHz");
    QCOMPARE(rule.takeDue().value_or(-1), 2.01);
    // Beyond the table the end value is still due, with outside() set. It is the same 2.01 as
    // before, so each confirmation makes the offset due even when the value does not change.
    rule.frequencyConfirmed(40, "GHz");
    QCOMPARE(rule.takeDue().value_or(-1), 2.01);
    QVERIFY(rule.outside());
    QCOMPARE(rule.confirmedHz().value_or(0), 40e9);

    // A reply in an unknown unit confirms no frequency; nothing is due, and nothing is outside.
    rule.frequencyConfirmed(1, "THz");
    QVERIFY(!rule.takeDue());
    QVERIFY(!rule.outside());

    rule.frequencyConfirmed(1, "GHz");
    // The link ends between the confirmation and takeDue, so the pending offset has to be dropped.
    rule.linkEnded();
    QVERIFY2(!rule.takeDue(), "nothing is due for a link that is gone");
    // Choosing a table normally makes its offset due at once; here it does not, as the frequency
    // was forgotten with the link.
    rule.setTable(OffsetTable({{1e9, 1.0}}, OffsetTable::Kind::Columns));
    QVERIFY2(!rule.takeDue(), "no frequency is known after the link ended");

    rule.frequencyConfirmed(1, "GHz");
    // A default-constructed table turns the rule off, even with a frequency confirmed.
    rule.setTable(OffsetTable());
    QVERIFY(!rule.isActive());
    QVERIFY(!rule.takeDue());
    QCOMPARE(TableOffset::twoDecimals(-0.004), 0.0);
    // Rounds to the nearest hundredth, also below zero; cutting off would give -1.23.
    QCOMPARE(TableOffset::twoDecimals(-1.236), -1.24);
}

// What the instrument does not take as an offset (beyond -100 to 100 dB at two decimals) is never
// due, whether a point or between points gives it; the loss asked is kept to be named.
void TestOffsetTable::lossOutsideTheOffsetRangeIsNeverDue_data()
{
    QTest::addColumn<double>("lowLoss"); // at 1 GHz
    QTest::addColumn<double>("highLoss"); // at 3 GHz
    QTest::addColumn<double>("atGHz");
    QTest::addColumn<double>("asked"); // the loss at that frequency, two decimals
    QTest::addColumn<bool>("due");

    QTest::newRow("the top of the range") << 100.0 << 100.0 << 1.0 << 100.0 << true;
    QTest::newRow("the bottom of the range") << -100.0 << -100.0 << 1.0 << -100.0 << true;
    // Rounding comes before the range check: 100.004 becomes 100.00 and passes, while 100.006
    // becomes 100.01 and does not.
    QTest::newRow("rounds into the range") << 100.004 << 100.004 << 1.0 << 100.0 << true;
    QTest::newRow("rounds out of the range") << 100.006 << 100.006 << 1.0 << 100.01 << false;
    QTest::newRow("150 dB") << 150.0 << 150.0 << 1.0 << 150.0 << false;
    QTest::newRow("-150 dB") << -150.0 << -150.0 << 1.0 << -150.0 << false;
    // 2 GHz lies between the points, so the interpolation too has to cope with a loss this large.
    QTest::newRow("1e300 dB") << 1e300 << 1e300 << 2.0 << 1e300 << false;
    // Too large to round to two decimals: named as the table gives it.
    QTest::newRow("the largest double") << 1.7e308 << 1.7e308 << 1.0 << 1.7e308 << false;
    // 1.5 GHz is a quarter of the way from 0 to 300 dB: 75 dB is due although the upper point is
    // out of range. At 2.5 GHz it is 225 dB, and nothing is due.
    QTest::newRow("between points, still inside") << 0.0 << 300.0 << 1.5 << 75.0 << true;
    QTest::newRow("between points, beyond") << 0.0 << 300.0 << 2.5 << 225.0 << false;
    QTest::newRow("beyond the table, its end value") << 0.0 << 300.0 << 40.0 << 300.0 << false;
}

void TestOffsetTable::lossOutsideTheOffsetRangeIsNeverDue()
{
    QFETCH(double, lowLoss);
    QFETCH(double, highLoss);
    QFETCH(double, atGHz);
    QFETCH(double, asked);
    QFETCH(bool, due);
    TableOffset rule;
    rule.frequencyConfirmed(atGHz, "GHz");
    rule.setTable(OffsetTable({{1e9, lowLoss}, {3e9, highLoss}}, OffsetTable::Kind::Columns));
    // Asked before takeDue, which clears what is due.
    QCOMPARE(rule.isDue(), due);
    const std::optional<double> taken = rule.takeDue();
    QCOMPARE(taken.has_value(), due);
    // The loss is either due or kept as not sent, never both. The next line relies on that when it
    // dereferences one of the two.
    QCOMPARE(rule.notSent().has_value(), !due);
    QCOMPARE(due ? *taken : *rule.notSent(), asked);

    // The next confirmation decides again: an in-range loss is due and nothing is refused.
    rule.setTable(OffsetTable({{1e9, 1.0}}, OffsetTable::Kind::Columns));
    QVERIFY(!rule.notSent());
    QCOMPARE(rule.takeDue().value_or(-1), 1.0);
    // A link that ended leaves nothing refused either.
    rule.setTable(OffsetTable({{1e9, lowLoss}, {3e9, highLoss}}, OffsetTable::Kind::Columns));
    // The same out-of-range table is set again first, so that there is a refused loss for
    // linkEnded to clear.
    rule.linkEnded();
    QVERIFY(!rule.notSent() && !rule.isDue());
}

QTEST_MAIN(TestOffsetTable)
#include "tst_offsettable.moc"
