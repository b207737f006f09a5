// The window as a new user meets it on common screens and from the keyboard: it fits the
// screen, its controls can all be reached and none covers another, every menu has its keys in
// both languages, the focus shows, and the program says what it is.
#include "../chart/chartdrop.h"
#include "applicationframe.h"
#include "graphicsbase.h"
#include "mainwindow.h"
#include "metercontrol.h"
#include "screenfit.h"
#include "scrollcolumn.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QValueAxis>
#include <QtTest>

#include <memory>

namespace {

// The file lies beside the test program. It is deleted before a window is made and again after
// each test, so no test starts from settings that another one left.
QString configPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
}

// The share of pixels of `widget`'s own picture that the window's picture shows at its place.
double shownShare(QWidget *window, QWidget *widget)
{
    // Both pictures are brought to one pixel format, so that equal colours compare as equal
    // numbers below.
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    // Grabbed pictures count device pixels while mapTo() counts the window's own, so the origin is
    // scaled: at a ratio of 2, a widget at (10, 20) begins at pixel (20, 40).
    const qreal ratio = whole.devicePixelRatio();
    int same = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            const QPoint at(int(origin.x() * ratio) + x, int(origin.y() * ratio) + y);
            // A pixel that falls outside the window's picture counts as not shown, which lowers
            // the share of a widget that is cut off.
            if (whole.valid(at) && whole.pixel(at) == own.pixel(x, y))
                ++same;
        }
    }
    // An empty picture gives 0 instead of a division by zero, so a widget without a size fails the
    // callers' checks.
    return own.isNull() ? 0.0 : double(same) / (own.width() * own.height());
}

// Pixels of `image` within a small distance of `colour`.
int pixelsNear(const QImage &image, const QColor &colour, int tolerance = 40)
{
    // The distance is the sum of the three channel differences, and it must stay below the
    // tolerance. Against (0, 150, 230), the colour (10, 160, 240) is 30 away and counts at 40,
    // while (20, 160, 240) is exactly 40 away and does not.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green())
                    + qAbs(c.blue() - colour.blue())
                < tolerance)
                ++count;
        }
    }
    return count;
}

// Every menu of the bar and every entry below it, with the menu it is in.
QList<QPair<QString, QAction *>> menuEntries(QMenuBar *bar)
{
    QList<QPair<QString, QAction *>> entries;
    // The lambda calls itself through the reference it captures, which needs a named
    // std::function; an auto variable could not be used inside its own initialiser.
    std::function<void(const QString &, QMenu *)> walk = [&](const QString &where, QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // An entry that opens a submenu is listed in the menu that holds it, and its own
            // entries follow under a longer path. The path therefore tells which entries stand
            // side by side and must not share a key.
            entries.append({where, action});
            if (action->menu())
                walk(where + QStringLiteral(" > ") + action->text(), action->menu());
        }
    };
    for (QAction *action : bar->actions()) {
        entries.append({QStringLiteral("menu bar"), action});
        if (action->menu())
            walk(action->text(), action->menu());
    }
    return entries;
}

} // namespace

// Each test builds its own window with createWindow(), mostly shows it, and finds the controls by
// object name through child(). QtTest calls initTestCase() once, then every test slot once for
// each row of the slot with the same name and _data, and cleanup() after each of those runs. Modal
// boxes would block a test, so they are answered by a timer that was started beforehand.
class TestWindowLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void openingSizeFitsTheAvailableArea_data();
    void openingSizeFitsTheAvailableArea();
    void lowScreenScrollsTheControlsAndCoversNone_data();
    void lowScreenScrollsTheControlsAndCoversNone();
    void largeScreenGivesTheRoomToReadoutAndChart();
    void everyMenuEntryHasItsKey_data();
    void everyMenuEntryHasItsKey();
    void mainControlsHaveKeysNamedInTheirTips_data();
    void mainControlsHaveKeysNamedInTheirTips();
    void focusShowsOnEveryKindOfControl_data();
    void focusShowsOnEveryKindOfControl();
    void recordFolderFieldDoesNotLookEditable();
    void aboutBoxTellsVersionsInstrumentAndLicence();
    void chineseCoversTheDialogButtonsAndUnits();
    void countedWordsFollowTheCount_data();
    void countedWordsFollowTheCount();
    void versionAndHelpPrintWithoutADisplay_data();
    void versionAndHelpPrintWithoutADisplay();

