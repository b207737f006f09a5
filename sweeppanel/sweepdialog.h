#pragma once

#include "generatoraddress.h"
#include "offsettable.h"
#include "sweepresult.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <optional>

class GeneratorClient;
class MeterControl;
class QCloseEvent;
class SweepRunner;

namespace QtCharts {
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
} // namespace QtCharts

namespace Ui {
class SweepDialog;
}

// The path-loss sweep on the panel: the plan, a through measured and kept (or none: the loss
// against the generator's level), the loss drawn as the points arrive, abort and resume, the
// result saved or made the active offset table. The meter is the window's own control; the
// sweep keeps it polling while it runs and leaves polling, the offset and the frequency as it
// found them on every way out. The generator's output goes off on every way out, closing the
// dialog or its window among them.
class SweepDialog : public QDialog
{
    Q_OBJECT

public:
    SweepDialog(MeterControl *meter, QWidget *parent = nullptr);
    ~SweepDialog() override;

    // The folder an offset table made from the sweep is written to (the record folder); empty
    // or missing: the application's data folder.
    void setTableFolder(const std::function<QString()> &folder) { tableFolder = folder; }
    using SaveFileQuestion = std::function<QString(
        QWidget *parent, const QString &caption, const QString &suggestion, const QString &filter)>;
    void setSaveFileQuestion(const SaveFileQuestion &question) { askSaveFile = question; }

    bool isRunning() const;
    // The last path sweep that ended (complete or stopped), and the through kept.
    const std::optional<SweepResult> &lastResult() const { return result; }
    const std::optional<OffsetTable> &through() const { return throughTable; }
    QtCharts::QChart *chart() const { return lossChart; }
    QtCharts::QScatterSeries *settledSeries() const { return settledPoints; }
    QtCharts::QScatterSeries *unsettledSeries() const { return unsettledPoints; }

signals:
    // A table written from the sweep, to be made the active offset table.
    void offsetTableChosen(const OffsetTable &table);
    // A sweep ended (the output off and the meter as it was found); done: every point measured.
    void sweepEnded(bool done, const QString &reason);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void changeEvent(QEvent *event) override;

private:
    void measureThrough();
    void startPath();
    void resume();
    void abortSweep();
    void save();
    void useAsOffsetTable();
    void clearThrough();

    std::optional<SweepPlan> planFromFields(QString &error) const;
    std::optional<GeneratorAddress> generatorAddress() const;
    // Connects the generator, then runs the plan from the finished points on.
    void run(const SweepPlan &plan, bool asThrough, const QVector<SweepPoint> &finished);
    void generatorReady(bool ok, const QString &text);
    void pointMeasured(int index, const SweepPoint &point);
    void finished(int end, const QString &reason);
    // Polling, the offset and the frequency as they were before the sweep.
    void restoreMeter();
    void redraw();
    void showThrough();
    void showState();
    void showStatus(const QString &text, bool problem = false);
    QString folderForTables() const;

    Ui::SweepDialog *ui;
    QPointer<MeterControl> meter;
    GeneratorClient *generator = nullptr;
    SweepRunner *runner = nullptr;
    QtCharts::QChartView *chartView = nullptr;
    QtCharts::QChart *lossChart = nullptr;
    QtCharts::QLineSeries *lossLine = nullptr;
    QtCharts::QScatterSeries *settledPoints = nullptr;
    QtCharts::QScatterSeries *unsettledPoints = nullptr;
    QtCharts::QValueAxis *axisX = nullptr;
    QtCharts::QValueAxis *axisY = nullptr;

    // The sweep under way (or last run): what it measures and how it is written.
    SweepResult current;
    bool connecting = false;
    std::optional<SweepResult> result;
    std::optional<OffsetTable> throughTable;
    // A stopped sweep that Resume continues.
    bool resumable = false;
    bool resumableIsThrough = false;

    // The meter as the sweep found it.
    bool wasPolling = false;
    std::optional<double> offsetBefore;
    QString frequencyValueBefore;
    QString frequencyUnitBefore;

    QElapsedTimer runClock;
    int pointsAtRunStart = 0;

    std::function<QString()> tableFolder;
    SaveFileQuestion askSaveFile;
};
