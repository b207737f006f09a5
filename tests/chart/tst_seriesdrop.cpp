/*
 * Hands a chart view dragged text or files and checks what a user would then see: the added
 * series, the axes, the guide lines, the painted pixels, the questions and the context menu. Each
 * test starts from a new window whose one live series has id 1, so the first dropped series gets
 * id 2. A drop can block in a modal dialog, so the object that answers dialogs from a timer must
 * exist before the drop begins. Expected geometry is mapped through the chart's current axes and
 * so has to be computed after the drop or resize it belongs to. The pixel tests paint a reference
 * curve from the full point list and compare it with the chart column by column.
 */
#include "beampattern.h"
#include "chartdrop.h"
#include "graphicsbase.h"
#include "messagedialog.h"
#include "mypathitem.h"
#include "pathinfo.h"
#include "patternsearch.h"
#include "serieslegend.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsLineItem>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <climits>
#include <functional>
#include <memory>

QT_CHARTS_USE_NAMESPACE

namespace {

// Takes the first axis of that orientation. With no such axis, or one of another type, the result
// is null, and the callers use it unchecked, so the chart must have been reset with its series
// first.
QValueAxis *axisOf(const GraphicsBase &view, Qt::Orientation orientation)
{
    return qobject_cast<QValueAxis *>(view.chartItem()->axes(orientation).value(0));
}

// The caller owns the result; dragAndDrop takes it over and frees it.
QMimeData *textData(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

// As a file manager drags files: their addresses as URLs, and as text.
QMimeData *fileData(const QStringList &paths)
{
    // Both formats carry the same paths, so a drop that read the text instead of the URLs would
    // add a series named after a path, which the file tests would notice.
    auto *data = new QMimeData;
    QList<QUrl> urls;
    QStringList lines;
    for (const QString &path : paths) {
        urls.append(QUrl::fromLocalFile(path));
        lines.append(path);
    }
    data->setUrls(urls);
    data->setText(lines.join(QLatin1Char('\n')));
    return data;
}

// Drops data the test made, and frees it after.
bool dragAndDrop(GraphicsBase &view, QMimeData *data)
{
    // The owner lives until the drop has returned, including any dialog the drop opens, so the
    // data stays valid throughout. The result tells whether the drag source saw the drop accepted.
    std::unique_ptr<QMimeData> owned(data);
    return dragOntoChart(view, *data);
}

// Answers every modal window that opens while it lives, through the given function, from the
// window's own event loop.
class ModalAnswerer : public QObject
{
public:
    // A blocking exec() still runs timers, so polling every 5 ms reaches a dialog while the test
    // itself is stuck inside the drop. Create the object before the call that may open a window,
    // and let it die before another one takes over, or both would answer the same window.
    explicit ModalAnswerer(std::function<void(QWidget *)> answer)
        : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && modal != m_last) {
                // Noted before the answer runs, while the window surely exists. A window stays
                // visible for a moment after its answer, and the comparison with the noted one
                // keeps it from being answered twice; the same window object shown again straight
                // after would not be answered either.
                m_last = modal;
                ++count;
                m_answer(modal);
            }
        });
        m_timer.start(5);
    }
    // Windows seen so far, raised before the answer function is called. Tests that expect no
    // dialog check that it stayed 0.
    int count = 0;

private:
    std::function<void(QWidget *)> m_answer;
    QTimer m_timer;
    // Becomes null when the window is destroyed, so a later dialog that happens to be allocated at
    // the same address still counts as a new one.
    QPointer<QWidget> m_last;
};

// What the rename question showed.
struct Question
{
    // Copies of the texts, because the dialog is gone by the time the drop returns and the checks
    // run.
    QString title;
    QString mainInfo;
    QString rawName;
    QString ok;
    QString cancel;
    // Read from the input field for the new name alone, taken to speak for its whole row.
    bool renameRowShown = false;
    bool cancelShown = false;
};

// Finds the widgets by object name and uses them unchecked, so the window must be the rename
// dialog; a message box has no children of these names.
Question readQuestion(QWidget *modal)
{
    Question q;
    q.title = modal->windowTitle();
    q.mainInfo = modal->findChild<QLabel *>("label_MainInfo")->text();
    q.rawName = modal->findChild<QLineEdit *>("rawFreq")->text();
    // isHidden() gives the widget's own state, whatever the state of its parents, where
    // isVisible() would also need the window to be shown.
    q.renameRowShown = !modal->findChild<QLineEdit *>("currentFreq")->isHidden();
    q.ok = modal->findChild<QPushButton *>("okBtn")->text();
    q.cancel = modal->findChild<QPushButton *>("cancelBtn")->text();
    q.cancelShown = !modal->findChild<QPushButton *>("cancelBtn")->isHidden();
    return q;
}

// The line of guide line number of series id, and whether it is shown.
QLineF guide(const GraphicsBase &view, int id, int number)
{
    // The series must exist, and numbers count from 1. The line is read in the item's own
    // coordinates and compared directly with positions the chart maps.
    return view.pathInfo(id)->guideLine(number)->line();
}

bool guideShown(const GraphicsBase &view, int id, int number)
{
    // Asked separately from the geometry, since a hidden line item still keeps its last line.
    return view.pathInfo(id)->guideLine(number)->isVisible();
}

// The marker from the bottom of the plot up to the value point (x, y).
QLineF verticalMarker(const GraphicsBase &view, double x, double y)
{
    // The lower end is the current minimum of the Y axis, so a marker computed before a drop or
    // resize no longer matches afterwards. The first point is the bottom end and the second the
    // value, the order in which sameLine compares them.
    const double bottom = axisOf(view, Qt::Vertical)->min();
    return QLineF(view.chartItem()->mapToPosition(QPointF(x, bottom)),
                  view.chartItem()->mapToPosition(QPointF(x, y)));
}

bool sameLine(const QLineF &a, const QLineF &b)
{
    // Allows for rounding in the mapping, far below one pixel. The ends are compared in order, so
    // the same line drawn the other way round counts as different.
    const auto near = [](const QPointF &p, const QPointF &q) {
        return std::abs(p.x() - q.x()) < 1e-6 && std::abs(p.y() - q.y()) < 1e-6;
    };
    return near(a.p1(), b.p1()) && near(a.p2(), b.p2());
}

QString describe(const QLineF &line)
{
    return QStringLiteral("(%1, %2)-(%3, %4)")
        .arg(line.x1())
        .arg(line.y1())
        .arg(line.x2())
        .arg(line.y2());
}

// A name followed by x,y pairs. The peak is (2, 0); to its right the curve dips to -6 at x = 3 and
// rises again to a lobe of -2 at x = 4, while to its left it falls all the way to the first point.
const QString SixPoints = QStringLiteral("Pattern,0,-10,1,-5,2,0,3,-6,4,-2,5,-9");

// A finely sampled beam with a fast ripple, so that most pixel columns hold a spread of levels,
// over X 0 to 10 (minutes of the time axis).
QVector<QPointF> denseBeam(int count)
{
    // Filled by the sampling call, which needs somewhere to put it; the rescaled points have no
    // use for it.
    double step = 0;
    QVector<QPointF> points = beam::samples(count, 3.5, &step);
    for (int i = 0; i < points.size(); ++i) {
        QPointF &p = points[i];
        // Maps -3.5 to 0, the centre 0 to 5 and 3.5 to 10. The floor of -40 is applied before the
        // ripple, so deep nulls stay finite and the lowest level is about -40.4. The ripple
        // repeats about every 7 points, so a column that holds 100 points sees some 14 full
        // swings.
        p = QPointF((p.x() + 3.5) / 0.7, std::max(-40.0, p.y()) + 0.4 * std::sin(i * 0.9));
    }
    return points;
}

QString dropTextOf(const QString &name, const QVector<QPointF> &points)
{
    // Writes 17 significant digits, enough for a double to survive the way through text unchanged.
    // Markers computed from the original points can then be compared with the chart's guide lines
    // to a tiny tolerance.
    QString text = name;
    // About 40 characters for each pair, so text for 120000 points is not reallocated again and
    // again while it grows.
    text.reserve(points.size() * 40);
    for (const QPointF &p : points)
        text += QLatin1Char(',') + QString::number(p.x(), 'g', 17) + QLatin1Char(',')
            + QString::number(p.y(), 'g', 17);
    return text;
}

