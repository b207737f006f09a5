#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// One point of an offset table: a frequency and the loss of the path there.
struct OffsetPoint
{
    double hz = 0.0;
    double lossDb = 0.0;
};

// The loss of what sits between the source and the sensor (a cable, an attenuator, a coupler)
// against frequency, as the offset the instrument adds to its reading. Points are finite, in
// strictly rising frequency; between two points the loss is linear in frequency, outside the
// table it is the nearest end value.
class OffsetTable
{
public:
    enum class Kind {
        Columns, // a CSV or tab-separated file: the loss as written
        Touchstone, // a two-port file: the insertion loss, -S21 in dB
        S21Columns, // a CSV whose header names S21 or a gain: the loss is -S21 in dB
    };

    struct Loss
    {
        double dB = 0.0;
        bool outside = false; // below the first or above the last point: an end value
    };

    OffsetTable() = default;
    OffsetTable(QVector<OffsetPoint> points, Kind kind);

    bool isEmpty() const { return table.isEmpty(); }
    const QVector<OffsetPoint> &points() const { return table; }
    Kind kind() const { return fileKind; }
    double lowestHz() const;
    double highestHz() const;
    double lowestLossDb() const;
    double highestLossDb() const;

    // Meaningless for an empty table.
    Loss lossAt(double hz) const;

    // The file it came from, absolute; empty for a table built in memory.
    QString path;
    // The header of the column a column table's loss came from when it is not the second, as
    // in a network analyser's export ("S21(dB)" after "S11(dB)"); empty otherwise.
    QString lossColumn;

private:
    QVector<OffsetPoint> table;
    Kind fileKind = Kind::Columns;
};

// A file read as an offset table, or why not: the line (from 1; 0 for the file as a whole) and
// a translated reason.
struct OffsetTableRead
{
    std::optional<OffsetTable> table;
    int line = 0;
    QString reason;
};

// A CSV or tab-separated table: frequency and loss in dB, one pair a line, the frequency unit
// ("Hz", "kHz", "MHz", "GHz") in a header such as "Frequency (MHz),Loss (dB)" or in a third
// column; lines beginning "#" are comments. Fields separated by semicolons or tabs may carry a
// decimal comma, as spreadsheets in many locales write them ("2,4;1,36"). A header whose second
// column names S21 or a gain ("Freq(Hz),S21(dB)") gives S21: the loss is its negative. Where the
// second names S11, S12 or S22 ("Freq(Hz),S11(dB),S21(dB),S12(dB),S22(dB)"), the first column
// naming S21 in dB gives it. Only the frequency and the loss decide whether a line is usable:
// further columns may hold anything (0, nothing, "nan", "-inf", a quoted note).
OffsetTableRead parseColumnTable(const QByteArray &content);
// A Touchstone two-port file, version 1 (.s2p) or 2 (.ts): the option line
// "# <unit> S <DB|MA|RI> R <ohms>..." in any order and case, one reference a port allowed; "!"
// comments; nine numbers a frequency, on one line or over several; the keywords of version 2
// ("[Reference]" with its values on the same or the next line, "[Matrix Format]", "[Noise
// Data]", "[End]"). The loss is -S21 in dB. Only the frequency and the S21 values the format
// needs (in DB and MA its magnitude, in RI both parts) must be finite numbers; the other
// parameters, unmeasured ones written as "nan", "-inf" or a word among them, are only counted.
OffsetTableRead parseTouchstone(const QByteArray &content);
// Reads a file: Touchstone for a name ending ".s2p" or ".ts", a column table otherwise; a
// Touchstone file of another port count (".s1p", ".s3p", ...) is refused by its name. The
// table keeps the file's absolute path.
OffsetTableRead readOffsetTableFile(const QString &path);

// A frequency for the operator: the largest unit that keeps it at 1 or more, six digits.
QString frequencyText(double hz);

// The table chosen in the operator tools' settings file (key OffsetTable/path); empty for none.
QString loadOffsetTablePath(const QString &settingsFolder);
// Stores the chosen table's path (empty: no table); false when the file could not be written.
bool saveOffsetTablePath(const QString &settingsFolder, const QString &path);