private:
    void switchToChinese(bool chinese);
    // Runs `action`, which shows a modal box, and returns the box's title and text once the
    // box was answered with its default button.
    QStringList answeredBox(const std::function<void()> &action);

    // The window comes back not yet shown, so that a test can fit it to a screen first. The class
    // keeps it; callers must not delete the pointer.
    MainWindow *createWindow();
    template<typename T> T *child(const char *name) const
    {
        // The search needs a window, so createWindow() has to come first. A wrong name or type
        // ends the whole program through qFatal(), which is why callers use the result without a
        // check.
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s in the window", name);
        return found;
    }

    std::unique_ptr<MainWindow> window;
};

void TestWindowLook::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The look of the program: its style sheet and palette, as main() gives them.
    ApplicationFrame::apply(*qApp);
}

void TestWindowLook::switchToChinese(bool chinese)
{
    child<QAction>(chinese ? "actionCN" : "actionEN")->trigger();
}

// The timer has to run before the action, because a modal box holds the action in an event loop of
// its own and only a timer firing in that loop can close it. An action that shows no message box
// gives an empty list.
QStringList TestWindowLook::answeredBox(const std::function<void()> &action)
{
    QStringList seen;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Once a box has been noted, later ticks do nothing, so the list holds either nothing or
        // one title and one text.
        if (!box || !box->isVisible() || !seen.isEmpty())
            return;
        seen << box->windowTitle() << box->text();
        box->accept();
    });
    answerer.start(20);
    action();
    return seen;
}

void TestWindowLook::cleanup()
{
    // The window goes before the file, so that anything it might write while closing is removed
    // too.
    window.reset();
    QFile::remove(configPath());
}

MainWindow *TestWindowLook::createWindow()
{
    // The old window is destroyed first. With reset(new MainWindow) alone, the new one would be
    // built while the old one still lived, and before the settings file was gone.
    window.reset();
    QFile::remove(configPath());
    window.reset(new MainWindow);
    return window.get();
}

void TestWindowLook::openingSizeFitsTheAvailableArea_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("opening");
    // Task bars of 40 pixels below; a scale of 2 halves the screen in the window's pixels.
    QTest::newRow("1920x1080") << QSize(1920, 1040) << QSize(1120, 800);
    // The frame used by the test takes 2 + 2 pixels of width and 32 + 2 of height. The width of
    // 1120 fits into 1366 - 4 and stays, while the height is cut to 728 - 34 = 694.
    QTest::newRow("1366x768 laptop") << QSize(1366, 728) << QSize(1120, 694);
    QTest::newRow("1280x800 with task bar") << QSize(1280, 760) << QSize(1120, 726);
    // The screen is 1280 by 800 in the window's pixels and the task bar takes 20 of them, which
    // leaves 780; less the frame of 34, that is 746.
    QTest::newRow("2560x1600 at scale 2") << QSize(1280, 780) << QSize(1120, 746);
    // The border case: 1124 - 4 and 834 - 34 give exactly the wanted 1120 by 800, so nothing may
    // be cut.
    QTest::newRow("just room") << QSize(1124, 834) << QSize(1120, 800);
    // Here both sides are cut, to 1024 - 4 = 1020 and 600 - 34 = 566.
    QTest::newRow("narrow and low") << QSize(1024, 600) << QSize(1020, 566);
}

void TestWindowLook::openingSizeFitsTheAvailableArea()
{
    QFETCH(QSize, available);
    QFETCH(QSize, opening);
    QCOMPARE(ScreenFit::openingSize(QSize(1120, 800), available, QMargins(2, 32, 2, 2)), opening);
}

