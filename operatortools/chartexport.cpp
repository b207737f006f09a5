#include "chartexport.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

namespace {

const int captionMargin = 6;

// The caption's lines as drawn width wide: a line that is wider is broken where its parts are
// set apart ("   "), and a part that is still too wide is cut short in the middle.
QStringList captionRows(const QWidget *widget, const QStringList &caption, int width)
{
    const QFontMetrics metrics(widget->font());
    const int room = width - 2 * captionMargin;
    const QString gap = QStringLiteral("   ");
    QStringList rows;
    for (const QString &line : caption) {
        QString row;
        for (const QString &part : line.split(gap)) {
            const QString longer = row.isEmpty() ? part : row + gap + part;
            if (row.isEmpty() || metrics.horizontalAdvance(longer) <= room) {
                row = longer;
                continue;
            }
            rows << row;
            row = part;
        }
        rows << row;
    }
    for (QString &row : rows)
        row = metrics.elidedText(row, Qt::ElideMiddle, room);
    return rows;
}

// The caption over the top band of a picture width wide.
void paintCaption(QPainter &painter, const QWidget *widget, const QStringList &rows, int width)
{
    const QFontMetrics metrics(widget->font());
    painter.fillRect(
        QRect(0, 0, width, 2 * captionMargin + int(rows.size()) * metrics.lineSpacing()),
        Qt::white);
    painter.setFont(widget->font());
    painter.setPen(QColor(0x20, 0x20, 0x20));
    int baseline = captionMargin + metrics.ascent();
    for (const QString &row : rows) {
        painter.drawText(captionMargin, baseline, row);
        baseline += metrics.lineSpacing();
    }
}

// Writes the picture, PNG or SVG by the name's suffix, with a caption band of band pixels above
// what the widget shows (none for 0).
bool writePicture(QWidget *widget, const QStringList &caption, const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QStringList rows = captionRows(widget, caption, widget->width());
    const int band = caption.isEmpty() ? 0 : captionBandHeight(widget, caption);
    const QSize size(widget->width(), widget->height() + band);
    if (suffix == QLatin1String("png")) {
        const QPixmap shown = widget->grab();
        if (band == 0)
            return shown.save(path, "PNG");
        // At the screen's pixel ratio, as the widget's own grab.
        QImage image(size * shown.devicePixelRatio(), QImage::Format_RGB32);
        image.setDevicePixelRatio(shown.devicePixelRatio());
        image.fill(Qt::white);
        QPainter painter(&image);
        paintCaption(painter, widget, rows, size.width());
        painter.drawPixmap(0, band, shown);
        painter.end();
        return image.save(path, "PNG");
    }
    if (suffix != QLatin1String("svg"))
        return false;

    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The size is written in millimetres at this resolution; at 96 per inch, the CSS pixel,
    // viewers show the drawing at the widget's size (at the default 72 it came out a third
    // larger).
    generator.setResolution(96);
    generator.setTitle(widget->windowTitle());
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    if (band > 0) {
        paintCaption(painter, widget, rows, size.width());
        painter.translate(0, band);
    }
    widget->render(&painter);
    const bool finished = painter.end();
    // QSvgGenerator reports no write error; an empty file is the sign that nothing was written.
    if (!finished || QFileInfo(path).size() == 0) {
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace

bool exportWidgetPicture(QWidget *widget, const QString &path)
{
    return writePicture(widget, QStringList(), path);
}

bool exportCaptionedPicture(QWidget *widget, const QStringList &caption, const QString &path)
{
    return writePicture(widget, caption, path);
}

int captionBandHeight(const QWidget *widget, const QStringList &caption)
{
    const int rows = int(captionRows(widget, caption, widget->width()).size());
    return 2 * captionMargin + rows * QFontMetrics(widget->font()).lineSpacing();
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
