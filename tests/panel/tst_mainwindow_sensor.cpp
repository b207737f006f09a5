// Zero and calibration: the question before the operator's own, the countdown, the results,
// the time-out and what follows it.
#include "tst_mainwindow.h"

#include "loadingdialog.h"
#include "metercontrol.h"
#include "meterstate.h"
#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QtTest>

namespace {

const QString idnText = QStringLiteral("OMX731 RF Power Meter,SIM-000731,FW 1.0 (simulated)");

// Calls back when the watched widget is shown.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(std::function<void()> onShow)
        : onShow(std::move(onShow))
    { }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            onShow();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onShow;
};

QStringList countdownLines(const QString &task, int from, int to)
{
    QStringList lines;
    for (int second = from; second >= to; --second)
        lines << QStringLiteral("%1,waiting...%2 s").arg(task).arg(second);
    return lines;
}

} // namespace

QStringList TestMainWindow::runSensorTask(const QString &button, int tickMs,
                                          const std::function<void(const QString &line)> &onTick)
{
    auto *dialog = window->findChild<LoadingDialog *>();
    auto *line = dialog->findChild<QLabel *>(QStringLiteral("labelText"));
    QStringList shown;
    // The first line is shown before the timer runs; it is there when the dialog opens.
    ShowWatcher opened([&] { shown << line->text(); });
    dialog->installEventFilter(&opened);
    QTimer *countdown = timer("loadingTimer");
    countdown->setInterval(tickMs);
    // Connected after the window's own slot, so each call sees the line that step showed.
    const auto step = connect(countdown, &QTimer::timeout, this, [&] {
        shown << line->text();
        if (onTick)
            onTick(shown.last());
    });
    // Pressed inside the application's event loop, as in the program: outside it, the
    // splash-screen dialog processes events while it is being shown, and a result taken then
    // would close it before its exec() loop runs.
    QTimer::singleShot(0, this, [&] {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    disconnect(step);
    dialog->removeEventFilter(&opened);
    return shown;
}

void TestMainWindow::countdownTimesOutRightAfterShowingOne_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("silence");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("lineBeforeOne");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QString>("box");

    QTest::newRow("zero") << QByteArray() << "btnSetZero"
                          << "zero silent" << QByteArray("CAL:ZERO\n") << "Set zero,waiting...30 s"
                          << "Set zero,waiting...2 s"
                          << "Set zero,waiting...1 s"
                          << "Note: Set zero time out!";
    QTest::newRow("calibration") << QByteArray() << "btnCalibration"
                                 << "cal silent" << QByteArray("CAL\n")
                                 << "Calibration,waiting...30 s"
                                 << "Calibration,waiting...2 s"
                                 << "Calibration,waiting...1 s"
                                 << "Note: Calibration time out!";
    QTest::newRow("calibration in Chinese")
        << QByteArray("language:cn\n") << "btnCalibration"
        << "cal silent" << QByteArray("CAL\n") << "校准,等待中...30 秒"
        << "校准,等待中...2 秒"
        << "校准,等待中...1 秒"
        << "提示: 校准超时！";
}

void TestMainWindow::countdownTimesOutRightAfterShowingOne()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, button);
    QFETCH(QString, silence);
    QFETCH(QByteArray, command);
    QFETCH(QString, firstLine);
    QFETCH(QString, lineBeforeOne);
    QFETCH(QString, lastLine);
    QFETCH(QString, box);
    QVERIFY(createWindow(config));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    QVERIFY(sim.control(silence));
    sim.clearReceived();

    QStringList boxesBeforeOne;
    bool pollRan = false;
    const QStringList shown = runSensorTask(button, 20, [&](const QString &line) {
        if (line == lineBeforeOne)
            boxesBeforeOne = takeBoxes();
        pollRan = pollRan || timer("readTimer")->isActive();
    });

    // One line a step, 30 down to 1, the time-out right after the step that showed 1.
    QCOMPARE(shown.size(), 30);
    QCOMPARE(shown.first(), firstLine);
    QCOMPARE(shown.at(28), lineBeforeOne);
    QCOMPARE(shown.last(), lastLine);
    QVERIFY2(boxesBeforeOne.isEmpty(), qPrintable(boxesBeforeOne.join("; ")));
    QCOMPARE(takeBoxes(), QStringList{box});
    QVERIFY2(!pollRan, "no poll during the wait");
    QVERIFY(!window->findChild<LoadingDialog *>()->isVisible());
    // The time-out went through the error box: closed look, poll stopped, port closed.
    if (config.isEmpty())
        QCOMPARE(closedLookMismatch(), QString());
    QVERIFY(!timer("readTimer")->isActive());
    QTRY_VERIFY(!link()->isOpen());
    QCOMPARE(sim.received(), command);
}

