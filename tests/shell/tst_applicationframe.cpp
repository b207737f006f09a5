/*
 * Checks the style sheet, palette colour, font, name and icon that the application is given. The
 * first tests call single ApplicationFrame helpers; the last applies everything to the running
 * QApplication and reads it back.
 */
#include "applicationframe.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QTest>

class TestApplicationFrame : public QObject
{
    Q_OBJECT

private slots:
    void shippedStyleSheetStartsWithThePaletteRule()
    {
        QFile sheet(ApplicationFrame::styleSheetResource());
        QVERIFY2(sheet.open(QIODevice::ReadOnly), "style sheet resource missing");
        const QString text = ApplicationFrame::styleSheetText(sheet.readAll());
        QVERIFY(text.startsWith("QPalette{background:#FFFFFF;}"));
        QCOMPARE(ApplicationFrame::paletteColour(text), QColor("#FFFFFF"));
    }

    void paletteColourIsTakenByPosition_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("other colour")
            << QByteArray("QPalette{background:#1A2B3C;}*{}") << QColor("#1A2B3C");
        // background-color moves the colour away from its expected place, so the result is an
        // invalid QColor.
        QTest::newRow("longer first rule")
            << QByteArray("QPalette{background-color:#1A2B3C;}") << QColor();
        // The length 29 is spelled out because a plain literal would stop at the NUL. The text
        // then ends after 15 characters, before the colour.
        QTest::newRow("text ends at NUL")
            << QByteArray("QPalette{backgr\0und:#1A2B3C;}", 29) << QColor();
    }
    void paletteColourIsTakenByPosition()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QColor, colour);
        QCOMPARE(ApplicationFrame::paletteColour(ApplicationFrame::styleSheetText(sheet)), colour);
    }

    void fontFileGivesTheFamilyAtTwelvePixels()
    {
        const QFont font = ApplicationFrame::applicationFont(QStringLiteral(OMX_FONT_FILE));
        QCOMPARE(font.pixelSize(), 12);
        // Shows that the file was really loaded: a failed load would leave the default family, as
        // the next test expects.
        QVERIFY2(font.family() != QFont().family(), qPrintable(font.family()));
    }

    void missingFontFileKeepsTheDefaultFamily()
    {
        const QFont font = ApplicationFrame::applicationFont("./no-such-folder/none.ttf");
        QCOMPARE(font.family(), QFont().family());
        QCOMPARE(font.pixelSize(), 12);
    }

    void applyGivesNameIconPaletteAndStyleSheet()
    {
        // Changes application-wide state that nothing restores. Slots run in the order they are
        // declared, so the tests above still compare with the untouched default QFont().
        ApplicationFrame::apply(*qApp);
        QCOMPARE(QApplication::applicationName(), QString("OMX731 Power Meter"));
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::palette().color(QPalette::Button), QColor("#FFFFFF"));
        QVERIFY(qApp->styleSheet().contains("QComboBox QAbstractItemView::item:selected"));
        QCOMPARE(QApplication::font().pixelSize(), 12);
    }
};

QTEST_MAIN(TestApplicationFrame)
#include "tst_applicationframe.moc"
