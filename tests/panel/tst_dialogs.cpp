/*
 * Exercises ConnectDialog, LoadingDialog and PortCatalogue as a user and the owning program would:
 * it finds child widgets by object name, clicks or edits them, and checks signals, visibility and
 * texts. The connection tests cover the port list across refreshes and language switches. The
 * waiting-dialog tests cover the countdown line, down to the pixels drawn, and the rule that just
 * the owner may end the wait. That last check runs in nested event loops, and its timers must be
 * queued before exec() blocks.
 */
#include "connectdialog.h"
#include "loadingdialog.h"
#include "portcatalogue.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScopeGuard>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

namespace {

// Translates a handful of texts, enough to see which ones follow a language switch.
class FakeTranslator : public QTranslator
{
public:
    // The key joins context and source text with '|', so equal texts in two contexts stay apart;
    // translate() has to build it the same way.
    void add(const char *context, const char *source, const QString &translation)
    {
        texts.insert(QString::fromLatin1(context) + QLatin1Char('|') + QLatin1String(source),
                     translation);
    }
    // A text that was not added gives a null string, which makes Qt go on to the source text. The
    // disambiguation and the plural number are ignored.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return texts.value(QString::fromLatin1(context) + QLatin1Char('|')
                           + QLatin1String(sourceText));
    }
    // No catalogue file is loaded here, so the base class would report empty, and
    // installTranslator() then sends no LanguageChange event.
    bool isEmpty() const override { return false; }

private:
    QHash<QString, QString> texts;
};

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The lookup goes by object name and gives null when no child matches. Callers use the result
// unchecked, so renaming a widget in the dialog means changing these helpers too.
QComboBox *portBox(ConnectDialog &dialog)
{
    return dialog.findChild<QComboBox *>(QStringLiteral("port"));
}

QComboBox *baudBox(ConnectDialog &dialog)
{
    return dialog.findChild<QComboBox *>(QStringLiteral("baudRate"));
}

QPushButton *button(ConnectDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

QString lineOf(LoadingDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("labelText"))->text();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void connectDialogStartsAt115200WithTheNineRates();
    void connectEmitsPortAndRateThenHides_data();
    void connectEmitsPortAndRateThenHides();
    void cancelAndFrameCloseHideWithoutSignal_data();
    void cancelAndFrameCloseHideWithoutSignal();
    void connectDialogHasCloseButtonOnlyAndFixedSize();
    void refreshReplacesTheList_data();
    void refreshReplacesTheList();
    void refreshButtonListsPresentPortsOnce();
    void presentPortsEndWithTheDemoEntry();
    void languageSwitchRenamesTitleAndDemoEntry();

    void countdownLine_data();
    void countdownLine();
    void taskTextShowsOnlyAtNextCount();
    void countdownLineIsWholeInItsSize_data();
    void countdownLineIsWholeInItsSize();
    void waitingDialogSpinsWithoutTitleBar();
    void waitingDialogEndsOnlyByItsOwner_data();
    void waitingDialogEndsOnlyByItsOwner();
};

void TestDialogs::connectDialogStartsAt115200WithTheNineRates()
{
    ConnectDialog dialog;
    const QStringList rates{"115200", "57600", "38400", "19200", "14400",
                            "9600",   "4800",  "2400",  "1200"};
    QCOMPARE(itemsOf(baudBox(dialog)), rates);
    QCOMPARE(baudBox(dialog)->currentText(), QStringLiteral("115200"));
}

void TestDialogs::connectEmitsPortAndRateThenHides_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("typed"); // null: pick expectedPort from the list
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("expectedPort");
    QTest::addColumn<int>("expectedRate");

    // The expected port is the second entry, so a dialog that just reported the first one would
    // fail.
    QTest::newRow("listed port at the preset rate")
        << QStringList{"ttyS0", "ttyUSB0"} << QString() << QString() << "ttyUSB0" << 115200;
    QTest::newRow("typed pseudo-terminal at 1200") << QStringList{"ttyS0"} << "/dev/pts/7"
                                                   << "1200"
                                                   << "/dev/pts/7" << 1200;
    // With nothing listed, findText() gives -1 and no entry is current; Connect must still emit,
    // with an empty port name.
    QTest::newRow("empty box gives an empty name")
        << QStringList() << QString() << "9600" << QString() << 9600;
}

