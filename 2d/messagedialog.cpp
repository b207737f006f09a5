/*
 * Fills a fixed-size form once, in the constructor, from the caller's texts; afterwards the caller
 * may show the rename row, preset its old name and read the typed one back.
 */
#include "messagedialog.h"

#include "ui_messagedialog.h"

MessageDialog::MessageDialog(const QString &title, const QString &mainInfo,
                             const QString &otherInfo, const QString &okText,
                             const QString &cancelText, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::MessageDialog>())
{
    ui->setupUi(this);
    setFixedSize(350, 250);
    setWindowTitle(title.isEmpty() ? tr("Message") : title);

    if (!mainInfo.isEmpty())
        ui->label_MainInfo->setText(mainInfo);
    if (!otherInfo.isEmpty())
        ui->label_OtherInfo->setText(otherInfo);
    ui->label_OtherInfo->setVisible(!otherInfo.isEmpty());
    if (!okText.isEmpty())
        ui->okBtn->setText(okText);
    if (!cancelText.isEmpty())
        ui->cancelBtn->setText(cancelText);
    ui->cancelBtn->setVisible(!cancelText.isEmpty());
    setRenameRowVisible(false);
}

// Defaulted here, where the form class is complete, because the unique_ptr must be able to delete
// it.
MessageDialog::~MessageDialog() = default;

void MessageDialog::setRawText(const QString &text)
{
    ui->rawFreq->setText(text);
}

QString MessageDialog::currentText() const
{
    return ui->currentFreq->text();
}

void MessageDialog::setRenameRowVisible(bool visible)
{
    ui->toLabel->setVisible(visible);
    ui->rawFreq->setVisible(visible);
    ui->currentFreq->setVisible(visible);
}

// setupUi connects this slot by its name, so it must keep matching the button's object name.
void MessageDialog::on_okBtn_clicked()
{
    accept();
}

void MessageDialog::on_cancelBtn_clicked()
{
    // QDialog's close event calls reject(), so this ends like the window's close button.
    close();
}
