/*
 * Finds the table entry for a parsed header and tells the caller which handler to call, whether a
 * parameter is allowed and which path the next unit starts from. One table holds every command;
 * its patterns are split into nodes on first use, and find walks them in table order, so the first
 * match wins. match tries the current path before the root, while the lookups by Id read the same
 * table directly.
 */
#include "scpicommandset.h"

#include <QVector>

namespace ScpiCommandSet {

namespace {

// Bit flags: Both is Query | Setting, so a single & tests for either form.
enum Form { Query = 1, Setting = 2, Both = 3 };

// Which forms take a parameter.
enum Takes { NoParameter = 0, SettingValue = 1, QueryLimit = 2 };

struct Entry
{
    const char *pattern; // long forms, optional nodes in brackets
    Id id;
    int forms;
    bool changes;
    Handler handler;
    int takes;
};

using H = ScpiHandlers;

// The order counts: find returns the first entry that fits, and entryOf falls back on the first
// row.
const Entry entries[] = {
    {"*IDN", Id::Idn, Query, false, &H::identify, NoParameter},
    {"*RST", Id::Rst, Setting, false, &H::reset, NoParameter},
    {"*CLS", Id::Cls, Setting, false, &H::clearStatus, NoParameter},
    {"*ESE", Id::Ese, Both, false, &H::eventEnable, SettingValue},
    {"*ESR", Id::Esr, Query, false, &H::eventStatus, NoParameter},
    {"*STB", Id::Stb, Query, false, &H::statusByte, NoParameter},
    {"*SRE", Id::Sre, Both, false, &H::serviceRequestEnable, SettingValue},
    {"*OPC", Id::Opc, Both, false, &H::operationComplete, NoParameter},
    {"*WAI", Id::Wai, Setting, false, &H::waitToContinue, NoParameter},
    {"*TST", Id::Tst, Query, false, &H::selfTest, NoParameter},
    {"SYSTem:ERRor[:NEXT]", Id::ErrorNext, Query, false, &H::nextError, NoParameter},
    {"SYSTem:VERSion", Id::Version, Query, false, &H::version, NoParameter},
    {"FETCh[:POWer]", Id::Fetch, Query, false, &H::fetch, NoParameter},
    {"READ[:POWer]", Id::Read, Query, false, &H::read, NoParameter},
    {"MEASure[:POWer]", Id::Measure, Query, false, &H::read, NoParameter},
    {"[SENSe:]FREQuency[:CW]", Id::Frequency, Both, true, &H::frequency, SettingValue | QueryLimit},
    {"[SENSe:]CORRection:OFFSet", Id::Offset, Both, true, &H::offset, SettingValue | QueryLimit},
    {"[SENSe:]AVERage:COUNt", Id::Averaging, Both, true, &H::averaging, SettingValue | QueryLimit},
    {"CALCulate:RELative[:STATe]", Id::Relative, Both, true, &H::relative, SettingValue},
    {"UNIT:POWer", Id::PowerUnit, Both, true, &H::powerUnit, SettingValue},
    {"CALibration:ZERO:AUTO", Id::Zero, Setting, true, &H::zero, SettingValue},
    {"CALibration[:ALL]", Id::Calibrate, Setting, true, &H::calibrate, NoParameter},
    {"SYSTem:LOCK:REQuest", Id::LockRequest, Query, false, &H::lockRequest, NoParameter},
    {"SYSTem:LOCK:RELease", Id::LockRelease, Setting, false, &H::lockRelease, NoParameter},
    {"SYSTem:LOCK:OWNer", Id::LockOwner, Query, false, &H::lockOwner, NoParameter},
};

struct Node
{
    QString longForm; // upper case
    QString shortForm;
    bool optional;
};

// Once the colon is moved out of the bracket, "[SENSe:]FREQuency:[CW]" splits into "[SENSe",
// "]FREQuency" and "[CW]". Only a leading '[' marks a node optional, so the stray ']' leaves
// FREQuency required.
QVector<Node> nodesOf(const char *pattern)
{
    QVector<Node> nodes;
    QString text = QString::fromLatin1(pattern);
    // "[SENSe:]FREQuency[:CW]": brackets around a node with its colon.
    text.replace(QLatin1String("[:"), QLatin1String(":["));
    for (QString part : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const bool optional = part.startsWith(QLatin1Char('['));
        part.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        QString shortForm;
        // Dropping just the lower-case letters keeps the '*' of a common command, so "*IDN" is its
        // own short form.
        for (const QChar c : part) {
            if (!c.isLower())
                shortForm += c;
        }
        nodes.append({part.toUpper(), shortForm, optional});
    }
    return nodes;
}

struct CompiledEntry
{
    Entry entry;
    QVector<Node> nodes;
};

const QVector<CompiledEntry> &compiled()
{
    // Built once and never changed afterwards, so the entry pointers that find returns stay valid.
    static const QVector<CompiledEntry> table = [] {
        QVector<CompiledEntry> result;
        for (const Entry &entry : entries)
            result.append({entry, nodesOf(entry.pattern)});
        return result;
    }();
    return table;
}

// Tries to use up a mnemonic on this node first, then to skip the node if it is optional; both
// lists must end together. For FREQ against [SENSe:]FREQuency[:CW], SENSe is skipped, FREQ fits,
// CW is skipped, and the match holds. The comparison is exact, so mnemonics must arrive in upper
// case.
bool matches(const QVector<Node> &nodes, int node, const QStringList &mnemonics, int at)
{
    if (node == nodes.size())
        return at == mnemonics.size();
    const Node &n = nodes.at(node);
    if (at < mnemonics.size() && (mnemonics.at(at) == n.shortForm || mnemonics.at(at) == n.longForm)
        && matches(nodes, node + 1, mnemonics, at + 1))
        return true;
    return n.optional && matches(nodes, node + 1, mnemonics, at);
}

const Entry *find(const QStringList &mnemonics, bool query)
{
    for (const CompiledEntry &c : compiled()) {
        if (!(c.entry.forms & (query ? Query : Setting)))
            continue;
        if (matches(c.nodes, 0, mnemonics, 0))
            return &c.entry;
    }
    return nullptr;
}

// The same entry answers differently by form: FREQuency as a query allows a limit word and changes
// nothing, as a setting it takes a value and counts as a change.
Match matchOf(const Entry &entry, bool query, const QStringList &path)
{
    return Match{entry.id, entry.handler, (entry.takes & (query ? QueryLimit : SettingValue)) != 0,
                 entry.changes && !query, path};
}

const Entry &entryOf(Id id)
{
    for (const Entry &entry : entries) {
        if (entry.id == id)
            return entry;
    }
    // Every Id has a row, so this is reached only if one is added to the enum without an entry.
    return entries[0];
}

} // namespace

std::optional<Match> match(const ScpiCommand &command, const QStringList &path)
{
    if (command.common) {
        const Entry *entry = find(command.mnemonics, command.query);
        if (!entry)
            return std::nullopt;
        return matchOf(*entry, command.query, path);
    }
    if (!command.absolute && !path.isEmpty()) {
        // After SENS:FREQ the path is SENS, so AVER:COUN is looked up as SENS:AVER:COUN and the
        // path becomes SENS:AVER.
        const QStringList under = path + command.mnemonics;
        if (const Entry *entry = find(under, command.query))
            return matchOf(*entry, command.query, under.mid(0, under.size() - 1));
    }
    // The new path comes from the header as written: a bare FREQ leaves it empty, even though the
    // optional SENSe node was skipped in matching.
    if (const Entry *entry = find(command.mnemonics, command.query))
        return matchOf(*entry, command.query,
                       command.mnemonics.mid(0, command.mnemonics.size() - 1));
    return std::nullopt;
}

bool allowsQuery(Id id)
{
    return entryOf(id).forms & Query;
}

bool allowsSetting(Id id)
{
    return entryOf(id).forms & Setting;
}

bool changesInstrument(Id id)
{
    return entryOf(id).changes;
}

QStringList headers()
{
    QStringList list;
    for (const Entry &entry : entries) {
        QString header = QString::fromLatin1(entry.pattern);
        if (entry.forms == Query)
            header += QLatin1Char('?');
        else if (entry.forms == Both)
            header += QLatin1String("[?]");
        list << header;
    }
    return list;
}

} // namespace ScpiCommandSet