void TestWindowLook::lowScreenScrollsTheControlsAndCoversNone_data()
{
    QTest::addColumn<QRect>("available");
    QTest::newRow("1366x768 laptop") << QRect(0, 0, 1366, 728);
    QTest::newRow("1280x800 at scale 2 with task bar") << QRect(0, 0, 1280, 560);
}

void TestWindowLook::lowScreenScrollsTheControlsAndCoversNone()
{
    QFETCH(QRect, available);
    MainWindow *w = createWindow();
    // Fitted before it is shown, so the window opens at the size under test.
    ScreenFit::fitWindow(w, available);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QSize room = available.size().shrunkBy(ScreenFit::typicalFrame());
    QVERIFY2(w->width() <= room.width() && w->height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(w->width()).arg(w->height())));
    // A larger minimum would force the window past the screen again, whatever size was asked for.
    QVERIFY2(w->minimumSize().height() <= room.height(), "the window may not be made to fit");

    // The right column and the status bar are whole and uncovered.
    for (QWidget *whole : {static_cast<QWidget *>(child<QGroupBox>("groupBox_6")),
                           static_cast<QWidget *>(w->statusBar())}) {
        // The visible region leaves out what is clipped or lies under another widget, so it equals
        // the full rectangle only when the widget is entirely uncovered.
        QVERIFY2(whole->visibleRegion() == QRegion(whole->rect()),
                 whole->objectName().toLatin1().constData());
        QVERIFY(w->rect().contains(QRect(whole->mapTo(w, QPoint(0, 0)), whole->size())));
    }

    // Every control of the left column can be scrolled into view, where nothing covers it
    // and the window shows all of it.
    auto *column = child<ScrollColumn>("scrollColumn");
    // Without a scroll range the low screen would not be tested at all, and the checks below could
    // pass for the wrong reason.
    QVERIFY2(column->verticalScrollBar()->maximum() > 0, "the low window does not scroll");
    const auto groups = column->widget()->findChildren<QGroupBox *>();
    // A lower bound on the groups keeps the loop from passing because it found few or none. It has
    // to follow if groups are taken out of the column.
    QVERIFY(groups.size() >= 9);
    for (QGroupBox *group : groups) {
        column->ensureWidgetVisible(group, 0, 0);
        // Lets the scrolling and any pending layout take effect before the regions are read.
        QCoreApplication::processEvents();
        QVERIFY2(group->visibleRegion() == QRegion(group->rect()),
                 group->objectName().toLatin1().constData());
        for (QWidget *control : group->findChildren<QWidget *>()) {
            // Hidden controls have an empty visible region, and children that are windows of their
            // own are not clipped by the column, so neither kind is judged.
            if (control->isVisible() && !control->isWindow())
                QVERIFY2(control->visibleRegion() == QRegion(control->rect()),
                         control->objectName().toLatin1().constData());
        }
    }
    // Scrolled to the end: the window's picture shows the last button as the button draws
    // itself, its right edge included (the bar takes room of its own).
    column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    auto *last = child<QPushButton>("btnReset");
    // The visible region does not tell what was painted, so the pixels are compared as well, with
    // one in a hundred allowed to differ.
    QVERIFY2(shownShare(w, last) > 0.99, qPrintable(QString::number(shownShare(w, last))));
    const QRect bar(column->verticalScrollBar()->mapTo(w, QPoint(0, 0)),
                    column->verticalScrollBar()->size());
    QVERIFY(!bar.intersects(QRect(last->mapTo(w, QPoint(0, 0)), last->size())));
}

