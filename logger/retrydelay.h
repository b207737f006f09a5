#pragma once

#include <QtGlobal>

// When to try to open the instrument again.
//
// A try that reached the port but found the instrument silent or garbled, and a link that was
// lost, are followed soon by the next (askAgain): asking again costs one exchange, and the
// instrument may answer at any moment, so a gap ends soon after it does. A try that found no
// port to open, or only ports it may not use, waits from the first wait doubling up to a
// ceiling (next), back to the first after an open that got through; meanwhile the ports present
// are looked at every look() ms (PortWatch, a listing), and a port that appears is tried at once.
class RetryDelay
{
public:
    explicit RetryDelay(int firstMs = 1000, int longestMs = 30000, int askAgainMs = 250,
                        int lookMs = 500)
        : firstMs(qMax(1, firstMs))
        , longestMs(qMax(this->firstMs, longestMs))
        , nextMs(this->firstMs)
        , askAgainMs(qMax(0, askAgainMs))
        , lookMs(qMax(1, lookMs))
    { }

    int next()
    {
        const int delay = nextMs;
        nextMs = nextMs > longestMs / 2 ? longestMs : nextMs * 2;
        return delay;
    }
    int askAgain() const { return askAgainMs; }
    int look() const { return lookMs; }
    void reset() { nextMs = firstMs; }

private:
    int firstMs;
    int longestMs;
    int nextMs;
    int askAgainMs;
    int lookMs;
};
