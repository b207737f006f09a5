// The window's controls as an operator meets them: each one says what it does, the Tab key
// reaches only controls that show the focus, the status bar speaks the language chosen, and the
// port list is filled from one listing of the ports once the window is up.
#include "applicationframe.h"
#include "connectdialog.h"
#include "demoinstrument.h"
#include "mainwindow.h"
#include "metercontrol.h"
#include "portcatalogue.h"
#include "simulatedinstrument.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMutex>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

QString configPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
}

// What an operator works: buttons, boxes, fields. The line edit inside a combo or spin box is
// part of that control, not one of its own; Qt's own buttons (the menu bar's extension) are
// Qt's.
bool isControl(const QWidget *widget)
{
    if (widget->objectName().startsWith(QLatin1String("qt_")))
        return false;
    if (qobject_cast<const QLineEdit *>(widget))
        return !qobject_cast<const QComboBox *>(widget->parentWidget())
            && !qobject_cast<const QAbstractSpinBox *>(widget->parentWidget());
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QAbstractSpinBox *>(widget);
}

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

// The lines logged by the port catalogue's walks of the device tree, from whichever thread.
QMutex listingMutex;
QStringList listingLines;
QtMessageHandler previousHandler = nullptr;

void countListings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "omx.ports") != 0) {
        previousHandler(type, context, message);
        return;
    }
    const QMutexLocker lock(&listingMutex);
    listingLines << message;
}

QStringList listings()
{
    const QMutexLocker lock(&listingMutex);
    return listingLines;
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class TestWindowControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void everyControlSaysWhatItDoes_data();
    void everyControlSaysWhatItDoes();
    void tabFromResetReachesOnlyControlsThatShowTheFocus_data();
    void tabFromResetReachesOnlyControlsThatShowTheFocus();
    void statusBarNamesTheDemoInTheLanguageChosen();
    void portListIsFilledFromOneListingAfterTheFirstFrame();

private:
    MainWindow *createWindow();
    template<typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s in the window", name);
        return found;
    }

    std::unique_ptr<MainWindow> window;
};

void TestWindowControls::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nomx.ports.debug=true"));
    previousHandler = qInstallMessageHandler(countListings);
    // The focus frame of the style sheet, as main() gives it.
    ApplicationFrame::apply(*qApp);
}

void TestWindowControls::cleanup()
{
    window.reset();
    QFile::remove(configPath());
}

MainWindow *TestWindowControls::createWindow()
{
    window.reset();
    QFile::remove(configPath());
    window.reset(new MainWindow);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        window.reset();
    return window.get();
}

void TestWindowControls::everyControlSaysWhatItDoes_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

void TestWindowControls::everyControlSaysWhatItDoes()
{
    QFETCH(bool, chinese);
    QVERIFY(createWindow());
    // The demo entry is chosen: a port box tells what it is for while its port tells nothing.
    QTRY_VERIFY(child<QComboBox>("comboBoxCom")->count() > 0);
    auto *ports = child<QComboBox>("comboBoxCom");
    ports->setCurrentIndex(ports->count() - 1);
    if (chinese)
        child<QAction>("actionCN")->trigger();

    auto *dialog = window->findChild<ConnectDialog *>();
    QVERIFY(dialog);
    QStringList silent;
    int controls = 0;
    for (QWidget *root : {static_cast<QWidget *>(window.get()), static_cast<QWidget *>(dialog)}) {
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            // What the window shows now (a button that comes with a state is judged with it).
            if (!isControl(widget) || widget->window() != root || !widget->isVisibleTo(root))
                continue;
            ++controls;
            if (widget->toolTip().trimmed().isEmpty())
                silent << nameOf(widget);
        }
    }
    QVERIFY2(controls >= 25, qPrintable(QString::number(controls)));
    QVERIFY2(silent.isEmpty(), qPrintable("without a tool tip: " + silent.join(", ")));
    // Reset writes a row now, and the tool tip says so.
    QVERIFY(chinese || child<QPushButton>("btnReset")->toolTip().contains("record row now"));
}

