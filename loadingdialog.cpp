#include "loadingdialog.h"
#include "ui_loadingdialog.h"

#include <QCloseEvent>
#include <QMovie>

LoadingDialog::LoadingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LoadingDialog)
{
    ui->setupUi(this);
    // Only the spinner and the line show: no frame, no title bar, no background.
    setWindowFlags(Qt::SplashScreen);
    setAttribute(Qt::WA_TranslucentBackground);

    movie = new QMovie(QStringLiteral(":/image/loading.gif"), QByteArray(), this);
    ui->labelMovie->setMovie(movie);
    ui->labelText->setStyleSheet(
        QStringLiteral("QLabel {font-size: 30px; font-weight: bold; color: #FF0000;}"));
    // The movie runs also while the dialog is hidden: decode its few frames once, not at
    // every frame for as long as the program runs.
    movie->setCacheMode(QMovie::CacheAll);
    movie->start();
}

LoadingDialog::~LoadingDialog()
{
    delete ui;
}

QString LoadingDialog::getTaskLabelText() const
{
    return taskLabelText;
}

void LoadingDialog::setTaskLabelText(const QString &text)
{
    taskLabelText = text;
}

void LoadingDialog::setLabelText(const int &time)
{
    // One-pass arg(): a task text that itself holds "%1" or "%2" stays as it is.
    ui->labelText->setText(tr("%1,waiting...%2 s").arg(taskLabelText, QString::number(time)));
}

void LoadingDialog::reject() { }

void LoadingDialog::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::reject();
    event->accept();
}