void TestDialogs::connectEmitsPortAndRateThenHides()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, typed);
    QFETCH(QString, rate);
    QFETCH(QString, expectedPort);
    QFETCH(int, expectedRate);

    ConnectDialog dialog;
    dialog.refreshPorts(listed);
    // The test is for null, not empty, because null is the table's mark for picking from the list.
    if (typed.isNull())
        portBox(dialog)->setCurrentIndex(portBox(dialog)->findText(expectedPort));
    else
        portBox(dialog)->setEditText(typed);
    if (!rate.isEmpty())
        baudBox(dialog)->setCurrentText(rate);
    // The dialog must really be on screen first, or the later check that it is hidden would pass
    // without Connect doing anything.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QSignalSpy spy(&dialog, SIGNAL(openPort(QString, int)));
    QTest::mouseClick(button(dialog, "accept"), Qt::LeftButton);

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), expectedPort);
    QCOMPARE(spy.at(0).at(1).toInt(), expectedRate);
    QVERIFY2(!dialog.isVisible(), "Connect should hide the dialog");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDialogs::cancelAndFrameCloseHideWithoutSignal_data()
{
    QTest::addColumn<bool>("frameClose");
    QTest::newRow("Cancel") << false;
    QTest::newRow("frame close") << true;
}

void TestDialogs::cancelAndFrameCloseHideWithoutSignal()
{
    QFETCH(bool, frameClose);
    ConnectDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy spy(&dialog, SIGNAL(openPort(QString, int)));

    // close() sends the dialog a close event, as the frame's button does, while Cancel goes
    // through its button; both must leave openPort unsent.
    if (frameClose)
        dialog.close();
    else
        QTest::mouseClick(button(dialog, "cancel"), Qt::LeftButton);

    QVERIFY2(!dialog.isVisible(), "the dialog should be hidden");
    QCOMPARE(spy.count(), 0);
}

void TestDialogs::connectDialogHasCloseButtonOnlyAndFixedSize()
{
    ConnectDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connection"));
    QCOMPARE(dialog.minimumSize(), QSize(280, 250));
    QCOMPARE(dialog.maximumSize(), QSize(280, 250));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // windowFlags() mixes the window type with the title bar hints, so the mask strips the hints
    // before the types are compared.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY2(!flags.testFlag(Qt::WindowMinimizeButtonHint)
                 && !flags.testFlag(Qt::WindowMaximizeButtonHint)
                 && !flags.testFlag(Qt::WindowContextHelpButtonHint),
             "only the close button belongs on the title bar");
}

void TestDialogs::refreshReplacesTheList_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("choice"); // empty: leave the first entry current
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("expectedItems");
    QTest::addColumn<QString>("expectedChoice");

    const QStringList ab{"ttyUSB0", "ttyUSB1"};
    // An appending refresh would show four entries here instead of two.
    QTest::newRow("same ports listed once") << ab << QString() << false << ab << ab << "ttyUSB0";
    QTest::newRow("vanished port leaves")
        << QStringList{"ttyUSB0", "ttyUSB1", "ttyUSB2"} << "ttyUSB0" << false
        << QStringList{"ttyUSB0", "ttyUSB2"} << QStringList{"ttyUSB0", "ttyUSB2"} << "ttyUSB0";
    // The chosen port moves from index 1 to index 2, so the choice has to be restored by name and
    // not by position.
    QTest::newRow("choice kept when still present")
        << ab << "ttyUSB1" << false << QStringList{"ttyS0", "ttyUSB0", "ttyUSB1"}
        << QStringList{"ttyS0", "ttyUSB0", "ttyUSB1"} << "ttyUSB1";
    // Index 1 now holds ttyUSB0, yet the expected choice is ttyS0: a lost choice goes to the first
    // entry, not to whatever took its place.
    QTest::newRow("vanished choice falls back to the first")
        << ab << "ttyUSB1" << false << QStringList{"ttyS0", "ttyUSB0"}
        << QStringList{"ttyS0", "ttyUSB0"} << "ttyS0";
    // A typed path is in neither list, and must survive the refresh without becoming an entry
    // itself.
    QTest::newRow("typed device path stays") << ab << "/dev/pts/7" << true << QStringList{"ttyS0"}
                                             << QStringList{"ttyS0"} << "/dev/pts/7";
    QTest::newRow("no port left") << ab << "ttyUSB1" << false << QStringList() << QStringList()
                                  << QString();
}

