#pragma once

#include "droppedfile.h"

#include <QString>
#include <QStringList>

class QMimeData;

// What a drop onto the chart brings: local files, read one by one, or else a text read at once.
struct DropContent
{
    QStringList files;
    QString text;
};

// The local files of a drop's URLs, in their order; without any, the drop's text.
DropContent readDropMime(const QMimeData *data);

// What the operator is told of a dropped file that was not loaded (path as the system writes
// it); empty for one that was loaded or whose read was cancelled.
QString droppedFileWarning(const QString &path, const DroppedFile &read, qint64 maxBytes);

// What is wrong with the line of a refused file (a SeriesFile::Problem), for the operator.
QString seriesFileRefusal(int problem);
