#pragma once

#include <string>

// The pseudo-terminal the simulated meter speaks through. The slave side is what a client opens as
// its serial port; this program keeps a descriptor of the slave open itself, so the master never
// reports a hang-up while no client has the port open.
class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Opens master and slave and sets the line raw, 8N1, without echo. On failure returns false
    // with the reason in error().
    bool open();
    // Closes both sides: a client's open port sees a hang-up, as when an adapter is unplugged.
    void close();

    int masterFd() const { return m_master; }
    const std::string &slavePath() const { return m_slavePath; }
    const std::string &error() const { return m_error; }

private:
    bool fail(const char *what);

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::string m_error;
};
