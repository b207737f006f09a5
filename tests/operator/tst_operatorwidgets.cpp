/*
 * Drives the operator program's widgets and export functions under Qt Test and compares what a
 * user would see or find on disk. A test usually builds its own widget, finds child controls by
 * object name, operates them as a user would, then checks texts, enabled states, returned
 * settings, written bytes or grabbed pixels. Slots ending in _data fill a table of rows, and the
 * slot of the same name runs once for each row. Renaming a control in a form therefore breaks the
 * lookups here, and a changed message breaks the literal texts. State shared through the
 * application object, such as its style sheet, outlives a single test.
 */
#include "chartexport.h"
#include "dropprogress.h"
#include "graphicsbase.h"
#include "offsettablecurve.h"
#include "optionsdialog.h"
#include "statisticsrow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here, so a new test only has to be declared as a slot. A slot whose name ends in _data is not a
// test itself; it supplies the rows for its namesake.
class TestOperatorWidgets : public QObject
{
    Q_OBJECT

private slots:
    void pictureExportWritesReadableFiles();
    void exportRefusesWhatItCannotWrite();
    void optionsDialogRoundTripAndRefusesCrossedLimits();
    void optionsDialogLoadsShowsAndClearsATable();
    void optionsDialogSaysWhatATableDoes_data();
    void optionsDialogSaysWhatATableDoes();
    void optionsDialogMetricsGroupTakesOnlyAnAddress_data();
    void optionsDialogMetricsGroupTakesOnlyAnAddress();
    void optionsDialogRemoteGroupTakesOnlyAnAddress_data();
    void optionsDialogRemoteGroupTakesOnlyAnAddress();
    void optionsDialogRemoteGroupTakesOnlyAddressRanges_data();
    void optionsDialogRemoteGroupTakesOnlyAddressRanges();
    void statisticsRowShowsFiguresAndLimitCount();
    void statisticsRowKeepsItsSmallFontUnderTheStyleSheet();
    void dropProgressShowsOnceADropTakesLong();
};

namespace {

// A widget that fills itself with one colour, so a pixel of the picture can be checked.
class Swatch : public QWidget
{
public:
    explicit Swatch(QColor colour)
    {
        // The fixed size puts the pixel (60, 40) that the export test reads at the centre of the
        // widget.
        resize(120, 80);
        // The fill uses the palette's Window role, so the colour set below is what gets painted.
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
    }
};

} // namespace

// Exports the same swatch once as a bitmap and once as a drawing, then reads both files back with
// independent readers, so a file that merely exists is not enough to pass.
void TestOperatorWidgets::pictureExportWritesReadableFiles()
{
    QTemporaryDir folder;
    Swatch swatch(QColor(32, 159, 223));
    swatch.show();

    const QString png = folder.filePath("chart.png");
    QVERIFY(exportWidgetPicture(&swatch, png));
    const QImage image(png);
    // The bitmap has device pixels, not logical ones: at a ratio of 2 the 120 x 80 widget must
    // give 240 x 160. The pixel checked next lies inside the swatch at either size.
    QCOMPARE(image.size(), swatch.size() * swatch.devicePixelRatioF());
    QCOMPARE(image.pixelColor(60, 40), QColor(32, 159, 223));

    // The upper-case suffix checks that the format is chosen without regard to case.
    const QString svg = folder.filePath("chart.SVG");
    QVERIFY(exportWidgetPicture(&swatch, svg));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    bool sawSvgRoot = false;
    QSizeF declared;
    // The loop goes on to the end of the document after the root is found, because a syntax error
    // further down shows only when the reader gets there. An error also ends the loop, which is
    // why hasError() is asked afterwards.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
            && xml.name() == QLatin1String("svg")) {
            sawSvgRoot = true;
            // Millimetres, read back as CSS pixels of 1/96 inch.
            const auto pixels = [&](const char *name) {
                QString length = xml.attributes().value(QLatin1String(name)).toString();
                // For the swatch, 31.75 mm * 96 / 25.4 gives 120 pixels. A length that is absent
                // or in another unit becomes -1, which cannot pass the size check below.
                return length.endsWith("mm") ? length.chopped(2).toDouble() * 96 / 25.4 : -1.0;
            };
            declared = QSizeF(pixels("width"), pixels("height"));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(sawSvgRoot);
    // The tolerance allows for millimetres being rounded when they are written as text.
    QVERIFY2(std::abs(declared.width() - swatch.width()) < 0.05
                 && std::abs(declared.height() - swatch.height()) < 0.05,
             qPrintable(QString("the drawing declares %1 x %2 pixels")
                            .arg(declared.width())
                            .arg(declared.height())));
}

