#pragma once

#include <QPointF>
#include <QVector>

#include <cmath>
#include <complex>
#include <random>

// A uniform aperture's beam, sinc² in dB, sampled between the nulls so that no sample falls
// on one: nulls at whole u, first side lobes near u = ±1.4303 at about -13.26 dB.
namespace beam {

constexpr double Pi = 3.14159265358979323846;

inline double level(double u)
{
    const double s = std::sin(Pi * u) / (Pi * u);
    return 10.0 * std::log10(s * s);
}

// Where the main lobe is 3 below its peak, by bisection on (0, 1).
inline double halfPowerU()
{
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        (level(mid) > -3.0 ? low : high) = mid;
    }
    return low;
}

// Top of the first side lobe, by golden-section search on (1, 2).
inline double sideLobeU()
{
    double a = 1.0;
    double b = 2.0;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 200; ++i) {
        const double c = b - g * (b - a);
        const double d = a + g * (b - a);
        (level(c) > level(d) ? b : a) = level(c) > level(d) ? d : c;
    }
    return (a + b) / 2;
}

// count points over u in [-span, span], offset by half a step from 0 and the nulls.
inline QVector<QPointF> samples(int count, double span, double *step)
{
    *step = 2 * span / count;
    QVector<QPointF> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double u = -span + (i + 0.5) * *step;
        points.append(QPointF(u, level(u)));
    }
    return points;
}

// A cut in degrees over [first, last] every step, offset by half a step from first, of the
// level given by shape(degrees).
template<typename Shape> QVector<QPointF> cut(double first, double last, double step, Shape shape)
{
    QVector<QPointF> points;
    for (int i = 0; first + (i + 0.5) * step <= last; ++i) {
        const double degrees = first + (i + 0.5) * step;
        points.append(QPointF(degrees, shape(degrees)));
    }
    return points;
}

// The beam in degrees with its nulls every spacing degrees; 0 dB on the axis itself.
inline double levelAt(double degrees, double spacing)
{
    return degrees == 0.0 ? 0.0 : level(degrees / spacing);
}

// The beam with nulls every 10° as a receiver measures it: complex Gaussian noise added to the
// field, its power snrDb below the peak's, so that it fills the nulls; seeded.
inline QVector<QPointF> noisyCut(double first, double last, double step, double snrDb,
                                 unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, std::sqrt(std::pow(10.0, -snrDb / 10) / 2));
    return cut(first, last, step, [&](double degrees) {
        const double u = degrees / 10;
        const double field = u == 0.0 ? 1.0 : std::sin(Pi * u) / (Pi * u);
        const double re = field + noise(random);
        const double im = noise(random);
        return 10.0 * std::log10(std::norm(std::complex<double>(re, im)));
    });
}

} // namespace beam
