#include "made_tables.h"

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
    if (name == "linear_of_bytes")
        return listed(linearOfBytes(), "%a", "f");
    if (name == "byte_edges")
        return listed(byteEdges(), "%La", "L");
    return {};
}

} // namespace zevok::made_tables
