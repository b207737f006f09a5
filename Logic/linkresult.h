#pragma once

#include <QString>

#include <functional>

// How one operation on the instrument ended: the same account for every caller, the window's
// own actions, the logger's and remote clients' alike.
struct LinkResult
{
    enum Outcome {
        Confirmed, // answered as asked: a setting's "OK", a query's usable value, a result
        Refused, // answered otherwise: answer holds what the instrument sent
        Unanswered, // no reply line within the wait
        LinkLost, // the port failed or could not be written; answer holds why
        Stopped, // the link was closed (or the operation given up) before it ended
    };
    Outcome outcome = Confirmed;
    QString answer;

    bool confirmed() const { return outcome == Confirmed; }
    // The instrument sent a reply line, whatever it said.
    bool answered() const { return outcome == Confirmed || outcome == Refused; }
};

using LinkDone = std::function<void(const LinkResult &)>;
