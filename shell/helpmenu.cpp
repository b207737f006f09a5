/*
 * Builds the Help menu, adds it to the window's menu bar and shows the About box. The last
 * identity the link reported is stored as it arrives, and showAbout() uses it only if the link is
 * open at that moment. Texts are set in retranslate(), both at construction and at each language
 * change.
 */
#include "helpmenu.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

HelpMenu::HelpMenu(QMainWindow *window, QObject *link, std::function<bool()> linkOpen)
    : QMenu(window)
    , linkOpen(std::move(linkOpen))
{
    setObjectName(QStringLiteral("menuHelp"));
    actionAbout = addAction(QString(), this, SLOT(showAbout()));
    actionAbout->setObjectName(QStringLiteral("actionAbout"));
    actionAbout->setMenuRole(QAction::AboutRole);
    // Connected by name because link is known only as a QObject; a wrong signature shows up at run
    // time, not when compiling.
    connect(link, SIGNAL(updateIDN(QString)), this, SLOT(identitySlot(QString)));
    window->menuBar()->addMenu(this);
    retranslate();
}

QString HelpMenu::aboutText(const QString &version, const QString &identity)
{
    // The identity comes from the instrument and lands in rich text, so "<" and "&" in it are
    // escaped.
    const QString instrument = identity.isEmpty()
        ? tr("No instrument open.")
        : tr("Instrument: %1").arg(identity.toHtmlEscaped());
    // One arg() call with all six strings replaces the markers in a single pass, so a "%4" inside
    // an inserted text stays as it is.
    return QStringLiteral("<h3>%1</h3><p>%2<br>%3</p><p>%4</p><p>%5</p><p>%6</p>")
        .arg(tr("OMX731 Power Meter"), tr("Version %1").arg(version),
             tr("Qt %1 (built with Qt %2)")
                 .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)),
             instrument,
             tr("Proprietary software: copyright the OMX731 panel developers, all rights "
                "reserved."),
             tr("Qt is used under the GNU LGPL version 3; the application font, DejaVu Sans, "
                "under the Bitstream Vera font licence."));
}

void HelpMenu::showAbout()
{
    // An empty linkOpen counts as closed; calling it would throw. The stored identity outlives the
    // connection, hence the question each time.
    const bool open = linkOpen && linkOpen();
    QMessageBox::about(parentWidget(), tr("About OMX731 Power Meter"),
                       aboutText(QStringLiteral(OMX_VERSION), open ? identity : QString()));
}

void HelpMenu::identitySlot(const QString &idn)
{
    identity = idn.trimmed();
}

void HelpMenu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMenu::changeEvent(event);
}

void HelpMenu::retranslate()
{
    setTitle(tr("&Help"));
    actionAbout->setText(tr("&About OMX731 Power Meter..."));
}