// Checks that a failed export reports false, then that a text export writes exactly the bytes
// expected.
void TestOperatorWidgets::exportRefusesWhatItCannotWrite()
{
    QTemporaryDir folder;
    Swatch swatch(Qt::red);
    const QString missing = folder.filePath("no/such/folder/chart");
    QVERIFY(!exportWidgetPicture(&swatch, missing + ".png"));
    QVERIFY(!exportWidgetPicture(&swatch, missing + ".svg"));
    QVERIFY(!QFile::exists(missing + ".svg"));
    // The folder exists this time, so only the unknown suffix can be the reason for the refusal.
    QVERIFY(!exportWidgetPicture(&swatch, folder.filePath("chart.bmp-like")));
    QVERIFY(!exportText("a,b\n", missing + ".csv"));

    const QString csv = folder.filePath("trend.csv");
    QVERIFY(exportText("Time,Power(dBm),Display\n", csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is opened without the Text flag, so a translated line ending or an unasked byte
    // order mark would show up here.
    QCOMPARE(file.readAll(), QByteArray("Time,Power(dBm),Display\n"));
    file.close();
    // Exporting to the same path must replace the earlier content, and the third argument asks for
    // a UTF-8 byte order mark in front.
    QVERIFY(exportText(QString::fromUtf8("12.3 µW\n"), csv, true));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The mark is EF BB BF, and the micro sign takes the two bytes C2 B5. The literal is split
    // after \xBF because a hex escape would otherwise swallow the digits of 12.3 as well.
    QCOMPARE(file.readAll(),
             QByteArray("\xEF\xBB\xBF"
                        "12.3 \xC2\xB5W\n"));
}

// Sends settings through the dialog and back, then moves the upper limit across the lower one to
// see the OK button follow.
void TestOperatorWidgets::optionsDialogRoundTripAndRefusesCrossedLimits()
{
    OptionsDialog dialog;
    OperatorSettings chosen;
    chosen.lowerLimit = -45.5;
    chosen.autoReconnect = true;
    chosen.askBeforeZero = false;
    chosen.numericRecord = true;
    dialog.setSettings(chosen);
    OperatorSettings back = dialog.settings();
    // A limit that was never set must come back as an empty optional, not as 0 dBm, which would be
    // a real limit.
    QVERIFY(!back.upperLimit);
    QCOMPARE(back.lowerLimit.value_or(0.0), -45.5);
    QVERIFY(back.autoReconnect);
    QVERIFY(!back.askBeforeZero);
    // This field was not touched in the chosen settings, so its default has to survive the trip.
    QVERIFY(back.askBeforeCalibration);
    QVERIFY(back.numericRecord);

    auto *upper = dialog.findChild<QCheckBox *>("checkBoxUpperLimit");
    auto *upperValue = dialog.findChild<QDoubleSpinBox *>("doubleSpinBoxUpperLimit");
    auto *ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    QVERIFY(upper && upperValue && ok);
    QVERIFY(!upperValue->isEnabled());
    upper->setChecked(true);
    // With the lower limit still at -45.5, an upper limit of -50 crosses it and -10 does not.
    upperValue->setValue(-50.0);
    QVERIFY2(!ok->isEnabled(), "a lower limit above the upper one must not be accepted");
    upperValue->setValue(-10.0);
    QVERIFY(ok->isEnabled());
    QCOMPARE(dialog.settings().upperLimit.value_or(0.0), -10.0);
}

// The values streamed into a row must follow the order of the columns added here. Rows that switch
// the service off are accepted whatever is typed, and an accepted address is stored without the
// spaces around it.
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

// Each row starts from default settings, where the service is off and its address field disabled,
// then applies the box and the text and checks the OK button, the note and the stored value.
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
    // The dialog has not been shown yet, so isVisible() would be false in any case; isVisibleTo()
    // tells whether the note would appear once the dialog does.
    QCOMPARE(bad->isVisibleTo(&dialog), !accepted);
    if (!accepted) {
        // The note is drawn, in red, inside the dialog: somewhere in its rectangle a red pixel.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage picture = dialog.grab().toImage();
        // The note may sit inside nested containers, so its corner is mapped into the dialog's own
        // coordinates before the picture is searched.
        const QRect area(bad->mapTo(&dialog, QPoint(0, 0)), bad->size());
        QVERIFY(picture.rect().contains(area));
        bool red = false;
        for (int y = area.top(); y <= area.bottom() && !red; ++y) {
            for (int x = area.left(); x <= area.right() && !red; ++x) {
                // The grabbed picture can have more pixels than the dialog has logical units: in a
                // dialog 400 wide with a picture 800 wide, x = 300 reads pixel 600.
                const QColor c = picture.pixelColor(x * picture.width() / dialog.width(),
                                                    y * picture.height() / dialog.height());
                // The thresholds accept a range of reds, since smoothed text seldom has the pure
                // colour at every pixel.
                red = c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        }
        QVERIFY2(red, "the note on a bad address is not drawn in red");
    }
    // In refused rows the stored column is only a filler, so the settings are not compared.
    if (accepted)
        QCOMPARE(dialog.settings().metricsAddress, stored);

    // What was stored comes back as it was.
    OperatorSettings chosen;
    chosen.metricsAddress = QStringLiteral("127.0.0.1:9200");
    dialog.setSettings(chosen);
    // After a refused row this also shows that loading settings replaces the bad text and switches
    // the group on, because a non-empty address means the service is enabled.
    QVERIFY(check->isChecked() && address->isEnabled());
    QCOMPARE(dialog.settings().metricsAddress, chosen.metricsAddress);
}

// No column for the stored value is needed: the accepted texts have no surrounding spaces and must
// come back exactly as typed.
void TestOperatorWidgets::optionsDialogRemoteGroupTakesOnlyAnAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("bare port") << "5025" << true;
    QTest::newRow("address and port") << "0.0.0.0:5025" << true;
    QTest::newRow("host name") << "lab-pc:5025" << false;
    QTest::newRow("no port") << "" << false;
}

// Follows the same path as the metrics test, but always switches the service on, so an empty
// address is among the refused inputs.
void TestOperatorWidgets::optionsDialogRemoteGroupTakesOnlyAnAddress()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    OptionsDialog dialog;
    dialog.setSettings(OperatorSettings());
    auto *check = dialog.findChild<QCheckBox *>("checkBoxRemoteControl");
    auto *address = dialog.findChild<QLineEdit *>("lineEditRemoteAddress");
    auto *ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    QVERIFY(dialog.findChild<QGroupBox *>("groupBoxRemote") && check && address && ok);
    QVERIFY(!check->isChecked() && !address->isEnabled());
    // Being switched off is expressed by an empty address; there is no separate flag to check
    // here.
    QVERIFY(dialog.settings().remoteAddress.isEmpty());
    check->setChecked(true);
    address->setText(typed);
    QCOMPARE(ok->isEnabled(), accepted);
    QCOMPARE(dialog.findChild<QLabel *>("labelRemoteAddressBad")->isVisibleTo(&dialog), !accepted);
    if (accepted)
        QCOMPARE(dialog.settings().remoteAddress, typed);
    OperatorSettings chosen;
    chosen.remoteAddress = QStringLiteral("127.0.0.1:5026");
    dialog.setSettings(chosen);
    // OK must be enabled again even when the row before this step left a refused address in the
    // field.
    QVERIFY(check->isChecked() && ok->isEnabled());
    QCOMPARE(dialog.settings().remoteAddress, chosen.remoteAddress);
}