void TestWindowLook::largeScreenGivesTheRoomToReadoutAndChart()
{
    MainWindow *w = createWindow();
    ScreenFit::fitWindow(w, QRect(0, 0, 1920, 1040));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->size(), QSize(1120, 800));
    auto *column = child<ScrollColumn>("scrollColumn");
    auto *readout = child<QLabel>("labelShowText");
    auto *chartFrame = child<QWidget>("frameChart");
    // At the full opening height the column needs no scrolling; its width here is the one that
    // must not change below.
    QCOMPARE(column->verticalScrollBar()->maximum(), 0);
    const int columnWidth = column->width();
    const QSize readoutSize = readout->size();
    const QSize chartSize = chartFrame->size();

    // The window grows by 800 in width and 240 in height. The column keeps its width, so readout
    // and chart must each gain at least 790 across, with 10 to spare for the layout. The height is
    // shared: the chart must gain at least 140 and the readout something.
    w->resize(1920, 1040);
    // The window system may carry out the new size later, so the test waits for it before it
    // measures.
    QTRY_COMPARE(w->size(), QSize(1920, 1040));
    QCoreApplication::processEvents();
    QCOMPARE(column->width(), columnWidth);
    QCOMPARE(column->verticalScrollBar()->maximum(), 0);
    QVERIFY2(readout->width() >= readoutSize.width() + 790,
             qPrintable(QString::number(readout->width())));
    QVERIFY(readout->height() > readoutSize.height());
    QVERIFY(chartFrame->width() >= chartSize.width() + 790);
    QVERIFY(chartFrame->height() >= chartSize.height() + 140);
    auto *chart = w->findChild<GraphicsBase *>();
    QVERIFY(chart);
    QVERIFY2(shownShare(w, chart) > 0.99, qPrintable(QString::number(shownShare(w, chart))));
}

void TestWindowLook::everyMenuEntryHasItsKey_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

void TestWindowLook::everyMenuEntryHasItsKey()
{
    QFETCH(bool, chinese);
    MainWindow *w = createWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    switchToChinese(chinese);
    // One dropped series, so that its menu has entries of each kind.
    QMimeData data;
    // An ampersand in a menu text marks the letter after it as the key. A name shown unescaped
    // would thus bring a key of its own, which could clash with another in the same menu.
    data.setText(QStringLiteral("A&B,0,-10,1,-5,2,0,3,-6"));
    dragOntoChart(*w->findChild<GraphicsBase *>(), data);
    QTRY_COMPARE(w->findChild<GraphicsBase *>()->droppedSeriesIds().size(), 1);
    // Keys are collected per menu path, because a letter may serve again in another menu but not
    // twice in the same one.
    QMap<QString, QSet<int>> keysIn;
    for (const auto &entry : menuEntries(w->menuBar())) {
        // mnemonic() turns the letter marked in the text into Alt and that letter, and gives an
        // empty sequence when none is marked.
        const QKeySequence key = QKeySequence::mnemonic(entry.second->text());
        const QString what = entry.first + QStringLiteral(": ") + entry.second->text();
        QVERIFY2(!key.isEmpty(), qPrintable("no key: " + what));
        QVERIFY2(!keysIn[entry.first].contains(key[0]), qPrintable("key taken twice: " + what));
        keysIn[entry.first].insert(key[0]);
    }
    // The menu bar's keys are the same in both languages.
    QCOMPARE(
        keysIn.value(QStringLiteral("menu bar")),
        (QSet<int>{int(Qt::ALT + Qt::Key_L), int(Qt::ALT + Qt::Key_T), int(Qt::ALT + Qt::Key_H)}));

    // F10 opens the first menu.
    w->activateWindow();
    // Shortcuts reach only the active window, so the key must not be sent before the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F10);
    QTRY_VERIFY(w->menuBar()->actions().first()->menu()->isVisible());
    // An open popup would take the keyboard and mouse from whatever comes next.
    w->menuBar()->actions().first()->menu()->close();
}

void TestWindowLook::mainControlsHaveKeysNamedInTheirTips_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

