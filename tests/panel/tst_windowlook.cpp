// The window as a new user meets it on common screens and from the keyboard: it fits the
// screen, its controls can all be reached and none covers another.
#include "graphicsbase.h"
#include "mainwindow.h"
#include "screenfit.h"
#include "scrollcolumn.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {

QString configPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
}

// The share of pixels of `widget`'s own picture that the window's picture shows at its place.
double shownShare(QWidget *window, QWidget *widget)
{
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    const qreal ratio = whole.devicePixelRatio();
    int same = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            const QPoint at(int(origin.x() * ratio) + x, int(origin.y() * ratio) + y);
            if (whole.valid(at) && whole.pixel(at) == own.pixel(x, y))
                ++same;
        }
    }
    return own.isNull() ? 0.0 : double(same) / (own.width() * own.height());
}

} // namespace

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

void TestWindowLook::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestWindowLook::cleanup()
{
    window.reset();
    QFile::remove(configPath());
}

MainWindow *TestWindowLook::createWindow()
{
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
    QTest::newRow("1366x768 laptop") << QSize(1366, 728) << QSize(1120, 694);
    QTest::newRow("1280x800 with task bar") << QSize(1280, 760) << QSize(1120, 726);
    QTest::newRow("2560x1600 at scale 2") << QSize(1280, 780) << QSize(1120, 746);
    QTest::newRow("just room") << QSize(1124, 834) << QSize(1120, 800);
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
    ScreenFit::fitWindow(w, available);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QSize room = available.size().shrunkBy(ScreenFit::typicalFrame());
    QVERIFY2(w->width() <= room.width() && w->height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(w->width()).arg(w->height())));
    QVERIFY2(w->minimumSize().height() <= room.height(), "the window may not be made to fit");

    // The right column and the status bar are whole and uncovered.
    for (QWidget *whole : {static_cast<QWidget *>(child<QGroupBox>("groupBox_6")),
                           static_cast<QWidget *>(w->statusBar())}) {
        QVERIFY2(whole->visibleRegion() == QRegion(whole->rect()),
                 whole->objectName().toLatin1().constData());
        QVERIFY(w->rect().contains(QRect(whole->mapTo(w, QPoint(0, 0)), whole->size())));
    }

    // Every control of the left column can be scrolled into view, where nothing covers it
    // and the window shows all of it.
    auto *column = child<ScrollColumn>("scrollColumn");
    QVERIFY2(column->verticalScrollBar()->maximum() > 0, "the low window does not scroll");
    const auto groups = column->widget()->findChildren<QGroupBox *>();
    QVERIFY(groups.size() >= 9);
    for (QGroupBox *group : groups) {
        column->ensureWidgetVisible(group, 0, 0);
        QCoreApplication::processEvents();
        QVERIFY2(group->visibleRegion() == QRegion(group->rect()),
                 group->objectName().toLatin1().constData());
        for (QWidget *control : group->findChildren<QWidget *>()) {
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
    QCOMPARE(column->verticalScrollBar()->maximum(), 0);
    const int columnWidth = column->width();
    const QSize readoutSize = readout->size();
    const QSize chartSize = chartFrame->size();

    w->resize(1920, 1040);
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

QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
