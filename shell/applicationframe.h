#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

// The application-wide look: font, icon, name, palette and style sheet, set once at start-up
// before the main window is built. Nothing here can stop the start: a missing font or style
// sheet only leaves Qt's defaults in place.
namespace ApplicationFrame {

inline const char *applicationName()
{
    return "OMX731 Power Meter";
}
// font/Mulinito-Regular.ttf found from the program's folder (AppFolders), not the current one.
QString fontFile();
inline QString styleSheetResource()
{
    return QStringLiteral(":/qss/psblack.css");
}
inline QString iconResource()
{
    return QStringLiteral(":/image/pt.ico");
}

// The family of fontPath (when it registers) at a pixel size of 12.
QFont applicationFont(const QString &fontPath);

// The style sheet as text: its bytes read as Latin-1 up to the first NUL.
QString styleSheetText(const QByteArray &bytes);

// The palette colour is the seven characters from position 20 of the sheet's first rule
// "QPalette{background:#FFFFFF;}"; it is taken by position, not by parsing.
QColor paletteColour(const QString &styleSheet);

// Steps of the start-up that give the application its look, in their order.
void apply(QApplication &app);

} // namespace ApplicationFrame
