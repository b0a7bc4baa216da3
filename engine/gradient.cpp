#include "gradient.h"

#include <cstdio>

namespace zevok {

GradientTable blendTable(int r1, int g1, int b1, int r2, int g2, int b2)
{
    const double stepR = (long double)(r2 - r1) / GradientLast;
    const double stepG = (long double)(g2 - g1) / GradientLast;
    const double stepB = (long double)(b2 - b1) / GradientLast;
    GradientTable t {};
    for (int i = 0; i <= GradientLast; ++i) {
        const int red = int(truncated((long double)i * stepR + r1));
        const int green = int(truncated((long double)i * stepG + g1));
        const int blue = int(truncated((long double)i * stepB + b1));
        t[i] = rgbColor(red, green, blue);
    }
    return t;
}

std::string colorToText(TColor c)
{
    static constexpr struct {
        const char *name;
        TColor value;
    } named[] = {
        { "clBlack", rgbColor(0, 0, 0) },
        { "clMaroon", rgbColor(128, 0, 0) },
        { "clGreen", rgbColor(0, 128, 0) },
        { "clOlive", rgbColor(128, 128, 0) },
        { "clNavy", rgbColor(0, 0, 128) },
        { "clPurple", rgbColor(128, 0, 128) },
        { "clTeal", rgbColor(0, 128, 128) },
        { "clGray", rgbColor(128, 128, 128) },
        { "clSilver", rgbColor(192, 192, 192) },
        { "clRed", rgbColor(255, 0, 0) },
        { "clLime", rgbColor(0, 255, 0) },
        { "clYellow", rgbColor(255, 255, 0) },
        { "clBlue", rgbColor(0, 0, 255) },
        { "clFuchsia", rgbColor(255, 0, 255) },
        { "clAqua", rgbColor(0, 255, 255) },
        { "clWhite", rgbColor(255, 255, 255) },
        { "clMoneyGreen", rgbColor(192, 220, 192) },
        { "clSkyBlue", rgbColor(166, 202, 240) },
        { "clCream", rgbColor(255, 251, 240) },
        { "clMedGray", rgbColor(160, 160, 164) },
    };
    for (const auto &n : named)
        if (n.value == c)
            return n.name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", unsigned(c));
    return buf;
}

} // namespace zevok