void TestDialogs::refreshReplacesTheList()
{
    QFETCH(QStringList, before);
    QFETCH(QString, choice);
    QFETCH(bool, typed);
    QFETCH(QStringList, present);
    QFETCH(QStringList, expectedItems);
    QFETCH(QString, expectedChoice);

    ConnectDialog dialog;
    QComboBox *box = portBox(dialog);
    dialog.refreshPorts(before);
    // setEditText() changes the text alone; the current index still points at a list entry, so the
    // two disagree, and the dialog has to keep the text.
    if (typed)
        box->setEditText(choice);
    else if (!choice.isEmpty())
        box->setCurrentIndex(box->findText(choice));

    dialog.refreshPorts(present);

    QCOMPARE(itemsOf(box), expectedItems);
    QCOMPARE(box->currentText(), expectedChoice);
}

// Two clicks would double the entries if a refresh appended. The expected list is read after the
// clicks, so the ports of the machine must not change in between.
void TestDialogs::refreshButtonListsPresentPortsOnce()
{
    ConnectDialog dialog;
    QPushButton *refresh = button(dialog, "btnUpdate");
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(itemsOf(portBox(dialog)), PortCatalogue::presentPorts());
}

void TestDialogs::presentPortsEndWithTheDemoEntry()
{
    QStringList serial;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        serial << info.portName();
    QStringList present = PortCatalogue::presentPorts();
#ifdef Q_OS_UNIX
    // takeLast() also removes the demo entry, leaving the serial ports alone for the comparison
    // below. The emptiness check must come first, because takeLast() needs a non-empty list. On
    // other platforms nothing is removed and the list must equal the serial ports as it is.
    QVERIFY2(!present.isEmpty() && PortCatalogue::isDemoEntry(present.takeLast()),
             "the demo instrument should close the list");
#endif
    QCOMPARE(present, serial);
    QVERIFY(PortCatalogue::isDemoEntry(QStringLiteral("Demo instrument")));
    QVERIFY(!PortCatalogue::isDemoEntry(QString()));
    QVERIFY(!PortCatalogue::isDemoEntry(QStringLiteral("ttyUSB0")));
}

void TestDialogs::languageSwitchRenamesTitleAndDemoEntry()
{
    ConnectDialog dialog;
    // A given list, instead of the ports of the machine, makes sure that index 1 is the demo
    // entry.
    dialog.refreshPorts({"ttyUSB0", PortCatalogue::demoEntry()});
    portBox(dialog)->setCurrentIndex(1);
    baudBox(dialog)->setCurrentText(QStringLiteral("9600"));

    FakeTranslator chinese;
    chinese.add("ConnectDialog", "Connection", QStringLiteral("连接"));
    chinese.add("ConnectDialog", "Refresh", QStringLiteral("刷新"));
    chinese.add("PortCatalogue", "Demo instrument", QStringLiteral("演示仪器"));
    QCoreApplication::installTranslator(&chinese);
    dialog.retranslate();

    QCOMPARE(dialog.windowTitle(), QStringLiteral("连接"));
    QCOMPARE(button(dialog, "btnUpdate")->text(), QStringLiteral("刷新"));
    QCOMPARE(portBox(dialog)->currentText(), QStringLiteral("演示仪器"));
    QVERIFY2(PortCatalogue::isDemoEntry(portBox(dialog)->currentText()),
             "the renamed entry should still be known as the demo instrument");
    // The source text stays recognised while a translation is installed, next to the translated
    // name. Once the translator is removed, the translated name is no longer accepted, as the last
    // check shows.
    QVERIFY(PortCatalogue::isDemoEntry(QStringLiteral("Demo instrument")));
    QCOMPARE(baudBox(dialog)->currentText(), QStringLiteral("9600"));

    QCoreApplication::removeTranslator(&chinese);
    dialog.retranslate();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connection"));
    QCOMPARE(itemsOf(portBox(dialog)), (QStringList{"ttyUSB0", "Demo instrument"}));
    QVERIFY(!PortCatalogue::isDemoEntry(QStringLiteral("演示仪器")));
}

