#include "simulator.h"

#include "pseudoterminal.h"
#include "replydialect.h"
#include "replystate.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr const char *extraLine = "RETURN:EXTRA\n";

// The micro prefix as the meter's own display can write it: U+00B5 in UTF-8.
void writeMicroSign(std::string &text)
{
    // The leading blank limits the match to a unit standing after a gap. The replacement is one
    // byte longer, so the search resumes behind it.
    const std::string ascii = " uW";
    const std::string micro = " \xC2\xB5W";
    for (std::size_t at = text.find(ascii); at != std::string::npos;
         at = text.find(ascii, at + micro.size()))
        text.replace(at, ascii.size(), micro);
}

// Just after the first byte of the first multi-byte UTF-8 character; npos when there is none.
std::size_t insideFirstCharacter(const std::string &bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Lead bytes have both top bits set, while continuation bytes have only the first of the
        // two. In "4.40 \xC2\xB5W" the lead byte is at index 5, so the result is 6 and a cut there
        // separates the two bytes of the sign.
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) == 0xC0)
            return i + 1;
    }
    return std::string::npos;
}

// GET? answered as the meter does while its input lies beyond the sensor's range: the reply, and
// for the --states file the level and display text it carries.
void answerOutOfRange(CommandInterpreter::Answer &answer, FaultControl::Range range)
{
    struct Form
    {
        const char *reading;
        const char *unit;
        const char *display;
    };
    Form form{};
    switch (range) {
    case FaultControl::Range::Off:
        return;
    case FaultControl::Range::Scpi:
        form = {"9.9E37", "dBm", "OVER"}; // SCPI's overload value
        break;
    case FaultControl::Range::Over:
        form = {"OVER", "", "OVER"};
        break;
    case FaultControl::Range::Dashes:
        form = {"----", "", "----"};
        break;
    case FaultControl::Range::Under:
        form = {"-9.9E37", "dBm", "UNDER"};
        break;
    }
    answer.reading = form.reading;
    answer.display = form.display;
    answer.text = "RETURN:GET " + answer.reading + form.unit + "," + answer.display + "\n";
}

} // namespace

Simulator::Simulator(const Options &options, PseudoTerminal &line, int stopFd)
    : m_options(options)
    , m_line(line)
    , m_stopFd(stopFd)
    , m_meter(options.seed)
    , m_generatorServer(m_generator)
    , m_interpreter(m_meter, m_options.serialNumber)
{
    m_writer.setFd(m_line.masterFd());
}

Simulator::~Simulator()
{
    watchOpens(false);
}