// Per pixel column from left to right, the first and last row that carry the colour (its core,
// not the antialiased rim), or (-1, -1).
QVector<QPair<int, int>> inkedRows(const QImage &image, const QColor &colour, int left, int right)
{
    // Records just the outermost matching rows, so gaps between them go unnoticed. The requested
    // columns must lie inside the image.
    QVector<QPair<int, int>> rows;
    for (int x = left; x <= right; ++x) {
        QPair<int, int> span(-1, -1);
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The summed difference of the three channels decides. For a curve of (200, 0, 0) on
            // white, a half-covered pixel is about (227, 127, 127), a difference of 281, and is
            // left out.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 60) {
                // The first row is set once, while the last is overwritten by each further match,
                // so it ends at the lowest inked row.
                if (span.first < 0)
                    span.first = y;
                span.second = y;
            }
        }
        rows.append(span);
    }
    return rows;
}

// The curve of every point, mapped as the chart maps them now, drawn alone on white.
QImage fullCurve(const GraphicsBase &view, const QVector<QPointF> &points, const QColor &colour)
{
    // Uses the axes as they are at the time of the call, so call it after the view has its final
    // size and the wanted series are shown.
    QChart *chart = view.chartItem();
    const QValueAxis *x = axisOf(view, Qt::Horizontal);
    const QValueAxis *y = axisOf(view, Qt::Vertical);
    QVector<QPointF> positions;
    for (const QPointF &p : points) {
        // Points beyond the X range are skipped, which lets a caller pass readings that have
        // already scrolled out on the left. Levels beyond the Y range are moved to the edge
        // instead, so the curve does not break there.
        if (p.x() >= x->min() && p.x() <= x->max())
            positions.append(
                chart->mapToPosition(QPointF(p.x(), qBound(y->min(), p.y(), y->max()))));
    }
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted by the same item class the chart uses, with the same antialiasing, so that
    // differences come from the points and not from another way of stroking.
    MyPathItem reference(99);
    reference.setWidth(2);
    reference.setColor(colour);
    reference.setPoints(positions);
    reference.paint(&painter, nullptr);
    return image;
}

// Compares two pictures of a curve across the plot area: in every column, what one of them
// inks lies within `tolerance` pixels, across or up and down, of what the other inks there or
// in a neighbouring column. Gives the columns that differ.
QString differentColumns(const QImage &drawn, const QImage &expected, const QColor &colour,
                         const QRectF &area, int tolerance)
{
    // The inset of 2 keeps the compared columns, and the extra neighbour column on either side,
    // inside the plot area.
    const int left = int(std::ceil(area.left())) + 2;
    const int right = int(std::floor(area.right())) - 2;
    // Both lists begin one column before `left`, so index i stands for column left - 1 + i and the
    // neighbours i - 1 and i + 1 exist for each index compared below.
    const QVector<QPair<int, int>> a = inkedRows(drawn, colour, left - 1, right + 1);
    const QVector<QPair<int, int>> b = inkedRows(expected, colour, left - 1, right + 1);
    // Tests one direction: a blank column passes, an inked one must fit the joined span of three
    // columns in the other picture. If those hold rows 100-104 and 103-110 and the tolerance is 1,
    // anything within 99-111 passes. If the three are blank, `high` stays -1 and the test fails.
    const auto within = [tolerance](const QVector<QPair<int, int>> &one,
                                    const QVector<QPair<int, int>> &other, int i) {
        if (one[i].first < 0)
            return true;
        int low = INT_MAX;
        int high = -1;
        for (int j = i - 1; j <= i + 1; ++j) {
            if (other[j].first >= 0) {
                low = std::min(low, other[j].first);
                high = std::max(high, other[j].second);
            }
        }
        return high >= 0 && one[i].first >= low - tolerance && one[i].second <= high + tolerance;
    };
    QStringList wrong;
    for (int i = 1; i + 1 < a.size(); ++i) {
        // Both directions are needed, or a curve that covers just part of the expected spread
        // would pass. The last condition catches a column that is blank in one picture alone,
        // which the neighbouring columns could otherwise excuse.
        if (!within(a, b, i) || !within(b, a, i) || (a[i].first < 0) != (b[i].first < 0))
            wrong.append(QStringLiteral("x %1: %2-%3, expected %4-%5")
                             .arg(left - 1 + i)
                             .arg(a[i].first)
                             .arg(a[i].second)
                             .arg(b[i].first)
                             .arg(b[i].second));
    }
    // Five columns are enough for a failure message. An empty result means the pictures agree, and
    // that is what the callers test for.
    return wrong.mid(0, 5).join(QStringLiteral("; "));
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a test that
// has a matching _data() function. The rows are built before init() runs, so a _data() function
// must not use the view.
class TestSeriesDrop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void messageDialogFollowsItsArguments();
    void messageDialogButtonsHaveAFrame();
    void messageDialogAnswers_data();
    void messageDialogAnswers();
    void chineseAsksInChineseButKeepsTheButtons();
    void textDropAddsASeriesAndStaysUnaccepted();
    void nameInUseAsksForAnother_data();
    void nameInUseAsksForAnother();
    void axesFitTheDroppedSeries_data();
    void axesFitTheDroppedSeries();
    void pointsThatCannotBeDrawnAreLeftOut();
    void guideLinesMarkTheSixPointPattern();
    void onePointHidesAllButThePeak();
    void liveTrendWaitsWhileDroppedSeriesAreShown();
    void droppedBeamMarkedToTheSamplingStep();
    void largeDropDrawnAndMarkedFromEveryPoint_data();
    void largeDropDrawnAndMarkedFromEveryPoint();
    void eachViewDrawsOnlyItsOwnCurves();
    void dropReportsItsStepsWithoutTheQuestion();
    void removingDropsKeepsTheLiveSeriesAndItsAxes();
    void contextMenuRemovesTheCurveUnderThePointer();
    void fileDropReadsEachFile();
    void measuredCutFilesMarkedAsAnEngineerWould();
    void beamWithoutLobesPaintsOnlyPeakAndCrossings();
    void unreadableFileAddsNothingAndSaysWhy_data();
    void unreadableFileAddsNothingAndSaysWhy();

private:
    // Owned by the fixture and replaced for each run. Pointers to its axes, series or items must
    // not outlive the test that fetched them.
    std::unique_ptr<GraphicsBase> view;
};

