#pragma once

#include "trendstatistics.h"

#include <QWidget>

namespace Ui {
class StatisticsRow;
}

// The compact row under the trend that shows the statistics of the readings in the live
// window and, while a limit is set, how many readings were outside since the last "Replot".
// It only shows figures; TrendStatistics computes them.
class StatisticsRow : public QWidget
{
    Q_OBJECT

public:
    explicit StatisticsRow(QWidget *parent = nullptr);
    ~StatisticsRow() override;

    // relative: the latest readings are dB against the instrument's reference; the limits, in
    // dBm, are not applied to them.
    void showSummary(const TrendStatistics::Summary &summary, int outsideCount, bool limitsSet,
                     bool relative = false);
    // Texts in the language now installed; called on a language switch.
    void retranslate();

private:
    Ui::StatisticsRow *ui = nullptr;
    TrendStatistics::Summary shown;
    int shownOutside = 0;
    bool shownLimitsSet = false;
    bool shownRelative = false;
};
