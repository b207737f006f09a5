#pragma once

#include "operatorsettings.h"

#include <QDialog>

class MetricsOptionsBox;

namespace Ui {
class OptionsDialog;
}

// The operator's choice of power limits, automatic reconnect and serving metrics. The choice goes
// in and comes back as an OperatorSettings value; storing and applying it is the caller's job.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    void setSettings(const OperatorSettings &settings);
    OperatorSettings settings() const;

private slots:
    // Enables the value fields of the limits that are on, and OK only for a usable choice.
    void updateControls();

private:
    Ui::OptionsDialog *ui = nullptr;
    MetricsOptionsBox *metricsBox = nullptr;
};
