#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zevok {

// The text of every float shown, logged or stored: at most 15 significant digits, no
// trailing zeros, no thousands separator; plain between 0.0001 and 1e15, else 1.5E20 form.
std::string formatFloat(double value, char decimalSeparator);
// The same layout for significant digits d1 d2 d3 ... (no sign, d1 not 0) of the value
// d1.d2d3... x 10^exponent, of any length: trailing zeros go.
std::string formatDecimal(bool negative, std::string digits, long exponent, char decimalSeparator);

struct FloatReading {
    enum class Status { Ok, NotANumber, OutOfRange };
    Status status = Status::NotANumber;
    long double value = 0; // extended precision, before it is stored as a double
};

// Blanks, sign, digits with at most one separator, optional exponent, blanks.
// OutOfRange: beyond the range of the extended type.
FloatReading parseFloat(std::string_view text, char decimalSeparator);

// The integer text of the fractal file: blanks, sign, decimal digits, or hexadecimal after
// "$", "x", "X", "0x", "0X". Empty when it is no number or outside the 32-bit signed range.
std::optional<int> parseInteger(std::string_view text);

// Whether text is a decimal number of any length as deep views are written: an optional
// sign, digits with at most one '.', and an optional exponent ("e" or "E", a sign, at most
// nine digits); no blanks. `positive`: also above zero.
bool isDecimalText(std::string_view text, bool positive = false);

} // namespace zevok