void TestWindowLook::mainControlsHaveKeysNamedInTheirTips()
{
    QFETCH(bool, chinese);
    MainWindow *w = createWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    switchToChinese(chinese);
    const QList<QShortcut *> keys = w->findChildren<QShortcut *>();
    for (const char *name : {"btnOpen", "btnClose", "btnSetZero", "btnCalibration"}) {
        QShortcut *key = nullptr;
        for (QShortcut *candidate : keys) {
            // The shortcut is tied to its button by name alone: btnOpen needs a QShortcut called
            // btnOpenKey. Renaming either one makes the check below fail.
            if (candidate->objectName() == QLatin1String(name) + QStringLiteral("Key"))
                key = candidate;
        }
        QVERIFY2(key && !key->key().isEmpty(), name);
        const QString tip = child<QPushButton>(name)->toolTip();
        // The tip is searched for the key in the platform's own spelling, the form toString()
        // gives for NativeText.
        QVERIFY2(tip.contains(key->key().toString(QKeySequence::NativeText)), qPrintable(tip));
    }

    // The key clicks the button: Open on a port that is not there ends in the usual note.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    child<QComboBox>("comboBoxCom")->setEditText(QStringLiteral("/dev/omx731-no-such-port"));
    QSignalSpy clicked(child<QPushButton>("btnOpen"), &QPushButton::clicked);
    // The failed open may show its box while the key press is still being handled, so the
    // answering timer has to be running around it. The spy proves that the key went through the
    // button's click.
    const QStringList box = answeredBox([&] {
        QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(clicked.size(), 1);
    });
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // Two strings, a title and a text, mean that a message box did come.
    QVERIFY2(box.size() == 2, qPrintable(box.join(QStringLiteral(": "))));
}

void TestWindowLook::focusShowsOnEveryKindOfControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("push button") << "btnOpen";
    QTest::newRow("port list") << "comboBoxCom";
    QTest::newRow("unit list") << "comboBoxUnit";
    QTest::newRow("spin box") << "doubleSpinBoxOffset";
    QTest::newRow("radio button") << "radioButtonW";
    QTest::newRow("set button") << "btnSetOffset";
}

// The style sheet draws no focus frame of the style's own: the focused control must look
// plainly different, in the accent colour.
void TestWindowLook::focusShowsOnEveryKindOfControl()
{
    QFETCH(QString, control);
    MainWindow *w = createWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // A disabled control cannot take the focus, and some groups may be shut while no instrument is
    // open.
    for (QGroupBox *group : w->findChildren<QGroupBox *>())
        group->setEnabled(true);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *widget = w->findChild<QWidget *>(control);
    QVERIFY(widget);
    const QColor accent(0x00, 0x96, 0xE6);
    // The first picture has to be taken with the focus elsewhere, or there would be nothing to
    // compare. setFocus() from code works whatever the label's focus policy is.
    child<QLabel>("labelShowText")->setFocus(); // somewhere without a focus look
    QCoreApplication::processEvents();
    const QImage unfocused = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    widget->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget->hasFocus());
    QCoreApplication::processEvents();
    const QImage focused = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The accent itself, or its light tint as the ground.
    const QColor tint(0xE3, 0xF2, 0xFC);
    // The tint is counted with a tighter tolerance because it lies near white: white is 28 + 13 +
    // 3 = 44 away from it, and slightly greyer grounds must not count either.
    const int before = pixelsNear(unfocused, accent) + pixelsNear(unfocused, tint, 20);
    const int after = pixelsNear(focused, accent) + pixelsNear(focused, tint, 20);
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x)
            changed += focused.pixel(x, y) != unfocused.pixel(x, y) ? 1 : 0;
    }
    // Three things are asked for: at least 20 accent pixels, more than 20 of them new, and 3
    // percent of the picture changed. For a control of 100 by 30 pixels that last share is 90
    // pixels, so a faint line alone does not pass.
    const double changedShare = double(changed) / (focused.width() * focused.height());
    QVERIFY2(after >= 20 && after > before + 20 && changedShare >= 0.03,
             qPrintable(QStringLiteral("accent pixels %1 unfocused, %2 focused; %3 changed")
                            .arg(before)
                            .arg(after)
                            .arg(changedShare)));
}

