#pragma once

#include <QObject>
#include <QString>

class GraphicsBase;
class QProgressDialog;
class QWidget;

// Shows that the chart is loading a dropped series: a busy cursor from the start of the drop
// and, once the drop has worked longer than half a second, a progress dialog over the window
// that names the series and counts the steps, until the loading is done. Closing the dialog
// (Escape, its window's close) stops reading the dropped files.
class DropProgress : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 ShowAfterMs = 500;

    DropProgress(QWidget *window, GraphicsBase *chart);
    ~DropProgress() override;

    // The dialog, made when first needed; nullptr before.
    QProgressDialog *dialog() const { return progress; }

public slots:
    void started();
    void progressed(const QString &name, int step, int steps, qint64 busyMs);
    void finished();

private:
    QWidget *window = nullptr;
    GraphicsBase *chart = nullptr;
    QProgressDialog *progress = nullptr;
    bool busy = false;
};
