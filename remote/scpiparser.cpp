#include "scpiparser.h"

#include <QStringView>
#include <QVarLengthArray>

namespace ScpiParser {

namespace {

const int syntaxError = -102;

// ASCII letters only: QChar::isLetter() would also accept accented Latin-1 letters.
bool isLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isMnemonicChar(QChar c)
{
    return isLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The pieces of a line are views into its one string: a copy is made only of what a command
// keeps (its text, mnemonics and parameters), not of every part on the way.
using Views = QVarLengthArray<QStringView, 8>;

// Splits at separator outside '"' and '\'' strings (a doubled quote stays inside). False when a
// string is left open.
bool splitOutsideQuotes(QStringView text, QChar separator, Views &parts)
{
    QChar quote;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == separator) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return quote.isNull();
}

bool readHeader(QStringView header, ScpiCommand &command)
{
    QStringView rest = header;
    if (rest.endsWith(QLatin1Char('?'))) {
        command.query = true;
        rest = rest.chopped(1);
    }
    if (rest.startsWith(QLatin1Char('*'))) {
        command.common = true;
        const QStringView name = rest.mid(1);
        if (name.isEmpty())
            return false;
        for (const QChar c : name) {
            if (!isLetter(c))
                return false;
        }
        command.mnemonics << rest.toString().toUpper();
        return true;
    }
    if (rest.startsWith(QLatin1Char(':'))) {
        command.absolute = true;
        rest = rest.mid(1);
    }
    // An empty mnemonic (a colon doubled or at an end) is no header.
    for (const QStringView mnemonic : rest.split(QLatin1Char(':'))) {
        if (mnemonic.isEmpty() || !isLetter(mnemonic.at(0)))
            return false;
        for (const QChar c : mnemonic) {
            if (!isMnemonicChar(c))
                return false;
        }
        command.mnemonics << mnemonic.toString().toUpper();
    }
    return true;
}

ScpiCommand readUnit(QStringView unit)
{
    ScpiCommand command;
    const QStringView text = unit.trimmed();
    command.text = text.toString();
    int headerEnd = 0;
    while (headerEnd < text.size() && !isBlank(text.at(headerEnd)))
        ++headerEnd;
    if (!readHeader(text.left(headerEnd), command)) {
        command.error = syntaxError;
        return command;
    }
    const QStringView parameters = text.mid(headerEnd).trimmed();
    if (parameters.isEmpty())
        return command;
    Views parts;
    splitOutsideQuotes(parameters, QLatin1Char(','), parts);
    for (const QStringView part : parts) {
        const QStringView parameter = part.trimmed();
        if (parameter.isEmpty()) {
            command.error = syntaxError;
            return command;
        }
        command.parameters << parameter.toString();
    }
    return command;
}

} // namespace

QVector<ScpiCommand> parseLine(const QByteArray &line)
{
    const int size = line.endsWith('\r') ? line.size() - 1 : line.size();
    const QString text = QString::fromLatin1(line.constData(), size);
    Views units;
    QVector<ScpiCommand> commands;
    if (!splitOutsideQuotes(text, QLatin1Char(';'), units)) {
        // A string left open swallows the rest of the line: one syntax error for all of it.
        ScpiCommand open;
        open.text = text.trimmed();
        open.error = syntaxError;
        for (int i = 0; i + 1 < units.size(); ++i) {
            if (!units.at(i).trimmed().isEmpty())
                commands << readUnit(units.at(i));
        }
        commands << open;
        return commands;
    }
    for (const QStringView unit : units) {
        if (!unit.trimmed().isEmpty())
            commands << readUnit(unit);
    }
    return commands;
}

} // namespace ScpiParser
