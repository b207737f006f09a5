// The rules that read values out of one reply line: the input is the line as the link receives
// it (decoded, up to its line feed), so it may still end in a carriage return or blanks.
#include "fuzzsupport.h"
#include "instrumentfrequency.h"
#include "replyrules.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

using namespace ReplyRules;

namespace {

const QString queryHeaders[]
    = {idnHeader(),          frequencyHeader(),    offsetHeader(),     powerUnitHeader(),
       measureStateHeader(), averageCountHeader(), measurementHeader()};

bool startsWithAnyCase(const QString &text, const QString &start)
{
    return text.startsWith(start, Qt::CaseInsensitive);
}

bool sameAnyCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value a reply carries when the line is the header's reply: the line with every header
// removed, an empty value for the header alone; nothing for a line without the header.
std::optional<QString> valueOf(const QString &line, const QString &header)
{
    if (sameAnyCase(line, header))
        return QString();
    if (!startsWithAnyCase(line, valueHeader(header)))
        return std::nullopt;
    return QString(line).remove(valueHeader(header), Qt::CaseInsensitive);
}

bool finiteText(const QString &text, double *value = nullptr)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (value)
        *value = number;
    return ok && std::isfinite(number);
}

// The link hands over a line without its end: the carriage return and blanks before the line
// feed go, nothing else does.
void checkLineEnd(const QString &line)
{
    const QString own = withoutLineEnd(line);
    FUZZ_CHECK(line.startsWith(own));
    FUZZ_CHECK(line.mid(own.size()).trimmed().isEmpty());
    FUZZ_CHECK(own.isEmpty() || !own.at(own.size() - 1).isSpace());
}

// A query takes only its own header in any letter case, alone or followed by a space; a setting
// and a procedure pass over exactly the replies known to belong to other commands, and a
// procedure also its bare acknowledgement.
void checkOwnership(const QString &line)
{
    const QString own = withoutLineEnd(line);
    bool otherQuery = false;
    for (const QString &header : queryHeaders) {
        const bool isOwn = sameAnyCase(own, header) || startsWithAnyCase(own, valueHeader(header));
        FUZZ_CHECK(isStaleLine(own, header) == !isOwn);
        otherQuery = otherQuery || startsWithAnyCase(own, header);
    }
    const bool acknowledgement = sameAnyCase(own.trimmed(), QStringLiteral("OK"));
    FUZZ_CHECK(isAcknowledgement(own) == acknowledgement);
    // A procedure waits for a reply: any other line, a result held inside it aside, is passed
    // over, and so are status lines and the replies of other queries.
    const bool reply = startsWithAnyCase(own, QStringLiteral("RETURN:"));
    const bool status = isStatusLine(own);
    FUZZ_CHECK(isStaleLine(own, procedureHeader())
               == ((!reply && procedureResult(own) == ProcedureResult::None) || status
                   || (reply && otherQuery)));
    FUZZ_CHECK(acknowledgement <= isStaleLine(own, procedureHeader()));
    FUZZ_CHECK(isStaleLine(own, QString())
               == (status || otherQuery || startsWithAnyCase(own, procedureHeader())));
}

