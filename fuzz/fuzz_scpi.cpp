// What a remote client sends: any bytes, as one client's stream. Fed whole and in pieces, the
// conversation must be the same (framing does not depend on how the network splits it); every
// reply is one line within a bound; a line over the bound never reaches the meter; every unit
// the parser reads has a header of upper-case mnemonics or a syntax error.
#include "fuzzsupport.h"
#include "remotelock.h"
#include "scpiparser.h"
#include "scpisession.h"

#include <QByteArray>
#include <QStringList>

namespace {

// A meter that takes everything at once, so the conversation depends on the bytes only.
class InstantMeter : public RemoteMeter
{
public:
    RemoteMeterState meter;
    QStringList calls;

    InstantMeter()
    {
        meter.open = true;
        meter.identity = QStringLiteral("OMX731 RF Power Meter,SN-1,FW 2.0");
        meter.frequencyHz = 50e6;
        meter.offsetDb = 0.0;
        meter.averaging = 16;
        meter.relative = false;
        meter.unit = RemotePowerUnit::DBm;
        meter.reading.valid = true;
        meter.reading.dBm = -20.0;
    }
    RemoteMeterState state() const override { return meter; }
    void setFrequency(double hertz, Done done) override
    {
        FUZZ_CHECK(hertz >= 1e3 && hertz <= 40e9);
        meter.frequencyHz = hertz;
        finish(QStringLiteral("FREQ"), done);
    }
    void setOffset(double dB, Done done) override
    {
        FUZZ_CHECK(dB >= -100.0 && dB <= 100.0);
        meter.offsetDb = dB;
        finish(QStringLiteral("OFFS"), done);
    }
    void setAveraging(int count, Done done) override
    {
        FUZZ_CHECK(count >= 1 && count <= 1024);
        meter.averaging = count;
        finish(QStringLiteral("AVER"), done);
    }
    void setRelative(bool on, Done done) override
    {
        meter.relative = on;
        finish(QStringLiteral("REL"), done);
    }
    void setPowerUnit(RemotePowerUnit unit, Done done) override
    {
        FUZZ_CHECK(unit != RemotePowerUnit::Unknown);
        meter.unit = unit;
        finish(QStringLiteral("UNIT"), done);
    }
    void zero(const QString &, Done done) override { finish(QStringLiteral("ZERO"), done); }
    void calibrate(const QString &, Done done) override { finish(QStringLiteral("CAL"), done); }
    void takeReading(ReadingDone done) override
    {
        calls << QStringLiteral("READ");
        done(RemoteResult(), meter.reading);
    }

private:
    void finish(const QString &call, const Done &done)
    {
        calls << call;
        done(RemoteResult());
    }
};

struct Conversation
{
    QByteArray output;
    QStringList calls;
};

// Pieces of 1 to 64 bytes, from a generator seeded by the input, or the whole input at once.
Conversation converse(const QByteArray &input, bool pieces)
{
    InstantMeter meter;
    RemoteLock lock;
    ScpiSession session(&meter, &lock, 1, QStringLiteral("127.0.0.1:1"));
    Conversation conversation;
    QObject::connect(&session, &ScpiSession::output, [&](const QByteArray &bytes) {
        FUZZ_CHECK(bytes.endsWith('\n'));
        FUZZ_CHECK(bytes.count('\n') == 1);
        conversation.output += bytes;
    });
    quint32 state = 2166136261u;
    for (const char c : input)
        state = (state ^ quint8(c)) * 16777619u;
    int at = 0;
    while (at < input.size()) {
        int size = input.size();
        if (pieces) {
            state = state * 1103515245u + 12345u;
            size = 1 + int((state >> 16) % 64);
        }
        session.receive(input.mid(at, size));
        at += size;
    }
    conversation.calls = meter.calls;
    return conversation;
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
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));

    for (const QByteArray &line : input.split('\n')) {
        for (const ScpiCommand &command : ScpiParser::parseLine(line)) {
            if (command.error != 0)
                continue;
            FUZZ_CHECK(!command.mnemonics.isEmpty());
            for (const QString &mnemonic : command.mnemonics)
                FUZZ_CHECK(!mnemonic.isEmpty() && mnemonic == mnemonic.toUpper());
            for (const QString &parameter : command.parameters)
                FUZZ_CHECK(!parameter.isEmpty() && parameter == parameter.trimmed());
        }
    }

    const Conversation whole = converse(input, false);
    const Conversation pieces = converse(input, true);
    FUZZ_CHECK(whole.output == pieces.output);
    FUZZ_CHECK(whole.calls == pieces.calls);

    // Replies to the units of one line: bounded by what a line can ask for.
    for (const QByteArray &reply : whole.output.split('\n'))
        FUZZ_CHECK(reply.size() <= 64 * ScpiSession::lineLimit);
    // Only lines within the bound reach the meter: no more calls than units in such lines.
    int units = 0;
    for (QByteArray line : input.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() <= ScpiSession::lineLimit)
            units += line.count(';') + 1;
    }
    FUZZ_CHECK(whole.calls.size() <= units);
    return 0;
}
