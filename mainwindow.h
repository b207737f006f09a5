#pragma once

#include "instrumentfrequency.h"
#include "linkresult.h"
#include "metercontrol.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ConnectDialog;
class DataRecorder;
class NumericRecorder;
class DemoInstrument;
class GraphicsBase;
class LoadingDialog;
class MetricsPublisher;
class OperatorTools;
class ControlRemoteMeter;
class PortWatcher;
class QAbstractSpinBox;
class QEvent;
class QLabel;
class QPushButton;
class QTimer;
class RemoteServer;
class SerialLogic;
class SharedPortList;
class SweepDialog;

namespace Ui {
class MainWindow;
}

// The controller of the whole interface: it owns the meter control, the chart, both dialogs and
// the timers, turns the operator's actions into calls on the control and shows what it and its
// link report. It neither speaks the command language (SerialLogic's job) nor drives the
// session: the open, the poll, the doubt after a lost reply, the read-back before a row, zero
// and calibration are the MeterControl's, which the logger and remote clients share; the
// readout, chart, record, metrics and remote clients read its state, never a label.
//
// The behaviour is split by workflow: construction here (mainwindow.cpp), the connection
// (mainwindow_connection.cpp), the measurement settings (mainwindow_settingspanel.cpp), the live
// reading and trend (mainwindow_trend.cpp), zero and calibration (mainwindow_sensor.cpp), data
// recording (mainwindow_record.cpp), the settings file (mainwindow_config.cpp) and the
// interface language (mainwindow_language.cpp).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // A text built when shown, so that it follows the language.
    using NoteText = std::function<QString()>;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Asks the operator for a record folder (parent, caption, starting folder); empty when
    // cancelled. Replaceable, so that tests can answer it without a file dialog.
    using FolderQuestion = std::function<QString(QWidget *, const QString &, const QString &)>;
    void setFolderQuestion(const FolderQuestion &question);
    // Writes the numeric record (NumericRecorder) beside each row of the day file; off unless
    // chosen.
    void setNumericRecord(bool on);

public slots:
    void updateIDN(const QString &idn);
    void updateFrequency(const double &freq, const QString &unit);
    void updateOffset(const double &offset);
    void updatePowerUnit(const QString &unit);
    void updateRelState(const QString &state);
    void updateAverageCount(const int &count);

    void updatePower(const double &dialValue, const QString &showText);

private slots:
    void timerOut();
    void readValue();
    void loadingTimerOut();
    void saveValue();

    bool openPort(const QString &port, const int &baudRate);
    void errorMessageBox(const QString &error);
    void infoMessageBox(const QString &info);
    void on_actionOpen_triggered();
    void on_actionClose_triggered();

    void on_actionCN_triggered(const bool &checked);
    void on_actionEN_triggered(const bool &checked);

    void on_btnSetFreq_clicked();
    void on_btnSetOffset_clicked();
    void on_btnSetAverageCount_clicked();
    void on_radioButtonRelativeON_toggled(const bool &checked);
    void on_radioButtonRelativeOFF_toggled(const bool &checked);
    void on_radioButtondBm_toggled(const bool &checked);
    void on_radioButtonW_toggled(const bool &checked);
    void on_radioButtonRelativeON_clicked();
    void on_comboBoxUnit_currentIndexChanged(const QString &arg1);

    void on_btnSetZero_clicked();
    void on_btnCalibration_clicked();

    void on_btnOpen_clicked();
    void on_btnClose_clicked();

    void on_btnSetChartPeriod_clicked();
    void on_btnResetChart_clicked();

    void on_btnPath_clicked();
    void on_btnReset_clicked();

    // Shows each settings field whose value lies outside what the panel sends as such.
    void showFieldLooks();

    // Ends the demo instrument once the link's delayed close has let go of its device.
    void stopDemoIfClosedSlot();
    // The operator tools saw the port of a link lost to an unplug come back: open it as the
    // Open button does.
    void reopenPortSlot(const QString &port);
    // Puts the ports present into the port list when they changed (each clock tick).
    void refreshPortList(const QStringList &present);
    // Tries the record rows the folder did not take yet.
    void retryRecordSlot();
    // An offset table chosen while the link is open: its offset goes out at once.
    void applyTableOffsetSlot();

    // Serves remote control where the operator settings say, or stops (mainwindow_remote.cpp).
    void applyRemote();
    // The status bar's remote label and Local control; the setting groups closed while a
    // client holds the lock.
    void showRemoteState();
    void remoteLockChanged(const QString &holder);

