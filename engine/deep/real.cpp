/*
 * Wraps an MPFR number in a value type that owns its storage from constructor to destructor. Each
 * object carries its own precision: copies take the source's, moves swap it along, and compound
 * arithmetic rounds to the left operand's. Text must pass a strict decimal check before MPFR
 * converts it.
 */
#include "real.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zevok::deep {

namespace {
    // MPFR accepts only precisions within its limits, so a request outside the range gets the
    // nearest bound instead of failing.
    mpfr_prec_t clampBits(long bits)
    {
        if (bits < Real::MinBits)
            return Real::MinBits;
        if (bits > long(MPFR_PREC_MAX))
            return MPFR_PREC_MAX;
        return mpfr_prec_t(bits);
    }
} // namespace

Real::Real(long bits)
{
    mpfr_init2(v, clampBits(bits));
    // mpfr_init2 leaves a NaN; a new number must start as +0.
    mpfr_set_zero(v, 1);
}

Real::Real(long double x, long bits)
    : Real(bits)
{
    mpfr_set_ld(v, x, MPFR_RNDN);
}

Real::Real(const Real &o)
{
    mpfr_init2(v, mpfr_get_prec(o.v));
    mpfr_set(v, o.v, MPFR_RNDN);
}

// The swap leaves the source a valid zero of MinBits, which its destructor can still clear.
Real::Real(Real &&o) noexcept
    : Real(MinBits)
{
    mpfr_swap(v, o.v);
}

Real &Real::operator=(const Real &o)
{
    // mpfr_set_prec discards the value, so assigning to itself would lose the number.
    if (this != &o) {
        mpfr_set_prec(v, mpfr_get_prec(o.v));
        mpfr_set(v, o.v, MPFR_RNDN);
    }
    return *this;
}

Real &Real::operator=(Real &&o) noexcept
{
    // The source receives this object's old value and precision, and frees them later.
    mpfr_swap(v, o.v);
    return *this;
}

Real::~Real() { mpfr_clear(v); }

bool Real::isDecimal(std::string_view text)
{
    // MPFR alone would take "inf", "nan", hexadecimal and leading blanks: only a plain decimal
    // number is a view's coordinate.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the point count together: "5." and ".5" pass, "." does not.
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == text.size();
}

std::optional<Real> Real::parse(std::string_view text, long bits)
{
    if (!isDecimal(text))
        return std::nullopt;
    Real r(bits);
    // MPFR needs a terminated string, which a view does not promise.
    const std::string s(text);
    mpfr_set_str(r.v, s.c_str(), 10, MPFR_RNDN);
    if (!mpfr_number_p(r.v))
        return std::nullopt; // an exponent beyond MPFR's range
    return r;
}

std::string Real::toText(int digits) const
{
    if (mpfr_zero_p(v))
        return "0";
    // Enough decimal digits to give back the same binary value at this precision.
    const std::size_t n = digits > 0 ? std::size_t(digits)
                                     : std::size_t(std::ceil(double(precision()) * 0.30103)) + 1;
    mpfr_exp_t e = 0;
    std::vector<char> buf(n + 8);
    mpfr_get_str(buf.data(), &e, 10, n, v, MPFR_RNDN);
    std::string m(buf.data());
    std::string out;
    if (!m.empty() && m[0] == '-') {
        out = "-";
        m.erase(0, 1);
    }
    if (digits == 0) {
        // Trailing zeros say nothing.
        while (m.size() > 1 && m.back() == '0')
            m.pop_back();
    }
    out += m.substr(0, 1);
    if (m.size() > 1)
        out += "." + m.substr(1);
    // MPFR puts the point before the first digit, the text after it: 12.5 comes as 125 with e = 2
    // and is written 1.25e1.
    if (e - 1 != 0)
        out += "e" + std::to_string(long(e) - 1);
    return out;
}

// Unlike mpfr_set_prec, this keeps the value, rounded to the new precision.
void Real::setPrecision(long bits) { mpfr_prec_round(v, clampBits(bits), MPFR_RNDN); }

long Real::exponent() const
{
    // The mantissa lies in [0.5, 1), so 8 gives 4. Zero has no exponent: half the minimum sorts
    // below real ones and leaves room for sums.
    return mpfr_zero_p(v) ? std::numeric_limits<long>::min() / 2 : long(mpfr_get_exp(v));
}

Real &Real::operator+=(const Real &o)
{
    // Extra bits of a more precise operand are rounded away here.
    mpfr_add(v, v, o.v, MPFR_RNDN);
    return *this;
}
Real &Real::operator-=(const Real &o)
{
    mpfr_sub(v, v, o.v, MPFR_RNDN);
    return *this;
}
Real &Real::operator*=(const Real &o)
{
    mpfr_mul(v, v, o.v, MPFR_RNDN);
    return *this;
}
Real &Real::operator/=(const Real &o)
{
    mpfr_div(v, v, o.v, MPFR_RNDN);
    return *this;
}
Real &Real::operator*=(long n)
{
    mpfr_mul_si(v, v, n, MPFR_RNDN);
    return *this;
}
Real &Real::operator/=(long n)
{
    mpfr_div_si(v, v, n, MPFR_RNDN);
    return *this;
}

Real Real::operator-() const
{
    Real r(*this);
    mpfr_neg(r.v, r.v, MPFR_RNDN);
    return r;
}

} // namespace zevok::deep
