#include "view.h"

#include <algorithm>
#include <cmath>

namespace zevok::deep {

long DeepView::bitsFor(const Real &pixel)
{
    // 2^-e is about the spacing; 16 bits for the grid's extent, 64 for the offsets, and a few
    // for a centre up to 2^3 away from 0.
    const long e = pixel.isZero() ? 0 : pixel.exponent();
    return std::max<long>(Real::MinBits, -e + 16 + 64 + 8);
}

bool DeepView::tooFine(const Real &pixel)
{
    // The bound at the spacing's own precision, so that the bound's own text is not finer.
    return pixel.sign() > 0 && pixel < *Real::parse(FinestPixelText, pixel.precision());
}

namespace {
    // Whether a decimal text's digits before its exponent hold one other than 0.
    bool hasNonZeroDigit(std::string_view text)
    {
        for (char c : text) {
            if (c == 'e' || c == 'E')
                break;
            if (c >= '1' && c <= '9')
                return true;
        }
        return false;
    }

    long textBits(std::string_view text) { return long(text.size() * 10 / 3) + 64; }
} // namespace

bool DeepView::tooFine(std::string_view pixel)
{
    const auto d = Real::parse(pixel, textBits(pixel));
    return d && !mpfr_signbit(d->raw()) && (d->isZero() ? hasNonZeroDigit(pixel) : tooFine(*d));
}

std::optional<DeepView> DeepView::parse(
    std::string_view re, std::string_view im, std::string_view pixel, std::string *why)
{
    const auto fail = [why](const char *reason) -> std::optional<DeepView> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // The spacing first, at a precision its digits need (3.33 bits a digit), to know the rest's.
    const long bitsOfText = std::max({ textBits(re), textBits(im), textBits(pixel) });
    auto d = Real::parse(pixel, bitsOfText);
    if (!d)
        return fail(Real::isDecimal(pixel) ? "the pixel spacing is too large"
                                           : "the pixel spacing is not a decimal number");
    // Past MPFR's exponent range a spacing reads as 0 with its sign.
    if (mpfr_signbit(d->raw()) || (d->isZero() && !hasNonZeroDigit(pixel)))
        return fail("the pixel spacing is not positive");
    if (d->isZero() || tooFine(*d))
        return fail(FinerThanTheFinest);
    const long bits = std::max(bitsFor(*d), bitsOfText);
    auto r = Real::parse(re, bits);
    auto i = Real::parse(im, bits);
    if (!r || !i)
        return fail("the centre is not two decimal numbers");
    DeepView v;
    v.re = std::move(*r);
    v.im = std::move(*i);
    v.pixel = std::move(*d);
    return v;
}

DeepView DeepView::fromDoubles(double re, double im, double pixel)
{
    DeepView v;
    v.pixel = Real((long double)pixel, 64);
    const long bits = bitsFor(v.pixel);
    v.re = Real((long double)re, bits);
    v.im = Real((long double)im, bits);
    return v;
}

const char *deepRequestFault(const DeepRequest &r)
{
    if (r.width < 1 || r.width > 65535 || r.height < 1 || r.height > 65535)
        return "each side is 1 .. 65535 cells";
    if (r.functionIndex != 0 && r.functionIndex != 1)
        return "no function";
    if (r.maxIteration < 1 || r.maxIteration > MaxDeepIteration)
        return "the limit is 1 .. 1000000000";
    if (r.view.pixel.sign() < 0)
        return "the pixel spacing is not positive";
    if (DeepView::tooFine(r.view.pixel))
        return FinerThanTheFinest;
    if (!mpfr_number_p(r.view.re.raw()) || !mpfr_number_p(r.view.im.raw()))
        return "the centre is not a number";
    return nullptr;
}

} // namespace zevok::deep
