// The frequency a client asks, as both programs' meters put it in the panel's field: whole kHz
// in the largest unit reached, so the instrument is sent what the field itself would send.
#include "remotefields.h"

#include <QTest>

class TestRemoteFields : public QObject
{
    Q_OBJECT

private slots:
    void fieldFrequency_data();
    void fieldFrequency();
};

void TestRemoteFields::fieldFrequency_data()
{
    QTest::addColumn<double>("hertz");
    QTest::addColumn<QString>("text");
    QTest::newRow("lowest") << 1e3 << "1KHz";
    QTest::newRow("megahertz") << 150.5e6 << "150.5MHz";
    QTest::newRow("every kHz in GHz") << 12345678e3 << "12.345678GHz";
    // Below a kHz is dropped, and the rounding may carry into the next unit.
    QTest::newRow("below a kHz dropped") << 2400001234.0 << "2.400001GHz";
    QTest::newRow("rounded into MHz") << 999999.6 << "1MHz";
    QTest::newRow("half a kHz up") << 2500.0 << "3KHz";
}

void TestRemoteFields::fieldFrequency()
{
    QFETCH(double, hertz);
    QFETCH(QString, text);
    QCOMPARE(::fieldFrequency(hertz).commandText(), text);
}

QTEST_APPLESS_MAIN(TestRemoteFields)
#include "tst_remotefields.moc"
