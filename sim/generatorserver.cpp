/*
 * Serves a GeneratorModel to TCP clients on the loopback address, without blocking, from a poll
 * loop that the caller runs. After listen(), the caller collects descriptors with addPollFds(),
 * polls them and hands the results to service(), which reads, answers and drops clients before it
 * accepts new ones. Bytes pass from recv() through a client's line buffer and the model into its
 * outgoing text, which stays queued until the socket takes it.
 */
#include "generatorserver.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

GeneratorServer::GeneratorServer(GeneratorModel &model)
    : m_model(model)
{ }

GeneratorServer::~GeneratorServer()
{
    // Client has no destructor that closes its descriptor, so the sockets are closed by hand here
    // and in service().
    for (Client &client : m_clients)
        ::close(client.fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool GeneratorServer::listen(int port, const std::string &logPath, std::string &error)
{
    if (!logPath.empty() && !m_log.open(logPath)) {
        error = "cannot open " + logPath + ": " + std::strerror(errno);
        return false;
    }
    // Non-blocking because accept() keeps taking connections until accept4() fails; a blocking
    // socket would hang there once the queue is empty.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int yes = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 16) != 0) {
        error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // With port 0 the kernel picks a free port, so the number for port() is read back from the
    // socket.
    socklen_t size = sizeof address;
    getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &size);
    m_port = ntohs(address.sin_port);
    return true;
}

void GeneratorServer::addPollFds(std::vector<pollfd> &fds) const
{
    fds.push_back({m_listenFd, POLLIN, 0});
    // POLLOUT is asked for just while output waits; an idle socket is usually writable, and poll()
    // would return at once over and over.
    for (const Client &client : m_clients)
        fds.push_back({client.fd, short(POLLIN | (client.outgoing.empty() ? 0 : POLLOUT)), 0});
}

void GeneratorServer::service(const std::vector<pollfd> &fds, std::size_t first)
{
    if (first >= fds.size() || fds[first].fd != m_listenFd)
        return;
    // The clients polled are the first ones of the list: one accepted now comes after them.
    std::vector<Client> kept;
    // Counts to the end of fds, so this server's entries must be the last ones appended, and
    // m_clients must not change between addPollFds() and here. With first 2 and 5 entries, 2
    // clients were polled.
    const std::size_t polled = fds.size() - first - 1;
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        Client &client = m_clients[i];
        bool alive = true;
        if (i < polled) {
            const short events = fds[first + 1 + i].revents;
            if (events & (POLLIN | POLLHUP | POLLERR))
                alive = read(client);
            if (alive && (events & POLLOUT))
                alive = write(client);
        }
        if (alive)
            kept.push_back(std::move(client));
        else
            ::close(client.fd);
    }
    m_clients = std::move(kept);
    if (fds[first].revents & POLLIN)
        accept();
}

void GeneratorServer::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Client client;
        client.fd = fd;
        m_clients.push_back(std::move(client));
    }
}

bool GeneratorServer::read(Client &client)
{
    char data[4096];
    const ssize_t size = ::recv(client.fd, data, sizeof data, 0);
    if (size == 0)
        return false;
    if (size < 0)
        return errno == EINTR || errno == EAGAIN;
    client.lines.append(data, std::size_t(size));
    std::string line;
    while (client.lines.takeLine(line)) {
        const std::string logged = line + "\n";
        m_log.append(logged.data(), logged.size());
        if (const std::optional<std::string> reply = m_model.interpret(line))
            client.outgoing += *reply + "\n";
    }
    // Sends without waiting for the next poll; what the socket does not take stays in outgoing,
    // which makes addPollFds() ask for POLLOUT.
    return write(client);
}

bool GeneratorServer::write(Client &client)
{
    while (!client.outgoing.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error, so the client is
        // dropped and no SIGPIPE is raised.
        const ssize_t written
            = ::send(client.fd, client.outgoing.data(), client.outgoing.size(), MSG_NOSIGNAL);
        if (written < 0)
            return errno == EINTR || errno == EAGAIN;
        // send() may take just a part: of 10 bytes with 6 taken, 4 stay at the front for the next
        // try.
        client.outgoing.erase(0, std::size_t(written));
    }
    return true;
}
