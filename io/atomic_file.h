#pragma once

#include "bounded_read.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zevok {

struct WriteFailure {
    enum class Stage { Create, Write } stage = Stage::Create;
    std::string reason; // the system's text
    int error = 0; // errno, where the system gave one
    const char *step = "writing the data"; // what failed, for a write
};

// The system's text for errno, in words for the cases whose own text misleads: a pipe that
// nobody reads is no missing device.
std::string systemErrorText(int error);

// Writes the whole file or nothing: the data go to a temporary file in the target's folder,
// which then replaces the target. On failure the old file is left exactly as it was.
// - Only regular files are written; a FIFO, a device or a socket is refused before anything
//   is opened, so a save never blocks and never replaces a device.
// - A symbolic link is followed: the file it names is replaced and the link stays a link.
// - An existing target's mode is kept, and its owner and group where the process may set
//   them; a new file gets 0666 less the umask, as any new file of the process does.
// - The temporary file's name is short (".zevok-", a hash of the target's name, a random
//   tail), so a target near the name length limit still saves. A save holds a lock on its
//   temporary file; one whose process is gone (killed by any signal) is removed by the next
//   save of the same target. Signals are left to the program: a save installs no handler,
//   but keeps its temporary file's name where removeTemporaryFiles finds it.
// - The folder is synced after the rename, so the new file survives a power loss.
std::optional<WriteFailure> writeFileAtomically(const std::string &path, std::string_view data);

// The next piece of a file that is written piece by piece, so that a large file need not be
// built whole in memory first; an empty piece ends the file.
using FilePieces = std::function<std::string_view()>;
std::optional<WriteFailure> writeFileAtomically(const std::string &path, const FilePieces &next);

// The file writeFileAtomically writes, held open so that its data may come at any offsets and
// over any time: a picture's rows as they are drawn, with their writeback to the disk begun
// as they come, so that the sync at the end waits for little. It replaces the target only in
// commit(); dropped before, it leaves nothing behind.
class PendingFile {
public:
    // The target's checks, the sweep of leftovers and the locked temporary file, as
    // writeFileAtomically makes them; nothing but the failure where one of them fails.
    static std::unique_ptr<PendingFile> begin(const std::string &path, WriteFailure &failure);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    int fd() const;
    // Writes all of `data` at `offset`: 0, or the errno of the write that failed.
    int writeAt(std::string_view data, long long offset);
    // Starts the writeback of [offset, offset + bytes) (0 bytes: to the end), without waiting
    // for it.
    void startWriteback(long long offset = 0, long long bytes = 0);
    // Whether the target is still the file (or the absence of one) that begin() found, so
    // that what it took from it (its mode, its owner) still holds.
    bool targetUnchanged() const;
    // The old file's mode, the sync, the rename and the folder's sync. After a failure the
    // temporary file is gone.
    std::optional<WriteFailure> commit();
    // Removes the temporary file and gives the failure of `step`, for a caller whose own
    // writing failed.
    WriteFailure fail(WriteFailure::Stage stage, int error, const char *step);

private:
    struct State;
    explicit PendingFile(std::unique_ptr<State> state);
    std::unique_ptr<State> s;
};

// The same, with the platform's messages: "Cannot create file "<path>". <reason>" or
// "Stream write error on "<path>" while <step>. <reason>", thrown as PlatformError with the
// system's code.
void writeFileOrThrow(const std::string &path, std::string_view data);
void writeFileOrThrow(const std::string &path, const FilePieces &next);

// The one-line reason of a failure: the system's text, after what failed for a write.
std::string writeFailureText(const WriteFailure &failure);

// Writes every piece to `fd`, as far as it takes (a pipe's reader may be slow); 0, or the
// errno of the write that failed.
int writeAll(int fd, const FilePieces &next);

// The file a chain of symbolic links ends at (which need not exist yet).
std::string followLinks(std::string path);

// Removes the temporary files of the saves in progress in this process. Async-signal-safe:
// a program's handler of SIGINT, SIGTERM or SIGHUP calls it before it ends, so nothing of an
// interrupted save stays behind. The names are kept in a fixed table; a save beyond its
// slots is left to the next save's sweep. A save that makes its file on another thread
// meanwhile removes it and waits for the end.
void removeTemporaryFiles() noexcept;

} // namespace zevok