// A number query gives a finite number only from a line with its header.
void checkNumbers(const QString &line)
{
    const std::optional<QString> frequencyValue = valueOf(line, frequencyHeader());
    const std::optional<InstrumentFrequency> f = frequency(line);
    const std::optional<double> bare = frequencyWithoutUnit(line);
    if (!frequencyValue) {
        FUZZ_CHECK(!f && !bare);
    } else {
        // A number with a unit word, or a bare number: never both, so no unit is dropped or
        // made up.
        FUZZ_CHECK(!(f && bare));
        if (f) {
            FUZZ_CHECK(f->isValid() && std::isfinite(f->value()) && std::isfinite(f->hertz()));
            const QString value = frequencyValue->trimmed();
            FUZZ_CHECK(value.endsWith(f->unitText(), Qt::CaseInsensitive));
            double number = 0;
            FUZZ_CHECK(finiteText(value.chopped(f->unitText().size()), &number));
            // At most its 18 leading digits are held.
            FUZZ_CHECK(std::fabs(f->value() - number) <= 1e-12 * std::fabs(number));
        }
        // And the other way: a plain decimal and a unit word in any letter case is a frequency.
        static const QRegularExpression plainFrequency(
            QStringLiteral("^\\s*([+-]?[0-9]{1,12}(\\.[0-9]{0,3})?)\\s*(Hz|KHz|MHz|GHz)\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch plain = plainFrequency.match(*frequencyValue);
        if (plain.hasMatch()) {
            const std::optional<InstrumentFrequency::Unit> unit
                = InstrumentFrequency::unitFromText(plain.captured(3));
            FUZZ_CHECK(f && unit && f->unit() == *unit);
            FUZZ_CHECK(f->value() == plain.captured(1).toDouble());
        }
        if (bare) {
            double number = 0;
            FUZZ_CHECK(finiteText(*frequencyValue, &number));
            FUZZ_CHECK(fuzzsupport::sameNumber(*bare, number));
        }
    }

    const std::optional<double> offs = offset(line);
    if (!valueOf(line, offsetHeader()))
        FUZZ_CHECK(!offs);
    else if (offs)
        FUZZ_CHECK(std::isfinite(*offs));

    const std::optional<QString> countValue = valueOf(line, averageCountHeader());
    const std::optional<int> count = averageCount(line);
    if (!countValue) {
        FUZZ_CHECK(!count);
    } else {
        bool ok = false;
        const int expected = countValue->toInt(&ok);
        FUZZ_CHECK(count.has_value() == ok);
        FUZZ_CHECK(!count || *count == expected);
    }
}

// A text reply is passed on whole, less its header when the line starts with it; a known word
// in any letter case is given in the instrument's own spelling.
void checkTexts(const QString &line)
{
    const QString id = identity(line);
    FUZZ_CHECK(id.size() <= line.size());
    FUZZ_CHECK(!id.contains(QLatin1Char('\n')));
    if (!line.contains(idnHeader(), Qt::CaseInsensitive))
        FUZZ_CHECK(id == line);

    const auto checkWord
        = [&line](const QString &result, const QString &header,
                  std::initializer_list<std::pair<const char *, const char *>> words) {
              const QString text = valueOf(line, header).value_or(line);
              for (const auto &word : words) {
                  if (sameAnyCase(text.trimmed(), QLatin1String(word.second))) {
                      FUZZ_CHECK(result == QLatin1String(word.first));
                      return;
                  }
              }
              FUZZ_CHECK(result == text);
          };
    checkWord(powerUnit(line), powerUnitHeader(), {{"dBm", "dBm"}, {"W", "W"}});
    checkWord(measureState(line), measureStateHeader(),
              {{"ON", "ON"}, {"ON", "1"}, {"OFF", "OFF"}, {"OFF", "0"}});
}

// A usable measurement exactly when the line has its header, one comma after it and a finite
// number, "dBm" aside, before it; the display text is the rest without its line end.
void checkMeasurement(const QString &line)
{
    const PowerReading reading = measurement(line);
    const std::optional<QString> fields = startsWithAnyCase(line, valueHeader(measurementHeader()))
        ? valueOf(line, measurementHeader())
        : std::nullopt;
    double number = 0;
    const bool usable = fields && fields->count(QLatin1Char(',')) == 1
        && finiteText(fields->section(QLatin1Char(','), 0, 0)
                          .remove(QStringLiteral("dBm"), Qt::CaseInsensitive),
                      &number);
    if (!usable) {
        FUZZ_CHECK(reading.dialValue == 100.0);
        FUZZ_CHECK(reading.text.isEmpty());
        return;
    }
    FUZZ_CHECK(fuzzsupport::sameNumber(reading.dialValue, number));
    FUZZ_CHECK(reading.text == withoutLineEnd(fields->section(QLatin1Char(','), 1)));
}

// A procedure result only from its text, in any letter case, a calibration's before a zero's.
void checkProcedureResult(const QString &line)
{
    const auto holds = [&line](const char *text) {
        return line.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    const bool calibrationOk = holds("RETURN:CAL:OK");
    const bool calibrationFail = holds("RETURN:CAL:FAIL");
    const bool zeroOk = holds("RETURN:CAL:ZERO:OK");
    const bool zeroFail = holds("RETURN:CAL:ZERO:FAIL");
    switch (procedureResult(line)) {
    case ProcedureResult::None:
        FUZZ_CHECK(!calibrationOk && !calibrationFail && !zeroOk && !zeroFail);
        break;
    case ProcedureResult::CalibrationSucceeded:
        FUZZ_CHECK(calibrationOk);
        break;
    case ProcedureResult::CalibrationFailed:
        FUZZ_CHECK(calibrationFail && !calibrationOk);
        break;
    case ProcedureResult::ZeroSucceeded:
        FUZZ_CHECK(zeroOk && !calibrationOk && !calibrationFail);
        break;
    case ProcedureResult::ZeroFailed:
        FUZZ_CHECK(zeroFail && !zeroOk && !calibrationOk && !calibrationFail);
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
    // The link reads a line decoded as UTF-8, up to a NUL and its line feed.
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const int nul = bytes.indexOf('\0');
    const QString line = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul)).section('\n', 0, 0);
    checkLineEnd(line);
    checkOwnership(line);
    checkNumbers(line);
    checkTexts(line);
    checkMeasurement(line);
    checkProcedureResult(line);
    // "OK" as a word, in any letter case.
    FUZZ_CHECK(confirmsSetting(line)
               == QRegularExpression(QStringLiteral("\\bok\\b"),
                                     QRegularExpression::CaseInsensitiveOption)
                      .match(line)
                      .hasMatch());
    return 0;
}
