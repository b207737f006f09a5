#include "wholerowappend.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Writes all of data to fd; the bytes written, and 0 or the errno that stopped it.
int writeAll(int fd, const QByteArray &data, qint64 &written)
{
    written = 0;
    while (written < data.size()) {
        const ssize_t n
            = ::write(fd, data.constData() + written, std::size_t(data.size() - written));
        if (n > 0)
            written += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return n < 0 ? errno : EIO;
    }
    return 0;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

WholeRowAppend::Result WholeRowAppend::append(const QString &path, const QByteArray &header,
                                              const RowAt &rowAt)
{
    Result result;
    QFile file(path);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        result.error = file.errorString();
        return result;
    }
    const int fd = file.handle();
    // The file up to the end of its last whole row: what a failed write is cut back to.
    qint64 whole = file.size();
    QByteArray chunk = whole == 0 ? header : QByteArray();
    std::vector<qint64> rowEnds; // in chunk
    std::size_t next = 0;
    QByteArray row = rowAt(next);
    while (!row.isNull()) {
        rowEnds.clear();
        while (!row.isNull() && (rowEnds.empty() || chunk.size() < chunkBytes)) {
            chunk += row;
            rowEnds.push_back(chunk.size());
            row = rowAt(++next);
        }
        qint64 written = 0;
        const int error = writeAll(fd, chunk, written);
        if (error == 0) {
            whole += chunk.size();
            result.rows += rowEnds.size();
            chunk.clear();
            continue;
        }
        // The rows of this chunk that went in whole stay; a header without a row does not.
        const auto fit = std::size_t(std::upper_bound(rowEnds.begin(), rowEnds.end(), written)
                                     - rowEnds.begin());
        if (fit > 0)
            whole += rowEnds[fit - 1];
        result.rows += fit;
        result.error = systemText(error);
        if (::ftruncate(fd, whole) != 0)
            qWarning().noquote() << QStringLiteral("%1 could not be cut back to its last whole "
                                                   "row: %2")
                                        .arg(path, systemText(errno));
        break;
    }
    file.close();
    if (!existed && result.rows == 0 && QFileInfo(path).size() == 0)
        QFile::remove(path);
    return result;
}
