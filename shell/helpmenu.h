#pragma once

#include <QMenu>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;

// The Help menu at the end of the window's menu bar, with the About box: the program's version,
// Qt's, the identity of the instrument while one is open, and the licences.
class HelpMenu : public QMenu
{
    Q_OBJECT

public:
    // `link` reports the identity through its updateIDN(QString) signal; `linkOpen` says
    // whether it is open now.
    HelpMenu(QMainWindow *window, QObject *link, std::function<bool()> linkOpen);

    // The About box's text (rich text); an empty identity: no instrument open.
    static QString aboutText(const QString &version, const QString &identity);

public slots:
    void showAbout();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void identitySlot(const QString &idn);

private:
    void retranslate();

    QAction *actionAbout = nullptr;
    std::function<bool()> linkOpen;
    QString identity;
};
