#pragma once

#include "livetrend.h"
#include "operatorsettings.h"
#include "powerlimits.h"
#include "reconnectwatch.h"
#include "tableoffset.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DropProgress;
class MeterState;
class GraphicsBase;
class MetricsPublisher;
class QAction;
class QDoubleSpinBox;
class QPushButton;
class QLabel;
class QMainWindow;
class QMenu;
class QTimer;
class StatisticsRow;

// The operator tools beside the panel: the statistics of the live trend, the power limits
// (dashed lines on the chart, a red readout, a count of readings outside), the export of the
// chart and of the live readings, the age of the last zero, the opt-in automatic reopen
// after an unplug, the opt-in metrics for Prometheus and the offset table. The main window
// tells it what happened through the calls below and places its statistics row; the tools
// send nothing to the instrument (the table's offset is handed to the window, which sends it)
// and never touch the panel's five-line settings file, keeping their own settings beside it.
class OperatorTools : public QObject
{
    Q_OBJECT

public:
    using SaveFileQuestion = std::function<QString(
        QWidget *parent, const QString &caption, const QString &suggestion, const QString &filter)>;
    using PortPresence = std::function<bool(const QString &port)>;

    OperatorTools(QMainWindow *window, GraphicsBase *chart, QLabel *readout,
                  const QString &settingsFolder);
    ~OperatorTools() override;

    StatisticsRow *statisticsRow() const { return row; }
    const LiveTrend &liveTrend() const { return trend; }
    const OperatorSettings &settings() const { return current; }
    // Applies and stores a choice, as the options dialog does.
    void applySettings(const OperatorSettings &settings);
    // The operator asked not to be asked again before a zero (or a calibration): stored, with
    // nothing else applied anew.
    void stopAskingBefore(bool zeroing);
    // Makes a table (empty: none) the active one and remembers its path for the next start;
    // with a frequency known, its offset becomes due (tableOffsetDue).
    void applyOffsetTable(const OffsetTable &table);
    const TableOffset &tableOffset() const { return tableRule; }

    // The panel's offset field and its "Set" button: while a table is active the field shows
    // the applied offset and takes no typing, and the label beside it names the table.
    void attachOffsetField(QDoubleSpinBox *field, QPushButton *setButton);
    QLabel *offsetTableLabel() const { return labelOffsetTable; }

    // Replaceable for tests: the save-file dialog, and how a port's presence is seen.
    void setSaveFileQuestion(const SaveFileQuestion &question) { askSaveFile = question; }
    void setPortPresence(const PortPresence &presence) { portPresent = presence; }
    using OpenFileQuestion
        = std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;
    void setOpenFileQuestion(const OpenFileQuestion &question) { askOpenFile = question; }
    // What the chart picture's caption tells (the instrument's state; none: no instrument) and
    // the folder the picture is suggested in (the record folder; empty: the current folder).
    using PictureFolder = std::function<QString()>;
    void setPictureSource(const MeterState *state, const PictureFolder &folder)
    {
        pictureState = state;
        pictureFolder = folder;
    }

    // What the window reports.
    // One point of the live series (dBm); relative: the instrument shows dB against its
    // reference, and the limits (in dBm) do not apply to what it shows.
    void readingPlotted(double dBm, const QString &text, bool relative = false);
    void readingShown(double dBm, bool valid, bool relative = false); // the limits' look
    // The readout says the power is beyond the sensor's range: the limits' alarm look, though
    // nothing is counted.
    void overRangeShown();
    void trendCleared(); // the live series was emptied
    void linkOpened(const QString &port); // "" for a port not to reopen
    void linkClosed(); // closed by the operator
    void linkLost(); // closed by an unplug
    void zeroSucceeded();
    // The last zero since the link opened; invalid when none.
    const QDateTime &lastZeroTime() const { return lastZero; }
    // A frequency the instrument confirmed (after a setting, during an open).
    void frequencyConfirmed(double value, const QString &unit);
    // The table's offset for the frequency confirmed last, once; none while nothing is due. The
    // window asks once the exchange (or the open's questions) that confirmed it is over.
    std::optional<double> takeTableOffset();
    // The window's figures, which follow its instrument session: the tools serve them where
    // the operator chose, name the port they come from and count lost links.
    void setMetricsPublisher(MetricsPublisher *metrics);
    const MetricsPublisher *metrics() const { return publisher; }
    void retranslate();

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // Starts the statistics and the count of readings outside the limits over; the trend, its
    // chart and its readings for the export stay.
    void resetStatistics();
    void showOptions();
    void saveChartPicture();
    void saveTrendData();

signals:
    // The watched port is back after an unplug: open it with the usual open sequence.
    void reopenRequested(const QString &port);
    // A choice was applied and stored (the remote control address among it).
    void settingsApplied();
    // The operator asked for the path-loss sweep (Tools menu); the window opens it.
    void pathLossSweepRequested();
    // A table chosen while the link is open has an offset due at the present frequency (one the
    // instrument takes).
    void tableOffsetDue();

private slots:
    void tick();
    void updateRemoveMenu();
    void addChartMenuEntries(QMenu *menu);

private:
    void buildMenu();
    void showStatistics();
    void showZeroAge();
    void showLinkNote(const QString &note);
    void applyLimits();
    // Serves the metrics where the settings say, or stops; false when the address is refused.
    bool applyMetrics();
    void showAlarm(bool alarm);
    void loadRememberedTable();
    void showOffsetTable();
    // The log names what of a table the instrument would not take.
    void logPointsOutsideRange(const OffsetTable &table);
    void logOffsetNotSent();
    static bool devicePresent(const QString &port);

    QMainWindow *window = nullptr;
    GraphicsBase *chart = nullptr;
    QLabel *readout = nullptr;
    QString settingsFolder;

    StatisticsRow *row = nullptr;
    QLabel *labelZeroAge = nullptr;
    QLabel *labelLinkNote = nullptr;
    QMenu *menuTools = nullptr;
    QAction *actionOptions = nullptr;
    QAction *actionSavePicture = nullptr;
    QAction *actionSaveData = nullptr;
    QAction *actionPathLossSweep = nullptr;
    QMenu *menuRemoveSeries = nullptr;
    DropProgress *dropProgress = nullptr;
    QTimer *tickTimer = nullptr;
    QLabel *labelOffsetTable = nullptr;
    QLabel *labelOffsetNote = nullptr;
    QDoubleSpinBox *offsetField = nullptr;
    QString offsetFieldTip; // the form's own, shown while no table sets the offset
    QPushButton *offsetButton = nullptr;
    MetricsPublisher *publisher = nullptr;

    OperatorSettings current;
    PowerLimits limits;
    LiveTrend trend;
    ReconnectWatch reconnect;
    TableOffset tableRule;
    // Why the table remembered from the last run is not in use; empty when it is.
    QString tableNotLoaded;
    // The last offset of the table the log said was not sent; empty when one was sent since.
    QString notSentLogged;
    bool linkOpen = false;
    bool relativePlotted = false; // the latest point of the live series was relative
    QDateTime lastZero;
    QString lostPort;
    // The port of the open link as the window handed it over; empty for one not to reopen.
    QString reopenPort;

    SaveFileQuestion askSaveFile;
    const MeterState *pictureState = nullptr;
    PictureFolder pictureFolder;
    PortPresence portPresent;
    OpenFileQuestion askOpenFile;
};
