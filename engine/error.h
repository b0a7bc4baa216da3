#pragma once

#include <stdexcept>
#include <string>

namespace zevok {

// A failure of the kind the platform reports in its standard error box, with the exact text
// shown there (a file that cannot be written, a float too large for a double, ...). Lower
// layers throw it; only the window shows it.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string &message)
        : std::runtime_error(message)
    {
    }
};

// The text of the error box: a full stop is added when the last character comes after "."
// in the character set.
inline std::string errorBoxText(const std::string &message)
{
    if (!message.empty() && (unsigned char)message.back() > (unsigned char)'.')
        return message + ".";
    return message;
}

} // namespace zevok