void TestMainWindow::resultEndsWaitAndResumesPolling_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("silence");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("zeroed"); // the zero's age starts

    QTest::newRow("zero success") << "btnSetZero"
                                  << "zero silent"
                                  << "Set zero"
                                  << "RETURN:CAL:ZERO:OK"
                                  << "Info: Set zero success!" << true;
    QTest::newRow("zero failure") << "btnSetZero"
                                  << "zero silent"
                                  << "Set zero"
                                  << "RETURN:CAL:ZERO:FAIL"
                                  << "Warning: Set zero failed!" << false;
    // The calibration's result is no zero's.
    QTest::newRow("zero answered by a calibration success")
        << "btnSetZero"
        << "zero silent"
        << "Set zero"
        << "RETURN:CAL:OK"
        << "Warning: Set zero failed!\nThe instrument answered \"RETURN:CAL:OK\"." << false;
    QTest::newRow("calibration success") << "btnCalibration"
                                         << "cal silent"
                                         << "Calibration"
                                         << "RETURN:CAL:OK"
                                         << "Info: Calibration success!" << false;
    QTest::newRow("calibration failure") << "btnCalibration"
                                         << "cal silent"
                                         << "Calibration"
                                         << "RETURN:CAL:FAIL"
                                         << "Warning: Calibration failed!" << false;
}