// The reset creates the live series with id 1. The test goes on only once the window is really on
// the screen, because the later checks depend on a laid-out chart and on painting.
void TestSeriesDrop::init()
{
    view = std::make_unique<GraphicsBase>(0, nullptr);
    view->resize(800, 450);
    view->resetChart({"Power Meter"});
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

// Runs after a failed test too, so no dropped series or shown state reaches the next one.
void TestSeriesDrop::cleanup()
{
    view.reset();
}

// The first dialog gets no texts and must fall back to its defaults, with the second line, the
// Cancel button and the rename row hidden; the second gets each text and must show it.
void TestSeriesDrop::messageDialogFollowsItsArguments()
{
    const QString none;
    MessageDialog plain(none, none, none, none, none);
    QCOMPARE(plain.windowTitle(), QStringLiteral("Message"));
    const Qt::WindowFlags flags = plain.windowFlags();
    QVERIFY2(flags & Qt::WindowCloseButtonHint, "the window has a close button");
    QVERIFY2(!(flags & Qt::WindowContextHelpButtonHint), "and no help button");
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(plain.minimumSize(), QSize(350, 250));
    QCOMPARE(plain.maximumSize(), QSize(350, 250));
    plain.show();
    QCOMPARE(plain.findChild<QLabel *>("label_MainInfo")->text(),
             QStringLiteral("Main Information"));
    QVERIFY(plain.findChild<QLabel *>("label_OtherInfo")->isHidden());
    QVERIFY(plain.findChild<QPushButton *>("cancelBtn")->isHidden());
    QCOMPARE(plain.findChild<QPushButton *>("okBtn")->text(), QStringLiteral("OK"));
    for (const char *name : {"rawFreq", "currentFreq", "toLabel"})
        QVERIFY2(plain.findChild<QWidget *>(name)->isHidden(), name);

    MessageDialog full("Title", "Main", "Other", "Yes", "No");
    // A child counts as visible only once its window is shown, so this comes before the visibility
    // checks.
    full.show();
    QCOMPARE(full.windowTitle(), QStringLiteral("Title"));
    QCOMPARE(full.findChild<QLabel *>("label_MainInfo")->text(), QStringLiteral("Main"));
    QCOMPARE(full.findChild<QLabel *>("label_OtherInfo")->text(), QStringLiteral("Other"));
    QVERIFY(full.findChild<QLabel *>("label_OtherInfo")->isVisible());
    QCOMPARE(full.findChild<QPushButton *>("okBtn")->text(), QStringLiteral("Yes"));
    QCOMPARE(full.findChild<QPushButton *>("cancelBtn")->text(), QStringLiteral("No"));
    QVERIFY(full.findChild<QPushButton *>("cancelBtn")->isVisible());
    // The old name is there to be read, not edited.
    QVERIFY(!full.findChild<QLineEdit *>("rawFreq")->isEnabled());

    full.setRawText("old");
    full.setRenameRowVisible(true);
    for (const char *name : {"rawFreq", "currentFreq", "toLabel"})
        QVERIFY2(full.findChild<QWidget *>(name)->isVisible(), name);
    QCOMPARE(full.findChild<QLineEdit *>("rawFreq")->text(), QStringLiteral("old"));
    // Real key events reach an enabled field only, so this also proves that the user can type
    // there; setText() would work on a disabled one.
    QTest::keyClicks(full.findChild<QLineEdit *>("currentFreq"), "new");
    QCOMPARE(full.currentText(), QStringLiteral("new"));
}

// The dialog asks over the chart, whose style sheet its children inherit; its buttons must
// still be drawn as buttons, not as bare text: their outline is inked all round.
void TestSeriesDrop::messageDialogButtonsHaveAFrame()
{
    MessageDialog dialog("Warning", "Main", QString(), "OK", "Cancel", view.get());
    dialog.setRenameRowVisible(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage picture = dialog.grab().toImage();
    // A spot near the corner of the dialog, outside both buttons, gives the colour that an undrawn
    // outline would show.
    const QColor background = picture.pixelColor(2, 2);
    for (const char *name : {"okBtn", "cancelBtn"}) {
        auto *button = dialog.findChild<QPushButton *>(name);
        // The button's rectangle in dialog coordinates, the same as those of the grabbed picture.
        const QRect r(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        int outline = 0;
        int inked = 0;
        // Counts each outline pixel visited and, separately, those that differ clearly from the
        // background.
        const auto look = [&](int x, int y) {
            ++outline;
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > 30)
                ++inked;
        };
        // Leaves out 4 pixels at either end of each side, since a style may round the corners and
        // show the background there.
        for (int x = r.left() + 4; x <= r.right() - 4; ++x) {
            look(x, r.top());
            look(x, r.bottom());
        }
        for (int y = r.top() + 4; y <= r.bottom() - 4; ++y) {
            look(r.left(), y);
            look(r.right(), y);
        }
        // Nine tenths, in whole numbers. A button of 80 by 24 gives 2 * 72 + 2 * 16 = 176 outline
        // pixels, the limit is 158, and so at least 159 must be inked. A bare text would leave
        // nearly the whole outline blank.
        QVERIFY2(inked > outline * 9 / 10,
                 qPrintable(QStringLiteral("%1: %2 of %3 outline pixels inked")
                                .arg(name)
                                .arg(inked)
                                .arg(outline)));
    }
}

// Closing the window has its own row because it must end like Cancel, although no button is
// pressed.
void TestSeriesDrop::messageDialogAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK accepts") << "ok" << int(QDialog::Accepted);
    QTest::newRow("Cancel rejects") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("closing rejects") << "close" << int(QDialog::Rejected);
}

void TestSeriesDrop::messageDialogAnswers()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    MessageDialog dialog("T", "M", QString(), "OK", "Cancel");
    // Has to exist before exec(), which returns only after the dialog has been answered.
    ModalAnswerer answer([how](QWidget *modal) {
        if (how == "close")
            modal->close();
        else
            modal->findChild<QPushButton *>(how == "ok" ? "okBtn" : "cancelBtn")->click();
    });
    QCOMPARE(dialog.exec(), result);
    // Shows that the result came from the one answer given above.
    QCOMPARE(answer.count, 1);
}

// Drops a series under the live series' own name to bring up the question, and reads its texts
// while the translation is installed.
void TestSeriesDrop::chineseAsksInChineseButKeepsTheButtons()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/qm/vx_cn.qm")));
    QCoreApplication::installTranslator(&chinese);
    Question question;
    QString toLabel;
    ModalAnswerer answerer([&](QWidget *modal) {
        question = readQuestion(modal);
        toLabel = modal->findChild<QLabel *>("toLabel")->text();
        modal->findChild<QPushButton *>("cancelBtn")->click();
    });
    // Returns after the question has been cancelled; by then the texts are copied, so the
    // translator can go before they are compared.
    dragAndDrop(*view, textData("Power Meter,1,2"));
    QCoreApplication::removeTranslator(&chinese);

    QCOMPARE(answerer.count, 1);
    QCOMPARE(question.title, QString::fromUtf8("警告"));
    QCOMPARE(question.mainInfo, QString::fromUtf8("频率已存在！\n 请修改名称"));
    QCOMPARE(toLabel, QString::fromUtf8("改为"));
    // The button texts stay English while the title, the question and the label of the row are
    // translated.
    QCOMPARE(question.ok, QStringLiteral("OK"));
    QCOMPARE(question.cancel, QStringLiteral("Cancel"));
}

// The live series has id 1, so the dropped one must be id 2, and asking for id 3 must give null.
void TestSeriesDrop::textDropAddsASeriesAndStaysUnaccepted()
{
    QVERIFY2(!dragAndDrop(*view, textData("A,1,2")), "the source must see the drop ignored");
    PathInfo *added = view->pathInfo(2);
    QVERIFY(added);
    QCOMPARE(added->name(), QStringLiteral("A"));
    QCOMPARE(added->series()->pointsVector(), (QVector<QPointF>{{1, 2}}));
    QVERIFY2(!view->pathInfo(3), "one drop, one series");
    // The live series and the dropped one.
    QCOMPARE(view->chartItem()->series().size(), 2);
    QVERIFY(added->color().isValid());
    QVERIFY(added->color() != view->pathInfo(1)->color());
    QCOMPARE(added->pathItem()->points().size(), 1);
    QVERIFY(added->series()->useOpenGL());

    // Text with no comma at all is a name without points.
    dragAndDrop(*view, textData(""));
    QVERIFY(view->pathInfo(3));
    QCOMPARE(view->pathInfo(3)->name(), QString());
    QVERIFY(view->pathInfo(3)->series()->pointsVector().isEmpty());
}

// The rows describe one walk through the existing series in id order. At a series with the same
// name the user is asked, and the walk then goes on with the new name from there instead of
// starting again.
void TestSeriesDrop::nameInUseAsksForAnother_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QStringList>("answers"); // a new name to accept, or "<cancel>", "<close>"
    QTest::addColumn<QStringList>("askedFor");
    QTest::addColumn<QStringList>("namesAfter");

    QTest::newRow("renamed") << QStringList{"Power Meter"} << "Power Meter,1,2" << QStringList{"B"}
                             << QStringList{"Power Meter"} << QStringList{"Power Meter", "B"};
    // The match is at A, the second series. The new name B belongs to the first, which the walk
    // has already passed, so no second question comes and two series are called B.
    QTest::newRow("renamed into a name already passed")
        << QStringList{"B", "A"} << "A,1,2" << QStringList{"B"} << QStringList{"A"}
        << QStringList{"B", "A", "B"};
    // The match is at A, the first series. The new name B then meets the second series and brings
    // up another question, which C settles.
    QTest::newRow("renamed into a later name: asked again")
        << QStringList{"A", "B"} << "A,1,2" << QStringList{"B", "C"} << QStringList{"A", "B"}
        << QStringList{"A", "B", "C"};
    QTest::newRow("empty name accepted") << QStringList{"A"} << "A,1,2" << QStringList{""}
                                         << QStringList{"A"} << QStringList{"A", ""};
    QTest::newRow("cancelled") << QStringList{"A"} << "A,1,2" << QStringList{"<cancel>"}
                               << QStringList{"A"} << QStringList{"A"};
    QTest::newRow("closed") << QStringList{"A"} << "A,1,2" << QStringList{"<close>"}
                            << QStringList{"A"} << QStringList{"A"};
    // Names are compared with regard to case, so "a" does not collide with "A".
    QTest::newRow("case differs: no question")
        << QStringList{"A"} << "a,1,2" << QStringList{} << QStringList{} << QStringList{"A", "a"};
}

