#pragma once

#include "trendstatistics.h"

#include <QWidget>

class QAction;

namespace Ui {
class StatisticsRow;
}

// The compact row under the trend that shows the statistics of the readings in the live
// window and, while a limit is set, how many readings were outside since the last "Replot".
// It only shows figures; TrendStatistics computes them. Where the row is too narrow for all
// of them in one line, the figures wrap onto a second one, each shown whole. "Reset statistics"
// (the row's context menu, and wherever its owner puts resetAction) asks for the statistics to
// start over, apart from the trend.
class StatisticsRow : public QWidget
{
    Q_OBJECT

public:
    explicit StatisticsRow(QWidget *parent = nullptr);
    ~StatisticsRow() override;

    // relative: the instrument shows dB against its reference; the limits, in dBm, are not
    // applied then.
    void showSummary(const TrendStatistics::Summary &summary, int outsideCount, bool limitsSet,
                     bool relative = false);
    // Texts in the language now installed; called on a language switch.
    void retranslate();
    QAction *resetAction() const { return actionReset; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void resetRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the figures in lines of the width given, from the left; returns the height used.
    int placeFigures(int width, bool move) const;
    QList<QWidget *> figures() const;

    Ui::StatisticsRow *ui = nullptr;
    QAction *actionReset = nullptr;
    TrendStatistics::Summary shown;
    int shownOutside = 0;
    bool shownLimitsSet = false;
    bool shownRelative = false;
};
