#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

// Appends rows to a file so that each goes in whole or not at all. The bytes go straight to the
// file, unbuffered, so a write that fails (a full disk, a file size limit) is known at once and
// where: the file is cut back to the end of its last whole row, and the reason is the system's
// ("No space left on device"). A file this call made is removed again when no row went in.
class WholeRowAppend
{
public:
    struct Result
    {
        std::size_t rows = 0; // how many of the rows, from the first, are in the file whole
        QString error; // why the rest are not; empty when all went in
    };
    // Row i, one whole line; a null array past the last. Asked for only as far as the writes get.
    using RowAt = std::function<QByteArray(std::size_t)>;

    // Appends rowAt(0), rowAt(1), ... with header first into an empty file.
    static Result append(const QString &path, const QByteArray &header, const RowAt &rowAt);

    // Bytes handed to the system in one write: large enough for a day of rows in a few calls,
    // small enough not to copy a whole backlog at every attempt on a full disk.
    static constexpr int chunkBytes = 64 * 1024;
};
