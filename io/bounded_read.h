#pragma once

#include <cstddef>
#include <string>

namespace zevok {

// The largest file that is read whole: a fractal file is about 25 KB.
constexpr std::size_t MaxReadSize = std::size_t(16) << 20;

struct FileRead {
    enum class Status { Ok, Missing, Unreadable, NotRegular, TooLarge } status;
    std::string data;
    std::string reason; // the system's text, or why the file was refused
};

// Reads a regular file of at most `limit` bytes without ever blocking: it is opened
// non-blocking and checked before a byte is read, and reading stops past the limit.
FileRead readFileBounded(const std::string &path, std::size_t limit = MaxReadSize);

// The message for a refused read: "Cannot open file "<path>". <reason>".
std::string readFailureText(const std::string &path, const FileRead &read);

} // namespace zevok
