#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Saves what a widget shows as a picture: PNG for a ".png" name, SVG (vector, through Qt SVG)
// for a ".svg" name. False when the name has neither suffix or the file cannot be written;
// a file that could not be finished is removed, so no half picture is left behind.
bool exportWidgetPicture(QWidget *widget, const QString &path);

// As exportWidgetPicture, with a band above what the widget shows holding the caption's lines,
// dark on white in the widget's font. A line wider than the widget is broken where its parts are
// set apart by three spaces; a part still too wide is cut short in the middle.
bool exportCaptionedPicture(QWidget *widget, const QStringList &caption, const QString &path);
// The height of that band over a widget: its rows and a margin above and below.
int captionBandHeight(const QWidget *widget, const QStringList &caption);

// Writes text to a file as UTF-8, replacing it through a temporary file so that a failed write
// leaves no partial file; false on failure. With byteOrderMark the file begins with the UTF-8
// byte order mark, by which spreadsheets on Windows tell UTF-8 from the local code page.
bool exportText(const QString &text, const QString &path, bool byteOrderMark = false);