void TestMainWindow::resultEndsWaitAndResumesPolling()
{
    QFETCH(QString, button);
    QFETCH(QString, silence);
    QFETCH(QString, task);
    QFETCH(QString, result);
    QFETCH(QString, box);
    QFETCH(bool, zeroed);
    QTemporaryDir folder;
    QVERIFY(createRecordingWindow(folder.path()));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    // A row every 200 ms, a trend point every 100 ms.
    timer("saveTimer")->setInterval(200);
    timer("clockTimer")->setInterval(100);
    QVERIFY(sim.control(silence));
    sim.clearReceived();

    // The result's box stays up until the measurement has gone on behind it (or for ten
    // seconds): a poll got its reading, the readout shows a reading taken since the box came
    // up, the trend plotted it and a record row holds one. The box holds up nothing but itself.
    bool polledBehindBox = false;
    const auto watch = connect(meter(), &MeterControl::polled, this, [&](const LinkResult &poll) {
        polledBehindBox
            = polledBehindBox || (QApplication::activeModalWidget() != nullptr && poll.confirmed());
    });
    struct
    {
        bool up = false;
        int rows = 0;
        int points = 0;
        quint64 reading = 0;
    } atBox;
    bool shownBehindBox = false;
    bool plottedBehindBox = false;
    bool rowBehindBox = false;
    QDeadlineTimer holdLimit(10000);
    boxHeld = [&] {
        const std::optional<MeterReading> &reading = meter()->state().reading();
        const quint64 sequence = reading ? reading->sequence : 0;
        const QStringList rows = recordLines(folder.path());
        if (!atBox.up) {
            atBox = {true, int(rows.size()), int(trendPoints().size()), sequence};
            return true;
        }
        shownBehindBox = shownBehindBox
            || (sequence > atBox.reading
                && child<QLabel>("labelCurrentPower")->text() == reading->powerText());
        plottedBehindBox = plottedBehindBox || trendPoints().size() > atBox.points;
        for (int i = atBox.rows; i < rows.size(); ++i)
            rowBehindBox = rowBehindBox || !rows.at(i).endsWith(QLatin1String(",,"));
        const bool goneOn = polledBehindBox && shownBehindBox && plottedBehindBox && rowBehindBox;
        return !goneOn && !holdLimit.hasExpired();
    };
    auto *dialog = window->findChild<LoadingDialog *>();
    QByteArray sentDuringWait;
    bool pollRan = false;
    // The instrument answers during the step that shows 28.
    const QStringList shown = runSensorTask(button, 200, [&](const QString &line) {
        pollRan = pollRan || timer("readTimer")->isActive();
        if (!line.endsWith(QLatin1String("...28 s")))
            return;
        sentDuringWait = sim.received();
        QVERIFY(sim.control("send " + result + "\\n"));
        QVERIFY(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
    });
    disconnect(watch);
    boxHeld = nullptr;

    QCOMPARE(shown, countdownLines(task, 30, 28));
    QCOMPARE(takeBoxes(), QStringList{box});
    QVERIFY2(!pollRan, "no poll during the wait");
    QCOMPARE(sentDuringWait, QByteArray(button == "btnSetZero" ? "CAL:ZERO\n" : "CAL\n"));
    // Only a zero the instrument confirmed as one starts the zero's age.
    QCOMPARE(child<QLabel>("labelZeroAge")->text(),
             zeroed ? QStringLiteral("Zeroed 0 min ago") : QStringLiteral("Not zeroed since open"));
    // Polling resumes at once, with the box still up, and the next procedure counts from 30
    // again.
    QVERIFY2(polledBehindBox, "no poll got its reading while the result's box was up");
    QVERIFY2(shownBehindBox, "the readout showed no new reading while the result's box was up");
    QVERIFY2(plottedBehindBox, "the trend plotted nothing while the result's box was up");
    QVERIFY2(rowBehindBox, "no record row held a reading while the result's box was up");
    QVERIFY(timer("readTimer")->isActive());
    QCOMPARE(timer("readTimer")->interval(), 500);
    QVERIFY(waitForReading());
    QVERIFY(child<QPushButton>("btnSetZero")->isEnabled());
    QVERIFY(sim.control("zero silent"));
    const QStringList again = runSensorTask("btnSetZero", 1);
    QCOMPARE(again.first(), QStringLiteral("Set zero,waiting...30 s"));
    QCOMPARE(takeBoxes(), QStringList{"Note: Set zero time out!"});
}

void TestMainWindow::lateResultAfterTimeOutIsNeverTaken_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("silence");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("timeOut");
    QTest::addColumn<QByteArray>("resultSignal");

    QTest::newRow("calibration success")
        << "btnCalibration"
        << "cal silent"
        << "RETURN:CAL:OK"
        << "Note: Calibration time out!" << QByteArray(SIGNAL(updateCalibrationSuccess()));
    QTest::newRow("zero failure") << "btnSetZero"
                                  << "zero silent"
                                  << "RETURN:CAL:ZERO:FAIL"
                                  << "Note: Set zero time out!"
                                  << QByteArray(SIGNAL(updateSetZeroFailed()));
}

void TestMainWindow::lateResultAfterTimeOutIsNeverTaken()
{
    QFETCH(QString, button);
    QFETCH(QString, silence);
    QFETCH(QString, result);
    QFETCH(QString, timeOut);
    QFETCH(QByteArray, resultSignal);
    QTemporaryDir record;
    const QString folder = record.path();
    QVERIFY(createRecordingWindow(folder));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    QVERIFY(sim.control(silence));
    runSensorTask(button, 1);
    QCOMPARE(takeBoxes(), QStringList{timeOut});
    QCOMPARE(closedLookMismatch(), QString());
    // The time-out's box closed the port: no result can come in after it.
    QTRY_VERIFY(!link()->isOpen());

    // Record rows meanwhile ask the instrument nothing.
    saveValue();
    saveValue();
    QVERIFY(!timer("readTimer")->isActive());

    QSignalSpy taken(link(), resultSignal.constData());
    QVERIFY(sim.control("send " + result + "\\n"));
    // The window stays as the time-out left it: no box, no poll, closed look, no reading row.
    QVERIFY(takeBoxes().isEmpty());
    QVERIFY(!timer("readTimer")->isActive());
    QCOMPARE(closedLookMismatch(), QString());
    saveValue();
    const QString row = lastRecordLine(folder);
    QVERIFY2(row.endsWith(QLatin1String(",,")), qPrintable(row));

    // Nor does the next open take it (the barrier: its questions and a poll were answered after
    // whatever the port held).
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    QVERIFY2(takeBoxes().isEmpty(), "a box for a result after the time-out");
    QCOMPARE(taken.count(), 0);
}

