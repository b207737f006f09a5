#pragma once

#include <QString>

class QWidget;

// Saves what a widget shows as a picture: PNG for a ".png" name, SVG (vector, through Qt SVG)
// for a ".svg" name. False when the name has neither suffix or the file cannot be written;
// a file that could not be finished is removed, so no half picture is left behind.
bool exportWidgetPicture(QWidget *widget, const QString &path);

// Writes text to a file as UTF-8, replacing it through a temporary file so that a failed write
// leaves no partial file; false on failure. With byteOrderMark the file begins with the UTF-8
// byte order mark, by which spreadsheets on Windows tell UTF-8 from the local code page.
bool exportText(const QString &text, const QString &path, bool byteOrderMark = false);
