/*
 * Decides how to answer an HTTP request and builds the reply, without touching a socket or keeping
 * state. judge() maps the bytes received so far to an Outcome, and response() turns an Outcome and
 * the metrics text into the bytes to send. Only the request line is interpreted; header fields
 * count for nothing but the size of the head.
 */
#include "metricsrequest.h"

#include <QList>

namespace MetricsRequest {

namespace {

// The end of the head: an empty line, ended by CR LF or by a bare LF as lenient clients do.
int headEnd(const QByteArray &received)
{
    // The result is the offset just past the empty line, or -1 without one. When both forms occur,
    // the earlier one ends the head.
    const int crlf = received.indexOf("\r\n\r\n");
    const int lf = received.indexOf("\n\n");
    if (crlf < 0)
        return lf < 0 ? -1 : lf + 2;
    if (lf < 0)
        return crlf + 4;
    return qMin(crlf + 4, lf + 2);
}

// The path of a request target: origin form "/metrics?x", or absolute form
// "http://host:port/metrics?x"; empty for anything else.
QByteArray pathOf(const QByteArray &target)
{
    QByteArray path = target;
    if (path.startsWith("http://") || path.startsWith("https://")) {
        const int slash = path.indexOf('/', path.indexOf("//") + 2);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    if (!path.startsWith('/'))
        return QByteArray();
    const int query = path.indexOf('?');
    return query < 0 ? path : path.left(query);
}

bool isToken(const QByteArray &word)
{
    if (word.isEmpty())
        return false;
    // Capitals only, so "get" ends as a bad request, not as a method that is not allowed.
    for (const char c : word) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

const char *statusLine(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Serve:
    case Outcome::ServeHead:
        return "200 OK";
    case Outcome::NotFound:
        return "404 Not Found";
    case Outcome::MethodNotAllowed:
        return "405 Method Not Allowed";
    case Outcome::HeadTooLarge:
        return "431 Request Header Fields Too Large";
    case Outcome::Incomplete:
    case Outcome::BadRequest:
        break;
    }
    return "400 Bad Request";
}

} // namespace

Outcome judge(const QByteArray &received)
{
    const int end = headEnd(received);
    // Exactly headLimit bytes without an empty line still count as incomplete; one more is too
    // large.
    if (end < 0)
        return received.size() > headLimit ? Outcome::HeadTooLarge : Outcome::Incomplete;
    if (end > headLimit)
        return Outcome::HeadTooLarge;
    // Always found, since headEnd() saw an empty line.
    int lineEnd = received.indexOf('\n');
    QByteArray requestLine = received.left(lineEnd);
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    // Two spaces in a row yield an empty fourth word, which is refused.
    const QList<QByteArray> words = requestLine.split(' ');
    if (words.size() != 3 || !isToken(words.at(0))
        || (words.at(2) != "HTTP/1.1" && words.at(2) != "HTTP/1.0"))
        return Outcome::BadRequest;
    const QByteArray path = pathOf(words.at(1));
    if (path.isEmpty())
        return Outcome::BadRequest;
    // The path is judged before the method: "POST /x" gives 404, "POST /metrics" 405.
    if (path != "/metrics")
        return Outcome::NotFound;
    if (words.at(0) == "GET")
        return Outcome::Serve;
    if (words.at(0) == "HEAD")
        return Outcome::ServeHead;
    return Outcome::MethodNotAllowed;
}

QByteArray response(Outcome outcome, const QByteArray &body)
{
    const bool figures = outcome == Outcome::Serve || outcome == Outcome::ServeHead;
    const QByteArray content = figures ? body : QByteArray(statusLine(outcome)) + '\n';
    QByteArray head = QByteArray("HTTP/1.1 ") + statusLine(outcome) + "\r\n";
    head += QByteArray("Content-Type: ") + (figures ? contentType : "text/plain; charset=utf-8")
        + "\r\n";
    // For HEAD this is the size of the body that GET would send, though none follows.
    head += "Content-Length: " + QByteArray::number(content.size()) + "\r\n";
    if (outcome == Outcome::MethodNotAllowed)
        head += "Allow: GET, HEAD\r\n";
    head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    return outcome == Outcome::ServeHead ? head : head + content;
}

} // namespace MetricsRequest