// Commas and spaces both separate entries, and a single bad entry refuses the whole list. The /33
// row fails because an IPv4 prefix has at most 32 bits.
void TestOperatorWidgets::optionsDialogRemoteGroupTakesOnlyAddressRanges_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty: any client") << "" << true;
    QTest::newRow("one range") << "192.168.10.0/24" << true;
    QTest::newRow("commas and spaces, IPv6 too") << " 127.0.0.1, ::1 10.0.0.0/8 " << true;
    QTest::newRow("host name") << "127.0.0.1, lab-pc" << false;
    QTest::newRow("prefix too long") << "192.168.10.0/33" << false;
    QTest::newRow("with a port") << "127.0.0.1:5025" << false;
}

void TestOperatorWidgets::optionsDialogRemoteGroupTakesOnlyAddressRanges()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    OptionsDialog dialog;
    OperatorSettings served;
    // Starts with the service on, since the field for allowed clients is closed while it is off.
    served.remoteAddress = QStringLiteral("5025");
    dialog.setSettings(served);
    auto *check = dialog.findChild<QCheckBox *>("checkBoxRemoteControl");
    auto *allow = dialog.findChild<QLineEdit *>("lineEditRemoteAllow");
    auto *bad = dialog.findChild<QLabel *>("labelRemoteAllowBad");
    auto *ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    QVERIFY(check && allow && bad && ok);
    QVERIFY(check->isChecked() && allow->isEnabled() && ok->isEnabled());
    allow->setText(typed);
    QCOMPARE(ok->isEnabled(), accepted);
    QCOMPARE(bad->isVisibleTo(&dialog), !accepted);
    QCOMPARE(dialog.settings().remoteAllow, typed.trimmed());
    // Off, the field is closed and holds nothing up; on again, it counts again.
    check->setChecked(false);
    QVERIFY(!allow->isEnabled() && ok->isEnabled() && !bad->isVisibleTo(&dialog));
    check->setChecked(true);
    // The typed text has to survive the time spent switched off, or a refused row would now be
    // accepted.
    QCOMPARE(ok->isEnabled(), accepted);
    // What was stored comes back as it was.
    served.remoteAllow = QStringLiteral("10.0.0.0/8 ::1");
    dialog.setSettings(served);
    QCOMPARE(allow->text(), served.remoteAllow);
    QVERIFY(ok->isEnabled());
}