// Each Tab from Reset lands on a control the operator can see and work, never on a chart or a
// label that takes the focus without showing it.
void TestWindowControls::tabFromResetReachesOnlyControlsThatShowTheFocus_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("start");
    // Closed, Reset's group is shut with the others: the chain starts at Open.
    QTest::newRow("closed, from Open") << false << "btnOpen";
    QTest::newRow("open, from Reset") << true << "btnReset";
}

void TestWindowControls::tabFromResetReachesOnlyControlsThatShowTheFocus()
{
    QFETCH(bool, open);
    QFETCH(QString, start);
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    if (open) {
        QVERIFY(sim.start());
        auto *ports = child<QComboBox>("comboBoxCom");
        ports->setEditText(sim.devicePath());
        QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
        auto *meter = window->findChild<MeterControl *>();
        QTRY_VERIFY_WITH_TIMEOUT(meter->isOpen() && !meter->isBusy(), 10000);
    }

    auto *first = child<QPushButton>(qPrintable(start));
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QStringList path;
    // Round the whole chain and back to where it began.
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        path << nameOf(focus);
        QVERIFY2(focus && focus->isVisible() && isControl(focus),
                 qPrintable("Tab from " + start + ": " + path.join(" > ")));
        if (focus == first)
            break;
    }
    QVERIFY2(QApplication::focusWidget() == first,
             qPrintable("the chain never came back to " + start + ": " + path.join(" > ")));
}

// The demo entry in the status bar is renamed with the port list; a device is named as it is.
void TestWindowControls::statusBarNamesTheDemoInTheLanguageChosen()
{
    QVERIFY(createWindow());
    window->findChild<DemoInstrument *>()->setProgramPath(SimulatedInstrument::programPath());
    auto *ports = child<QComboBox>("comboBoxCom");
    QTRY_VERIFY(ports->count() > 0);
    ports->setCurrentIndex(ports->findText(PortCatalogue::demoEntry()));
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    auto *label = child<QLabel>("labelPort");
    QCOMPARE(label->text(), QStringLiteral("Demo instrument/115200"));

    child<QAction>("actionCN")->trigger();
    QCOMPARE(label->text(), QStringLiteral("演示仪器/115200"));
    QCOMPARE(ports->currentText(), QStringLiteral("演示仪器"));
    child<QAction>("actionEN")->trigger();
    QCOMPARE(label->text(), QStringLiteral("Demo instrument/115200"));
    QTest::mouseClick(child<QPushButton>("btnClose"), Qt::LeftButton);
    QCOMPARE(label->text(), QString());
}

// The system's device tree is walked once for both port boxes, not on the way to the first
// frame, and the clock's first tick takes that walk for its own.
void TestWindowControls::portListIsFilledFromOneListingAfterTheFirstFrame()
{
    const QStringList present = PortCatalogue::presentPorts();
    {
        const QMutexLocker lock(&listingMutex);
        listingLines.clear();
    }
    window.reset(new MainWindow);
    auto *ports = child<QComboBox>("comboBoxCom");
    auto *dialogPorts = window->findChild<ConnectDialog *>()->findChild<QComboBox *>("port");
    // Made, not yet shown: the demo entry, which needs no listing, and no choice.
    QCOMPARE(itemsOf(ports), QStringList{PortCatalogue::demoEntry()});
    QCOMPARE(ports->currentText(), QString());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QTRY_COMPARE(itemsOf(ports), present);
    QCOMPARE(itemsOf(dialogPorts), present);
    // With no port remembered, the first entry, as in a box filled at once.
    QCOMPARE(ports->currentIndex(), 0);
    // Past the clock's first tick, which would rescan the ports.
    QTest::qWait(1300);
    QVERIFY2(listings().size() == 1, qPrintable(listings().join("\n")));
}

QTEST_MAIN(TestWindowControls)
#include "tst_windowcontrols.moc"