void TestDialogs::countdownLine_data()
{
    QTest::addColumn<QString>("task"); // null: no task text set yet
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("set zero at 30") << "Set zero" << 30 << "Set zero,waiting...30 s";
    QTest::newRow("calibration at 0") << "Calibration" << 0 << "Calibration,waiting...0 s";
    QTest::newRow("no task yet starts with the comma") << QString() << 30 << ",waiting...30 s";
    // Filling the pattern "%1,waiting...%2 s" with chained arg() calls would break this row: the
    // first call gives "%2 %1,waiting...%2 s", and the second puts 7 into the task's own %1,
    // giving "%2 7,waiting...%2 s". Both values must be filled in one step.
    QTest::newRow("markers in the task stay literal") << "%2 %1" << 7 << "%2 %1,waiting...7 s";
}

void TestDialogs::countdownLine()
{
    QFETCH(QString, task);
    QFETCH(int, seconds);
    QFETCH(QString, expected);

    LoadingDialog dialog;
    if (!task.isNull())
        dialog.setTaskLabelText(task);
    dialog.setLabelText(seconds);
    QCOMPARE(lineOf(dialog), expected);
}

// Setting the task stores it, and the getter gives it back at once, but the visible line is
// rebuilt by setLabelText(). The line therefore keeps "Set zero" with 30 until the count of 29
// arrives.
void TestDialogs::taskTextShowsOnlyAtNextCount()
{
    LoadingDialog dialog;
    dialog.setTaskLabelText(QStringLiteral("Set zero"));
    dialog.setLabelText(30);
    dialog.setTaskLabelText(QStringLiteral("Calibration"));
    QCOMPARE(lineOf(dialog), QStringLiteral("Set zero,waiting...30 s"));
    QCOMPARE(dialog.getTaskLabelText(), QStringLiteral("Calibration"));
    dialog.setLabelText(29);
    QCOMPARE(lineOf(dialog), QStringLiteral("Calibration,waiting...29 s"));
}

// Run at scale 1 and, as tst_dialogs_scale2, at scale 2: the dialog keeps its size and its
// line, and the window's picture shows the line whole, clear of the right edge.
void TestDialogs::countdownLineIsWholeInItsSize_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("seconds");
    QTest::newRow("set zero at 30") << false << "Set zero" << 30;
    QTest::newRow("calibration at 30") << false << "Calibration" << 30;
    QTest::newRow("calibration at 9") << false << "Calibration" << 9;
    QTest::newRow("Chinese calibration at 30") << true << "Calibration" << 30;
    QTest::newRow("Chinese set zero at 30") << true << "Set zero" << 30;
}

