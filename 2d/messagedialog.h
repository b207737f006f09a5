#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class MessageDialog;
}

// A small modal question: a main text, an optional second text, OK and an optional Cancel, and
// a rename row (a fixed old name, "to", an editable new name) for asking for another name.
// OK accepts; Cancel and the window's close button reject. The buttons carry a frame of their
// own, since a parent's style sheet (the chart's) would otherwise reach them and take theirs.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    // Empty texts keep the form's own texts; an empty other text or Cancel text hides the
    // second text or the Cancel button. The rename row starts hidden.
    MessageDialog(const QString &title, const QString &mainInfo, const QString &otherInfo,
                  const QString &okText, const QString &cancelText, QWidget *parent = nullptr);
    ~MessageDialog() override;

    void setRawText(const QString &text);
    QString currentText() const;
    void setRenameRowVisible(bool visible);

private slots:
    void on_okBtn_clicked();
    void on_cancelBtn_clicked();

private:
    std::unique_ptr<Ui::MessageDialog> ui;
};
