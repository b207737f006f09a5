#include "simulator.h"

#include "pseudoterminal.h"
#include "replydialect.h"
#include "replystate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr const char *extraLine = "RETURN:EXTRA\n";

// The micro prefix as the meter's own display can write it: U+00B5 in UTF-8.
void writeMicroSign(std::string &text)
{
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
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) == 0xC0)
            return i + 1;
    }
    return std::string::npos;
}

} // namespace

Simulator::Simulator(const Options &options, PseudoTerminal &line, int stopFd)
    : m_options(options)
    , m_line(line)
    , m_stopFd(stopFd)
    , m_meter(options.seed)
    , m_interpreter(m_meter, m_options.serialNumber)
{
    m_writer.setFd(m_line.masterFd());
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
    tell(m_line.slavePath());

    for (;;) {
        const Clock::time_point now = Clock::now();
        m_writer.service(now);
        finishDueProcedures(now);
        serviceTrickle(now);

        // A deaf meter leaves the requests in the pseudo-terminal, which fills up.
        const short reading = m_faults.deaf() ? 0 : POLLIN;
        pollfd fds[3] = {
            {STDIN_FILENO, POLLIN, 0},
            {m_line.masterFd(), short(reading | (m_writer.wantsWritable() ? POLLOUT : 0)), 0},
            {m_stopFd, POLLIN, 0},
        };
        if (poll(fds, 3, pollTimeoutMs(Clock::now())) < 0) {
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
        if (fds[1].revents & (POLLERR | POLLNVAL)) {
            std::fprintf(stderr, "omx731-sim: the pseudo-terminal failed\n");
            return 1;
        }
        if (fds[1].revents & POLLIN)
            readRequests();
        if (fds[1].revents & POLLOUT)
            m_writer.service(Clock::now());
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
    m_requests.append(data, std::size_t(size));
    std::string line;
    while (m_requests.takeLine(line))
        handleRequest(line);
}

bool Simulator::readInstructions()
{
    char data[4096];
    const ssize_t size = ::read(STDIN_FILENO, data, sizeof data);
    if (size < 0)
        return errno == EINTR || errno == EAGAIN;
    if (size == 0)
        return false; // end of input: whoever steered us is gone
    m_instructions.append(data, std::size_t(size));
    std::string line;
    while (m_instructions.takeLine(line)) {
        if (!handleInstruction(line))
            return false;
    }
    return true;
}

void Simulator::handleRequest(const std::string &line)
{
    // A meter that is starting again hears nothing.
    if (Clock::now() < m_silentUntil)
        return;
    const CommandInterpreter::Answer answer
        = m_interpreter.interpret(line, m_faults.settingsConfirmed());
    if (answer.kind == CommandInterpreter::Answer::Kind::Silent || !m_faults.takeAnswer())
        return;

    std::string replacement;
    if (m_faults.takeReply(replacement)) {
        // Takes the place of the whole answer, the later result of a procedure included.
        deliver(std::move(replacement), m_faults.delayMs() + m_faults.takeLateMs(), &line, &answer);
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
        const int delayMs = m_faults.delayMs() + m_faults.takeLateMs();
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
    switch (answer.kind) {
    case CommandInterpreter::Answer::Kind::Zeroing:
        startProcedure(line, m_options.zeroMs, m_faults.takeZero(), "RETURN:CAL:ZERO:OK\n",
                       "RETURN:CAL:ZERO:FAIL\n", true);
        break;
    case CommandInterpreter::Answer::Kind::Calibration:
        startProcedure(line, m_options.calibrationMs, m_faults.takeCalibration(), "RETURN:CAL:OK\n",
                       "RETURN:CAL:FAIL\n", false);
        break;
    default:
        break;
    }
}

bool Simulator::handleInstruction(const std::string &line)
{
    if (line.empty())
        return true;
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
        // Settings back to their defaults, procedures under way forgotten, deaf for a while.
        m_meter.restoreDefaults();
        m_procedures.clear();
        m_silentUntil = Clock::now() + std::chrono::milliseconds(instruction.intervalMs);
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

void Simulator::startProcedure(const std::string &request, int defaultMs,
                               FaultControl::Procedure plan, const char *okText,
                               const char *failText, bool zeroesDrift)
{
    Procedure procedure;
    procedure.request = request;
    const int durationMs = plan.durationMs < 0 ? defaultMs : plan.durationMs;
    procedure.due = Clock::now() + std::chrono::milliseconds(durationMs);
    procedure.zeroesDrift = zeroesDrift && plan.outcome == FaultControl::Outcome::Ok;
    if (plan.outcome == FaultControl::Outcome::Ok)
        procedure.result = okText;
    else if (plan.outcome == FaultControl::Outcome::Fail)
        procedure.result = failText;
    m_procedures.push_back(std::move(procedure));
}

void Simulator::finishDueProcedures(Clock::time_point now)
{
    // Oldest first, so two procedures due together report in the order they were started.
    while (true) {
        auto due = std::min_element(
            m_procedures.begin(), m_procedures.end(),
            [](const Procedure &a, const Procedure &b) { return a.due < b.due; });
        if (due == m_procedures.end() || due->due > now)
            return;
        Procedure procedure = std::move(*due);
        m_procedures.erase(due);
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
        m_trickle.due += m_trickle.interval;
    }
}

void Simulator::deliver(std::string bytes, int delayMs, const std::string *request,
                        const CommandInterpreter::Answer *answer)
{
    Reply reply;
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
    // The note goes with the last piece: the reply has gone out once that has.
    if (reply.cutAt < reply.bytes.size()) {
        m_writer.schedule(due, reply.bytes.substr(0, reply.cutAt));
        m_writer.schedule(due + std::chrono::milliseconds(reply.cutMs),
                          reply.bytes.substr(reply.cutAt), std::move(reply.note));
    } else {
        m_writer.schedule(due, std::move(reply.bytes), std::move(reply.note));
    }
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
        if (!next || procedure.due < *next)
            next = procedure.due;
    }
    if (m_trickle.remaining > 0 && (!next || m_trickle.due < *next))
        next = m_trickle.due;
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
