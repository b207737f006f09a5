/*
 * Cuts a command line into units and reads each into a ScpiCommand, without knowing which commands
 * exist. parseLine() splits at ';' outside quotes, readUnit() separates the header from the
 * parameters at the first blank, and readHeader() sets the flags and the upper-case mnemonics. A
 * unit that cannot be read stays in the result with its error set, so the caller meets errors in
 * the order of the line.
 */
#include "scpiparser.h"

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

// Splits at separator outside '"' and '\'' strings (a doubled quote stays inside). False when a
// string is left open.
bool splitOutsideQuotes(const QString &text, QChar separator, QStringList &parts)
{
    // Null while outside a string. A doubled quote needs no case of its own: the first closes the
    // string and the second opens it again before a separator can be seen.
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
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return quote.isNull();
}

bool readHeader(const QString &header, ScpiCommand &command)
{
    QString rest = header;
    // One query mark is taken off here; a second one, or one inside the header as in "FREQ?10",
    // fails the character checks below.
    if (rest.endsWith(QLatin1Char('?'))) {
        command.query = true;
        rest.chop(1);
    }
    if (rest.startsWith(QLatin1Char('*'))) {
        command.common = true;
        const QString name = rest.mid(1);
        if (name.isEmpty())
            return false;
        for (const QChar c : name) {
            if (!isLetter(c))
                return false;
        }
        command.mnemonics << rest.toUpper();
        return true;
    }
    if (rest.startsWith(QLatin1Char(':'))) {
        command.absolute = true;
        rest.remove(0, 1);
    }
    const QStringList mnemonics = rest.split(QLatin1Char(':'));
    for (const QString &mnemonic : mnemonics) {
        if (mnemonic.isEmpty() || !isLetter(mnemonic.at(0)))
            return false;
        for (const QChar c : mnemonic) {
            if (!isMnemonicChar(c))
                return false;
        }
        command.mnemonics << mnemonic.toUpper();
    }
    return true;
}

ScpiCommand readUnit(const QString &unit)
{
    ScpiCommand command;
    command.text = unit.trimmed();
    const QString &text = command.text;
    int headerEnd = 0;
    while (headerEnd < text.size() && !isBlank(text.at(headerEnd)))
        ++headerEnd;
    if (!readHeader(text.left(headerEnd), command)) {
        command.error = syntaxError;
        return command;
    }
    const QString parameters = text.mid(headerEnd).trimmed();
    if (parameters.isEmpty())
        return command;
    QStringList parts;
    // The result can be ignored: parseLine() cuts units outside strings and does not hand over the
    // one left open, so the quotes here are closed.
    splitOutsideQuotes(parameters, QLatin1Char(','), parts);
    for (const QString &part : parts) {
        const QString parameter = part.trimmed();
        if (parameter.isEmpty()) {
            command.error = syntaxError;
            return command;
        }
        command.parameters << parameter;
    }
    return command;
}

} // namespace

QVector<ScpiCommand> parseLine(const QByteArray &line)
{
    QByteArray bytes = line;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    const QString text = QString::fromLatin1(bytes);
    QStringList units;
    QVector<ScpiCommand> commands;
    if (!splitOutsideQuotes(text, QLatin1Char(';'), units)) {
        // A string left open swallows the rest of the line: one syntax error for all of it.
        ScpiCommand open;
        open.text = text.trimmed();
        open.error = syntaxError;
        // The units before the open string are still read. From *CLS;FREQ "1;*RST come *CLS and
        // one error; the *RST inside the string is not run.
        for (int i = 0; i + 1 < units.size(); ++i) {
            if (!units.at(i).trimmed().isEmpty())
                commands << readUnit(units.at(i));
        }
        commands << open;
        return commands;
    }
    for (const QString &unit : units) {
        if (!unit.trimmed().isEmpty())
            commands << readUnit(unit);
    }
    return commands;
}

} // namespace ScpiParser
