/*
 * Turns the chart's drop signals into a busy cursor and, for a slow drop, a progress dialog. A
 * start and a finish bracket the drop, and the progress reports between them decide whether the
 * dialog is needed; once made, it is hidden and used again for later drops. The busy flag pairs
 * the cursor override with a single restore.
 */
#include "dropprogress.h"

#include "graphicsbase.h"

#include <QApplication>
#include <QProgressDialog>

DropProgress::DropProgress(QWidget *window, GraphicsBase *chart)
    : QObject(window)
    , window(window)
    , chart(chart)
{
    connect(chart, SIGNAL(dropStarted()), this, SLOT(started()));
    connect(chart, SIGNAL(dropProgress(QString, int, int, qint64)), this,
            SLOT(progressed(QString, int, int, qint64)));
    connect(chart, SIGNAL(dropFinished()), this, SLOT(finished()));
}

// Destroyed in the middle of a drop, the object must still give the application its cursor back.
DropProgress::~DropProgress()
{
    finished();
}

void DropProgress::started()
{
    // Override cursors stack, so a repeated start would push one that finished() does not pop.
    if (busy)
        return;
    busy = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void DropProgress::progressed(const QString &name, int step, int steps, qint64 busyMs)
{
    const bool shown = progress && progress->isVisible();
    // At 600 ms, step 2 of 5 opens the dialog but step 5 of 5 does not; once open, it follows each
    // step whatever the time.
    if (!shown && (busyMs < ShowAfterMs || step >= steps))
        return;
    if (!progress) {
        progress = new QProgressDialog(window);
        progress->setObjectName(QStringLiteral("dropProgressDialog"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setCancelButton(nullptr);
        // A file being read stops at its next piece when the operator closes the dialog.
        connect(progress, SIGNAL(canceled()), chart, SLOT(cancelDrop()));
        connect(progress, SIGNAL(rejected()), chart, SLOT(cancelDrop()));
        // The dialog's own delay and self-closing are switched off: the test above times its
        // showing, and this class hides it.
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
    }
    if (step >= steps) {
        progress->hide();
        return;
    }
    progress->setWindowTitle(tr("Loading"));
    progress->setLabelText(name.isEmpty() ? tr("Loading the dropped series...")
                                          : tr("Loading \"%1\"...").arg(name));
    progress->setRange(0, steps);
    progress->show();
    // A window-modal dialog paints itself here, between the steps of the loading.
    progress->setValue(step);
}

void DropProgress::finished()
{
    if (progress)
        progress->hide();
    if (busy) {
        busy = false;
        QApplication::restoreOverrideCursor();
    }
}