void TestSeriesDrop::nameInUseAsksForAnother()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, dropped);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, askedFor);
    QFETCH(QStringList, namesAfter);

    // Replaces the live series set up by init(), so the names of the row get the ids from 1 on.
    view->resetChart(existing);
    // Kept to show that an abandoned drop leaves the axis alone.
    const double xMax = axisOf(*view, Qt::Horizontal)->max();
    QList<Question> questions;
    ModalAnswerer answerer([&](QWidget *modal) {
        questions.append(readQuestion(modal));
        // The question has just been appended, so the first one takes answer 0. A question beyond
        // the prepared answers is cancelled: the test then fails on the number of questions
        // instead of waiting for ever.
        const QString answer = answers.value(questions.size() - 1, "<cancel>");
        if (answer == "<close>") {
            modal->close();
        } else if (answer == "<cancel>") {
            modal->findChild<QPushButton *>("cancelBtn")->click();
        } else {
            modal->findChild<QLineEdit *>("currentFreq")->setText(answer);
            modal->findChild<QPushButton *>("okBtn")->click();
        }
    });
    dragAndDrop(*view, textData(dropped));

    // Checked first, because the loop below indexes the expected names by question.
    QCOMPARE(questions.size(), askedFor.size());
    for (int i = 0; i < questions.size(); ++i) {
        const Question &q = questions.at(i);
        QCOMPARE(q.rawName, askedFor.at(i));
        QCOMPARE(q.title, QStringLiteral("Warning"));
        QCOMPARE(q.mainInfo, QStringLiteral("Existing frequency!\n Please modify the name"));
        QVERIFY(q.renameRowShown);
        QCOMPARE(q.ok, QStringLiteral("OK"));
        QCOMPARE(q.cancel, QStringLiteral("Cancel"));
        QVERIFY(q.cancelShown);
    }
    QStringList names;
    // The ids run without gaps from 1 here, so the first null marks the end.
    for (int id = 1; view->pathInfo(id); ++id)
        names.append(view->pathInfo(id)->name());
    QCOMPARE(names, namesAfter);
    QCOMPARE(view->chartItem()->series().size(), namesAfter.size());
    // An abandoned drop changes nothing; one that was added is shown.
    const bool added = namesAfter.size() > existing.size();
    QCOMPARE(view->showsDroppedSeries(), added);
    if (!added)
        QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), xMax);
}

// Each rectangle holds the axis minimums as its left and top, with Y growing downwards in the
// QRectF sense: (0, -80, 10, 100) means X 0 to 10 and Y -80 to 20.
void TestSeriesDrop::axesFitTheDroppedSeries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRectF>("live"); // x from left to right, y from top to bottom
    QTest::addColumn<QRectF>("shown");

    const QRectF start(0, -80, 10, 100);
    const QRectF wide(-100, -200, 300, 400);
    // The range follows the dropped points alone, even if the live range would hold them: (1, -50)
    // and (9, 10) give X 1 to 9 and Y -50 to 10.
    QTest::newRow("inside the live ranges") << "A,1,-50,9,10" << start << QRectF(1, -50, 8, 60);
    QTest::newRow("no points") << "A" << start << QRectF(0, 0, 1, 1);
    // X from 2 to 30 is widened to 0 to 30, and Y from -10 to 45 to -10 to 50, so that both ends
    // fall on round ticks.
    QTest::newRow("higher and later") << "A,2,-10,30,45" << start << QRectF(0, -10, 30, 60);
    QTest::newRow("lower and earlier") << "A,-5,-120,3,0" << start << QRectF(-5, -120, 8, 120);
    QTest::newRow("an antenna cut")
        << "A,-90,-40,0,0,90,-40" << start << QRectF(-100, -40, 200, 40);
    QTest::newRow("narrow data in a wide live range")
        << "A,4,-31,5,-30" << wide << QRectF(4, -31, 1, 1);
}

void TestSeriesDrop::axesFitTheDroppedSeries()
{
    QFETCH(QString, text);
    QFETCH(QRectF, live);
    QFETCH(QRectF, shown);

    // Sets the live trend to ranges of its own, which must neither influence the dropped view nor
    // be lost by it.
    view->setXRange(live.left(), live.right());
    view->setYRange(live.top(), live.bottom(), 5);
    dragAndDrop(*view, textData(text));

    QVERIFY(view->showsDroppedSeries());
    const QValueAxis *x = axisOf(*view, Qt::Horizontal);
    const QValueAxis *y = axisOf(*view, Qt::Vertical);
    QCOMPARE(QRectF(QPointF(x->min(), y->min()), QPointF(x->max(), y->max())), shown);
    // Round ticks: whole steps from a multiple of the step; no titles of the live trend.
    for (const QValueAxis *axis : {x, y}) {
        // There is one interval fewer than there are ticks.
        const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
        // Brings the step to between 1 and 10: a step of 20 gives 20 / 10 = 2 and one of 0.2 gives
        // 0.2 / 0.1 = 2. Rounding to hundredths below removes floating-point residue before the
        // exact lookup.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        QVERIFY2(QList<double>({1, 2, 2.5, 5}).contains(std::round(mantissa * 100) / 100),
                 qPrintable(QString::number(step)));
        // A minimum of -50 with a step of 10 gives -5, a whole number, so the ticks fall on
        // multiples of the step.
        const double multiple = axis->min() / step;
        QVERIFY2(std::abs(multiple - std::round(multiple)) < 1e-9,
                 qPrintable(QString::number(axis->min())));
        QVERIFY2(axis->titleText().isEmpty(), qPrintable(axis->titleText()));
    }
    // Every dropped point is drawn, none clamped to an edge.
    QCOMPARE(view->pathInfo(2)->pathItem()->points().size(), view->pathInfo(2)->series()->count());

    // The same two axis objects serve both views, so the pointers fetched above now show the live
    // ranges again.
    view->showLiveTrend();
    QVERIFY(!view->showsDroppedSeries());
    QCOMPARE(QRectF(QPointF(x->min(), y->min()), QPointF(x->max(), y->max())), live);
    // The 5 intervals passed to setYRange() need 6 ticks.
    QCOMPARE(y->tickCount(), 6);
    QCOMPARE(x->titleText(), QStringLiteral("Last 10 minutes"));
    QCOMPARE(y->titleText(), QStringLiteral("Power[dBm]"));
    QVERIFY(!view->pathInfo(2)->pathItem()->isVisible());
    QVERIFY(!view->pathInfo(2)->guideLine(1)->isVisible());

    // Switching back must restore the fitted ranges without a new drop.
    view->showDroppedSeries();
    QCOMPARE(QRectF(QPointF(x->min(), y->min()), QPointF(x->max(), y->max())), shown);
}

// The text reads as the pairs (1, 2), (inf, 3), (4, nan), (1e400, 5), (-inf, 6) and (6, 7). 1e400
// is beyond the range of a double. A pair with one bad half is dropped whole; skipping just the
// bad number would shift each later pair by one.
void TestSeriesDrop::pointsThatCannotBeDrawnAreLeftOut()
{
    dragAndDrop(*view, textData("A,1,2,inf,3,4,nan,1e400,5,-inf,6,6,7"));
    QCOMPARE(view->pathInfo(2)->series()->pointsVector(), (QVector<QPointF>{{1, 2}, {6, 7}}));
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 6.0);
    QCOMPARE(axisOf(*view, Qt::Vertical)->max(), 7.0);
    QVERIFY(guideShown(*view, 2, 1));
    // Of the two points left, (6, 7) is the higher and so carries the peak marker.
    QVERIFY(sameLine(guide(*view, 2, 1), verticalMarker(*view, 6, 7)));
}

