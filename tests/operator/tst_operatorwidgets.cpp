#include "chartexport.h"
#include "optionsdialog.h"
#include "statisticsrow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

class TestOperatorWidgets : public QObject
{
    Q_OBJECT

private slots:
    void pictureExportWritesReadableFiles();
    void exportRefusesWhatItCannotWrite();
    void optionsDialogRoundTripAndRefusesCrossedLimits();
    void optionsDialogMetricsGroupTakesOnlyAnAddress_data();
    void optionsDialogMetricsGroupTakesOnlyAnAddress();
    void statisticsRowShowsFiguresAndLimitCount();
};

namespace {

// A widget that fills itself with one colour, so a pixel of the picture can be checked.
class Swatch : public QWidget
{
public:
    explicit Swatch(QColor colour)
    {
        resize(120, 80);
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
    }
};

} // namespace

void TestOperatorWidgets::pictureExportWritesReadableFiles()
{
    QTemporaryDir folder;
    Swatch swatch(QColor(32, 159, 223));
    swatch.show();

    const QString png = folder.filePath("chart.png");
    QVERIFY(exportWidgetPicture(&swatch, png));
    const QImage image(png);
    QCOMPARE(image.size(), swatch.size() * swatch.devicePixelRatioF());
    QCOMPARE(image.pixelColor(60, 40), QColor(32, 159, 223));

    const QString svg = folder.filePath("chart.SVG");
    QVERIFY(exportWidgetPicture(&swatch, svg));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    bool sawSvgRoot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("svg"))
            sawSvgRoot = true;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(sawSvgRoot);
}

void TestOperatorWidgets::exportRefusesWhatItCannotWrite()
{
    QTemporaryDir folder;
    Swatch swatch(Qt::red);
    const QString missing = folder.filePath("no/such/folder/chart");
    QVERIFY(!exportWidgetPicture(&swatch, missing + ".png"));
    QVERIFY(!exportWidgetPicture(&swatch, missing + ".svg"));
    QVERIFY(!QFile::exists(missing + ".svg"));
    QVERIFY(!exportWidgetPicture(&swatch, folder.filePath("chart.bmp-like")));
    QVERIFY(!exportText("a,b\n", missing + ".csv"));

    const QString csv = folder.filePath("trend.csv");
    QVERIFY(exportText("Time,Power(dBm),Display\n", csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Time,Power(dBm),Display\n"));
}

void TestOperatorWidgets::optionsDialogRoundTripAndRefusesCrossedLimits()
{
    OptionsDialog dialog;
    OperatorSettings chosen;
    chosen.lowerLimit = -45.5;
    chosen.autoReconnect = true;
    dialog.setSettings(chosen);
    OperatorSettings back = dialog.settings();
    QVERIFY(!back.upperLimit);
    QCOMPARE(back.lowerLimit.value_or(0.0), -45.5);
    QVERIFY(back.autoReconnect);

    auto *upper = dialog.findChild<QCheckBox *>("checkBoxUpperLimit");
    auto *upperValue = dialog.findChild<QDoubleSpinBox *>("doubleSpinBoxUpperLimit");
    auto *ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    QVERIFY(upper && upperValue && ok);
    QVERIFY(!upperValue->isEnabled());
    upper->setChecked(true);
    upperValue->setValue(-50.0);
    QVERIFY2(!ok->isEnabled(), "a lower limit above the upper one must not be accepted");
    upperValue->setValue(-10.0);
    QVERIFY(ok->isEnabled());
    QCOMPARE(dialog.settings().upperLimit.value_or(0.0), -10.0);
}

void TestOperatorWidgets::optionsDialogMetricsGroupTakesOnlyAnAddress_data()
{
    QTest::addColumn<bool>("serve");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored"); // empty: off

    QTest::newRow("off by default") << false << "" << true << "";
    QTest::newRow("off keeps nothing") << false << "9731" << true << "";
    QTest::newRow("bare port") << true << "9731" << true << "9731";
    QTest::newRow("address and port") << true << " 0.0.0.0:9100 " << true << "0.0.0.0:9100";
    QTest::newRow("on without address") << true << "" << false << "";
    QTest::newRow("host name") << true << "lab-pc:9731" << false << "";
}

void TestOperatorWidgets::optionsDialogMetricsGroupTakesOnlyAnAddress()
{
    QFETCH(bool, serve);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    OptionsDialog dialog;
    dialog.setSettings(OperatorSettings());
    auto *box = dialog.findChild<QGroupBox *>("groupBoxMetrics");
    auto *check = dialog.findChild<QCheckBox *>("checkBoxServeMetrics");
    auto *address = dialog.findChild<QLineEdit *>("lineEditMetricsAddress");
    auto *ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    QVERIFY(box && check && address && ok);
    QVERIFY(!check->isChecked());
    QVERIFY(!address->isEnabled());
    check->setChecked(serve);
    address->setText(typed);
    QCOMPARE(ok->isEnabled(), accepted);
    auto *bad = dialog.findChild<QLabel *>("labelMetricsAddressBad");
    QCOMPARE(bad->isVisibleTo(&dialog), !accepted);
    if (!accepted) {
        // The note is drawn, in red, inside the dialog: somewhere in its rectangle a red pixel.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage picture = dialog.grab().toImage();
        const QRect area(bad->mapTo(&dialog, QPoint(0, 0)), bad->size());
        QVERIFY(picture.rect().contains(area));
        bool red = false;
        for (int y = area.top(); y <= area.bottom() && !red; ++y) {
            for (int x = area.left(); x <= area.right() && !red; ++x) {
                const QColor c = picture.pixelColor(x * picture.width() / dialog.width(),
                                                    y * picture.height() / dialog.height());
                red = c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        }
        QVERIFY2(red, "the note on a bad address is not drawn in red");
    }
    if (accepted)
        QCOMPARE(dialog.settings().metricsAddress, stored);

    // What was stored comes back as it was.
    OperatorSettings chosen;
    chosen.metricsAddress = QStringLiteral("127.0.0.1:9200");
    dialog.setSettings(chosen);
    QVERIFY(check->isChecked() && address->isEnabled());
    QCOMPARE(dialog.settings().metricsAddress, chosen.metricsAddress);
}

void TestOperatorWidgets::statisticsRowShowsFiguresAndLimitCount()
{
    StatisticsRow row;
    row.show();
    auto *mean = row.findChild<QLabel *>("labelMean");
    auto *outside = row.findChild<QLabel *>("labelOutside");
    QVERIFY(mean && outside);
    QCOMPARE(mean->text(), QString("Mean -- dBm"));
    QVERIFY(!outside->isVisible());

    TrendStatistics statistics;
    statistics.push(-10.0, 600);
    statistics.push(-20.0, 600);
    row.showSummary(statistics.summary(), 3, true);
    QCOMPARE(mean->text(), QString("Mean -12.60 dBm"));
    QCOMPARE(row.findChild<QLabel *>("labelCount")->text(), QString("Count 2"));
    QVERIFY(outside->isVisible());
    QCOMPARE(outside->text(), QString("Outside limits 3"));
}

QTEST_MAIN(TestOperatorWidgets)
#include "tst_operatorwidgets.moc"
