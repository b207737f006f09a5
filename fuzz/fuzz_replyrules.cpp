// The rules that read values out of one reply line: the input is the line as the link hands it
// over (decoded, without its line end).
#include "fuzzsupport.h"
#include "replyrules.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

using namespace ReplyRules;

namespace {

const QString queryHeaders[]
    = {idnHeader(),          frequencyHeader(),    offsetHeader(),     powerUnitHeader(),
       measureStateHeader(), averageCountHeader(), measurementHeader()};

// A query takes only a line that is its header, alone or followed by a space.
void checkOwnership(const QString &line)
{
    const bool isReply = line.startsWith(QLatin1String("RETURN:"));
    for (const QString &header : queryHeaders) {
        const bool taken = !isStaleLine(line, header);
        FUZZ_CHECK(taken == (line == header || line.startsWith(valueHeader(header))));
    }
    // A setting and a procedure are never answered by another query's reply.
    for (const QString &header : {QString(), procedureHeader()}) {
        if (!isStaleLine(line, header))
            continue;
        FUZZ_CHECK(isReply);
        bool knownOther = false;
        for (const QString &other : queryHeaders)
            knownOther = knownOther || line.startsWith(other);
        if (header.isEmpty())
            knownOther = knownOther || line.startsWith(procedureHeader());
        FUZZ_CHECK(knownOther);
    }
}

// A number query gives a finite number only from a line with its header.
void checkNumbers(const QString &line)
{
    const std::optional<Frequency> f = frequency(line);
    if (!line.startsWith(valueHeader(frequencyHeader()))) {
        FUZZ_CHECK(!f);
    } else if (f) {
        FUZZ_CHECK(f->unit.size() <= 3);
        FUZZ_CHECK(std::isfinite(f->value));
        // Every header is removed before the unit is taken, also one in the middle.
        if (!f->unit.isEmpty())
            FUZZ_CHECK(QString(line).remove(valueHeader(frequencyHeader())).endsWith(f->unit));
    }

    const std::optional<double> offs = offset(line);
    if (!line.startsWith(valueHeader(offsetHeader())))
        FUZZ_CHECK(!offs);
    else if (offs)
        FUZZ_CHECK(std::isfinite(*offs));
    const std::optional<int> count = averageCount(line);
    if (!line.startsWith(valueHeader(averageCountHeader())))
        FUZZ_CHECK(!count);
    else if (count)
        FUZZ_CHECK(*count == QString(line).remove(valueHeader(averageCountHeader())).toInt());
}

void checkTexts(const QString &line)
{
    const QString id = identity(line);
    FUZZ_CHECK(id.size() <= line.size());
    FUZZ_CHECK(!id.contains(QLatin1Char('\n')));
    if (!line.contains(valueHeader(idnHeader())))
        FUZZ_CHECK(id == QString(line).remove(QLatin1Char('\n')));

    // A text reply is passed on whole, less its header wherever it stands when the line starts
    // with it.
    const auto expectedText = [&line](const QString &header) {
        return line.startsWith(valueHeader(header)) ? QString(line).remove(valueHeader(header))
                                                    : line;
    };
    FUZZ_CHECK(powerUnit(line) == expectedText(powerUnitHeader()));
    FUZZ_CHECK(measureState(line) == expectedText(measureStateHeader()));
}

void checkMeasurement(const QString &line)
{
    const PowerReading reading = measurement(line);
    const QString plain = QString(line).remove(QLatin1Char('\n'));
    const bool ownReply = plain.startsWith(valueHeader(measurementHeader()));
    // The header holds no comma, so a usable reply is one with exactly one comma after it and
    // a finite number before it.
    // Every header is removed, also one inside the display text.
    const QString fields = QString(plain).remove(valueHeader(measurementHeader()));
    bool isNumber = false;
    const double number
        = fields.section(QLatin1Char(','), 0, 0).remove(QStringLiteral("dBm")).toDouble(&isNumber);
    const bool usable
        = ownReply && plain.count(QLatin1Char(',')) == 1 && isNumber && std::isfinite(number);
    if (!usable) {
        FUZZ_CHECK(reading.dialValue == 100.0);
        FUZZ_CHECK(reading.text.isEmpty());
        return;
    }
    const QString display = fields.mid(fields.indexOf(QLatin1Char(',')) + 1);
    FUZZ_CHECK(fuzzsupport::sameNumber(reading.dialValue, number));
    FUZZ_CHECK(reading.text == display);
}

void checkProcedureResult(const QString &line)
{
    const ProcedureResult result = procedureResult(line);
    const bool calibration = line.contains(QLatin1String("RETURN:CAL:OK"))
        || line.contains(QLatin1String("RETURN:CAL:FAIL"));
    switch (result) {
    case ProcedureResult::None:
        FUZZ_CHECK(!line.contains(procedureHeader()) || !calibration);
        FUZZ_CHECK(!line.contains(QLatin1String("RETURN:CAL:ZERO:OK")));
        FUZZ_CHECK(!line.contains(QLatin1String("RETURN:CAL:ZERO:FAIL")));
        break;
    case ProcedureResult::CalibrationSucceeded:
    case ProcedureResult::CalibrationFailed:
        FUZZ_CHECK(calibration);
        break;
    case ProcedureResult::ZeroSucceeded:
    case ProcedureResult::ZeroFailed:
        FUZZ_CHECK(!calibration);
        FUZZ_CHECK(line.contains(QLatin1String("RETURN:CAL:ZERO:")));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // The link hands over a line decoded as UTF-8, up to a NUL and without its line end.
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const int nul = bytes.indexOf('\0');
    const QString line = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul)).section('\n', 0, 0);
    checkOwnership(line);
    checkNumbers(line);
    checkTexts(line);
    checkMeasurement(line);
    checkProcedureResult(line);
    FUZZ_CHECK(confirmsSetting(line) == line.contains(QLatin1String("OK")));
    return 0;
}