void TestMainWindow::commandsWorkAfterTimeOut()
{
    // The instrument never answered the zeroing. Reopened, the link must read its queries'
    // replies again instead of waiting for that result.
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(sim.start({"--cal-ms", "100"}));
    QVERIFY(openWithButton(sim));
    QVERIFY(sim.control("zero silent"));
    runSensorTask("btnSetZero", 1);
    QCOMPARE(takeBoxes(), QStringList{"Note: Set zero time out!"});

    child<QLabel>("labelIdn")->clear();
    QVERIFY(openWithButton(sim));
    QCOMPARE(child<QLabel>("labelIdn")->text(), idnText);
    QVERIFY(waitForReading());
    bool isNumber = false;
    child<QLabel>("labelCurrentPower")->text().toDouble(&isNumber);
    QVERIFY2(isNumber, qPrintable(child<QLabel>("labelCurrentPower")->text()));
    QVERIFY(takeBoxes().isEmpty());

    // A calibration now is answered by the instrument itself.
    const QStringList shown = runSensorTask("btnCalibration", 1000);
    QCOMPARE(shown.value(0), QStringLiteral("Calibration,waiting...30 s"));
    QCOMPARE(takeBoxes(), QStringList{"Info: Calibration success!"});
}

void TestMainWindow::closeRequestsDoNotEndTheWait()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    QVERIFY(sim.control("zero silent"));

    auto *dialog = window->findChild<LoadingDialog *>();
    bool shownAfterRequests = false;
    const QStringList shown = runSensorTask("btnSetZero", 200, [&](const QString &line) {
        if (line.endsWith(QLatin1String("...29 s"))) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->windowHandle()->close(); // as the window system asks
            QTest::qWait(20);
            shownAfterRequests = dialog->isVisible();
        } else if (line.endsWith(QLatin1String("...27 s"))) {
            QVERIFY(sim.control("send RETURN:CAL:ZERO:OK\\n"));
            QVERIFY(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
        }
    });

    QVERIFY2(shownAfterRequests, "Escape or a close request ended the wait");
    QCOMPARE(shown, countdownLines("Set zero", 30, 27));
    QCOMPARE(takeBoxes(), QStringList{"Info: Set zero success!"});
    QVERIFY(timer("readTimer")->isActive());
}

void TestMainWindow::answerThatIsNoResultEndsWaitAtOnce_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("box");

    QTest::newRow("zero refused") << QByteArray() << "btnSetZero"
                                  << "RETURN:ERR"
                                  << "Warning: Set zero failed!\nThe instrument answered "
                                     "\"RETURN:ERR\".";
    // A reply that is no result: none follows it. A line that is no reply is passed over
    // (tst_mainwindow_habits.cpp), and "OK" alone is an acknowledgement (the link's tests).
    QTest::newRow("calibration answered by a reply that is no result")
        << QByteArray() << "btnCalibration"
        << "RETURN:NO SENSOR"
        << "Warning: Calibration failed!\nThe instrument answered \"RETURN:NO SENSOR\".";
    QTest::newRow("calibration refused, in Chinese")
        << QByteArray("language:cn\n") << "btnCalibration"
        << "RETURN:ERR"
        << "警告: 校准失败！\n仪器回复“RETURN:ERR”。";
}

void TestMainWindow::answerThatIsNoResultEndsWaitAtOnce()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(QString, box);
    QVERIFY(createWindow(config));
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    // Sent at once in place of the result.
    QVERIFY(sim.control("reply " + answer + "\\n"));

    const QStringList shown = runSensorTask(button, 200);

    QVERIFY2(shown.size() < 30, "the wait ran to its time-out");
    QCOMPARE(takeBoxes(), QStringList{box});
    QVERIFY(!timer("loadingTimer")->isActive());
    QVERIFY(!window->findChild<LoadingDialog *>()->isVisible());
    // A failed procedure, not a broken link: the poll goes on.
    QVERIFY(timer("readTimer")->isActive());
    QVERIFY(waitForReading());
}

