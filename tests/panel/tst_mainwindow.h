#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

#include "mainwindow.h"

class MeterControl;
class SerialLogic;
class SimulatedInstrument;

// The main window driven through its widgets on the offscreen platform, against the simulated
// instrument on a real pseudo-terminal. Message boxes are answered by the fixture and recorded,
// and cleanup() fails a test that left a box nobody expected.
//
// The cases are split by workflow: construction, settings file and language
// (tst_mainwindow.cpp), connection (tst_mainwindow_connection.cpp), measurement settings
// (tst_mainwindow_settings.cpp), readout and trend (tst_mainwindow_trend.cpp), zero and
// calibration (tst_mainwindow_sensor.cpp), data recording (tst_mainwindow_record.cpp), the
// operator tools (tst_mainwindow_operator.cpp), a pattern dropped on a polling panel
// (tst_mainwindow_pattern.cpp), instruments with habits of their own (tst_mainwindow_habits.cpp).
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // tst_mainwindow.cpp
    void comesUpClosedInEnglishWithDefaults();
    void startsNoPollBeforeAnyOpen();
    void readsSettingsFile_data();
    void readsSettingsFile();
    void writesSettingsFileAtDestruction();
    void languageSwitchRetranslatesAndRebuildsUnitList();
    void statusBarFollowsLanguage();
    void choosingTickedLanguageOnlyMovesTheTick();

    // tst_mainwindow_connection.cpp
    void openWithButtonAsksSixQueriesThenPolls();
    void failedOpenShowsNoteAndClosedLook_data();
    void failedOpenShowsNoteAndClosedLook();
    void closeWithButtonStopsEverythingAndReopenRestartsTrend();
    void closeWithActionEndsTheLinkWithoutABox();
    void errorBoxClosesThePortForEveryFace();
    void unpluggedInstrumentEndsInOneErrorBox();
    void portWithoutInstrumentDoesNotOpen_data();
    void portWithoutInstrumentDoesNotOpen();
    void deviceVanishingDuringOpenEndsInOneBox();
    void halfAnsweringOpenFails_data();
    void halfAnsweringOpenFails();
    void silentInstrumentEndsInOneNote_data();
    void silentInstrumentEndsInOneNote();
    void readoutShowsNoReadingOnceLinkIsGone_data();
    void readoutShowsNoReadingOnceLinkIsGone();
    void portListRefreshKeepsChoice_data();
    void portListRefreshKeepsChoice();
    void demoEntryRunsSimulatedInstrument();
    void demoChoiceSurvivesLanguageSwitch();
    void demoOpensAgainAfterItDied();

    // tst_mainwindow_settings.cpp
    void unitChangeKeepsPhysicalFrequency_data();
    void unitChangeKeepsPhysicalFrequency();
    void frequencySetSendsFieldInItsUnit_data();
    void frequencySetSendsFieldInItsUnit();
    void settingSendsValueAndShowsReply_data();
    void settingSendsValueAndShowsReply();
    void relativeMeasurementSwitching();
    void replySlotsShowStateWithoutSending_data();
    void replySlotsShowStateWithoutSending();
    void refusedSettingIsReadBackAndNoted_data();
    void refusedSettingIsReadBackAndNoted();
    void sendFailureInSettingKeepsPollStopped();
    void typedValueOutsideRangeIsNeverSent_data();
    void typedValueOutsideRangeIsNeverSent();
    void valueHeldOutsideRangeIsShownAndNotSent_data();
    void valueHeldOutsideRangeIsShownAndNotSent();
    void readBackOtherThanAskedIsNoted_data();
    void readBackOtherThanAskedIsNoted();
    void frequencyIsShownInTheUnitItMeans_data();
    void frequencyIsShownInTheUnitItMeans();

    // tst_mainwindow_trend.cpp
    void readoutShowsTwoDecimalsAndPlotsShownValue();
    void readingAfterStaleLinesIsShown_data();
    void readingAfterStaleLinesIsShown();
    void readoutTextIsNeverCutOff_data();
    void readoutTextIsNeverCutOff();
    void noReadingIsNeitherShownPlottedNorRecorded_data();
    void noReadingIsNeitherShownPlottedNorRecorded();
    void beyondRangeIsShownAndRecordedButNeverPlotted_data();
    void beyondRangeIsShownAndRecordedButNeverPlotted();
    void stoppedPollPlotsNothing();
    void languageSwitchPlotsTheReadingNotTheEmptyReadout();
    void trendStartsOverAfterOneHour();
    void pauseInTheReadingsBreaksTheCurve();
    void statisticsRowFitsAt1120Pixels_data();
    void statisticsRowFitsAt1120Pixels();
    void resetStatisticsLeavesTheTrend();
    void replotRestartsCurveWithoutStoppingPoll();
    void chartPeriodSetsWindowAndTitle();
    void readoutDrawsItsText_data();
    void readoutDrawsItsText();

    // tst_mainwindow_sensor.cpp
    void countdownTimesOutRightAfterShowingOne_data();
    void countdownTimesOutRightAfterShowingOne();
    void resultEndsWaitAndResumesPolling_data();
    void resultEndsWaitAndResumesPolling();
    void lateResultAfterTimeOutIsNeverTaken_data();
    void lateResultAfterTimeOutIsNeverTaken();
    void commandsWorkAfterTimeOut();
    void closeRequestsDoNotEndTheWait();
    void answerThatIsNoResultEndsWaitAtOnce_data();
    void answerThatIsNoResultEndsWaitAtOnce();
    void answerTakenWhileTheDialogFirstShowsEndsTheWait();
    void lostPortEndsWaitInOneBox();
    void operatorIsAskedBeforeAProcedure_data();
    void operatorIsAskedBeforeAProcedure();
    void optionsOfferTheQuestionsBack();
    void clientsProcedureAsksNothing_data();
    void clientsProcedureAsksNothing();

    // tst_mainwindow_record.cpp
    void firstRowFollowsOpenWithFrequencyInGigahertz();
    void numericRecordGoesBesideTheDayFileWhenChosen();
    void rowWithoutCurrentReadingLeavesPowerEmpty_data();
    void rowWithoutCurrentReadingLeavesPowerEmpty();
    void unwritableFolderShowsNoteAndCatchesUp();
    void chooserAppliesDataRecordRule_data();
    void chooserAppliesDataRecordRule();
    void resetWritesAtOnceAndRestartsInterval();
    void rowCarriesSettingsTheInstrumentHeld_data();
    void rowCarriesSettingsTheInstrumentHeld();
    void rowAfterRestartCarriesWhatTheInstrumentHolds_data();
    void rowAfterRestartCarriesWhatTheInstrumentHolds();

    // tst_mainwindow_operator.cpp
    void openedPortIsPreselectedAtNextStart_data();
    void openedPortIsPreselectedAtNextStart();
    void statisticsAndLimitsFollowLiveReadings();
    void unpluggedPortIsReopenedOnlyWhenChosen_data();
    void unpluggedPortIsReopenedOnlyWhenChosen();
    void offsetTableFollowsTheConfirmedFrequency();
    void servesMetricsOfItsReadingsWhenAsked();

    // tst_mainwindow_pattern.cpp
    void droppedPatternIsSeenWholeBesideAGoingTrend();

    // tst_mainwindow_habits.cpp
    void settingsAndZeroAsTheInstrumentSpeaks_data();
    void settingsAndZeroAsTheInstrumentSpeaks();
    void fillersAroundLinesOpenAsUsual_data();
    void fillersAroundLinesOpenAsUsual();
    void slowReadingsKeepTheLinkAndTheRecord();
    void restartOnOpenOpensAtTheFirstTry();

