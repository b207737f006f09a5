/*
 * Resolves a parsed header to a command id by comparing it with a fixed table of patterns. The
 * patterns are cut into nodes on first use and kept. match() builds the mnemonic list to look up,
 * first under the current path and then from the root, and find() walks the table for a row that
 * fits both header and form. The other functions answer from the same table, so a row there
 * settles a command's spelling, its forms and whether it changes the instrument.
 */
#include "scpicommandset.h"

#include <QVector>

namespace ScpiCommandSet {

namespace {

enum Form { Query = 1, Setting = 2, Both = 3 };

struct Entry
{
    const char *pattern; // long forms, optional nodes in brackets
    Id id;
    int forms;
    // Holds for the row, not the form: FREQ? is marked too, so a caller must also look at
    // ScpiCommand::query.
    bool changes;
};

const Entry entries[] = {
    {"*IDN", Id::Idn, Query, false},
    {"*RST", Id::Rst, Setting, false},
    {"*CLS", Id::Cls, Setting, false},
    {"*ESE", Id::Ese, Both, false},
    {"*ESR", Id::Esr, Query, false},
    {"*STB", Id::Stb, Query, false},
    {"*SRE", Id::Sre, Both, false},
    {"*OPC", Id::Opc, Both, false},
    {"*WAI", Id::Wai, Setting, false},
    {"*TST", Id::Tst, Query, false},
    {"SYSTem:ERRor[:NEXT]", Id::ErrorNext, Query, false},
    {"SYSTem:VERSion", Id::Version, Query, false},
    {"FETCh[:POWer]", Id::Fetch, Query, false},
    {"READ[:POWer]", Id::Read, Query, false},
    {"MEASure[:POWer]", Id::Measure, Query, false},
    {"[SENSe:]FREQuency[:CW]", Id::Frequency, Both, true},
    {"[SENSe:]CORRection:OFFSet", Id::Offset, Both, true},
    {"[SENSe:]AVERage:COUNt", Id::Averaging, Both, true},
    {"CALCulate:RELative[:STATe]", Id::Relative, Both, true},
    {"UNIT:POWer", Id::PowerUnit, Both, true},
    {"CALibration:ZERO:AUTO", Id::Zero, Setting, true},
    {"CALibration[:ALL]", Id::Calibrate, Setting, true},
    {"SYSTem:LOCK:REQuest", Id::LockRequest, Query, false},
    {"SYSTem:LOCK:RELease", Id::LockRelease, Setting, false},
    {"SYSTem:LOCK:OWNer", Id::LockOwner, Query, false},
};

struct Node
{
    QString longForm; // upper case
    QString shortForm;
    bool optional;
};

QVector<Node> nodesOf(const char *pattern)
{
    // Moving the bracket behind the colon lets a plain split at ':' do the work:
    // "[SENSe:]FREQuency[:CW]" falls into "[SENSe", "]FREQuency" and "[CW]". A leading '[' marks
    // the optional nodes before the brackets are stripped.
    QVector<Node> nodes;
    QString text = QString::fromLatin1(pattern);
    // "[SENSe:]FREQuency[:CW]": brackets around a node with its colon.
    text.replace(QLatin1String("[:"), QLatin1String(":["));
    for (QString part : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const bool optional = part.startsWith(QLatin1Char('['));
        part.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        QString shortForm;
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
    static const QVector<CompiledEntry> table = [] {
        QVector<CompiledEntry> result;
        for (const Entry &entry : entries)
            result.append({entry, nodesOf(entry.pattern)});
        return result;
    }();
    return table;
}

// Fits the mnemonics from at on to the nodes from node on, taking a node or, if it is optional,
// skipping it. FREQ against [SENSe] FREQuency [CW] skips the first, takes the second and skips the
// third; both lists are then used up, which makes the match.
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

std::optional<Id> find(const QStringList &mnemonics, bool query)
{
    for (const CompiledEntry &c : compiled()) {
        if (!(c.entry.forms & (query ? Query : Setting)))
            continue;
        if (matches(c.nodes, 0, mnemonics, 0))
            return c.entry.id;
    }
    return std::nullopt;
}

// Each Id has its row, so the fallback is not reached for a named enumerator. A new Id without a
// row would pass for *IDN.
const Entry &entryOf(Id id)
{
    for (const Entry &entry : entries) {
        if (entry.id == id)
            return entry;
    }
    return entries[0];
}

} // namespace

std::optional<Match> match(const ScpiCommand &command, const QStringList &path)
{
    if (command.common) {
        const std::optional<Id> id = find(command.mnemonics, command.query);
        if (!id)
            return std::nullopt;
        return Match{*id, path};
    }
    if (!command.absolute && !path.isEmpty()) {
        // After SYST:ERR? the path is SYST, so VERS? is looked up as SYST:VERS. FETC? finds
        // nothing there and is tried from the root below.
        const QStringList under = path + command.mnemonics;
        if (const std::optional<Id> id = find(under, command.query))
            return Match{*id, under.mid(0, under.size() - 1)};
    }
    if (const std::optional<Id> id = find(command.mnemonics, command.query))
        return Match{*id, command.mnemonics.mid(0, command.mnemonics.size() - 1)};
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
