#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QMovie;

namespace Ui {
class LoadingDialog;
}

// The borderless waiting indicator shown while the instrument zeroes or calibrates: a spinner and
// one red line with the task, "waiting..." and the seconds left. It keeps no timer; the owner
// drives the countdown through setLabelText() and alone ends the wait, with close(): Escape and
// the window system's close requests are ignored, since a wait given up unseen would leave the
// countdown running and the instrument's result to whatever exchange came next.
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
    // Shows "<task>,waiting...<time> s", in a smaller type where the line would not fit whole.
    void setLabelText(const int &time);
    // Does nothing: Escape lands here.
    void reject() override;

protected:
    // A spontaneous close event is the window system's request and is ignored; close() called
    // by the owner hides the dialog and ends its exec().
    void closeEvent(QCloseEvent *event) override;

private:
    void fitLine();

    Ui::LoadingDialog *ui = nullptr;
    int linePixelSize = 0;
    QMovie *movie = nullptr;
    QString taskLabelText;
};