private:
    struct SeenBox
    {
        QString title;
        QString text;
    };

    // A fresh window; config is written as config.ini first unless it is null (no file).
    bool createWindow(const QByteArray &config = QByteArray());
    template<typename T> T *child(const QString &name) const;
    SerialLogic *link() const;
    MeterControl *meter() const;
    QString closedLookMismatch() const;
    QTimer *timer(const QString &name) const;

    // Types the instrument's device path into the port box and presses "Open".
    bool openWithButton(SimulatedInstrument &sim);
    // Waits until the control has nothing under way or waiting: whatever a click, a key or a
    // slot asked of the instrument has ended (the open's questions included).
    bool settle(int timeoutMs = 10000);
    // Boxes answered since the last call, as "title: text" lines.
    QStringList takeBoxes();
    void answerModalBoxes();

    // The trend as the chart holds it, and one clock tick run by hand.
    QVector<QPointF> trendPoints() const;
    // Waits until the link has delivered one more reading.
    bool waitForReading();
    void tick();
    // Waits for count readings, each plotted by one tick; false unless each added a point.
    bool plotReadings(int count);

    static QString configPath();
    static QString operatorIniPath();

    std::unique_ptr<MainWindow> window;
    QTimer boxAnswerer;
    QList<SeenBox> boxes;
    // While set and true, a box stays up unanswered (what runs behind it can be watched).
    std::function<bool()> boxHeld;

    // Presses a sensor button with a countdown step of tickMs and returns every countdown line
    // the waiting dialog showed; onTick runs after each step the timer made.
    QStringList runSensorTask(const QString &button, int tickMs,
                              const std::function<void(const QString &line)> &onTick = {});
    // A fresh window that records into folder.
    bool createRecordingWindow(const QString &folder);
    void saveValue();
    // Every record line in folder, the day files in date order.
    static QStringList recordLines(const QString &folder);
    // The last of them, or an empty text when there is none (a comparison then fails instead of
    // the test crashing).
    static QString lastRecordLine(const QString &folder);
};

// Waits shorter than the instrument's own, for tests that provoke time-outs.
constexpr int testWriteTimeoutMs = 1000;
constexpr int testReadTimeoutMs = 1000;

template<typename T> T *TestMainWindow::child(const QString &name) const
{
    T *found = window ? window->findChild<T *>(name) : nullptr;
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}
