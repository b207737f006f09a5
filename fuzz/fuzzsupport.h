#pragma once

#include <QString>
#include <QtGlobal>
#include <cmath>
#include <cstdint>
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

// The input as a text twice: decoded as UTF-8, and taken as raw little-endian UTF-16 code units
// (lone surrogates and all), which no decoder would produce.
template<typename Check> void asUtf8AndRawUtf16(const uint8_t *data, size_t size, Check check)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)));
    QString units(int(size / 2), Qt::Uninitialized);
    for (int i = 0; i < units.size(); ++i)
        units[i] = QChar(ushort(data[2 * i] | data[2 * i + 1] << 8));
    check(units);
}

} // namespace fuzzsupport