// Pressed outside the application's event loop, where the splash-screen dialog processes
// events while it first shows: the answer, already waiting in the port then, is taken before the
// dialog's own loop runs, and that loop must not then wait on a hidden dialog for good.
void TestMainWindow::answerTakenWhileTheDialogFirstShowsEndsTheWait()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    QVERIFY(sim.control("reply RETURN:ERR\\n"));

    auto *dialog = window->findChild<LoadingDialog *>();
    // Holds the showing long enough for the answer to be in the port when events are processed.
    ShowWatcher slowShow([] { QThread::msleep(200); });
    dialog->installEventFilter(&slowShow);
    bool rescued = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        if (dialog->isVisible())
            return;
        rescued = true;
        dialog->show(); // a hidden dialog's loop ends only when it is hidden again
        dialog->done(0);
    });
    watchdog.start(3000);
    QTest::mouseClick(child<QPushButton>("btnSetZero"), Qt::LeftButton);
    dialog->removeEventFilter(&slowShow);

    QVERIFY2(!rescued, "the wait went on after the dialog was closed by the answer");
    QCOMPARE(takeBoxes(),
             QStringList{"Warning: Set zero failed!\nThe instrument answered \"RETURN:ERR\"."});
    QVERIFY(!dialog->isVisible());
    QVERIFY(timer("readTimer")->isActive());
}

void TestMainWindow::lostPortEndsWaitInOneBox()
{
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    QVERIFY(sim.control("zero silent"));

    auto *dialog = window->findChild<LoadingDialog *>();
    const int stepMs = 100;
    const QStringList shown = runSensorTask("btnSetZero", stepMs, [&](const QString &line) {
        if (!line.endsWith(QLatin1String("...28 s")))
            return;
        sim.control(QStringLiteral("vanish"));
        QVERIFY(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
    });

    QCOMPARE(shown, countdownLines("Set zero", 30, 28));
    // Longer than the rest of the countdown would have run.
    QTest::qWait(30 * stepMs);
    const QStringList seen = takeBoxes();
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.first().startsWith(QStringLiteral("Note: "))
                 && seen.first().contains(link()->portName()),
             qPrintable(seen.first()));
    QVERIFY(!timer("loadingTimer")->isActive());
    QVERIFY(!link()->isOpen());
    QCOMPARE(closedLookMismatch(), QString());

    // The next procedure, on the instrument plugged in again, counts from 30.
    SimulatedInstrument again;
    QVERIFY(again.start({"--zero-ms", "100"}));
    QVERIFY(openWithButton(again));
    const QStringList next = runSensorTask("btnSetZero", 1000);
    QCOMPARE(next.value(0), QStringLiteral("Set zero,waiting...30 s"));
    QCOMPARE(takeBoxes(), QStringList{"Info: Set zero success!"});
}

namespace {

// The question before the operator's own procedure as it was seen, and what was sent by then.
struct Question
{
    QString title;
    QString text;
    QString checkText;
    bool okOrCancel = false;
    bool okIsDefault = false;
    QByteArray sentBefore;
    int sentAtAnswer = 0;
};

// The question is the one box with a check box.
QMessageBox *shownQuestion()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->checkBox() ? box : nullptr;
}

bool writeOperatorIni(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool storedAsk(const QString &path, const QString &key)
{
    return QSettings(path, QSettings::IniFormat).value(key, true).toBool();
}

// Tools > Options, handed to handle once it is up: accepted when handle returns true.
void throughOptions(QWidget *window, const std::function<bool(QDialog *)> &handle)
{
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()
            || !dialog->findChild<QCheckBox *>("checkBoxAskBeforeZero"))
            return;
        answerer.stop();
        if (handle(dialog))
            dialog->accept();
        else
            dialog->reject();
    });
    answerer.start(10);
    window->findChild<QAction *>(QStringLiteral("actionOptions"))->trigger();
}

bool askShown(QDialog *options, const char *name)
{
    auto *box = options->findChild<QCheckBox *>(name);
    return box && box->isChecked();
}

const QByteArray askBoth("[Procedures]\naskBeforeZero=true\naskBeforeCalibration=true\n");

} // namespace

