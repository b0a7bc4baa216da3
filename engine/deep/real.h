#pragma once

#include <mpfr.h>
#include <optional>
#include <string>
#include <string_view>

namespace zevok::deep {

// An arbitrary-precision real: an MPFR value that owns its storage. Every operation rounds to
// nearest into the destination's precision; a copy keeps the source's precision.
class Real {
public:
    static constexpr long MinBits = 64;

    explicit Real(long bits = MinBits);
    Real(long double v, long bits);
    Real(const Real &other);
    Real(Real &&other) noexcept;
    Real &operator=(const Real &other);
    Real &operator=(Real &&other) noexcept;
    ~Real();

    // A decimal number ("-0.7436438870371587", "1e-1000", "+.5E3"), read at `bits`; none
    // when the text is not one whole finite number.
    static std::optional<Real> parse(std::string_view text, long bits);
    // Whether the text is such a number, whatever its exponent.
    static bool isDecimal(std::string_view text);
    // Decimal text with `digits` significant digits ("-7.4364388703715870e-01" style for
    // digits > 0), or as many as tell this value apart from its neighbours at its precision
    // when digits is 0.
    std::string toText(int digits = 0) const;

    long precision() const { return long(mpfr_get_prec(v)); }
    // Changes the precision, keeping the value rounded to it.
    void setPrecision(long bits);
    double toDouble() const { return mpfr_get_d(v, MPFR_RNDN); }
    long double toLongDouble() const { return mpfr_get_ld(v, MPFR_RNDN); }
    // The binary exponent e with 0.5 <= |x| / 2^e < 1; a very negative number for zero.
    long exponent() const;
    bool isZero() const { return mpfr_zero_p(v) != 0; }
    int sign() const { return mpfr_sgn(v); }

    Real &operator+=(const Real &o);
    Real &operator-=(const Real &o);
    Real &operator*=(const Real &o);
    Real &operator/=(const Real &o);
    Real &operator*=(long n);
    Real &operator/=(long n);
    friend Real operator+(Real a, const Real &b) { return a += b; }
    friend Real operator-(Real a, const Real &b) { return a -= b; }
    friend Real operator*(Real a, const Real &b) { return a *= b; }
    friend Real operator/(Real a, const Real &b) { return a /= b; }
    friend Real operator*(Real a, long n) { return a *= n; }
    friend Real operator/(Real a, long n) { return a /= n; }
    Real operator-() const;
    friend int compare(const Real &a, const Real &b) { return mpfr_cmp(a.v, b.v); }
    friend bool operator==(const Real &a, const Real &b) { return mpfr_equal_p(a.v, b.v) != 0; }
    friend bool operator<(const Real &a, const Real &b) { return mpfr_less_p(a.v, b.v) != 0; }

    mpfr_ptr raw() { return v; }
    mpfr_srcptr raw() const { return v; }

private:
    mpfr_t v;
};

} // namespace zevok::deep
