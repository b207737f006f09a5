#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

class QCloseEvent;

namespace Ui {
class ConnectDialog;
}

// The operator's choice of serial port and baud rate. Connect hands the choice out through
// openPort(); opening the port is the receiver's job, the dialog talks to no link itself.
class ConnectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectDialog(QWidget *parent = nullptr);
    ~ConnectDialog() override;

    // Lists the ports present now, as the Refresh button does. The dialog lists none by itself
    // when made: its owner fills it from the listing it shares.
    void refreshPorts();
    // Replaces the port list with present. The current choice stays when it is still present
    // or was typed by the operator; a listed choice that vanished falls back to the first entry.
    // Each port's tool tip is its description, as listed now or as given.
    void refreshPorts(const QStringList &present);
    void refreshPorts(const QStringList &present, const QHash<QString, QString> &descriptions);

    // Texts in the language now installed; called on a language switch.
    void retranslate();

signals:
    void openPort(QString port, int baudRate);

protected:
    // Closing from the frame only hides the dialog; nothing is emitted.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_accept_clicked();
    void on_cancel_clicked();
    void on_btnUpdate_clicked();

private:
    Ui::ConnectDialog *ui = nullptr;
};