void TestMainWindow::operatorIsAskedBeforeAProcedure_data()
{
    QTest::addColumn<bool>("zeroing");
    QTest::addColumn<bool>("goOn"); // OK, else Cancel
    QTest::addColumn<bool>("dontAsk"); // "Do not ask again" ticked
    QTest::addColumn<QString>("box"); // the result's box; none after a cancel
    QTest::addColumn<bool>("remembered"); // not asked again

    QTest::newRow("zero, OK") << true << true << false << "Info: Set zero success!" << false;
    QTest::newRow("zero, OK, not again")
        << true << true << true << "Info: Set zero success!" << true;
    QTest::newRow("zero, Cancel") << true << false << false << QString() << false;
    // A cancelled procedure keeps its question, whatever was ticked.
    QTest::newRow("calibration, Cancel, not again") << false << false << true << QString() << false;
    QTest::newRow("calibration, OK, not again")
        << false << true << true << "Info: Calibration success!" << true;
}

void TestMainWindow::operatorIsAskedBeforeAProcedure()
{
    QFETCH(bool, zeroing);
    QFETCH(bool, goOn);
    QFETCH(bool, dontAsk);
    QFETCH(QString, box);
    QFETCH(bool, remembered);
    const QString button = zeroing ? "btnSetZero" : "btnCalibration";
    const QByteArray command = zeroing ? "CAL:ZERO\n" : "CAL\n";
    const QString key = zeroing ? "Procedures/askBeforeZero" : "Procedures/askBeforeCalibration";
    const QString otherKey
        = zeroing ? "Procedures/askBeforeCalibration" : "Procedures/askBeforeZero";
    QVERIFY(writeOperatorIni(operatorIniPath(), askBoth));
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(sim.start({"--zero-ms", "100", "--cal-ms", "100"}));
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    sim.clearReceived();

    // The fixture leaves the question to the case, which answers it once seen.
    QList<Question> asked;
    QMessageBox::StandardButton reply = goOn ? QMessageBox::Ok : QMessageBox::Cancel;
    boxHeld = [] {
        return shownQuestion() != nullptr;
    };
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
        QMessageBox *question = shownQuestion();
        // Answered once a poll went out behind it.
        if (!question || !sim.received().contains("GET?\n"))
            return;
        Question seen;
        seen.title = question->windowTitle();
        seen.text = question->text();
        seen.checkText = question->checkBox()->text();
        seen.okOrCancel = question->standardButtons() == (QMessageBox::Ok | QMessageBox::Cancel);
        seen.okIsDefault = question->defaultButton() == question->button(QMessageBox::Ok);
        seen.sentBefore = sim.received();
        question->checkBox()->setChecked(dontAsk);
        seen.sentAtAnswer = sim.received().size();
        asked << seen;
        question->button(reply)->click();
    });
    answerer.start(10);

    const QStringList shown = runSensorTask(button, 1000);

    QCOMPARE(asked.size(), 1);
    const Question &seen = asked.first();
    QCOMPARE(seen.title, zeroing ? QStringLiteral("Set zero") : QStringLiteral("Calibration"));
    QCOMPARE(seen.text,
             zeroing ? QStringLiteral("Remove the RF signal from the sensor before zeroing.")
                     : QStringLiteral("Connect the sensor to the reference output before "
                                      "calibrating."));
    QCOMPARE(seen.checkText, QStringLiteral("Do not ask again"));
    QVERIFY(seen.okOrCancel);
    QVERIFY2(seen.okIsDefault, "a box answered with Enter goes ahead");
    QVERIFY2(!seen.sentBefore.contains("CAL"), seen.sentBefore.constData());
    // The poll went on while the question was up.
    QVERIFY2(seen.sentBefore.contains("GET?\n"), seen.sentBefore.constData());
    if (goOn) {
        QCOMPARE(shown.value(0),
                 zeroing ? QStringLiteral("Set zero,waiting...30 s")
                         : QStringLiteral("Calibration,waiting...30 s"));
        QCOMPARE(takeBoxes(), QStringList{box});
        QVERIFY(sim.received().contains(command));
    } else {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join("; ")));
        QVERIFY(takeBoxes().isEmpty());
        // The barrier: two polls after the answer, of which the second went out after it, as
        // would the procedure have before it.
        QVERIFY(QTest::qWaitFor(
            [&] { return sim.received().mid(seen.sentAtAnswer).count("GET?\n") >= 2; }));
        QVERIFY2(!sim.received().contains("CAL"), sim.received().constData());
    }
    QVERIFY(meter()->isPolling());

    // Stored in operator.ini, shown in Tools > Options; the other procedure's question stays.
    QCOMPARE(storedAsk(operatorIniPath(), key), !remembered);
    QVERIFY(storedAsk(operatorIniPath(), otherKey));
    bool zeroAskShown = false;
    bool calibrationAskShown = false;
    throughOptions(window.get(), [&](QDialog *options) {
        zeroAskShown = askShown(options, "checkBoxAskBeforeZero");
        calibrationAskShown = askShown(options, "checkBoxAskBeforeCalibration");
        return false;
    });
    QCOMPARE(zeroing ? zeroAskShown : calibrationAskShown, !remembered);
    QCOMPARE(zeroing ? calibrationAskShown : zeroAskShown, true);

    // The next press asks again unless declined for good (cancelled this time).
    reply = QMessageBox::Cancel;
    runSensorTask(button, 1000);
    QCOMPARE(asked.size(), remembered ? 1 : 2);
    QCOMPARE(takeBoxes(), remembered ? QStringList{box} : QStringList());
}