void TestSeriesDrop::guideLinesMarkTheSixPointPattern()
{
    dragAndDrop(*view, textData(SixPoints));

    struct Expected
    {
        int number;
        QLineF line;
    };
    QChart *chart = view->chartItem();
    const Expected expected[] = {
        {1, verticalMarker(*view, 2, 0)},
        {2, QLineF(chart->mapToPosition({1.4, -3}), chart->mapToPosition({2.5, -3}))},
        {3, verticalMarker(*view, 1.4, -3)},
        {4, verticalMarker(*view, 2.5, -3)},
        {6, verticalMarker(*view, 4, -2)},
        {8, verticalMarker(*view, 3, -6)},
    };
    for (const Expected &e : expected) {
        QVERIFY2(guideShown(*view, 2, e.number), qPrintable(QString::number(e.number)));
        QVERIFY2(sameLine(guide(*view, 2, e.number), e.line),
                 qPrintable(QStringLiteral("guide line %1 is %2, expected %3")
                                .arg(e.number)
                                .arg(describe(guide(*view, 2, e.number)), describe(e.line))));
    }
    // Left of the crossing the curve only falls, to the first point: no null, so no side lobe.
    QVERIFY(!guideShown(*view, 2, 5));
    QVERIFY(!guideShown(*view, 2, 7));
    // The live series has no points and gets no lines.
    QVERIFY(guide(*view, 1, 1).isNull());

    // The lines follow a resize of the view while the data set is complete.
    view->resize(600, 300);
    // The expected marker is mapped anew for the smaller plot, so a line left at its old position
    // would fail here.
    QVERIFY(sameLine(guide(*view, 2, 1), verticalMarker(*view, 2, 0)));
}

// A single point is its own peak, but no neighbour exists between which the curve could cross the
// level 3 below it.
void TestSeriesDrop::onePointHidesAllButThePeak()
{
    dragAndDrop(*view, textData("A,1,2"));
    QVERIFY(guideShown(*view, 2, 1));
    QVERIFY(sameLine(guide(*view, 2, 1), verticalMarker(*view, 1, 2)));
    // No crossing, so no null and no side lobe either.
    for (int number : {2, 3, 4, 5, 6})
        QVERIFY2(!guideShown(*view, 2, number), qPrintable(QString::number(number)));

    // Even a range that holds the far-off stand-ins of the missing crossings shows none.
    dragAndDrop(*view, textData("B,-200,-100,20000,-99"));
    QVERIFY(axisOf(*view, Qt::Horizontal)->min() <= -200.0);
    QVERIFY(axisOf(*view, Qt::Vertical)->min() <= -100.0);
    for (int number : {2, 3})
        QVERIFY2(!guideShown(*view, 3, number), qPrintable(QString::number(number)));
}

// While the dropped series are shown, the window's calls for the live trend's axes and its
// readings are kept for the live trend; the dropped series and their lines stay as they are.
void TestSeriesDrop::liveTrendWaitsWhileDroppedSeriesAreShown()
{
    dragAndDrop(*view, textData(SixPoints));
    QValueAxis *x = axisOf(*view, Qt::Horizontal);
    QValueAxis *y = axisOf(*view, Qt::Vertical);
    // The state before the calls below; neither the ranges nor the peak line may move until the
    // live trend is shown again.
    const QRectF shown(QPointF(x->min(), y->min()), QPointF(x->max(), y->max()));
    const QLineF peak = guide(*view, 2, 1);

    view->setXPeriod(3);
    view->setXRange(0, 3);
    view->setAxisXTitle("Last 3 minutes");
    // One reading each second for 4 minutes, with x in minutes. The levels cycle through -40 to
    // -34.
    for (int second = 0; second <= 240; ++second)
        view->updateChart(1, QPointF(second / 60.0, -40.0 + second % 7));
    QCOMPARE(QRectF(QPointF(x->min(), y->min()), QPointF(x->max(), y->max())), shown);
    QVERIFY(x->titleText().isEmpty());
    QCOMPARE(guide(*view, 2, 1), peak);
    QVERIFY(guideShown(*view, 2, 1) && guideShown(*view, 2, 6));
    QVERIFY(!view->pathInfo(1)->pathItem()->isVisible());
    // The lines follow a resize of the view as before.
    view->resize(640, 360);
    QVERIFY(sameLine(guide(*view, 2, 1), verticalMarker(*view, 2, 0)));

    // The live trend comes back as the calls and readings left it: the last 3 minutes, a round
    // Y range 10 beyond its readings, every reading of them.
    view->showLiveTrend();
    // The last reading is at 240 s, or minute 4, so 3 minutes back is minute 1. The levels with 10
    // to spare span -50 to -24, and the upper end is rounded out to -20.
    QCOMPARE(x->min(), 1.0);
    QCOMPARE(x->max(), 4.0);
    QCOMPARE(x->titleText(), QStringLiteral("Last 3 minutes"));
    QCOMPARE(y->min(), -50.0);
    QCOMPARE(y->max(), -20.0);
    // The seconds 60 to 240, both included.
    QCOMPARE(view->pathInfo(1)->series()->count(), 181);
    QVERIFY(view->pathInfo(1)->pathItem()->isVisible());
    QVERIFY(!guideShown(*view, 2, 1));
    QVERIFY2(guide(*view, 1, 1).isNull(), "the live series gets no guide lines");
}

// Compares the markers with positions known from the beam itself, not with those of another search
// through the points. A sampled curve cannot place them better than its step, so that is the
// tolerance.
void TestSeriesDrop::droppedBeamMarkedToTheSamplingStep()
{
    double step = 0;
    const QVector<QPointF> points = beam::samples(3000, 3.5, &step);
    QString text = QStringLiteral("Beam");
    for (const QPointF &p : points)
        text += QStringLiteral(",%1,%2").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
    dragAndDrop(*view, textData(text));
    // This many points are kept in full, unlike the far larger drops in the tests below.
    QCOMPARE(view->pathInfo(2)->series()->count(), 3000);

    QChart *chart = view->chartItem();
    // Scene x of a guide line back to a value; a pixel is far finer than a sampling step here
    // only after mapping, so compare values.
    const auto valueX = [&](int number) {
        return chart->mapToValue(guide(*view, 2, number).p1()).x();
    };
    const double half = beam::halfPowerU();
    const double lobe = beam::sideLobeU();
    const struct
    {
        int number;
        double x;
    } expected[] = {{1, 0.0}, {3, -half}, {4, half}, {5, -lobe}, {6, lobe}};
    for (const auto &e : expected) {
        QVERIFY2(guideShown(*view, 2, e.number), qPrintable(QString::number(e.number)));
        QVERIFY2(std::abs(valueX(e.number) - e.x) <= step,
                 qPrintable(QStringLiteral("guide line %1 at x = %2, expected %3 within %4")
                                .arg(e.number)
                                .arg(valueX(e.number))
                                .arg(e.x)
                                .arg(step)));
    }
    // The level line joins the two crossings 3 below the peak.
    const QLineF level = guide(*view, 2, 2);
    // Sample 1500 sits in the middle of the 3000 and serves as the peak. The level comes straight
    // from it, so it has to match almost exactly, while the crossing may be off by up to a step.
    QVERIFY(std::abs(chart->mapToValue(level.p1()).y() - (points.at(1500).y() - 3)) < 1e-6);
    QVERIFY(std::abs(chart->mapToValue(level.p2()).x() - half) <= step);
}

// The screen can be asked for its size here because the application object exists before any rows
// are built.
void TestSeriesDrop::largeDropDrawnAndMarkedFromEveryPoint_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small window") << QSize(320, 200);
    QTest::newRow("usual window") << QSize(800, 450);
    QTest::newRow("the whole screen") << QGuiApplication::primaryScreen()->size();
}

