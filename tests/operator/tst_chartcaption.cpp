// What a chart picture says above its plot, and the name it is suggested under.
#include "chartcaption.h"
#include "meterstate.h"

#include <QtTest>

// Each expected line is spelled out in full, so a change of wording, spacing or order in the
// caption shows up here.
class TestChartCaption : public QObject
{
    Q_OBJECT

private slots:
    void linesTellWhatTheInstrumentHeld_data();
    void linesTellWhatTheInstrumentHeld();
    void pictureNameIsTheMomentInTheRecordFolder();
};

void TestChartCaption::linesTellWhatTheInstrumentHeld_data()
{
    QTest::addColumn<bool>("known"); // the instrument open and its settings confirmed
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("lines");

    // The table is given as a full path, but the caption shows the file name alone, space
    // included.
    QTest::newRow("open, with a table")
        << true << "/srv/paths/W-12 cable.csv"
        << QStringList{"2027-01-05 15:03:10 UTC+01:00   OMX731 RF Power Meter   S/N SN-4711",
                       "Frequency: 2.4 GHz   Offset: -1.50 dB   Averaging: 64   Relative: on   "
                       "Offset table: W-12 cable.csv"};
    // The state is left as constructed: settings read "unknown", while an empty table path reads
    // "none".
    QTest::newRow("nothing known")
        << false << ""
        << QStringList{"2027-01-05 15:03:10 UTC+01:00   no instrument open",
                       "Frequency: unknown   Offset: unknown   Averaging: unknown   Relative: "
                       "unknown   Offset table: none"};
}

void TestChartCaption::linesTellWhatTheInstrumentHeld()
{
    QFETCH(bool, known);
    QFETCH(QString, table);
    QFETCH(QStringList, lines);
    MeterState state;
    if (known) {
        // The space before the second comma must not reach the caption, which ends in "S/N
        // SN-4711" and leaves out the third field.
        state.setIdentity("OMX731 RF Power Meter, SN-4711 ,FW 1.0");
        state.setFrequency(InstrumentFrequency::fromText("2.4GHz"));
        state.setOffset(-1.5);
        state.setAverageCount(64);
        state.setRelative(true);
    }
    // 3600 seconds east of UTC gives "UTC+01:00" whatever time zone the test machine is in.
    const QDateTime time(QDate(2027, 1, 5), QTime(15, 3, 10), Qt::OffsetFromUTC, 3600);
    QCOMPARE(ChartCaption::lines(chartContextOf(state, table, time)), lines);
}

void TestChartCaption::pictureNameIsTheMomentInTheRecordFolder()
{
    // One-digit hour, minute and second show the zero padding: 9:03:07 becomes 090307.
    const QDateTime time(QDate(2027, 1, 5), QTime(9, 3, 7));
    QCOMPARE(ChartCaption::pictureName("/data/DataRecord", time),
             QString("/data/DataRecord/chart-2027-01-05-090307.png"));
    // Without a folder the name stands alone, with no leading slash.
    QCOMPARE(ChartCaption::pictureName(QString(), time), QString("chart-2027-01-05-090307.png"));
}

QTEST_GUILESS_MAIN(TestChartCaption)
#include "tst_chartcaption.moc"