void TestMainWindow::optionsOfferTheQuestionsBack()
{
    QVERIFY(writeOperatorIni(operatorIniPath(),
                             "[Procedures]\naskBeforeZero=false\naskBeforeCalibration=false\n"));
    QVERIFY(createWindow());
    bool shownBefore = true;
    throughOptions(window.get(), [&](QDialog *options) {
        shownBefore = askShown(options, "checkBoxAskBeforeZero")
            || askShown(options, "checkBoxAskBeforeCalibration");
        options->findChild<QCheckBox *>("checkBoxAskBeforeZero")->setChecked(true);
        return true;
    });
    QVERIFY2(!shownBefore, "the questions declined in operator.ini are shown as off");
    QVERIFY(storedAsk(operatorIniPath(), "Procedures/askBeforeZero"));
    QVERIFY(!storedAsk(operatorIniPath(), "Procedures/askBeforeCalibration"));

    SimulatedInstrument sim;
    QVERIFY(sim.start({"--zero-ms", "100", "--cal-ms", "100"}));
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    // The zero asks again (the fixture's answerer goes ahead), the calibration does not.
    runSensorTask("btnSetZero", 1000);
    QCOMPARE(takeBoxes(),
             (QStringList{"Set zero: Remove the RF signal from the sensor before zeroing.",
                          "Info: Set zero success!"}));
    runSensorTask("btnCalibration", 1000);
    QCOMPARE(takeBoxes(), QStringList{"Info: Calibration success!"});
}

void TestMainWindow::clientsProcedureAsksNothing_data()
{
    QTest::addColumn<bool>("zeroing");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("note");
    QTest::newRow("zero") << true << QByteArray("CAL:ZERO\n")
                          << "Set zero success! (remote 192.0.2.7:5025)";
    QTest::newRow("calibration") << false << QByteArray("CAL\n")
                                 << "Calibration success! (remote 192.0.2.7:5025)";
}

void TestMainWindow::clientsProcedureAsksNothing()
{
    QFETCH(bool, zeroing);
    QFETCH(QByteArray, command);
    QFETCH(QString, note);
    QVERIFY(writeOperatorIni(operatorIniPath(), askBoth));
    QVERIFY(createWindow());
    SimulatedInstrument sim;
    QVERIFY(sim.start({"--zero-ms", "100", "--cal-ms", "100"}));
    QVERIFY(openWithButton(sim));
    QVERIFY(waitForReading());
    sim.clearReceived();

    // As the remote server asks it.
    std::optional<LinkResult> ended;
    const LinkDone done = [&](const LinkResult &result) {
        ended = result;
    };
    const QString client = QStringLiteral("192.0.2.7:5025");
    if (zeroing)
        meter()->zero(client, MeterControl::procedureWaitMs, done);
    else
        meter()->calibrate(client, MeterControl::procedureWaitMs, done);
    QVERIFY(QTest::qWaitFor([&] { return ended.has_value(); }, 10000));

    QVERIFY(ended->confirmed());
    QVERIFY(sim.received().startsWith(command));
    QCOMPARE(window->statusBar()->currentMessage(), note);
    QVERIFY2(takeBoxes().isEmpty(), "a box for a client's procedure");
    QVERIFY(waitForReading());
}
