#pragma once

#include <QGroupBox>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

// An options group that turns serving something on an address on or off: a check box, the
// address (the metrics' form: a port, or an IPv4 address and a port) and a note shown while
// the address cannot be served on. Each kind keeps its own form and texts and hands its three
// controls over once the form is set up.
class ServedAddressBox : public QGroupBox
{
    Q_OBJECT

public:
    // Empty: off.
    void setAddress(const QString &address);
    QString address() const;
    // Off, or an address that can be served on.
    bool isAcceptable() const;

signals:
    void changed();

protected:
    explicit ServedAddressBox(QWidget *parent = nullptr);
    void watch(QCheckBox *on, QLineEdit *addressEdit, QLabel *badAddress);

private slots:
    void updateControls();

private:
    QCheckBox *onBox = nullptr;
    QLineEdit *addressField = nullptr;
    QLabel *badAddressNote = nullptr;
};