void TestWindowLook::recordFolderFieldDoesNotLookEditable()
{
    MainWindow *w = createWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // With the groups enabled, the difference found below cannot come from the greyed look of a
    // disabled field.
    for (QGroupBox *group : w->findChildren<QGroupBox *>())
        group->setEnabled(true);
    auto *path = child<QLineEdit>("lineEditPath");
    QVERIFY(path->isReadOnly());
    // Its ground is not the white of a field that takes typing.
    const QImage picture = path->grab().toImage();
    // Taken near the right edge at half height, inside the frame and away from where left-aligned
    // text begins.
    const QColor ground = picture.pixelColor(picture.width() - 3, picture.height() / 2);
    auto *editable = child<QDoubleSpinBox>("doubleSpinBoxOffset");
    const QImage field = editable->grab().toImage();
    // Taken a few rows below the top edge, above the digits, so that the sample is ground and not
    // text.
    const QColor editableGround = field.pixelColor(field.width() / 2, 4);
    QVERIFY2(ground != editableGround, qPrintable(ground.name() + " " + editableGround.name()));
    // White has a lightness of 255. This limit holds even if the editable field's own ground were
    // changed to something other than white.
    QVERIFY2(ground.lightness() < 245, qPrintable(ground.name()));
}

void TestWindowLook::aboutBoxTellsVersionsInstrumentAndLicence()
{
    MainWindow *w = createWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QAction *about = child<QAction>("actionAbout");
    QStringList box = answeredBox([&] { about->trigger(); });
    // value() gives an empty string when no box was seen, so a missing box fails the comparison
    // instead of reading past the list.
    QCOMPARE(box.value(0), QStringLiteral("About OMX731 Power Meter"));
    for (const QString &part :
         {QStringLiteral("Version " OMX_VERSION), QStringLiteral("Qt %1").arg(qVersion()),
          QStringLiteral("No instrument open"), QStringLiteral("Proprietary software"),
          QStringLiteral("Bitstream Vera")})
        QVERIFY2(box.value(1).contains(part), qPrintable(part + " not in " + box.value(1)));

    // The simulated instrument must be started before its device path is used, and it has to live
    // until the port is closed again below.
    SimulatedInstrument sim;
    QVERIFY(sim.start());
    child<QComboBox>("comboBoxCom")->setEditText(sim.devicePath());
    child<QPushButton>("btnOpen")->click();
    QTRY_VERIFY(child<QPushButton>("btnClose")->isEnabled());
    // The identity comes with the first answer of the open; the box names it once the open's
    // questions are through.
    QTRY_VERIFY(!child<QLabel>("labelIdn")->text().isEmpty());
    QTRY_VERIFY(w->findChild<MeterControl *>()->isOpen());
    const QString identity = child<QLabel>("labelIdn")->text();
    box = answeredBox([&] { about->trigger(); });
    // The identity is compared in its escaped form, as it stands in rich text: an ampersand in it
    // would appear as "&amp;".
    QVERIFY2(box.value(1).contains("Instrument: " + identity.toHtmlEscaped()),
             qPrintable(box.value(1)));

    // The port lets go a moment after Close.
    child<QPushButton>("btnClose")->click();
    // Waits for the serial side and not for the button, since the box is expected to drop the
    // identity only once the port is closed.
    QTRY_VERIFY(!w->findChild<SerialLogic *>()->isOpen());
    box = answeredBox([&] { about->trigger(); });
    QVERIFY2(!box.value(1).contains(identity.toHtmlEscaped()), qPrintable(box.value(1)));
}

void TestWindowLook::chineseCoversTheDialogButtonsAndUnits()
{
    MainWindow *w = createWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    switchToChinese(true);
    QCOMPARE(child<QRadioButton>("radioButtonW")->text(), QString::fromUtf8("瓦特"));

    QStringList buttons;
    QTimer answerer;
    // This box is a dialog with fields, so answeredBox() does not match it. The button texts are
    // read while it is open, and reject() then leaves it without accepting any change.
    connect(&answerer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto *box = dialog->findChild<QDialogButtonBox *>()) {
            buttons << box->button(QDialogButtonBox::Ok)->text()
                    << box->button(QDialogButtonBox::Cancel)->text();
        }
        dialog->reject();
    });
    // Started before the trigger, which is expected to return only once the dialog has closed; the
    // texts are compared straight after it.
    answerer.start(20);
    child<QAction>("actionOptions")->trigger();
    QCOMPARE(buttons, (QStringList{QString::fromUtf8("确定"), QString::fromUtf8("取消")}));
    switchToChinese(false);
}

