#include "loadingdialog.h"
#include "ui_loadingdialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMovie>

namespace {
const int linePixelSizeLimit = 30;
const int smallestLinePixelSize = 12;
// Kept clear right of the seconds, so that no glyph touches the dialog's edge.
const int lineRightRoom = 6;

QString lineStyle(int pixelSize)
{
    return QStringLiteral("QLabel {font-size: %1px; font-weight: bold; color: #FF0000;}")
        .arg(pixelSize);
}
} // namespace

LoadingDialog::LoadingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LoadingDialog)
{
    ui->setupUi(this);
    // The dialog keeps its size; a line too long for it (a longer task name, another
    // language, another scale) takes a smaller type instead of running off its edge.
    setFixedSize(size());
    // Only the spinner and the line show: no frame, no title bar, no background.
    setWindowFlags(Qt::SplashScreen);
    setAttribute(Qt::WA_TranslucentBackground);

    movie = new QMovie(QStringLiteral(":/image/loading.gif"), QByteArray(), this);
    ui->labelMovie->setMovie(movie);
    linePixelSize = linePixelSizeLimit;
    ui->labelText->setStyleSheet(lineStyle(linePixelSize));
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
    fitLine();
}

void LoadingDialog::fitLine()
{
    QLabel *line = ui->labelText;
    layout()->activate();
    const int room = line->contentsRect().width() - 2 * line->margin() - lineRightRoom;
    QFont font = line->font();
    font.setWeight(QFont::Bold);
    int pixelSize = linePixelSizeLimit;
    for (; pixelSize > smallestLinePixelSize; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).horizontalAdvance(line->text()) <= room)
            break;
    }
    if (pixelSize != linePixelSize) {
        linePixelSize = pixelSize;
        line->setStyleSheet(lineStyle(pixelSize));
    }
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
