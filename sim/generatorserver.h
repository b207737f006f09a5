#pragma once

#include "generatormodel.h"
#include "linebuffer.h"
#include "receivedrecord.h"

#include <poll.h>

#include <cstddef>
#include <string>
#include <vector>

// The simulated generator's SCPI raw socket on 127.0.0.1: lines ended by "\n" from any number
// of clients, each answered in turn by the GeneratorModel. Every line received goes to the log
// file (one line each, as received without its line end) before it is answered.
class GeneratorServer
{
public:
    explicit GeneratorServer(GeneratorModel &model);
    ~GeneratorServer();
    GeneratorServer(const GeneratorServer &) = delete;
    GeneratorServer &operator=(const GeneratorServer &) = delete;

    // Listens on port (0: a free one); false, with the reason in error, when it cannot.
    bool listen(int port, const std::string &logPath, std::string &error);
    int port() const { return m_port; }

    // The descriptors to watch, appended to fds; service() takes the same ones back from first.
    void addPollFds(std::vector<pollfd> &fds) const;
    void service(const std::vector<pollfd> &fds, std::size_t first);

private:
    struct Client
    {
        int fd = -1;
        LineBuffer lines;
        std::string outgoing;
    };

    void accept();
    // False when the client is gone.
    bool read(Client &client);
    bool write(Client &client);

    GeneratorModel &m_model;
    int m_listenFd = -1;
    int m_port = 0;
    ReceivedRecord m_log;
    std::vector<Client> m_clients;
};
