#pragma once

#include <QGroupBox>
#include <QString>

namespace Ui {
class MetricsOptionsBox;
}

// The options dialog's choice of serving the panel's metrics to Prometheus, in a group of its
// own: off, or the address to serve on.
class MetricsOptionsBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit MetricsOptionsBox(QWidget *parent = nullptr);
    ~MetricsOptionsBox() override;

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
    Ui::MetricsOptionsBox *ui = nullptr;
};
