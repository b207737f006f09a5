#include "chartexport.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

bool exportWidgetPicture(QWidget *widget, const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return widget->grab().save(path, "PNG");
    if (suffix != QLatin1String("svg"))
        return false;

    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(widget->size());
    generator.setViewBox(widget->rect());
    // The size is written in millimetres at this resolution; at 96 per inch, the CSS pixel,
    // viewers show the drawing at the widget's size (at the default 72 it came out a third
    // larger).
    generator.setResolution(96);
    generator.setTitle(widget->windowTitle());
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    widget->render(&painter);
    const bool finished = painter.end();
    // QSvgGenerator reports no write error; an empty file is the sign that nothing was written.
    if (!finished || QFileInfo(path).size() == 0) {
        QFile::remove(path);
        return false;
    }
    return true;
}

bool exportText(const QString &text, const QString &path, bool byteOrderMark)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    if (byteOrderMark)
        file.write("\xEF\xBB\xBF");
    file.write(text.toUtf8());
    return file.commit();
}
