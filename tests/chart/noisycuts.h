#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

#include <cmath>
#include <complex>
#include <functional>
#include <random>

// Measured-looking antenna cuts of two kinds, made apart from the sinc cuts of beampattern.h:
// a tapered aperture (cosine on a pedestal, side lobes from -13 to about -25 dB) and a uniform
// array of isotropic elements under a cos^n element pattern, at varied beamwidths, steps and
// noise seeds, with complex receiver noise a given ratio below the peak. Each cut keeps the
// noise-free field and where its first nulls and side lobes truly are.
namespace noisycuts {

constexpr double Pi = 3.14159265358979323846;

struct Cut
{
    QString what;
    QVector<QPointF> points;
    // The noise-free level, in dB of the peak, at a given angle.
    std::function<double(double)> level;
    // Where the noise-free pattern has its first nulls and the tops of its first side lobes.
    double leftNull = 0, rightNull = 0, leftLobe = 0, rightLobe = 0;
};

inline double sinc(double u)
{
    return u == 0.0 ? 1.0 : std::sin(Pi * u) / (Pi * u);
}

// Cosine on a pedestal of 1 - 2a over the aperture; a = 0 is uniform.
inline double taperedField(double u, double a)
{
    return ((1 - a) * sinc(u) + a / 2 * (sinc(u - 0.5) + sinc(u + 0.5)))
        / ((1 - a) + a * sinc(0.5));
}

// n elements half a wavelength apart, broadside, under cos^power of the angle.
inline double arrayField(double degrees, int n, double power)
{
    const double theta = degrees * Pi / 180;
    const double psi = Pi * std::sin(theta);
    const double s = std::sin(psi / 2);
    const double factor = std::abs(s) < 1e-12 ? 1.0 : std::sin(n * psi / 2) / (n * s);
    return factor * std::pow(std::max(0.0, std::cos(theta)), power);
}

// From 0 outward (direction ±1): the first minimum of |field| and the first maximum after it,
// on a fine grid.
template<typename Field>
void firstNullAndLobe(Field field, int direction, double *null, double *lobe)
{
    const double step = 0.0005 * direction;
    double x = step;
    double previous = std::abs(field(0.0));
    while (std::abs(x) < 90 && std::abs(field(x)) < previous) {
        previous = std::abs(field(x));
        x += step;
    }
    *null = x - step;
    while (std::abs(x) < 90 && std::abs(field(x)) >= previous) {
        previous = std::abs(field(x));
        x += step;
    }
    *lobe = x - step;
}

// The 121 cuts: 61 tapered apertures and 60 arrays, at an SNR of snrDb, every one seeded.
inline QVector<Cut> cuts(double snrDb = 30.0)
{
    QVector<Cut> all;
    std::mt19937 shapes(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 121; ++i) {
        Cut cut;
        std::function<double(double)> field;
        double first = -90, last = 90;
        const double step = 0.02 * std::pow(20.0, unit(shapes)); // 0.02° to 0.4°
        if (i % 2 == 0) {
            const double spacing = 4 + 16 * unit(shapes); // degrees from the axis to u = 1
            const double a = 0.45 * unit(shapes);
            field = [spacing, a](double d) {
                return taperedField(d / spacing, a);
            };
            last = std::min(90.0, spacing * (4 + 2 * unit(shapes)));
            first = -last;
            cut.what = QStringLiteral("aperture %1: %2° a unit, taper %3, %4° steps")
                           .arg(i)
                           .arg(spacing, 0, 'f', 2)
                           .arg(a, 0, 'f', 3)
                           .arg(step, 0, 'f', 3);
        } else {
            const int n = 4 + int(13 * unit(shapes));
            const double power = 3 * unit(shapes);
            field = [n, power](double d) {
                return arrayField(d, n, power);
            };
            cut.what = QStringLiteral("array %1: %2 elements, cos^%3, %4° steps")
                           .arg(i)
                           .arg(n)
                           .arg(power, 0, 'f', 2)
                           .arg(step, 0, 'f', 3);
        }
        firstNullAndLobe(field, -1, &cut.leftNull, &cut.leftLobe);
        firstNullAndLobe(field, 1, &cut.rightNull, &cut.rightLobe);
        cut.level = [field](double d) {
            return 20 * std::log10(std::max(1e-15, std::abs(field(d))));
        };
        std::mt19937 random(1000u + unsigned(i));
        std::normal_distribution<double> noise(0.0, std::sqrt(std::pow(10.0, -snrDb / 10) / 2));
        const double offset = step * unit(shapes);
        for (double d = first + offset; d <= last; d += step) {
            const std::complex<double> e(field(d) + noise(random), noise(random));
            cut.points.append(QPointF(d, 10 * std::log10(std::norm(e))));
        }
        all.append(cut);
    }
    return all;
}

} // namespace noisycuts
