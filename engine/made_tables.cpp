#include "made_tables.h"

#include "interior.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <type_traits>

namespace zevok::made_tables {

std::array<double, FourthPowerEdgeSteps + 1> fourthPowerEdge()
{
    constexpr double Pi = std::numbers::pi;
    constexpr int Steps = FourthPowerEdgeSteps;
    std::array<double, Steps + 1> radius {};
    // The edge is c = w - w^4 with w = r e^(i phi), r = 4^(-1/3).
    const double r = std::cbrt(0.25);
    // The edge point at phi: its angle seen from 0, the angle's rise, and its radius; angle
    // and radius rise with phi from the cusp (phi = 0) to the middle (phi = pi/3).
    const auto angle = [](double phi) {
        return phi + std::atan2(-std::sin(3 * phi) / 4, 1 - std::cos(3 * phi) / 4);
    };
    const auto rise = [](double phi) {
        const double c = std::cos(3 * phi);
        return 1 - 3 * (c / 4 - 1.0 / 16) / (1 - c / 2 + 1.0 / 16);
    };
    const auto radiusAt
        = [r](double phi) { return r * std::sqrt(1 - std::cos(3 * phi) / 2 + 1.0 / 16); };
    // Each step's phi by Newton's method, kept within a shrinking bracket [lo, hi] with
    // angle(lo) <= want, and lo taken.
    double from = 0;
    for (int k = 0; k <= Steps; ++k) {
        const double want = k * (Pi / 3) / Steps;
        double lo = from, hi = Pi / 3, phi = from;
        for (int i = 0; i < 100 && hi - lo > 1e-15; ++i) {
            const double a = angle(phi);
            (a <= want ? lo : hi) = phi;
            const double d = rise(phi);
            double next = d > 0 ? phi - (a - want) / d : lo;
            if (!(next > lo && next < hi))
                next = (lo + hi) / 2;
            if (next == phi)
                break;
            phi = next;
        }
        radius[std::size_t(k)] = radiusAt(lo);
        from = lo;
    }
    return radius;
}

std::array<double, 2 * FourthPowerBoundBins> fourthPowerBounds()
{
    static_assert(FourthPowerSlopeBins == FourthPowerInterior::SlopeBins
        && FourthPowerBoundBins == FourthPowerInterior::BoundBins
        && FourthPowerEdgeSteps == FourthPowerInterior::Steps);
    const std::array<double, FourthPowerEdgeSteps + 1> radius = fourthPowerEdge();
    constexpr int Steps = FourthPowerEdgeSteps;
    constexpr double StepsPerRadian = Steps / (std::numbers::pi / 3);
    std::array<double, 2 * FourthPowerBoundBins> bounds {};
    for (int b = 0; b < FourthPowerBoundBins; ++b) {
        // The bin's angles in steps; byAngle reads steps k and k + 1 for an angle of k.. k + 1.
        // A step more each side is the margin for the angle's rounding, far more than it needs.
        const double from = std::atan(double(b) / FourthPowerSlopeBins) * StepsPerRadian;
        const double to = std::atan(double(b + 1) / FourthPowerSlopeBins) * StepsPerRadian;
        const int first = std::clamp(int(std::floor(from)) - 1, 0, Steps - 1);
        const int last = std::clamp(int(std::floor(to)) + 2, first + 1, Steps);
        double least = radius[std::size_t(first)], most = least;
        for (int k = first; k <= last; ++k) {
            least = std::min(least, radius[std::size_t(k)]);
            most = std::max(most, radius[std::size_t(k)]);
        }
        // byAngle's edge lies between least and most times its millionth short, up to the
        // rounding of its line between two steps.
        const double below = least * (1 - 1e-6) * (1 - 1e-12);
        const double above = most * (1 - 1e-6) * (1 + 1e-12);
        bounds[std::size_t(2 * b)] = below * below;
        bounds[std::size_t(2 * b + 1)] = above * above;
    }
    return bounds;
}

long double linearOf(long double s)
{
    return s <= 0.04045L ? s / 12.92L : std::pow((s + 0.055L) / 1.055L, 2.4L);
}

std::array<float, 256> linearOfBytes()
{
    std::array<float, 256> a {};
    for (int i = 0; i < 256; ++i)
        a[std::size_t(i)] = float(linearOf(i / 255.0L));
    return a;
}

std::array<long double, 255> byteEdges()
{
    std::array<long double, 255> a {};
    for (int b = 0; b < 255; ++b)
        a[std::size_t(b)] = linearOf((b + 0.5L) / 255);
    return a;
}

namespace {
    // Hexadecimal floating literals, exact whatever the value.
    template <std::size_t N, class T>
    std::string listed(const std::array<T, N> &values, const char *format, const char *suffix)
    {
        std::string text = "// Made by made_tables.cpp: do not edit (see made_tables.h).\n";
        char buf[64];
        for (std::size_t i = 0; i < N; ++i) {
            if constexpr (std::is_same_v<T, long double>)
                std::snprintf(buf, sizeof buf, format, values[i]);
            else
                std::snprintf(buf, sizeof buf, format, double(values[i]));
            text += buf;
            text += suffix;
            text += i + 1 < N ? ",\n" : "\n";
        }
        return text;
    }
} // namespace

std::string tableText(const std::string &name)
{
    if (name == "fourth_power_edge")
        return listed(fourthPowerEdge(), "%a", "");
    if (name == "fourth_power_bounds")
        return listed(fourthPowerBounds(), "%a", "");
    if (name == "linear_of_bytes")
        return listed(linearOfBytes(), "%a", "f");
    if (name == "byte_edges")
        return listed(byteEdges(), "%La", "L");
    return {};
}

} // namespace zevok::made_tables
