#pragma once

#include "trendscale.h"

#include <QDialog>

class QDoubleSpinBox;

// Asks for the power axis' range: from (the bottom) and to (the top), a hundredth apart at least.
class YRangeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit YRangeDialog(ValueSpan range, QWidget *parent = nullptr);

    ValueSpan range() const;

private:
    void checkOrder();

    QDoubleSpinBox *from = nullptr;
    QDoubleSpinBox *to = nullptr;
    QWidget *okButton = nullptr;
};
