#include "portbox.h"
#include "portcatalogue.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

// How the port list tells two instruments apart: what the system knows of each port, with the
// by-id names of a scratch device tree, and how a port box shows it without changing the names
// it hands on.
class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void describesWhatTellsPortsApart_data();
    void describesWhatTellsPortsApart();
    void boxTellsWhoIsWhoAndKeepsTheName();
};

void TestPortList::describesWhatTellsPortsApart_data()
{
    QTest::addColumn<QString>("device"); // under the scratch root
    QTest::addColumn<QStringList>("facts"); // description, manufacturer, serial number
    QTest::addColumn<bool>("byIdFolder");
    QTest::addColumn<QStringList>("links"); // "name -> target"; <root> the scratch root
    QTest::addColumn<QString>("expected"); // <by-id> the by-id folder

    const QStringList twoAdapters = {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> "
                                     "../../dev/ttyUSB0",
                                     "usb-Prolific_USB-Serial_Controller-if00-port0 -> "
                                     "../../dev/ttyUSB1"};
    QTest::newRow("every fact and the adapter's own link")
        << "dev/ttyUSB0" << QStringList{"FT232R USB UART", "FTDI", "A50285BI"} << true
        << twoAdapters
        << "FT232R USB UART\nManufacturer: FTDI\nSerial number: A50285BI\n"
           "<by-id>/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    QTest::newRow("the other adapter, without a serial number")
        << "dev/ttyUSB1" << QStringList{"USB-Serial Controller", "Prolific", ""} << true
        << twoAdapters
        << "USB-Serial Controller\nManufacturer: Prolific\n"
           "<by-id>/usb-Prolific_USB-Serial_Controller-if00-port0";
    QTest::newRow("two links, by name; an absolute target, a link to a link")
        << "dev/ttyUSB0" << QStringList{"", "", ""} << true
        << QStringList{"usb-c -> <root>/dev/ttyUSB0", "usb-a -> usb-c",
                       "usb-b -> ../../dev/ttyUSB1"}
        << "<by-id>/usb-a\n<by-id>/usb-c";
    QTest::newRow("the device itself reached through a link")
        << "dev/meter" << QStringList{"", "", ""} << true
        << QStringList{"usb-a -> ../../dev/ttyUSB0"} << "<by-id>/usb-a";
    QTest::newRow("a link left behind by an adapter that is gone")
        << "dev/ttyUSB7" << QStringList{"USB Serial", "", ""} << true
        << QStringList{"usb-gone -> ../../dev/ttyUSB7"} << "USB Serial";
    QTest::newRow("no by-id folder")
        << "dev/ttyACM0" << QStringList{"OMX731", "Maker", "0042"} << false << QStringList()
        << "OMX731\nManufacturer: Maker\nSerial number: 0042";
    QTest::newRow("facts padded with spaces")
        << "dev/ttyS0" << QStringList{" 16550A UART ", "\t", " 7 "} << true << QStringList()
        << "16550A UART\nSerial number: 7";
    QTest::newRow("nothing known") << "dev/ttyS0" << QStringList{"", "", ""} << true
                                   << QStringList{"usb-a -> ../../dev/ttyUSB0"} << QString();
}

void TestPortList::describesWhatTellsPortsApart()
{
    QFETCH(QString, device);
    QFETCH(QStringList, facts);
    QFETCH(bool, byIdFolder);
    QFETCH(QStringList, links);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dev(root.filePath("dev"));
    QVERIFY(QDir().mkpath(dev.path()));
    for (const char *node : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0"}) {
        QFile file(dev.filePath(node));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(QStringLiteral("ttyUSB0"), dev.filePath("meter")));
    const QString folder = root.filePath("serial/by-id");
    if (byIdFolder)
        QVERIFY(QDir().mkpath(folder));
    for (const QString &link : links) {
        const QStringList parts = link.split(QStringLiteral(" -> "));
        QVERIFY(QFile::link(QString(parts.at(1)).replace("<root>", root.path()),
                            QDir(folder).filePath(parts.at(0))));
    }

    const PortCatalogue::PortFacts port{root.filePath(device), facts.at(0), facts.at(1),
                                        facts.at(2)};
    QCOMPARE(PortCatalogue::describe(port, folder), QString(expected).replace("<by-id>", folder));
}

// The names stay bare, as the window opens and remembers them; only the tooltips tell more.
void TestPortList::boxTellsWhoIsWhoAndKeepsTheName()
{
    QComboBox box;
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    // As the window has it, for its style sheet.
    box.setView(new QListView(&box));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    const QString demo = PortCatalogue::demoEntry();
    const QStringList present = {"ttyUSB0", "ttyUSB1", demo};
    QHash<QString, QString> tips = {{"ttyUSB0", "Meter A\nSerial number: 1111"},
                                    {"ttyUSB1", "Meter B\nSerial number: 2222"}};
    PortBox::refill(&box, present, tips);
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    QCOMPARE(texts, present);
    QVERIFY(box.itemData(2, Qt::ToolTipRole).toString().isEmpty());

    box.setCurrentIndex(1);
    QCOMPARE(box.toolTip(), tips["ttyUSB1"]);
    QCOMPARE(PortBox::chosenPort(&box), QStringLiteral("ttyUSB1"));

    // The popup shows each entry's tooltip under the pointer.
    box.showPopup();
    QAbstractItemView *view = box.view();
    QTRY_VERIFY(view->isVisible());
    const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), tips["ttyUSB0"]);
    box.hidePopup();
    QToolTip::hideText();

    // The second's refill: another meter on ttyUSB0 is described, the choice stays.
    tips["ttyUSB0"] = QStringLiteral("Meter C");
    PortBox::refill(&box, present, tips);
    QCOMPARE(PortBox::chosenPort(&box), QStringLiteral("ttyUSB1"));
    QCOMPARE(box.toolTip(), tips["ttyUSB1"]);
    QCOMPARE(box.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Meter C"));

    // The chosen meter unplugged: the first takes its place, with its tooltip.
    PortBox::refill(&box, {"ttyUSB0", demo}, tips);
    QCOMPARE(PortBox::chosenPort(&box), QStringLiteral("ttyUSB0"));
    QCOMPARE(box.toolTip(), QStringLiteral("Meter C"));

    box.setCurrentIndex(1);
    QVERIFY(PortCatalogue::isDemoEntry(PortBox::chosenPort(&box)));
    QVERIFY(box.toolTip().isEmpty());

    // A typed path tells nothing of another port, and outlives the refill.
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(PortBox::chosenPort(&box), QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(box.toolTip().isEmpty());
    PortBox::refill(&box, present, tips);
    QCOMPARE(PortBox::chosenPort(&box), QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(box.toolTip().isEmpty());

    // Typed until it is a listed name: that entry's tooltip.
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), QStringLiteral("ttyUSB1"));
    QCOMPARE(box.toolTip(), tips["ttyUSB1"]);
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
