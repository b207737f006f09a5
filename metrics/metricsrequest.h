#pragma once

#include <QByteArray>

// What the metrics endpoint answers to one request head: the rules alone, without a socket, so
// that they are tested alone. Only "GET /metrics" and "HEAD /metrics" are served (a query after
// the path is allowed, as Prometheus may add one); the same path with another method is 405,
// any other path 404, a head that is no HTTP/1.x request 400, one larger than headLimit 431.
namespace MetricsRequest {

inline constexpr int headLimit = 8192;

enum class Outcome {
    Incomplete, // the head has not ended yet: wait for more
    Serve, // GET: the figures
    ServeHead, // HEAD: GET's header lines without the body
    NotFound,
    MethodNotAllowed,
    BadRequest,
    HeadTooLarge,
};

// The outcome for the bytes received so far on a connection.
Outcome judge(const QByteArray &received);

// The whole response for an outcome; body is the figures, used by Serve only.
QByteArray response(Outcome outcome, const QByteArray &body);

inline constexpr const char *contentType = "text/plain; version=0.0.4; charset=utf-8";

} // namespace MetricsRequest