// Checks the placeholders before any reading arrives, then the figures for a summary small enough
// to work out by hand.
void TestOperatorWidgets::statisticsRowShowsFiguresAndLimitCount()
{
    StatisticsRow row;
    row.show();
    auto *mean = row.findChild<QLabel *>("labelMean");
    auto *outside = row.findChild<QLabel *>("labelOutside");
    QVERIFY(mean && outside);
    QCOMPARE(mean->text(), QString("Mean -- dBm"));
    QCOMPARE(row.findChild<QLabel *>("labelMinimum")->text(), QString("Min -- dBm"));
    QCOMPARE(row.findChild<QLabel *>("labelMaximum")->text(), QString("Max -- dBm"));
    QVERIFY(!outside->isVisible());

    TrendStatistics statistics;
    statistics.push(-10.0, 600);
    statistics.push(-20.0, 600);
    row.showSummary(statistics.summary(), 3, true);
    // The mean is taken in power, not in dB: -10 dBm is 0.1 mW and -20 dBm is 0.01 mW, their mean
    // of 0.055 mW is -12.60 dBm. Averaging the dB figures would give -15.
    QCOMPARE(mean->text(), QString("Mean -12.60 dBm"));
    QCOMPARE(row.findChild<QLabel *>("labelMinimum")->text(), QString("Min -20.00 dBm"));
    QCOMPARE(row.findChild<QLabel *>("labelMaximum")->text(), QString("Max -10.00 dBm"));
    QCOMPARE(row.findChild<QLabel *>("labelCount")->text(), QString("Count 2"));
    QVERIFY(outside->isVisible());
    // The number outside the limits is handed to showSummary() separately; it does not come from
    // the two readings pushed above.
    QCOMPARE(outside->text(), QString("Outside limits 3"));
}

