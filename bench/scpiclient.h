#pragma once

#include "figures.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// A blocking client on 127.0.0.1: one request, one reply line. A reply that takes longer than
// replyTimeoutMs fails the request, so that a server that stops answering cannot hold a bench.
class ScpiClient
{
public:
    explicit ScpiClient(int port, int replyTimeoutMs = 10000)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval wait{replyTimeoutMs / 1000, (replyTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~ScpiClient() { ::close(fd); }
    ScpiClient(const ScpiClient &) = delete;
    ScpiClient &operator=(const ScpiClient &) = delete;

    bool ask(const std::string &request, std::string &reply)
    {
        if (::send(fd, request.data(), request.size(), 0) != ssize_t(request.size()))
            return false;
        reply.clear();
        for (;;) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                reply = pending.substr(0, end);
                pending.erase(0, end + 1);
                return true;
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            pending.append(buffer, size_t(got));
        }
    }
    bool ok = false;

private:
    int fd = -1;
    std::string pending;
};

// The moments the instrument's GET? replies went out (its --states file).
inline std::vector<qint64> readingTimes(const QString &states)
{
    std::vector<qint64> times;
    QFile file(states);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.contains("\trequest=GET?\t"))
            continue;
        times.push_back(line.mid(5, line.indexOf('\t') - 5).toLongLong());
    }
    return times;
}

// Milliseconds from one GET? reply to the next, for the pairs that both went out within
// [fromUs, untilUs].
inline std::vector<double> readingGaps(const QString &states, qint64 fromUs, qint64 untilUs)
{
    std::vector<double> gaps;
    const std::vector<qint64> times = readingTimes(states);
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i - 1] >= fromUs && times[i] <= untilUs)
            gaps.push_back((times[i] - times[i - 1]) / 1000.0);
    }
    return gaps;
}
