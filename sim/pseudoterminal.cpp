/*
 * Opens a pseudo-terminal pair and sets it up as a raw line. The steps in open() depend on their
 * order, and a failing one goes through fail(), which closes whatever was already opened.
 */
#include "pseudoterminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open()
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    // The slave can be opened only after it has been granted and unlocked.
    if (grantpt(m_master) != 0)
        return fail("grantpt");
    if (unlockpt(m_master) != 0)
        return fail("unlockpt");
    const char *name = ptsname(m_master);
    if (!name)
        return fail("ptsname");
    m_slavePath = name;

    m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (m_slave < 0)
        return fail("open slave");

    termios line{};
    if (tcgetattr(m_slave, &line) != 0)
        return fail("tcgetattr");
    cfmakeraw(&line);
    line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    cfsetispeed(&line, B115200);
    cfsetospeed(&line, B115200);
    if (tcsetattr(m_slave, TCSANOW, &line) != 0)
        return fail("tcsetattr");

    // Replies may outgrow what the line buffers while no client reads: never block on them.
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");
    return true;
}

void PseudoTerminal::close()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // With -1 in both, a second close() does nothing, as when the destructor follows an explicit
    // close.
    m_master = -1;
    m_slave = -1;
}

bool PseudoTerminal::fail(const char *what)
{
    // Built before close(), which may overwrite errno.
    m_error = std::string(what) + ": " + std::strerror(errno);
    close();
    return false;
}