// A drop far denser than the screen: the series keeps a fraction of the points, but the guide
// lines are those of every point and the curve covers the same pixels as one through all of
// them, at any size the screen allows.
void TestSeriesDrop::largeDropDrawnAndMarkedFromEveryPoint()
{
    QFETCH(QSize, size);
    // At 800 pixels of width this is about 150 points for each column.
    const QVector<QPointF> points = denseBeam(120000);
    dragAndDrop(*view, textData(dropTextOf("Dense", points)));
    PathInfo *dropped = view->pathInfo(2);
    QVERIFY(dropped);
    // Makes sure that the series was really thinned, or the comparison below would prove nothing.
    QVERIFY2(dropped->series()->count() < points.size() / 2,
             qPrintable(QString::number(dropped->series()->count())));

    view->resize(size);
    // The window system may apply the new size later, so this waits for it. The markers and
    // pictures below depend on the final size.
    QTRY_COMPARE(view->size(), size);

    // Searched in the full list of 120000 points; the lines on the chart must agree with it
    // although the series holds fewer than half of them.
    const PatternMarkers m = findPatternMarkers(points);
    QVERIFY(sameLine(guide(*view, 2, 1), verticalMarker(*view, m.peak.x(), m.peak.y())));
    // Must come before the crossings are used, as their coordinates mean something only if they
    // were found.
    QVERIFY(m.hasLeftCrossing && m.hasRightCrossing);
    QVERIFY2(sameLine(guide(*view, 2, 3), verticalMarker(*view, m.leftCrossing.x(), m.level)),
             qPrintable(describe(guide(*view, 2, 3))));
    QVERIFY(sameLine(guide(*view, 2, 4), verticalMarker(*view, m.rightCrossing.x(), m.level)));
    QVERIFY(sameLine(guide(*view, 2, 5), verticalMarker(*view, m.leftLobe.x(), m.leftLobe.y())));
    QVERIFY(sameLine(guide(*view, 2, 6), verticalMarker(*view, m.rightLobe.x(), m.rightLobe.y())));

    // Paints the curve item alone, so that the grid, legend and guide lines do not mix into the
    // comparison.
    MyPathItem *item = dropped->pathItem();
    QImage drawn(view->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        // paint() draws in the item's own coordinates, while the reference picture uses those of
        // the chart.
        painter.translate(item->pos());
        item->paint(&painter, nullptr);
    }
    // The painter above has gone out of scope, so painting has ended before the image is read. One
    // pixel of tolerance allows for antialiasing at the edges.
    const QString wrong = differentColumns(drawn, fullCurve(*view, points, dropped->color()),
                                           dropped->color(), view->chartItem()->plotArea(), 1);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// A drop onto a chart that has shown readings: the dropped curve alone on its axes, drawn as its
// points give it, while readings go on; back on the live trend, its curve alone, whole.
void TestSeriesDrop::eachViewDrawsOnlyItsOwnCurves()
{
    QVector<QPointF> readings;
    // Sends the reading to the chart and keeps a copy, from which the expected live curve is
    // painted at the end.
    const auto read = [&](int second) {
        const QPointF p(second / 60.0, -25.0 + 3 * std::sin(second / 20.0));
        readings.append(p);
        view->updateChart(1, p);
    };
    for (int second = 0; second < 120; second += 2)
        read(second);
    const QVector<QPointF> points = denseBeam(60000);
    dragAndDrop(*view, textData(dropTextOf("Dense", points)));
    // Readings keep arriving while the dropped series is shown; they must not appear now but be
    // there afterwards.
    for (int second = 120; second <= 720; second += 2)
        read(second);
    QCoreApplication::processEvents();

    const QColor dropped = view->pathInfo(2)->color();
    const QColor liveColour = view->pathInfo(1)->color();
    // The curves alone: the guide lines and the legend share the dropped series' colour.
    for (int number = 1; number <= PathInfo::GuideLineCount; ++number)
        view->pathInfo(2)->guideLine(number)->hide();
    SeriesLegend::of(view.get())->hide();
    // A grab of the whole widget, unlike the test above, which paints the item alone. It would
    // show a live curve that was wrongly left visible.
    QImage frame = view->grab().toImage();
    QRectF area = view->chartItem()->plotArea();
    QString wrong = differentColumns(frame, fullCurve(*view, points, dropped), dropped, area, 2);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The whole width is searched, and one row in the live colour is enough to fail.
    for (const auto &rows : inkedRows(frame, liveColour, 0, frame.width() - 1))
        QVERIFY2(rows.first < 0, "the live curve is drawn on the dropped series' axes");

    // Back: the last ten minutes, every reading of them, nothing of the drop.
    QVERIFY(view->findChild<QToolButton *>("btnChartShownSeries")->isVisible());
    // Goes through the button the user has for this, not through showLiveTrend().
    QTest::mouseClick(view->findChild<QToolButton *>("btnChartShownSeries"), Qt::LeftButton);
    QVERIFY(!view->showsDroppedSeries());
    // The last reading is at 720 s, or minute 12, and the range covers the 10 minutes before it.
    QCOMPARE(axisOf(*view, Qt::Horizontal)->min(), 2.0);
    QCOMPARE(axisOf(*view, Qt::Horizontal)->max(), 12.0);
    // 60 readings came before the drop (seconds 0 to 118) and 301 during it (120 to 720). Those
    // left of minute 2 lie outside the axis, and fullCurve() skips them in the expected picture.
    QCOMPARE(view->pathInfo(1)->series()->count(), 361);
    QCoreApplication::processEvents();
    frame = view->grab().toImage();
    area = view->chartItem()->plotArea();
    wrong = differentColumns(frame, fullCurve(*view, readings, liveColour), liveColour, area, 2);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    for (const auto &rows : inkedRows(frame, dropped, 0, frame.width() - 1))
        QVERIFY2(rows.first < 0, "the dropped curve is drawn on the live trend's axes");
}

// The window shows progress from what the chart reports: a start, each step of loading a
// series with the time worked on it, and an end, also for a drop that is abandoned.
void TestSeriesDrop::dropReportsItsStepsWithoutTheQuestion()
{
    // The spies are connected before the first drop, so the start signal is not missed.
    QSignalSpy started(view.get(), &GraphicsBase::dropStarted);
    QSignalSpy steps(view.get(), &GraphicsBase::dropProgress);
    QSignalSpy finished(view.get(), &GraphicsBase::dropFinished);
    dragAndDrop(*view, textData("A,1,2"));
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    // Each step reports the series' name, its own number from 1, the total and the time worked, in
    // that order.
    QCOMPARE(steps.count(), GraphicsBase::DropSteps);
    for (int i = 0; i < steps.count(); ++i) {
        QCOMPARE(steps.at(i).at(0).toString(), QStringLiteral("A"));
        QCOMPARE(steps.at(i).at(1).toInt(), i + 1);
        QCOMPARE(steps.at(i).at(2).toInt(), GraphicsBase::DropSteps);
    }

    // Time spent answering the question for another name is not work on the drop.
    constexpr int AnswerAfterMs = 700;
    steps.clear();
    {
        // The braces end this answerer before the next one is made; otherwise its timer would also
        // see the last dialog.
        ModalAnswerer slow([&](QWidget *modal) {
            // Keeps the question open for a known time while events go on being handled.
            QTest::qWait(AnswerAfterMs);
            modal->findChild<QLineEdit *>("currentFreq")->setText("B");
            modal->findChild<QPushButton *>("okBtn")->click();
        });
        dragAndDrop(*view, textData("A,1,2"));
        QCOMPARE(steps.count(), GraphicsBase::DropSteps);
        // The progress carries the name the user settled on, not the one that was dropped.
        QCOMPARE(steps.first().at(0).toString(), QStringLiteral("B"));
        // Had the wait been counted, the last step would report at least 700 ms.
        QVERIFY2(steps.last().at(3).toLongLong() < AnswerAfterMs,
                 qPrintable(QString::number(steps.last().at(3).toLongLong())));
    }
    ModalAnswerer cancel([](QWidget *modal) { modal->close(); });
    dragAndDrop(*view, textData("A,1,2"));
    // Three drops, the last of them abandoned, and yet each start has its end.
    QCOMPARE(started.count(), 3);
    QCOMPARE(finished.count(), 3);
}

void TestSeriesDrop::removingDropsKeepsTheLiveSeriesAndItsAxes()
{
    for (int second = 0; second < 30; ++second)
        view->updateChart(1, QPointF(second / 60.0, -20.0));
    QValueAxis *x = axisOf(*view, Qt::Horizontal);
    QValueAxis *y = axisOf(*view, Qt::Vertical);
    const QPair<double, double> liveX(x->min(), x->max());
    const QPair<double, double> liveY(y->min(), y->max());
    QSignalSpy changed(view.get(), &GraphicsBase::droppedSeriesChanged);

    dragAndDrop(*view, textData(SixPoints));
    dragAndDrop(*view, textData("Wide,-50,-100,200,30"));
    QCOMPARE(view->droppedSeriesIds(), (QList<int>{2, 3}));
    QCOMPARE(changed.count(), 2);
    // Kept to look for the item after its series has been removed.
    QGraphicsLineItem *peak = view->pathInfo(2)->guideLine(1);
    QVERIFY(peak->scene());
    const QColor wideColour = view->pathInfo(3)->color();

    view->removeDroppedSeries(1); // the live series is no dropped series
    // The previous call names the live series and changes nothing, so this is the one removal, and
    // the third change signalled after the two drops.
    view->removeDroppedSeries(2);
    QVERIFY(view->pathInfo(1) && !view->pathInfo(2) && view->pathInfo(3));
    QCOMPARE(view->chartItem()->series().size(), 2);
    // The item may already be deleted, so its pointer is compared with those in the scene and
    // never followed.
    QCOMPARE(view->scene()->items().count(peak), 0);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(x->min(), -50.0); // the remaining drop keeps the axes it widened
    QCOMPARE(x->max(), 200.0);

    // A new drop takes the free id and gets its guide lines there too.
    dragAndDrop(*view, textData(SixPoints));
    QVERIFY(view->pathInfo(2));
    QVERIFY(sameLine(guide(*view, 2, 1), verticalMarker(*view, 2, 0)));
    // The reused id must not bring a colour that the remaining series already has.
    QVERIFY(view->pathInfo(2)->color() != wideColour);

    QVERIFY(view->showsDroppedSeries());
    view->removeAllDroppedSeries();
    QVERIFY(view->droppedSeriesIds().isEmpty());
    QVERIFY2(!view->showsDroppedSeries(), "removing the last dropped series shows the trend");
    QCOMPARE(view->chartItem()->series().size(), 1);
    QCOMPARE(view->pathInfo(1)->series()->count(), 30);
    QCOMPARE(qMakePair(x->min(), x->max()), liveX);
    QCOMPARE(qMakePair(y->min(), y->max()), liveY);
    QVERIFY2(guide(*view, 1, 1).isNull(), "the live series keeps no mark of the drops");
    // The live trend goes on as before the drops.
    view->updateChart(1, QPointF(0.5, -20.0));
    QCOMPARE(x->max(), 10.0);
}

void TestSeriesDrop::contextMenuRemovesTheCurveUnderThePointer()
{
    {
        // Without dropped series the chart offers nothing to remove.
        QStringList names;
        // The menu runs its own event loop, so the event sent below does not return until the menu
        // closes. The timer has to be set before that and fires inside the loop, where it reads
        // the entries and closes the menu.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions())
                names << action->objectName();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100),
                                view->viewport()->mapToGlobal(QPoint(100, 100)));
        QApplication::sendEvent(view->viewport(), &event);
        QVERIFY(!names.isEmpty());
        for (const QString &name : qAsConst(names))
            QVERIFY2(!name.startsWith("actionRemove") && !name.startsWith("actionShow"),
                     qPrintable(name));
    }
    dragAndDrop(*view, textData("Upper,0,-10,10,-10"));
    dragAndDrop(*view, textData("Lower,0,-60,10,-60"));
    // The first point of the lower curve, moved by the item's position and then 200 pixels to the
    // right. The curve is flat, so the spot is still on it and well away from its end.
    const QPoint onLower = view->pathInfo(3)->pathItem()->points().at(0).toPoint()
        + view->pathInfo(3)->pathItem()->pos().toPoint() + QPoint(200, 0);
    // Confirms the premise of the test before the menu is opened there.
    QVERIFY(view->pathInfo(3)->pathItem()->isNearPath(QPointF(onLower)));

    QStringList offered;
    QString preferred;
    // Like the timer above, but triggers the menu's default entry, which has to be the removal of
    // the curve under the pointer.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                offered << action->text();
        }
        preferred = menu->defaultAction() ? menu->defaultAction()->text() : QString();
        menu->defaultAction()->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, onLower,
                            view->viewport()->mapToGlobal(onLower));
    // Blocks until the menu is closed, so the lists are filled when it returns.
    QApplication::sendEvent(view->viewport(), &event);

    // The dropped series' entries come first; the scale's follow.
    QCOMPARE(offered.mid(0, 4),
             QStringList({"&Back to Live Trend", "&1 Remove \"Upper\"", "&2 Remove \"Lower\"",
                          "Remove &All Dropped Series"}));
    QCOMPARE(preferred, QStringLiteral("&2 Remove \"Lower\""));
    // Id 3, the curve under the pointer, is gone, and the other keeps its id.
    QCOMPARE(view->droppedSeriesIds(), QList<int>{2});
    QCOMPARE(view->pathInfo(2)->name(), QStringLiteral("Upper"));
}

