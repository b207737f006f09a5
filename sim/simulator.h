#pragma once

#include "commandinterpreter.h"
#include "faultcontrol.h"
#include "generatormodel.h"
#include "generatorserver.h"
#include "linebuffer.h"
#include "metermodel.h"
#include "pathloss.h"
#include "receivedrecord.h"
#include "serialwriter.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class PseudoTerminal;

// The simulated meter's event loop: one poll() over standard input (the control language), the
// master side of the pseudo-terminal (the command language), a pipe that signals termination and,
// while "dtr" is on, a watch for clients opening the slave; with timers for delayed and split
// replies, for the zeroing and calibration results and their progress lines, and for the banner.
class Simulator
{
public:
    struct Options
    {
        std::string recordPath;
        std::string sentPath;
        std::string statesPath;
        std::uint64_t seed = 731;
        int zeroMs = 3000;
        int calibrationMs = 4000;
        std::string serialNumber = CommandInterpreter::defaultSerialNumber;
        // The simulated generator: its port (0: a free one; -1: no generator), the log of the
        // lines it received and the path's Touchstone file (empty: the through).
        int generatorPort = -1;
        std::string generatorLogPath;
        std::string pathFile;
    };

    // stopFd becomes readable when the program is asked to end (a signal).
    Simulator(const Options &options, PseudoTerminal &line, int stopFd);
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Runs until end of standard input, a stop signal or vanish; returns the exit code.
    int run();

private:
    using Clock = SerialWriter::Clock;

    // A zeroing or calibration in progress; result is empty when it stays silent. While
    // progressEvery is not zero, the progress line is due at nextProgress until the result.
    struct Procedure
    {
        Clock::time_point due;
        std::string result;
        std::string request;
        bool zeroesDrift = false;
        std::string progress;
        std::chrono::milliseconds progressEvery{0};
        Clock::time_point nextProgress;

        Clock::time_point nextEvent() const
        {
            return progressEvery.count() > 0 && nextProgress < due ? nextProgress : due;
        }
    };

    void readRequests();
    bool readInstructions();
    // raw is the line as received, its line end included.
    void handleRequest(const std::string &line, const std::string &raw);
    // Returns false when the program is to end (vanish).
    bool handleInstruction(const std::string &line);
    // The generator's instructions ("path FILE", "path off", "drift DB MS"); false when line is
    // none of them. ok tells whether it was taken.
    bool generatorInstruction(const std::string &line, bool &ok);
    // The level at the meter's sensor: the generator's less the path's loss, or the noise floor.
    double inputLevelDbm() const;
    // Returns false when opens cannot be watched.
    bool watchOpens(bool on);
    void readOpens();
    void restart(int silentMs);
    void startProcedure(const std::string &request, bool zeroing);
    // Progress lines and results that are due, in the order of their moments.
    void serviceProcedures(Clock::time_point now);
    void serviceTrickle(Clock::time_point now);
    void serviceBanner(Clock::time_point now);
    // A reply as it is to go out: its delay, its --states entry (empty for none), when cut
    // ("split") where and how long apart, the stray line before it and the prompt after it.
    struct Reply
    {
        std::string bytes;
        int delayMs = 0;
        std::string note;
        std::size_t cutAt = std::string::npos;
        int cutMs = 0;
        std::string stray;
        FaultControl::Prompt prompt;
    };

    // A reply to request (null for bytes that answer nothing) gets an entry in the --states
    // file once it has gone out; answer gives the reading it carries. Kept back while holding.
    void deliver(std::string bytes, int delayMs, const std::string *request = nullptr,
                 const CommandInterpreter::Answer *answer = nullptr);
    // Schedules the reply, its delay counted from now.
    void sendOut(Reply reply);
    // Returns false when fewer than count replies are held (0: all of them).
    bool release(std::size_t count);
    int pollTimeoutMs(Clock::time_point now) const;
    static void tell(const std::string &line);

    Options m_options;
    PseudoTerminal &m_line;
    int m_stopFd;
    MeterModel m_meter;
    GeneratorModel m_generator;
    GeneratorServer m_generatorServer;
    PathLoss m_path;
    CommandInterpreter m_interpreter;
    FaultControl m_faults;
    ReceivedRecord m_record;
    ReceivedRecord m_sent;
    ReceivedRecord m_states;
    SerialWriter m_writer;
    LineBuffer m_requests;
    LineBuffer m_instructions;
    std::vector<Procedure> m_procedures;
    // Replies made while holding, oldest first ("hold on").
    std::deque<Reply> m_held;
    // Until then the meter restarts and answers nothing ("restart MS").
    Clock::time_point m_silentUntil;

    // "dtr MS TEXT": an inotify descriptor watching the slave for opens (-1 while off), how long
    // the restart takes and the banner that ends it.
    int m_openWatch = -1;
    int m_bootMs = 0;
    std::string m_banner;
    std::optional<Clock::time_point> m_bannerDue;

    // Bytes sent unasked, one piece at a time (the trickle instruction).
    struct Trickle
    {
        std::string bytes;
        std::size_t remaining = 0;
        std::chrono::milliseconds interval{0};
        Clock::time_point due;
    };
    Trickle m_trickle;
};
