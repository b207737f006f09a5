/*
 * Turns a drop's data into files or text, and a failed read into the words shown to the operator.
 * The chart calls readDropMime on a drop, queues the files it returns, or parses the text when
 * there are none. For a file that comes back without being loaded it asks droppedFileWarning,
 * which for a refused line fills in a phrase from seriesFileRefusal. These are free functions
 * without a tr of their own, so they name the translation context in each call.
 */
#include "dropreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QUrl>

// Its texts are the chart's, translated under the chart's name.
DropContent readDropMime(const QMimeData *data)
{
    DropContent content;
    if (!data)
        return content;
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            // Other URLs, such as web links, are passed over. One local file among them is enough
            // for the drop's text to be left unread.
            if (url.isLocalFile())
                content.files.append(url.toLocalFile());
        }
    }
    if (content.files.isEmpty())
        content.text = data->text();
    return content;
}

QString droppedFileWarning(const QString &path, const DroppedFile &read, qint64 maxBytes)
{
    // In one pass, so that a "%2" in the path or the line stays as it is.
    const QString shownPath = QDir::toNativeSeparators(path);
    switch (read.status) {
    // An empty text tells the caller to show no message at all.
    case DroppedFile::Loaded:
    case DroppedFile::Cancelled:
        return QString();
    case DroppedFile::NotAFile:
        return QCoreApplication::translate("GraphicsBase", "Cannot read %1:\n%2")
            .arg(shownPath, QCoreApplication::translate("GraphicsBase", "It is not a file."));
    // The bound is shown in whole units of 1,048,576 bytes, rounded down: 10,485,760 gives 10, and
    // 1,572,864 gives 1.
    case DroppedFile::TooLarge:
        return QCoreApplication::translate("GraphicsBase",
                                           "%1 is larger than %2 MB and was not loaded.")
            .arg(shownPath)
            .arg(maxBytes / (1024 * 1024));
    case DroppedFile::CannotRead:
        return QCoreApplication::translate("GraphicsBase", "Cannot read %1:\n%2")
            .arg(shownPath, read.error);
    case DroppedFile::Refused:
        if (read.file.status == SeriesFile::NotAPair) {
            return QCoreApplication::translate("GraphicsBase", "Cannot read %1:\nline %2 %3:\n%4")
                .arg(shownPath, QString::number(read.file.line),
                     seriesFileRefusal(read.file.problem), read.file.lineText);
        }
        return QCoreApplication::translate("GraphicsBase", "Cannot read %1:\nit holds no x,y pair.")
            .arg(shownPath);
    }
    // Reached only by a status that is none of the enumerators.
    return QString();
}

QString seriesFileRefusal(int problem)
{
    // Each phrase is the rest of a sentence that begins with the line's number, so a new one has
    // to start with a verb in the same way, in translations too.
    switch (problem) {
    case SeriesFile::OneNumber:
        return QCoreApplication::translate("GraphicsBase",
                                           "holds one number where x and y were expected");
    case SeriesFile::ThirdColumn:
        return QCoreApplication::translate("GraphicsBase",
                                           "holds a third column where only x and y were expected");
    case SeriesFile::SecondHeader:
        return QCoreApplication::translate(
            "GraphicsBase",
            "is a second header: only the line before the first x,y pair may name "
            "the columns");
    // A line "1,5" can mean x 1 and y 5, or the single value 1.5; with one column named above it,
    // the second reading is the likely one.
    case SeriesFile::OneColumnHeader:
        return QCoreApplication::translate(
            "GraphicsBase",
            "reads as x,y, but the header above names one column: a single column "
            "written with decimal commas cannot be drawn; for x and y, name both in "
            "the header or separate them by a semicolon");
    // With commas alone, "1,5,2,5" could be four numbers or the pair 1.5 and 2.5; a semicolon
    // settles it.
    case SeriesFile::CommasOnly:
        return QCoreApplication::translate(
            "GraphicsBase",
            "holds more than two numbers between commas: with decimal commas, "
            "separate x and y by a semicolon");
    case SeriesFile::UnpairedX:
        return QCoreApplication::translate("GraphicsBase",
                                           "is a name and x,y values, but its last x has no y");
    // Takes in every value not named above, so a new problem without a case of its own gets this
    // phrase.
    default:
        return QCoreApplication::translate("GraphicsBase", "holds a field that is not a number");
    }
}
