#pragma once

#include <QtGlobal>

// The wait before the next try to open the instrument again: the first, then doubling up to a
// ceiling, back to the first after an open that got through.
class RetryDelay
{
public:
    explicit RetryDelay(int firstMs = 1000, int longestMs = 30000)
        : firstMs(qMax(1, firstMs))
        , longestMs(qMax(this->firstMs, longestMs))
        , nextMs(this->firstMs)
    { }

    int next()
    {
        const int delay = nextMs;
        nextMs = nextMs > longestMs / 2 ? longestMs : nextMs * 2;
        return delay;
    }
    void reset() { nextMs = firstMs; }

private:
    int firstMs;
    int longestMs;
    int nextMs;
};
