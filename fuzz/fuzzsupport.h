#pragma once

#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// A property that failed: libFuzzer keeps the input that made it fail.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzzsupport {

// The code under test logs what it passes over; at millions of inputs that is only noise.
inline void silenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// Equal to the bit, a NaN equal to any NaN.
inline bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

} // namespace fuzzsupport