private:
    // What the control reports of the link (mainwindow_connection.cpp).
    void openedSlot();
    void openFailedSlot(MeterControl::OpenEnd end, const QString &reason);
    void lostSlot(const QString &reason);
    void silentSlot();
    // A procedure under way, the operator's or a client's (mainwindow_sensor.cpp).
    void procedureStartedSlot(bool zeroing, const QString &client);
    void procedureEndedSlot(bool zeroing, const LinkResult &result, const QString &client);

    void initRemote();
    bool remoteLocked() const;
    void lockSettingGroups();
    void initForm();
    void initLink();
    void initChart();
    void initConnectDialog();
    void initLoadingDialog();
    void initControls();
    void initTimers();
    void initStatusBar();

    void setGroupsEnabled(const bool &enabled);
    void showFailedOpen(const QString &port, const int &baudRate);
    // The status bar's connection entries, kept so that a language switch can show them anew.
    void showLinkState(const bool &open);
    void showPort(const QString &port, const int &baudRate);
    // After a close or a failed open no identity or port of an earlier instrument stays shown.
    void forgetInstrumentShown();
    void retranslateStatusBar();
    // Ends an open that did not get through its questions: the port closes at once.
    void abandonOpen(const QString &port, const int &baudRate, const bool &demoChosen);
    void scheduleDemoStop();

    // Opens port at the button's baud rate and, on success, gives the connection row the open
    // look, as the Open button does.
    void openWithButton(const QString &port);
    // Empties the live series and restarts the trend's time at 0 (open, "Replot", after an hour).
    void restartTrend();
    // The readout's no-reading look, for a missing reading and for a link that is gone.
    void showNoReading();
    // The readout as the session holds it: its reading, the power beyond the sensor's range, or
    // no reading.
    void showReadout();
    // Beside the readout in relative mode: the reading the mode was switched on against.
    void showRelativeReference();
    // The large readout keeps its 120-pixel font while the text fits the frame and shrinks it
    // just enough when it would not, so a long display text is never cut off.
    void fitReadout();
    static constexpr int readoutPixelSize = 120;
    // Runs one setting through the control, queued behind whatever is under way. The reading
    // shown was taken before the setting and ends with it; refusedNote goes into the status bar
    // when the instrument does not confirm. asked is the value sent as the status bar names it;
    // heldIfOther tells, once the instrument reported the setting back, what it holds when that
    // is not what was asked.
    using HeldIfOther = std::function<QString()>;
    using Exchange = std::function<void(const LinkDone &)>;
    void exchangeSetting(const NoteText &refusedNote, const Exchange &exchange,
                         const QString &asked = QString(),
                         const HeldIfOther &heldIfOther = HeldIfOther());
    // Before a record row: the frequency and offset nothing confirmed since the previous row are
    // read back, so a row never carries a value the instrument may have dropped meanwhile; then
    // runs once they are in.
    void readBackForRow(const std::function<void()> &then);
    // The status bar's note about a setting; built anew at a language switch while it shows.
    void showSettingNote(const NoteText &note, int ms = -1);
    void showSettingNote(const QString &note);
    QString relativeRefusedNote() const;
    QString powerUnitRefusedNote() const;
    // The relative measurement or power unit asked of the instrument and read back.
    void askRelative(bool on);
    void askPowerUnit(bool dBm);
    // The click on "ON" re-issues it once no relative setting is under way any more, if the
    // instrument holds it on then.
    void reissueRelativeAfterClick();
    // Sends the offset table's loss at the frequency the instrument confirmed last, if one is
    // due; called once the exchange that confirmed it is over. onlyWhereItDiffers: not when the
    // instrument confirmed that offset already.
    void sendTableOffset(bool onlyWhereItDiffers = false);
    // The setting fields follow what the control holds: an unknown setting shows as unknown.
    void followUnknownSettings();

    // Zero and calibration share one start; the control sends nothing else meanwhile.
    void startSensorTask(bool zeroing);
    // Before the operator's own procedure, unless declined for good: the RF off the sensor for
    // a zero, the sensor on the reference output for a calibration. True to go ahead.
    bool confirmSensorTask(bool zeroing);
    QString sensorTaskName(bool zeroing) const;
    void showCountdown(bool zeroing);
    void closeCountdown();
    // What a procedure's box or note says of its end; empty when it says nothing.
    QString procedureText(bool zeroing, const LinkResult &result) const;
    // The operator's own procedure ended: its box.
    void finishSensorTask(bool zeroing, const LinkResult &result);

    void initRecorder();
    // The status-bar note while record rows wait for a writable folder.
    void showRecordState();

    // The fields' ranges (mainwindow_fieldranges.cpp). Each field takes far more than the panel
    // sends, so a typed number stays as typed; a refused one is shown and noted, never sent.
    void initFieldRanges();
    void applyFrequencyRange(const QString &unit);
    std::optional<InstrumentFrequency> frequencyInField() const;
    bool refuseFrequencyOutsideRange();
    bool refuseOffsetOutsideRange();
    bool refuseAverageCountOutsideRange();
    void refuseOutsideRange(QAbstractSpinBox *field, const QString &typed, const NoteText &range);
    // A reported value outside the panel's range is shown as it is and noted.
    void noteFrequencyHeld(const double &value, const QString &unit);
    void noteOffsetHeld(const double &offset);
    void noteAverageCountHeld(const int &count);
    void noteHeldOutsideRange(const QString &held, const NoteText &range);
    // What the instrument reported back after a setting, when it is not what was asked; empty
    // when it is (or nothing was reported).
    QString frequencyHeldIfOther(const InstrumentFrequency &asked) const;
    QString offsetHeldIfOther(const double &asked) const;
    QString averageCountHeldIfOther(const int &asked) const;
    QString relativeHeldIfOther(const bool &askedOn) const;
    QString powerUnitHeldIfOther(const bool &askedDbm) const;
    NoteText heldNote(const NoteText &refusedNote, const QString &asked, const QString &held) const;
    static QString askedFrequencyText(const InstrumentFrequency &asked);
    static QString askedOffsetText(const double &asked);

    void readConfig();
    void writeConfig();
    void switchLanguage(const QString &code);
    void rebuildUnitList();

    Ui::MainWindow *ui = nullptr;
    MeterControl *control = nullptr;
    // The control's link, whose reports the fields follow.
    SerialLogic *link = nullptr;
    MetricsPublisher *metrics = nullptr;
    ConnectDialog *connectDialog = nullptr;
    GraphicsBase *trendChart = nullptr;
    LoadingDialog *loadingDialog = nullptr;
    DemoInstrument *demo = nullptr;
    // Statistics, limits, export, zero age and reopen beside the panel; told what happens here.
    OperatorTools *operatorTools = nullptr;
    // The path-loss sweep, made on first use, over the window's own control.
    SweepDialog *sweepDialog = nullptr;
    // The ports present, listed once for both port boxes, and the watch that lists them again.
    SharedPortList *portList = nullptr;
    PortWatcher *portWatcher = nullptr;

    QLabel *labelIdn = nullptr;
    QLabel *labelPort = nullptr;
    QLabel *labelState = nullptr;
    QLabel *labelTime = nullptr;

    QTimer *clockTimer = nullptr;
    QTimer *loadingTimer = nullptr;
    QTimer *saveTimer = nullptr;

    DataRecorder *recorder = nullptr;
    NumericRecorder *numericRecorder = nullptr; // none while the numeric record is off
    QLabel *labelRecordState = nullptr;
    QTimer *recordRetryTimer = nullptr;
    FolderQuestion askForFolder;

    QString ipAddress;
    QString languageCode;
    int waitSeconds = 30;
    QStringList portNames;
    double trendSeconds = 0.0;
    bool trendRunning = false;
    // Relative settings asked and not ended yet, and a click on "ON" that waits for them.
    int relativeAsked = 0;
    bool relativeClickWaiting = false;
    // The unit the frequency field's value is in.
    InstrumentFrequency::Unit frequencyFieldUnit = InstrumentFrequency::Unit::GHz;

    // The sequence number of the reading plotted last: only a later one becomes a trend point,
    // so a stopped poll does not plot the last value again and again.
    quint64 plottedReading = 0;
    // The port as the operator chose it and the device the link opened for it; they differ for
    // the demo instrument, whose pseudo-terminal the operator never chose.
    QString chosenPort;
    QString openedDevice;
    int openingBaudRate = 0;
    ControlRemoteMeter *remoteMeter = nullptr;
    RemoteServer *remoteServer = nullptr;
    QString servedRemoteAddress;
    QLabel *labelRemote = nullptr;
    QPushButton *btnLocal = nullptr;
    // What the status bar shows, as data rather than as label text.
    QString shownPort;
    int shownBaudRate = 0;
    NoteText settingNote;
    QDeadlineTimer settingNoteDeadline;
};