// The program runs under an application style sheet, which gives a styled label the
// application's font instead of its parent's; the row must still fit under the chart.
void TestOperatorWidgets::statisticsRowKeepsItsSmallFontUnderTheStyleSheet()
{
    qApp->setStyleSheet(QStringLiteral("QLabel{color:#000000;border-width:1px;}"));
    StatisticsRow row;
    row.show();
    const QList<QLabel *> labels = row.findChildren<QLabel *>();
    // Without this check the loop below would pass when no label was found at all.
    QVERIFY(!labels.isEmpty());
    for (const QLabel *label : labels)
        QVERIFY2(label->font().pixelSize() == 11, qPrintable(label->objectName()));
    // The style sheet belongs to the application, so it is taken off again before the tests that
    // follow.
    qApp->setStyleSheet(QString());
}

// Feeds made-up elapsed times to the progress object, so no real waiting is needed. Three drops
// run in turn on one object: a quick one, a long one and one that stops before its last step.
void TestOperatorWidgets::dropProgressShowsOnceADropTakesLong()
{
    QWidget window;
    // Declared after its parent window, the chart is destroyed first. In the opposite order the
    // window would delete a child that lives on the stack.
    GraphicsBase chart(0, &window);
    window.resize(600, 400);
    window.show();
    DropProgress progress(&window, &chart);
    QVERIFY(!QApplication::overrideCursor());

    // A quick drop: a busy cursor while it lasts, no dialog.
    progress.started();
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    progress.progressed("Beam", 1, 3, 20);
    // At 490 ms the drop is still just under the half second from which the dialog may appear.
    progress.progressed("Beam", 2, 3, 490);
    // Both outcomes are allowed: the dialog may not exist yet, or may exist hidden.
    QVERIFY(!progress.dialog() || !progress.dialog()->isVisible());
    progress.finished();
    // Override cursors form a stack in Qt, so a start without its matching removal would leave the
    // busy cursor on the whole application.
    QVERIFY(!QApplication::overrideCursor());

    // A long one: the dialog from the first step past half a second to the last step.
    progress.started();
    progress.progressed("Beam", 1, 3, 650);
    // The pointer is kept for the third drop further down, which relies on the same dialog being
    // shown again rather than a new one being made.
    QProgressDialog *dialog = progress.dialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->value(), 1);
    QCOMPARE(dialog->maximum(), 3);
    QVERIFY2(dialog->labelText().contains("Beam"), qPrintable(dialog->labelText()));
    QVERIFY(dialog->windowModality() == Qt::WindowModal);
    QVERIFY2(dialog->findChildren<QPushButton *>().isEmpty(), "a parse cannot be cancelled");
    progress.progressed("Beam", 2, 3, 700);
    QCOMPARE(dialog->value(), 2);
    // Reaching the last step, 3 of 3, hides the dialog before finished() is called.
    progress.progressed("Beam", 3, 3, 720);
    QVERIFY(!dialog->isVisible());
    progress.finished();
    QVERIFY(!QApplication::overrideCursor());

    // A drop abandoned halfway closes what it opened.
    progress.started();
    progress.progressed("Beam", 1, 3, 900);
    QVERIFY(dialog->isVisible());
    progress.finished();
    QVERIFY(!dialog->isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

// Each row gives a file name, its content and the exact text expected. The name matters as well,
// since its suffix tells a CSV from a Touchstone file and refusals quote it.
void TestOperatorWidgets::optionsDialogSaysWhatATableDoes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // What the line under the table says, or the refusal's box.
    QTest::addColumn<QString>("said");

    QTest::newRow("S21 in a CSV") << "s21.csv" << QByteArray("Freq(Hz),S21(dB)\n1e9,-1.5\n")
                                  << "The file gives S21 (its header names S21 or a gain): "
                                     "offset = -S21 in dB, so a loss is a positive offset.";
    // The nan and -inf entries sit in columns that are not used, so they must not make the table
    // unreadable.
    QTest::newRow("S21 after S11, as an analyser exports it")
        << "export.csv"
        << QByteArray("Freq(Hz),S11(dB),S21(dB),S12(dB),S22(dB)\n1e9,nan,-1.5,nan,-inf\n")
        << "The file gives S21 (its header names S21 or a gain): offset = -S21 in dB, so a loss "
           "is a positive offset.\nRead from the column \"S21(dB)\"; the other columns are not "
           "used.";
    // Semicolons separate the fields here and the comma is the decimal sign, so -0,5 is read as
    // -0.5 dB. The message quotes the sizes without sign, from 0.50 to 1.20 dB.
    QTest::newRow("every loss negative")
        << "gain.csv" << QByteArray("Frequency (GHz);Loss (dB)\n1;-0,5\n2;-1,2\n")
        << "Offset = the loss as the file gives it: a positive loss is a positive offset.\n"
           "Every loss in this table is negative: the path has gain, and the offsets lower "
           "each reading by 0.50 to 1.20 dB. If the file holds S21, a header that names S21 "
           "takes it as such.";
    // Points beyond what the instrument takes as an offset are named on load, the first few by
    // frequency and loss, the rest counted; the absurd loss stays short.
    QTest::newRow("losses beyond the offset range")
        << "hostile.csv"
        << QByteArray("Frequency (GHz),Loss (dB)\n1,0.5\n2.4,150\n3,-150\n4,1e300\n")
        << "Offset = the loss as the file gives it: a positive loss is a positive offset.\n"
           "Outside the instrument's offset range of -100 to 100 dB, never sent: 150.00 dB at "
           "2.4 GHz, -150.00 dB at 3 GHz, 1e+300 dB at 4 GHz.";
    // Six of the seven losses lie outside the range; the 100 dB at 3 MHz is exactly on the bound
    // and still counts as inside. Four are named, which leaves "2 more".
    QTest::newRow("many losses beyond the offset range")
        << "many.csv"
        << QByteArray("Frequency (MHz),Loss (dB)\n1,101\n2,102\n3,100\n4,103\n5,104\n6,105\n"
                      "7,106\n")
        << "Offset = the loss as the file gives it: a positive loss is a positive offset.\n"
           "Outside the instrument's offset range of -100 to 100 dB, never sent: 101.00 dB at "
           "1 MHz, 102.00 dB at 2 MHz, 103.00 dB at 4 MHz, 104.00 dB at 5 MHz and 2 more.";
    // This row is refused, so the expected text is the title of the message box, a colon and its
    // message.
    QTest::newRow("a one-port file")
        << "probe.s1p" << QByteArray("# GHz S DB R 50\n1 -20 0\n")
        << "Warning: probe.s1p is no offset table: it is a one-port Touchstone file (.s1p): it "
           "holds only a reflection, no loss through a path; an offset table needs a two-port "
           "file (.s2p).";
}