void TestSeriesDrop::fileDropReadsEachFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath("filter.csv");
    const QString second = dir.filePath(QString::fromUtf8("方向图.txt"));
    QFile a(first);
    QVERIFY(a.open(QIODevice::WriteOnly));
    // Starts with a UTF-8 byte order mark, which must not become part of the name. The literal is
    // split because the F of "Filter" is a hex digit and would be read as part of the last escape.
    a.write("\xef\xbb\xbf"
            "Filter,1,-3,2,-1.5,3,-40\r\n");
    a.close();
    QFile b(second);
    QVERIFY(b.open(QIODevice::WriteOnly));
    // Has no line ending, and characters beyond ASCII in both the content and the file name.
    b.write(QString::fromUtf8("Gewinn °,0,-20,1,-10").toUtf8());
    b.close();

    {
        // Would close an unexpected box so that the test cannot hang; the count then gives it
        // away. The scope ends before the next answerer is made, or this one might close the
        // rename question first.
        ModalAnswerer noBox([](QWidget *modal) { modal->close(); });
        dragAndDrop(*view, fileData({first, second}));
        QCOMPARE(noBox.count, 0);
    }

    QVERIFY(view->pathInfo(2) && view->pathInfo(3));
    QCOMPARE(view->pathInfo(2)->name(), QStringLiteral("Filter"));
    QCOMPARE(view->pathInfo(2)->series()->pointsVector(),
             (QVector<QPointF>{{1, -3}, {2, -1.5}, {3, -40}}));
    QCOMPARE(view->pathInfo(3)->name(), QString::fromUtf8("Gewinn °"));
    QCOMPARE(view->pathInfo(3)->series()->pointsVector(), (QVector<QPointF>{{0, -20}, {1, -10}}));
    QVERIFY(guideShown(*view, 3, 1));

    // The same file again asks for another name, as a text drop would.
    int asked = 0;
    ModalAnswerer rename([&](QWidget *modal) {
        ++asked;
        QCOMPARE(readQuestion(modal).rawName, QStringLiteral("Filter"));
        modal->findChild<QLineEdit *>("currentFreq")->setText("Filter 2");
        modal->findChild<QPushButton *>("okBtn")->click();
    });
    // Adds id 4, after the two files loaded above.
    dragAndDrop(*view, fileData({first}));
    QCOMPARE(asked, 1);
    QCOMPARE(view->pathInfo(4)->name(), QStringLiteral("Filter 2"));
}