// Renders the shown dialog into an image and scans it for red text pixels, so that a line cut off
// by the window is noticed even though the label's text() is complete.
void TestDialogs::countdownLineIsWholeInItsSize()
{
    QFETCH(bool, chinese);
    QFETCH(QString, task);
    QFETCH(int, seconds);
    QTranslator catalogue;
    if (chinese) {
        QVERIFY(catalogue.load(QStringLiteral(":/qm/vx_cn.qm")));
        QCoreApplication::installTranslator(&catalogue);
    }
    // A failing check returns from the function at once, so the guard takes the translator out on
    // every path after this point. It is declared before the dialog, which is therefore destroyed
    // first.
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&catalogue); });
    // The task names are translated in the MainWindow context, the line around them in the
    // LoadingDialog context. Without a catalogue both stay in the source language.
    const QString taskText = QCoreApplication::translate("MainWindow", task.toLatin1());
    LoadingDialog dialog;
    dialog.setTaskLabelText(taskText);
    // The dialog is shown at 30 and then set to the row's count, so the size check also covers a
    // text that changes while visible, such as 30 to 9.
    dialog.setLabelText(30);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setLabelText(seconds);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.size(), QSize(343, 155));
    QCOMPARE(lineOf(dialog),
             LoadingDialog::tr("%1,waiting...%2 s").arg(taskText, QString::number(seconds)));

    auto *line = dialog.findChild<QLabel *>(QStringLiteral("labelText"));
    const QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Image columns are device pixels while widget positions are logical ones: at scale 2 the 343
    // by 155 dialog gives a picture of 686 by 310. Positions and margins are multiplied by this
    // ratio before they are compared.
    const qreal ratio = picture.devicePixelRatio();
    // The start values are beyond both ends, so the first match replaces them; right stays -1 when
    // nothing matches, which the check after the loop relies on.
    int left = picture.width();
    int right = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Takes in clearly red pixels and passes over faint ones at the letters' edges: (200,
            // 80, 80) counts, (200, 120, 120) does not.
            if (c.alpha() > 128 && c.red() > 180 && c.green() < 90 && c.blue() < 90) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    QVERIFY2(right >= 0, "no red line drawn");
    QVERIFY2(left >= int(line->x() * ratio), qPrintable(QString::number(left)));
    // Keeps the last three logical columns free of red. At scale 1 the rightmost red column may be
    // 339 of 343, at scale 2 it may be 679 of 686.
    QVERIFY2(
        right < picture.width() - int(3 * ratio),
        qPrintable(QStringLiteral("red up to column %1 of %2").arg(right).arg(picture.width())));
}

void TestDialogs::waitingDialogSpinsWithoutTitleBar()
{
    LoadingDialog dialog;
    QMovie *movie = dialog.findChild<QLabel *>(QStringLiteral("labelMovie"))->movie();
    QVERIFY2(movie && movie->isValid(), "the spinner animation should load from the resources");
    // The dialog has not been shown yet, so the animation must already be started by its
    // construction.
    QCOMPARE(movie->state(), QMovie::Running);
    QCOMPARE(movie->frameCount(), 12);
    QCOMPARE(movie->currentImage().size(), QSize(32, 32));
    QCOMPARE(dialog.windowType(), Qt::SplashScreen);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
}

void TestDialogs::waitingDialogEndsOnlyByItsOwner_data()
{
    QTest::addColumn<bool>("escape"); // otherwise the window system asks it to close
    QTest::newRow("Escape") << true;
    QTest::newRow("close request of the window system") << false;
}

// Sends a close request from outside, notes whether the dialog withstood it, then closes it as its
// owner would. The results are kept in flags and checked after the event loops have ended.
void TestDialogs::waitingDialogEndsOnlyByItsOwner()
{
    QFETCH(bool, escape);
    LoadingDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    bool shownAfterRequest = false;
    bool ownerIgnored = false;
    const auto requestClose = [&] {
        // A failure here leaves just this lambda, skipping the owner's close(); the 5 s timer
        // below then ends the wait.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.windowHandle()->close(); // delivered as a spontaneous close event
        // The request may be delivered through the event loop, so it gets 50 ms to take effect
        // before the state is read.
        QTest::qWait(50);
        // Visibility alone is not enough: the finished signal must not have been sent either, as
        // it would mean that the wait had a result.
        shownAfterRequest = dialog.isVisible() && finished.isEmpty();
        dialog.close(); // the owner: a result came or the countdown ran out
    };
    // Shown modally inside the application's event loop, as the program shows it: outside that
    // loop a splash-screen window processes events while it is being shown, before exec() runs
    // its own loop.
    QTimer::singleShot(0, &dialog, [&] {
        // Queued before exec(), because exec() does not return until the dialog ends; the request
        // then runs while the modal loop is active.
        QTimer::singleShot(0, &dialog, requestClose);
        // Keeps the test from hanging when the owner's close() is ignored. With the dialog as
        // context object, the timer is dropped once the dialog is destroyed, so it cannot reach
        // the captured locals after the test has returned.
        QTimer::singleShot(5000, &dialog, [&] {
            ownerIgnored = true;
            dialog.done(QDialog::Rejected);
        });
        dialog.exec();
        // Reached once the dialog has ended; it stops the outer loop, so the checks below can run.
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    QVERIFY2(shownAfterRequest, "the wait ended before its result");
    QVERIFY2(!ownerIgnored, "the owner's close() did not end the wait");
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
