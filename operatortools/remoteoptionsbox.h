#pragma once

#include <QGroupBox>
#include <QString>

namespace Ui {
class RemoteOptionsBox;
}

// The options dialog's choice of serving the instrument to lab scripts over SCPI, in a group of
// its own: off, or the address to serve on (the metrics' form of address).
class RemoteOptionsBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit RemoteOptionsBox(QWidget *parent = nullptr);
    ~RemoteOptionsBox() override;

    // Empty: off.
    void setAddress(const QString &address);
    QString address() const;
    // Off, or an address that can be served on.
    bool isAcceptable() const;

signals:
    void changed();

private slots:
    void updateControls();

private:
    Ui::RemoteOptionsBox *ui = nullptr;
};