void TestSeriesDrop::measuredCutFilesMarkedAsAnEngineerWould()
{
    // Two cuts as a measurement program writes them: a header, semicolons, levels to 0.01 dB
    // with a little noise; and a beam without side lobes, without a header.
    QTemporaryDir dir;
    const QString sincPath = dir.filePath("h-plane.csv");
    const QString cosPath = dir.filePath("horn.txt");
    QByteArray sincText = "# H-plane, 10 GHz\r\nAngle;Gain\r\n";
    QByteArray cosText;
    // A fixed start value gives the same noise in each run. The multiplication wraps around at 32
    // bits, which is well defined for unsigned numbers.
    quint32 noise = 731;
    for (int i = 0; i < 1800; ++i) {
        // The half step puts the samples at -89.95 to 89.95. None falls on 90 degrees, where the
        // cosine is practically 0 and its logarithm has no useful value, and none on the peak at
        // 0.
        const double degrees = -90 + (i + 0.5) * 0.1;
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 lie in 0 to just below 1, so the jitter runs from
        // -0.05 to just below 0.05.
        const double jitter = (noise >> 8) / double(1 << 24) * 0.1 - 0.05;
        const double level = std::max(-40.0, beam::levelAt(degrees, 10)) + jitter;
        sincText += QByteArray::number(degrees, 'f', 2) + ';' + QByteArray::number(level, 'f', 2)
            + "\r\n";
        const double horn = 80 * std::log10(std::cos(degrees * beam::Pi / 180));
        cosText
            += QByteArray::number(degrees, 'f', 2) + '\t' + QByteArray::number(horn, 'f', 2) + '\n';
    }
    // Each file closes when `out` goes out of scope, so its content is written before the drop
    // reads it.
    for (const auto &file :
         {std::make_pair(sincPath, sincText), std::make_pair(cosPath, cosText)}) {
        QFile out(file.first);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.second);
    }
    {
        ModalAnswerer noBox([](QWidget *modal) { modal->close(); });
        dragAndDrop(*view, fileData({sincPath, cosPath}));
        QCOMPARE(noBox.count, 0);
    }
    // The line starting with # gives no name, and the series is called after the first column. The
    // other file has no header and gets its own base name.
    QCOMPARE(view->pathInfo(2)->name(), QStringLiteral("Angle"));
    QCOMPARE(view->pathInfo(2)->series()->count(), 1800);
    QCOMPARE(view->pathInfo(3)->name(), QStringLiteral("horn"));

    QChart *chart = view->chartItem();
    const auto valueX = [&](int id, int number) {
        return chart->mapToValue(guide(*view, id, number).p1()).x();
    };
    // The beam was written with a scale of 10, so its positions are stretched to degrees by the
    // same factor.
    const double half = 10 * beam::halfPowerU();
    const double lobe = 10 * beam::sideLobeU();
    const struct
    {
        int number;
        double x;
    } expected[] = {{1, 0.0}, {3, -half}, {4, half}, {5, -lobe}, {6, lobe}};
    for (const auto &e : expected) {
        QVERIFY2(guideShown(*view, 2, e.number), qPrintable(QString::number(e.number)));
        // One sampling step, in spite of the noise and the rounding to two decimals.
        QVERIFY2(std::abs(valueX(2, e.number) - e.x) <= 0.1,
                 qPrintable(QStringLiteral("guide line %1 at x = %2, expected %3")
                                .arg(e.number)
                                .arg(valueX(2, e.number))
                                .arg(e.x)));
    }
    // The horn's beam falls to either edge: its peak and crossings only.
    for (int number : {1, 2, 3, 4})
        QVERIFY2(guideShown(*view, 3, number), qPrintable(QString::number(number)));
    // With two decimals, the 20 samples from -0.95 to 0.95 degrees read the same level, since
    // 17.37 * 0.0166^2 is below 0.005. Taking the first or last of them as the peak would be 0.95
    // off, so the middle of the flat top is what passes.
    QVERIFY(std::abs(valueX(3, 1)) <= 0.1);
    for (int number : {5, 6})
        QVERIFY2(!guideShown(*view, 3, number), qPrintable(QString::number(number)));
}

void TestSeriesDrop::beamWithoutLobesPaintsOnlyPeakAndCrossings()
{
    // A horn's beam inside a wider plot: nothing beyond its -3 crossings may be marked.
    view->setXRange(-70, 70);
    QString text = QStringLiteral("Horn");
    for (int i = 0; i < 1200; ++i) {
        // Samples from -59.95 to 59.95 degrees, where the level falls steadily to about -24.
        const double degrees = -60 + (i + 0.5) * 0.1;
        text += QStringLiteral(",%1,%2").arg(degrees).arg(
            80 * std::log10(std::cos(degrees * beam::Pi / 180)));
    }
    dragAndDrop(*view, textData(text));

    // Columns of the plot that hold a long vertical line in the series' colour, which
    // antialiasing may share with the next column; the curve is nowhere that steep.
    const QImage frame = view->grab().toImage();
    // Two pixels in from the plot's edge, so that its frame is not taken for a guide line.
    const QRect plot = view->chartItem()->plotArea().toRect().adjusted(2, 2, -2, -2);
    const QColor colour = view->pathInfo(2)->color();
    // A looser limit than in inkedRows(), so that pixels of a line split between two columns still
    // count.
    const auto inked = [&](int x, int y) {
        const QColor c = frame.pixelColor(x, y);
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
            + std::abs(c.blue() - colour.blue())
            < 200;
    };
    QList<int> columns;
    for (int x = plot.left(); x <= plot.right(); ++x) {
        int dark = 0;
        // A row counts if this column or the next is inked, which puts a split line back together.
        // The curve and the level line add just a few rows to a column.
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            dark += inked(x, y) || inked(x + 1, y);
        // A line shared by columns 100 and 101 is seen from 99, 100 and 101; 99 is recorded and
        // the others, being within 2 of it, are skipped. Each line is therefore counted once.
        if (dark >= 40 && (columns.isEmpty() || x > columns.last() + 2))
            columns.append(x);
    }
    // Solves 80 * log10(cos(x)) = -3, which gives cos(x) = 10^(-3/80) = 0.917 and x of about 23.5
    // degrees.
    const double cosHalf = std::acos(std::pow(10.0, -3.0 / 80)) * 180 / beam::Pi;
    QList<int> expected;
    for (double x : {-cosHalf, 0.0, cosHalf})
        expected.append(qRound(view->chartItem()->mapToPosition(QPointF(x, 0)).x()));
    // Checked before the loop pairs the two lists by index; both run from left to right.
    QCOMPARE(columns.size(), expected.size());
    for (int i = 0; i < columns.size(); ++i)
        QVERIFY2(std::abs(columns.at(i) - expected.at(i)) <= 2,
                 qPrintable(QStringLiteral("line at x = %1, expected %2")
                                .arg(columns.at(i))
                                .arg(expected.at(i))));
}

// Each reason is searched for inside the message, so a row needs to give just the part that tells
// its case from the others.
void TestSeriesDrop::unreadableFileAddsNothingAndSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << "missing"
                             << "Cannot read";
    QTest::newRow("folder") << "folder"
                            << "It is not a file.";
    QTest::newRow("not readable") << "unreadable"
                                  << "Cannot read";
    QTest::newRow("too large") << "large"
                               << "is larger than 64 MB and was not loaded.";
    // Lines are counted from 1 with the header, and the offending line is quoted.
    QTest::newRow("a third column")
        << "three columns"
        << "line 3 holds a third column where only x and y were expected:\n-80,-41.5,7";
    // With a comma as decimal sign, "-1,1" could be the single value -1.1 or a pair. The header
    // names one column, so the file is refused instead of guessed at.
    QTest::newRow("one column with decimal commas")
        << "one column"
        << "line 2 reads as x,y, but the header above names one column";
    QTest::newRow("a second header") << "second header"
                                     << "line 3 is a second header: only the line before the "
                                        "first x,y pair may name the columns:\nPegel;dBm";
    QTest::newRow("no pair at all") << "header only"
                                    << "it holds no x,y pair.";
}

// The kind "missing" has no branch below, so its file is simply never created.
void TestSeriesDrop::unreadableFileAddsNothingAndSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);

    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.csv");
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("bad.csv"));
    } else if (kind == "unreadable") {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Bad,1,2");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
        // Some users, such as root on Unix, can read a file whatever its permissions say, and then
        // the case cannot be set up.
        if (QFile(bad).open(QIODevice::ReadOnly))
            QSKIP("running as a user who reads any file");
    } else if (kind == "three columns" || kind == "header only" || kind == "one column"
               || kind == "second header") {
        const QHash<QString, QByteArray> contents{
            {"header only", "Angle,Gain\n"},
            {"three columns", "Angle,Gain\n-90,-40\n-80,-41.5,7\n"},
            {"one column", "Pegel (dBm)\n-1,1\n-2,3\n"},
            {"second header", "Winkel;Gewinn\n-90;-40,1\nPegel;dBm\n"}};
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents.value(kind));
        file.close();
    } else if (kind == "large") {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(file.resize(GraphicsBase::MaxDropFileBytes + 1)); // sparse: nothing written
    }
    // Dropped together with the bad file and after it, to show that one failure does not stop the
    // rest.
    const QString good = dir.filePath("good.csv");
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Good,1,2");
    file.close();

    QStringList boxes;
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY2(box, "a message box must say why");
        // Title and text are joined so that the checks below can look at both after the box is
        // gone.
        boxes.append(box->windowTitle() + '|' + box->text());
        box->button(QMessageBox::Ok)->click();
    });
    dragAndDrop(*view, fileData({bad, good}));

    // One box for the bad file, and none for the good one.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("Warning|"), qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(why), qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(QDir::toNativeSeparators(bad)), qPrintable(boxes.first()));
    // Getting id 2 shows that the refused file did not use up an id.
    QVERIFY2(view->pathInfo(2) && view->pathInfo(2)->name() == "Good",
             "the readable file is still loaded");
    QVERIFY2(!view->pathInfo(3), "the unreadable file adds nothing");
}

// Creates the application object that widgets and the screen query need, then runs the test slots.
// The class with its Q_OBJECT macro is defined in this source file, so the generated moc code has
// to be included after it.
QTEST_MAIN(TestSeriesDrop)
#include "tst_seriesdrop.moc"