int Simulator::run()
{
    if (!m_options.recordPath.empty() && !m_record.open(m_options.recordPath)) {
        std::fprintf(stderr, "omx731-sim: cannot open %s: %s\n", m_options.recordPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (!m_options.sentPath.empty()) {
        if (!m_sent.open(m_options.sentPath)) {
            std::fprintf(stderr, "omx731-sim: cannot open %s: %s\n", m_options.sentPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
        m_writer.setSentRecord(&m_sent);
    }
    if (!m_options.statesPath.empty()) {
        if (!m_states.open(m_options.statesPath)) {
            std::fprintf(stderr, "omx731-sim: cannot open %s: %s\n", m_options.statesPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
        m_writer.setStatesRecord(&m_states);
    }
    if (m_options.generatorPort >= 0) {
        std::string error;
        if (!m_options.pathFile.empty() && !m_path.load(m_options.pathFile, error)) {
            std::fprintf(stderr, "omx731-sim: %s\n", error.c_str());
            return 1;
        }
        if (!m_generatorServer.listen(m_options.generatorPort, m_options.generatorLogPath,
                                      error)) {
            std::fprintf(stderr, "omx731-sim: generator: %s\n", error.c_str());
            return 1;
        }
        m_meter.setInputLevel([this] { return inputLevelDbm(); });
    }
    tell(m_line.slavePath());
    if (m_options.generatorPort >= 0)
        tell(std::to_string(m_generatorServer.port()));

    for (;;) {
        const Clock::time_point now = Clock::now();
        m_writer.service(now);
        serviceProcedures(now);
        serviceTrickle(now);
        serviceBanner(now);

        // A deaf meter leaves the requests in the pseudo-terminal, which fills up.
        const short reading = m_faults.deaf() ? 0 : POLLIN;
        // poll() skips the watch while it is -1.
        std::vector<pollfd> fds = {
            {STDIN_FILENO, POLLIN, 0},
            {m_line.masterFd(), short(reading | (m_writer.wantsWritable() ? POLLOUT : 0)), 0},
            {m_stopFd, POLLIN, 0},
            {m_openWatch, POLLIN, 0},
        };
        if (m_options.generatorPort >= 0)
            m_generatorServer.addPollFds(fds);
        if (poll(fds.data(), nfds_t(fds.size()), pollTimeoutMs(Clock::now())) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "omx731-sim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (fds[2].revents)
            return 0;
        // Instructions first: one that arrived together with a request is in force for it.
        if (fds[0].revents && !readInstructions())
            return 0;
        // An open before the requests: what the client sent after it finds the meter restarting.
        if (fds[3].revents)
            readOpens();
        if (fds[1].revents & (POLLERR | POLLNVAL)) {
            std::fprintf(stderr, "omx731-sim: the pseudo-terminal failed\n");
            return 1;
        }
        if (fds[1].revents & POLLIN)
            readRequests();
        if (fds[1].revents & POLLOUT)
            m_writer.service(Clock::now());
        if (m_options.generatorPort >= 0)
            m_generatorServer.service(fds, 4);
    }
}

void Simulator::readRequests()
{
    char data[4096];
    const ssize_t size = ::read(m_line.masterFd(), data, sizeof data);
    if (size <= 0)
        return;
    // On disk before anything is answered, so a test that sees the reply sees the request too.
    m_record.append(data, std::size_t(size));
    // A meter that is starting again hears nothing, not even the start of a line.
    if (Clock::now() < m_silentUntil)
        return;
    m_requests.append(data, std::size_t(size));
    std::string line;
    std::string raw;
    while (m_requests.takeLine(line, &raw))
        handleRequest(line, raw);
}

bool Simulator::readInstructions()
{
    char data[4096];
    const ssize_t size = ::read(STDIN_FILENO, data, sizeof data);
    // An interrupted or empty-handed read is not the end of input, so the loop goes on.
    if (size < 0)
        return errno == EINTR || errno == EAGAIN;
    if (size == 0)
        return false; // end of input: whoever steered us is gone
    m_instructions.append(data, std::size_t(size));
    std::string line;
    while (m_instructions.takeLine(line)) {
        // Only a vanish gives false here. It ends run(), and the instructions behind it are not
        // applied.
        if (!handleInstruction(line))
            return false;
    }
    return true;
}

void Simulator::handleRequest(const std::string &line, const std::string &raw)
{
    // Behind what is already on its way, so an echo never cuts into a reply.
    if (m_faults.echo() && !m_faults.muted()) {
        m_writer.schedule(Clock::now(), raw);
        m_writer.service(Clock::now());
    }
    CommandInterpreter::Answer answer = m_interpreter.interpret(line, m_faults.settingsConfirmed());
    if (answer.kind == CommandInterpreter::Answer::Kind::Silent || !m_faults.takeAnswer())
        return;
    // Only a reading carries a level, so only GET? is out of range or waits for its samples.
    int measuringMs = 0;
    if (!answer.reading.empty()) {
        answerOutOfRange(answer, m_faults.range());
        measuringMs = m_faults.slowMs() * m_meter.averaging();
    }

    std::string replacement;
    if (m_faults.takeReply(replacement)) {
        // Takes the place of the whole answer, the later result of a procedure included.
        deliver(std::move(replacement), measuringMs + m_faults.delayMs() + m_faults.takeLateMs(),
                &line, &answer);
        return;
    }
    switch (answer.kind) {
    case CommandInterpreter::Answer::Kind::Reply: {
        std::string text = answer.text;
        std::string display = answer.display;
        if (m_faults.micro()) {
            writeMicroSign(text);
            writeMicroSign(display);
        }
        CommandInterpreter::Answer sent = answer;
        sent.display = display;
        const bool confirmation = text == "OK\n";
        const int delayMs = measuringMs + m_faults.delayMs() + m_faults.takeLateMs();
        deliver(inDialect(text, m_faults.dialect()), delayMs, &line, &sent);
        if (confirmation && m_faults.twiceMs() > 0)
            deliver(inDialect(text, m_faults.dialect()), delayMs + m_faults.twiceMs());
        break;
    }
    case CommandInterpreter::Answer::Kind::Zeroing:
    case CommandInterpreter::Answer::Kind::Calibration:
        // A meter that confirms twice also acknowledges a procedure at once.
        if (m_faults.twiceMs() > 0)
            deliver(inDialect("OK\n", m_faults.dialect()), m_faults.delayMs());
        break;
    case CommandInterpreter::Answer::Kind::Silent:
        break;
    }
    if (answer.kind == CommandInterpreter::Answer::Kind::Zeroing
        || answer.kind == CommandInterpreter::Answer::Kind::Calibration)
        startProcedure(line, answer.kind == CommandInterpreter::Answer::Kind::Zeroing);
}

bool Simulator::handleInstruction(const std::string &line)
{
    if (line.empty())
        return true;
    bool taken = false;
    if (generatorInstruction(line, taken)) {
        tell((taken ? "ack " : "error ") + line);
        return true;
    }
    const FaultControl::Instruction instruction = m_faults.apply(line);
    switch (instruction.action) {
    case FaultControl::Instruction::Action::Invalid:
        tell("error " + line);
        return true;
    case FaultControl::Instruction::Action::Send:
        m_writer.sendNow(instruction.bytes);
        break;
    case FaultControl::Instruction::Action::Stream:
        m_writer.streamNow(instruction.count);
        break;
    case FaultControl::Instruction::Action::Trickle:
        m_trickle.bytes = instruction.bytes;
        m_trickle.remaining = instruction.count;
        m_trickle.interval = std::chrono::milliseconds(instruction.intervalMs);
        m_trickle.due = Clock::now(); // the first piece at once
        serviceTrickle(m_trickle.due);
        break;
    case FaultControl::Instruction::Action::Release:
        // Fewer held than asked for is a test out of step: release none rather than some.
        if (!release(instruction.count)) {
            tell("error " + line);
            return true;
        }
        break;
    case FaultControl::Instruction::Action::Restart:
        restart(instruction.intervalMs);
        break;
    case FaultControl::Instruction::Action::Dtr:
        if (!watchOpens(!instruction.bytes.empty())) {
            tell("error " + line);
            return true;
        }
        m_bootMs = instruction.intervalMs;
        m_banner = instruction.bytes;
        break;
    case FaultControl::Instruction::Action::Vanish:
        m_line.close();
        tell("ack " + line);
        return false;
    case FaultControl::Instruction::Action::None:
        break;
    }
    tell("ack " + line);
    return true;
}

bool Simulator::generatorInstruction(const std::string &line, bool &ok)
{
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword != "path" && keyword != "drift")
        return false;
    ok = false;
    if (m_options.generatorPort < 0)
        return true;
    if (keyword == "path") {
        std::string file;
        std::getline(words >> std::ws, file);
        if (file == "off") {
            m_path.clear();
            ok = true;
        } else if (!file.empty()) {
            std::string error;
            ok = m_path.load(file, error);
            if (!ok)
                std::fprintf(stderr, "omx731-sim: %s\n", error.c_str());
        }
        return true;
    }
    double dB = 0;
    int ms = 0;
    std::string rest;
    if (words >> dB >> ms && !(words >> rest) && std::isfinite(dB) && ms >= 0) {
        m_generator.setDrift(dB, ms);
        ok = true;
    }
    return true;
}

double Simulator::inputLevelDbm() const
{
    // What the sensor sees with the generator's output off: its own noise around the floor.
    constexpr double noiseFloorDbm = -70.0;
    if (!m_generator.outputOn())
        return noiseFloorDbm;
    return m_generator.levelDbm() + m_generator.driftDb(Clock::now())
        - m_path.lossDb(m_generator.frequencyHz());
}

bool Simulator::watchOpens(bool on)
{
    if (!on) {
        if (m_openWatch >= 0)
            ::close(m_openWatch);
        m_openWatch = -1;
        return true;
    }
    if (m_openWatch >= 0)
        return true;
    // Our own slave descriptor was opened long before, so every open seen here is a client's.
    m_openWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_openWatch < 0
        || inotify_add_watch(m_openWatch, m_line.slavePath().c_str(), IN_OPEN) < 0) {
        std::fprintf(stderr, "omx731-sim: cannot watch %s: %s\n", m_line.slavePath().c_str(),
                     std::strerror(errno));
        watchOpens(false);
        return false;
    }
    return true;
}

void Simulator::readOpens()
{
    alignas(inotify_event) char events[4096];
    bool opened = false;
    for (;;) {
        const ssize_t size = ::read(m_openWatch, events, sizeof events);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            break;
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            opened = opened || (event->mask & IN_OPEN);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!opened)
        return;
    // As a meter whose DTR line resets it: it boots, then greets.
    restart(m_bootMs);
    m_bannerDue = m_silentUntil;
}

void Simulator::restart(int silentMs)
{
    // Settings back to their defaults, procedures under way forgotten, deaf for a while.
    m_meter.restoreDefaults();
    m_procedures.clear();
    m_requests.clear();
    m_silentUntil = Clock::now() + std::chrono::milliseconds(silentMs);
}

void Simulator::startProcedure(const std::string &request, bool zeroing)
{
    const FaultControl::Procedure plan = zeroing ? m_faults.takeZero() : m_faults.takeCalibration();
    const FaultControl::Progress &progress = m_faults.progress(zeroing);
    const Clock::time_point now = Clock::now();
    Procedure procedure;
    procedure.request = request;
    const int defaultMs = zeroing ? m_options.zeroMs : m_options.calibrationMs;
    const int durationMs = plan.durationMs < 0 ? defaultMs : plan.durationMs;
    procedure.due = now + std::chrono::milliseconds(durationMs);
    procedure.zeroesDrift = zeroing && plan.outcome == FaultControl::Outcome::Ok;
    if (plan.outcome == FaultControl::Outcome::Ok)
        procedure.result = zeroing ? "RETURN:CAL:ZERO:OK\n" : "RETURN:CAL:OK\n";
    else if (plan.outcome == FaultControl::Outcome::Fail)
        procedure.result = zeroing ? "RETURN:CAL:ZERO:FAIL\n" : "RETURN:CAL:FAIL\n";
    if (progress.intervalMs > 0) {
        procedure.progress = progress.text + "\n";
        procedure.progressEvery = std::chrono::milliseconds(progress.intervalMs);
        procedure.nextProgress = now;
    }
    m_procedures.push_back(std::move(procedure));
    // The first progress line at once, ahead of the reply to a request sent behind this one.
    serviceProcedures(now);
}

void Simulator::serviceProcedures(Clock::time_point now)
{
    // Earliest first, so two procedures due together report in the order they were started, and
    // a progress line the loop got to late still goes out before its result.
    while (true) {
        auto next = std::min_element(
            m_procedures.begin(), m_procedures.end(),
            [](const Procedure &a, const Procedure &b) { return a.nextEvent() < b.nextEvent(); });
        if (next == m_procedures.end() || next->nextEvent() > now)
            return;
        if (next->nextEvent() < next->due) {
            if (!m_faults.muted()) {
                m_writer.schedule(now, inDialect(next->progress, m_faults.dialect()));
                m_writer.service(now);
            }
            next->nextProgress += next->progressEvery;
            continue;
        }
        Procedure procedure = std::move(*next);
        m_procedures.erase(next);
        if (procedure.zeroesDrift)
            m_meter.zero();
        if (!procedure.result.empty() && !m_faults.muted()) {
            deliver(inDialect(procedure.result, m_faults.dialect()), 0, &procedure.request);
        }
    }
}

void Simulator::serviceTrickle(Clock::time_point now)
{
    while (m_trickle.remaining > 0 && m_trickle.due <= now) {
        m_writer.sendNow(m_trickle.bytes);
        --m_trickle.remaining;
        // Counts from the last due time, not from now, so a late pass catches up. With a 10 ms
        // interval and a pass 35 ms late, the pieces for 0, 10, 20 and 30 ms go out together and
        // the next is due at 40.
        m_trickle.due += m_trickle.interval;
    }
}

void Simulator::serviceBanner(Clock::time_point now)
{
    if (!m_bannerDue || *m_bannerDue > now)
        return;
    m_bannerDue.reset();
    if (m_faults.muted())
        return;
    // Unasked, so never held and no --states entry; a prompt follows it as it follows a reply.
    Reply banner;
    banner.bytes = inDialect(m_banner + "\n", m_faults.dialect());
    banner.prompt = m_faults.prompt();
    sendOut(std::move(banner));
}

void Simulator::deliver(std::string bytes, int delayMs, const std::string *request,
                        const CommandInterpreter::Answer *answer)
{
    Reply reply;
    std::string stray;
    if (m_faults.takeStray(stray))
        reply.stray = inDialect(stray + "\n", m_faults.dialect());
    reply.prompt = m_faults.prompt();
    if (m_faults.takeDouble())
        bytes += extraLine;
    // What the meter holds now is what it made the reply in, however late the reply leaves.
    if (request && !m_options.statesPath.empty()) {
        reply.note = answer
            ? replyStateNote(m_meter, *request, bytes, answer->reading, answer->display)
            : replyStateNote(m_meter, *request, bytes);
    }
    FaultControl::Split split;
    if (m_faults.takeSplit(split)) {
        reply.cutAt = split.insideCharacter ? insideFirstCharacter(bytes) : split.at;
        reply.cutMs = split.delayMs;
    }
    reply.bytes = std::move(bytes);
    reply.delayMs = delayMs;
    // The one-shot settings belong to this reply even when it leaves after later ones were made.
    if (m_faults.holding()) {
        m_held.push_back(std::move(reply));
        return;
    }
    sendOut(std::move(reply));
}

void Simulator::sendOut(Reply reply)
{
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(reply.delayMs);
    Clock::time_point end = due;
    // Pieces of their own, so the note's reply and moment are the reply's alone.
    m_writer.schedule(due, std::move(reply.stray));
    // The note goes with the last piece: the reply has gone out once that has.
    if (reply.cutAt < reply.bytes.size()) {
        end = due + std::chrono::milliseconds(reply.cutMs);
        m_writer.schedule(due, reply.bytes.substr(0, reply.cutAt));
        m_writer.schedule(end, reply.bytes.substr(reply.cutAt), std::move(reply.note));
    } else {
        m_writer.schedule(due, std::move(reply.bytes), std::move(reply.note));
    }
    m_writer.schedule(end + std::chrono::milliseconds(reply.prompt.delayMs),
                      std::move(reply.prompt.text));
    m_writer.service(Clock::now());
}

bool Simulator::release(std::size_t count)
{
    if (count == 0)
        count = m_held.size();
    if (count > m_held.size())
        return false;
    for (; count > 0; --count) {
        sendOut(std::move(m_held.front()));
        m_held.pop_front();
    }
    return true;
}

int Simulator::pollTimeoutMs(Clock::time_point now) const
{
    std::optional<Clock::time_point> next = m_writer.nextDue();
    for (const Procedure &procedure : m_procedures) {
        if (!next || procedure.nextEvent() < *next)
            next = procedure.nextEvent();
    }
    if (m_trickle.remaining > 0 && (!next || m_trickle.due < *next))
        next = m_trickle.due;
    if (m_bannerDue && (!next || *m_bannerDue < *next))
        next = m_bannerDue;
    if (!next)
        return -1;
    if (*next <= now)
        return 0;
    // Rounded up, so the loop wakes once when the moment has come instead of spinning before it.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return int(std::min<long long>(wait, 60000));
}

void Simulator::tell(const std::string &line)
{
    // Goes through write() and not stdio, so no line stays in a buffer while the reader waits for
    // it.
    const std::string text = line + "\n";
    const char *data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // nobody listens any more
        }
        data += written;
        size -= std::size_t(written);
    }
}