void TestWindowLook::countedWordsFollowTheCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("axisTitle");
    QTest::addColumn<QString>("recordNote");
    QTest::newRow("one") << 1 << "Last minute"
                         << "(1 row waiting)";
    QTest::newRow("two") << 2 << "Last 2 minutes"
                         << "(2 rows waiting)";
}

void TestWindowLook::countedWordsFollowTheCount()
{
    QFETCH(int, count);
    QFETCH(QString, axisTitle);
    QFETCH(QString, recordNote);
    MainWindow *w = createWindow();
    child<QSpinBox>("spinBoxChartPeriod")->setValue(count);
    // The slot is called by its name, so it runs even if the button is disabled. Renaming the slot
    // is not caught by the compiler; the call would do nothing and the axis title would then be
    // wrong.
    QMetaObject::invokeMethod(w, "on_btnSetChartPeriod_clicked", Qt::DirectConnection);
    QtCharts::QChart *chart = w->findChild<GraphicsBase *>()->chartItem();
    QCOMPARE(chart->axes(Qt::Horizontal).value(0)->titleText(), axisTitle);

    // Rows for a folder that is not there wait, and the note counts them.
    QTemporaryDir scratch;
    // The parent folder "gone" is missing as well, so the path cannot be written to as it stands.
    const QString missing = scratch.filePath(QStringLiteral("gone/DataRecord"));
    child<QLineEdit>("lineEditPath")->setText(missing);
    // Has to be set before the rows are saved. It also demands the warning: the test fails if no
    // matching message comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("record folder cannot be written"));
    // Each call leaves one more row waiting, so a count of 2 must read "(2 rows waiting)" and a
    // count of 1 the singular.
    for (int i = 0; i < count; ++i)
        QMetaObject::invokeMethod(w, "saveValue", Qt::DirectConnection);
    const QString note = child<QLabel>("labelRecordState")->text();
    QVERIFY2(
        note.contains(QStringLiteral("Recording failed: no such file or directory, ") + missing)
            && note.contains(recordNote),
        qPrintable(note));
}

void TestWindowLook::versionAndHelpPrintWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("begins");
    // The line break belongs to the expected text: it pins the end of the version, so a longer
    // number that merely begins the same way does not pass.
    QTest::newRow("--version") << "--version"
                               << "omx731-panel " OMX_VERSION "\n";
    QTest::newRow("-v") << "-v"
                        << "omx731-panel " OMX_VERSION "\n";
    QTest::newRow("--help") << "--help"
                            << "Usage: omx731-panel ";
    QTest::newRow("-h") << "-h"
                        << "Usage: omx731-panel ";
}

// On the X platform without a display: a window, or only the application object, would end
// the program with an error.
void TestWindowLook::versionAndHelpPrintWithoutADisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, begins);
    QProcess panel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are taken out, so the child finds neither an X nor a Wayland display of the
    // session running the tests.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Set outright, because the tests may themselves run on another platform plugin, which the
    // child would inherit and which might need no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    panel.setProcessEnvironment(environment);
    panel.start(QStringLiteral(OMX_PANEL_PATH), {option});
    // Also false when the program could not be started, so a wrong path fails here.
    QVERIFY(panel.waitForFinished(30000));
    // Checked before the exit code, which means something only after a normal exit.
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), 0);
    const QString printed = QString::fromLocal8Bit(panel.readAllStandardOutput());
    QVERIFY2(printed.startsWith(begins), qPrintable(printed));
    // Nothing may appear on the error stream, so even a warning from Qt about the display fails
    // the test.
    QCOMPARE(panel.readAllStandardError(), QByteArray());
}

// Supplies main() with the application object that the widgets need and runs the test slots. The
// moc file is included after it because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
