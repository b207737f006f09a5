#pragma once

#include "servedaddressbox.h"

namespace Ui {
class MetricsOptionsBox;
}

// The options dialog's choice of serving the panel's metrics to Prometheus, in a group of its own:
// off, or the address to serve on.
class MetricsOptionsBox : public ServedAddressBox
{
    Q_OBJECT

public:
    explicit MetricsOptionsBox(QWidget *parent = nullptr);
    ~MetricsOptionsBox() override;

private:
    Ui::MetricsOptionsBox *ui = nullptr;
};
