#include "float_text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace zevok {

namespace {

    bool isBlank(char c) { return c == ' ' || c == '\t'; }
    bool isDigit(char c) { return c >= '0' && c <= '9'; }

    locale_t cLocale()
    {
        // strtold follows LC_NUMERIC, which a GUI program sets from the user's environment.
        static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return loc;
    }

} // namespace

std::string formatFloat(double value, char sep)
{
    if (value == 0)
        return "0";
    // No view the program makes holds one, but a text must never read past its buffer.
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    // buf: [-]d.dddddddddddddde[+-]xx
    std::string_view s(buf);
    bool negative = s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    std::string digits;
    digits += s[0];
    std::size_t ePos = s.find('e');
    for (std::size_t i = 2; i < ePos; ++i)
        digits += s[i];
    const long exponent = std::atol(std::string(s.substr(ePos + 1)).c_str());
    return formatDecimal(negative, digits, exponent, sep);
}

std::string formatDecimal(bool negative, std::string digits, long exponent, char sep)
{
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent >= 0) {
            std::size_t intLen = std::size_t(exponent) + 1;
            if (digits.size() <= intLen) {
                out += digits + std::string(intLen - digits.size(), '0');
            } else {
                out += digits.substr(0, intLen);
                out += sep;
                out += digits.substr(intLen);
            }
        } else {
            out += '0';
            out += sep;
            out += std::string(std::size_t(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

FloatReading parseFloat(std::string_view text, char sep)
{
    FloatReading r;
    std::size_t i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    std::string normal;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        normal += text[i++];
    int mantissaDigits = 0;
    bool seenSeparator = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (isDigit(c)) {
            normal += c;
            ++mantissaDigits;
        } else if (c == sep && !seenSeparator) {
            normal += '.';
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return r;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        normal += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            normal += text[i++];
        int expDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++expDigits)
            normal += text[i];
        if (expDigits == 0)
            return r;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return r;
    errno = 0;
    char *end = nullptr;
    long double v = strtold_l(normal.c_str(), &end, cLocale());
    if (errno == ERANGE && (v == HUGE_VALL || v == -HUGE_VALL)) {
        r.status = FloatReading::Status::OutOfRange;
        return r;
    }
    r.status = FloatReading::Status::Ok;
    r.value = v;
    return r;
}

std::optional<int> parseInteger(std::string_view text)
{
    std::size_t i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return std::nullopt;
    long long v = 0;
    for (; i < n; ++i) {
        char c = text[i];
        int d;
        if (isDigit(c))
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + d;
        if (v > 0x100000000LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

bool isDecimalText(std::string_view text, bool positive)
{
    std::size_t i = 0, n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool digits = false, nonZero = false, point = false;
    for (; i < n && (isDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
        point |= text[i] == '.';
        digits |= isDigit(text[i]);
        nonZero |= isDigit(text[i]) && text[i] != '0';
    }
    if (!digits)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t from = i;
        while (i < n && isDigit(text[i]))
            ++i;
        // A longer exponent is beyond any arithmetic's range.
        if (i == from || i - from > 9)
            return false;
    }
    return i == n && (!positive || (nonZero && !negative));
}

} // namespace zevok
