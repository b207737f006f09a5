/*
 * Gives the application its look at start-up: apply() sets the font, icon and name, then reads the
 * style sheet once and takes both the palette colour and the sheet from that text.
 */
#include "applicationframe.h"

#include "appfolders.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QPalette>

namespace ApplicationFrame {

QString fontFile()
{
    return AppFolders::current().fontFile();
}

QFont applicationFont(const QString &fontPath)
{
    QFont font;
    const int id = QFontDatabase::addApplicationFont(fontPath);
    // An id of -1 means the font did not register; the default family then stays and only the size
    // is set.
    if (id != -1) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            font.setFamily(families.first());
    }
    font.setPixelSize(12);
    return font;
}

QString styleSheetText(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

QColor paletteColour(const QString &styleSheet)
{
    // "QPalette{background:" is 20 characters long, so the seven from there are "#FFFFFF". A
    // change to the start of the sheet, even one added space, shifts them.
    return QColor(styleSheet.mid(20, 7));
}

void apply(QApplication &app)
{
    QApplication::setFont(applicationFont(fontFile()));
    QApplication::setWindowIcon(QIcon(iconResource()));
    QApplication::setApplicationName(QString::fromLatin1(applicationName()));

    QFile sheet(styleSheetResource());
    if (sheet.open(QIODevice::ReadOnly)) {
        const QString text = styleSheetText(sheet.readAll());
        QApplication::setPalette(QPalette(paletteColour(text)));
        app.setStyleSheet(text);
        sheet.close();
    }
}

} // namespace ApplicationFrame
