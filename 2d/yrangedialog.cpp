/*
 * Lets the user type the two ends of a range, and offers OK only while they are in order and far
 * enough apart. Each edit of either box runs checkOrder again, and range() reads the boxes
 * directly.
 */
#include "yrangedialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

namespace {

QDoubleSpinBox *levelBox(double value, const QString &name, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // Limits and decimals come before the value, because setValue clamps and rounds to those in
    // force.
    box->setRange(-300.0, 300.0);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setValue(value);
    return box;
}

} // namespace

YRangeDialog::YRangeDialog(ValueSpan range, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Fixed Range"));
    from = levelBox(range.low, QStringLiteral("spinBoxRangeFrom"), this);
    to = levelBox(range.high, QStringLiteral("spinBoxRangeTo"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("From:"), from);
    layout->addRow(tr("To:"), to);
    layout->addRow(buttons);
    const auto changed = [this] {
        checkOrder();
    };
    connect(from, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, changed);
    connect(to, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, changed);
    // The boxes were filled before the signals were connected, so the opening values need their
    // own check.
    checkOrder();
}

ValueSpan YRangeDialog::range() const
{
    return {from->value(), to->value()};
}

void YRangeDialog::checkOrder()
{
    // The small allowance accepts ends exactly MinimumSpan apart whose difference rounds just
    // below it.
    okButton->setEnabled(to->value() - from->value() >= MinimumSpan - 1e-9);
}
