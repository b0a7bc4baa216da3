#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zevok {

struct WriteFailure {
    enum class Stage { Create, Write } stage;
    std::string reason; // the system's text
};

// Writes the whole file or nothing: the data go to a temporary file in the target's folder,
// which then replaces the target. On failure the old file is left exactly as it was.
// - Only regular files are written; a FIFO, a device or a socket is refused before anything
//   is opened, so a save never blocks and never replaces a device.
// - A symbolic link is followed: the file it names is replaced and the link stays a link.
// - The target's mode is kept, and its owner and group where the process may set them.
// - The temporary file's name is short (".zevok-", a hash of the target's name, a random
//   tail), so a target near the name length limit still saves. Interrupted by SIGINT, SIGTERM
//   or SIGHUP, the save removes it before the process ends; one left by a kill is found by the
//   next save of the same target and removed.
// - The folder is synced after the rename, so the new file survives a power loss.
std::optional<WriteFailure> writeFileAtomically(const std::string &path, std::string_view data);

// The next piece of a file that is written piece by piece, so that a large file need not be
// built whole in memory first; an empty piece ends the file.
using FilePieces = std::function<std::string_view()>;
std::optional<WriteFailure> writeFileAtomically(const std::string &path, const FilePieces &next);

// The same, with the platform's messages: "Cannot create file "<path>". <reason>" or
// "Stream write error", thrown as PlatformError.
void writeFileOrThrow(const std::string &path, std::string_view data);
void writeFileOrThrow(const std::string &path, const FilePieces &next);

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