void TestOperatorWidgets::optionsDialogSaysWhatATableDoes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    QTemporaryDir folder;
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();

    OptionsDialog dialog;
    // Stands in for the file dialog, which would otherwise wait for a user.
    dialog.setOpenFileQuestion(
        [&](QWidget *, const QString &, const QString &) { return file.fileName(); });
    QString box;
    // A refusal opens a modal box and click() does not return until it is closed. The timer is
    // therefore set beforehand and fires inside the box's own event loop, where it notes the text
    // and presses OK.
    QTimer::singleShot(0, [&] {
        if (auto *warning = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            box = warning->windowTitle() + ": " + warning->text();
            warning->button(QMessageBox::Ok)->click();
        }
    });
    dialog.findChild<QPushButton *>("btnLoadOffsetTable")->click();
    // If no box appeared, the table was loaded and the line under it holds the text to compare.
    QCOMPARE(box.isEmpty() ? dialog.findChild<QLabel *>("labelOffsetTableSign")->text() : box,
             said);
}

// Takes one dialog through a refused file, a good file, a cancelled choice and a clear, checking
// after each step what the dialog holds and shows.
void TestOperatorWidgets::optionsDialogLoadsShowsAndClearsATable()
{
    QTemporaryDir folder;
    const QString bad = folder.filePath("falling.csv");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# loss of the W-12 cable\nFrequency (MHz),Loss (dB)\n100,0.5\n90,0.6\n");
    file.close();

    OptionsDialog dialog;
    // One answer is used up per click on the load button, in this order: the refused file, the
    // good file and an empty name, which means the choice was cancelled. A further click would
    // need a further answer.
    QStringList answers{bad, QStringLiteral(OMX_OFFSET_TABLE_FIXTURES "/cable_mhz_db.s2p"),
                        QString()};
    dialog.setOpenFileQuestion(
        [&](QWidget *, const QString &, const QString &) { return answers.takeFirst(); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *load = dialog.findChild<QPushButton *>("btnLoadOffsetTable");
    auto *clear = dialog.findChild<QPushButton *>("btnClearOffsetTable");
    auto *name = dialog.findChild<QLabel *>("labelOffsetTableName");
    auto *range = dialog.findChild<QLabel *>("labelOffsetTableRange");
    auto *sign = dialog.findChild<QLabel *>("labelOffsetTableSign");
    auto *curve = dialog.findChild<OffsetTableCurve *>("curveOffsetTable");
    QVERIFY(load && clear && name && range && sign && curve);
    QVERIFY(!clear->isEnabled());

    // The refusal is a box naming the line; the dialog keeps what it had.
    QString box;
    QTimer::singleShot(0, [&] {
        auto *warning = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!warning)
            return;
        box = warning->windowTitle() + ": " + warning->text();
        warning->button(QMessageBox::Ok)->click();
    });
    load->click();
    QCOMPARE(box,
             QString("Warning: falling.csv is no offset table: line 4: the frequency is not "
                     "above the one before it."));
    QVERIFY(dialog.offsetTable().isEmpty());
    // A refused file must not mark the table as changed.
    QVERIFY(!dialog.offsetTableChanged());

    load->click();
    QCOMPARE(dialog.offsetTable().points().size(), 5);
    QVERIFY(dialog.offsetTableChanged());
    QCOMPARE(name->text(), QString("cable_mhz_db.s2p"));
    // Each end of the range has its own unit, so 10 MHz and 6 GHz can stand side by side.
    QCOMPARE(range->text(), QString("10 MHz to 6 GHz, loss 0.10 to 2.40 dB, points: 5"));
    QVERIFY(sign->text().contains("-S21"));
    QVERIFY(clear->isEnabled());
    // The curve rises from the lower left to the upper right, in its colour.
    const QImage picture = curve->grab().toImage();
    const auto curveIn = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // The match is exact, so blended pixels at the edge of the line do not count; one
                // pixel in the pure colour is enough.
                if (picture.pixelColor(x, y) == OffsetTableCurve::curveColour())
                    return true;
            }
        }
        return false;
    };
    // The areas are measured on the picture itself. In one of 400 x 300 pixels the left bottom
    // area covers x 0 to 99 and y 200 to 299.
    const int w = picture.width(), h = picture.height();
    QVERIFY2(curveIn(QRect(0, h * 2 / 3, w / 4, h / 3)),
             "the lowest loss is not at the left bottom");
    QVERIFY2(curveIn(QRect(w * 3 / 4, 0, w / 4, h / 3)),
             "the highest loss is not at the right top");
    // An empty upper left corner rules out a falling curve and a background in the curve's colour,
    // which the two checks above could let through.
    QVERIFY(!curveIn(QRect(0, 0, w / 4, h / 3)));

    load->click(); // cancelled: nothing changes
    QCOMPARE(dialog.offsetTable().points().size(), 5);
    clear->click();
    QVERIFY(dialog.offsetTable().isEmpty());
    // The table is empty again as it was at the start, yet clearing a loaded table still has to
    // count as a change.
    QVERIFY(dialog.offsetTableChanged());
    QVERIFY(range->text().isEmpty());
    const QImage empty = curve->grab().toImage();
    // The whole picture is searched afresh, because curveIn() looks only at the picture grabbed
    // before the table was cleared.
    bool anyCurve = false;
    for (int y = 0; y < empty.height() && !anyCurve; ++y) {
        for (int x = 0; x < empty.width() && !anyCurve; ++x)
            anyCurve = empty.pixelColor(x, y) == OffsetTableCurve::curveColour();
    }
    QVERIFY2(!anyCurve, "a cleared table still draws a curve");
}

// Supplies main() with the application object the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in a source file rather than a header.
QTEST_MAIN(TestOperatorWidgets)
#include "tst_operatorwidgets.moc"
