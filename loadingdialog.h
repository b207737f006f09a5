#pragma once

#include <QDialog>
#include <QString>

class QMovie;

namespace Ui {
class LoadingDialog;
}

// The borderless waiting indicator shown while the instrument zeroes or calibrates: a spinner and
// one red line with the task, "waiting..." and the seconds left. It keeps no timer; the owner
// drives the countdown through setLabelText().
class LoadingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LoadingDialog(QWidget *parent = nullptr);
    ~LoadingDialog() override;

    QString getTaskLabelText() const;

public slots:
    // Stored only; the visible line changes at the next setLabelText().
    void setTaskLabelText(const QString &text);
    // Shows "<task>,waiting...<time> s".
    void setLabelText(const int &time);

private:
    Ui::LoadingDialog *ui = nullptr;
    QMovie *movie = nullptr;
    QString taskLabelText;
};
