#include "atomic_file.h"

#include "error.h"
#include "unique_fd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zevok {

namespace {

    std::string folderOf(const std::string &path)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr(0, slash);
    }

    std::string nameOf(const std::string &path)
    {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // Eight hex digits of the target's name (FNV-1a): leftovers of a save to it carry them.
    std::string nameTag(const std::string &name)
    {
        std::uint32_t h = 2166136261u;
        for (unsigned char c : name)
            h = (h ^ c) * 16777619u;
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08x", h);
        return buf;
    }

    // Removes temporary files of earlier saves to the same target whose process is gone: a
    // live save holds a lock on its file.
    void removeLeftovers(const std::string &folder, const std::string &prefix)
    {
        const std::unique_ptr<DIR, int (*)(DIR *)> d(::opendir(folder.c_str()), ::closedir);
        if (!d)
            return;
        while (const dirent *e = ::readdir(d.get())) {
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
                continue;
            const std::string path = folder + "/" + e->d_name;
            const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!fd)
                continue;
            struct stat st { };
            if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
                ::unlink(path.c_str());
        }
    }

    std::string randomTail()
    {
        static constexpr char Letters[]
            = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        unsigned char bytes[8] {};
        if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
            // No entropy to be had: the clock and the process still tell saves apart.
            timespec t {};
            ::clock_gettime(CLOCK_MONOTONIC, &t);
            const unsigned long long v
                = (unsigned long long)t.tv_nsec ^ (unsigned long long)::getpid() << 32;
            std::memcpy(bytes, &v, sizeof v);
        }
        std::string tail;
        for (unsigned char b : bytes)
            tail += Letters[b % (sizeof Letters - 1)];
        return tail;
    }

    // The temporary files in progress, for a signal handler: a slot is claimed (Filling),
    // named, then published (Named); the handler only reads published names, and the
    // atomics are lock-free, so it neither allocates nor waits.
    struct TemporarySlot {
        enum { Free, Filling, Named };
        std::atomic<int> state { Free };
        char path[PATH_MAX] {};
    };
    static_assert(std::atomic<int>::is_always_lock_free);
    constexpr int TemporarySlots = 32;
    TemporarySlot temporaries[TemporarySlots];
    // A file is made and then named in the table. The handler sets `ending`, then waits until
    // no thread is between the two, so that it finds every file made; a thread that would
    // begin one after that waits for the end instead.
    std::atomic<bool> ending { false };
    std::atomic<int> creating { 0 };
    static_assert(std::atomic<bool>::is_always_lock_free);

    int publishTemporary(const std::string &path)
    {
        if (path.size() >= PATH_MAX)
            return -1;
        for (int i = 0; i < TemporarySlots; ++i) {
            int expected = TemporarySlot::Free;
            if (temporaries[i].state.compare_exchange_strong(expected, TemporarySlot::Filling)) {
                std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
                temporaries[i].state.store(TemporarySlot::Named); // seq_cst: see `ending`
                return i;
            }
        }
        return -1;
    }

    // A temporary file, locked, its name published until the file is renamed or removed.
    struct Temporary {
        UniqueFd fd;
        std::string path;
        int slot = -1;
        Temporary(UniqueFd fd, std::string path)
            : fd(std::move(fd))
            , path(std::move(path))
        {
        }
        Temporary(Temporary &&o) noexcept
            : fd(std::move(o.fd))
            , path(std::move(o.path))
            , slot(std::exchange(o.slot, -1))
        {
        }
        Temporary &operator=(Temporary &&) = delete;
        ~Temporary() { forget(); }
        void forget()
        {
            if (slot >= 0)
                temporaries[slot].state.store(TemporarySlot::Free, std::memory_order_release);
            slot = -1;
        }
    };

    // A new temporary file, locked. Another save's sweep may open the file between its
    // creation and the lock and remove it; the lock then waits for the sweep, and a file that
    // has lost its name is left for a new one. `mode` is given to the kernel, which takes the
    // umask off it.
    std::optional<Temporary> createLocked(const std::string &stem, mode_t mode, int &err)
    {
        // A handler run on this thread between the file's creation and its name's publication
        // would not find it: the ending signals wait here until the name is out.
        struct HoldEndingSignals {
            sigset_t old;
            HoldEndingSignals()
            {
                sigset_t signals;
                sigemptyset(&signals);
                for (int signal : { SIGINT, SIGTERM, SIGHUP })
                    sigaddset(&signals, signal);
                ::pthread_sigmask(SIG_BLOCK, &signals, &old);
            }
            ~HoldEndingSignals() { ::pthread_sigmask(SIG_SETMASK, &old, nullptr); }
        } hold;
        creating.fetch_add(1);
        if (ending.load()) {
            creating.fetch_sub(1);
            for (;;)
                ::pause();
        }
        struct Made {
            ~Made() { creating.fetch_sub(1); }
        } made;
        for (int attempt = 0; attempt < 100; ++attempt) {
            Temporary t { UniqueFd(), stem + randomTail() };
            t.fd.reset(
                ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (!t.fd) {
                err = errno;
                if (err == EEXIST)
                    continue;
                return std::nullopt;
            }
            while (::flock(t.fd.get(), LOCK_EX) != 0)
                if (errno != EINTR) {
                    err = errno;
                    ::unlink(t.path.c_str());
                    return std::nullopt;
                }
            struct stat st { };
            if (::fstat(t.fd.get(), &st) != 0) {
                err = errno;
                ::unlink(t.path.c_str());
                return std::nullopt;
            }
            if (st.st_nlink > 0) {
                t.slot = publishTemporary(t.path);
                return t;
            }
        }
        err = EEXIST;
        return std::nullopt;
    }

    void syncFolder(const std::string &folder)
    {
        const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd)
            ::fsync(fd.get());
    }

} // namespace

std::string followLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return path;
        target[n] = '\0';
        path = target[0] == '/' ? std::string(target) : folderOf(path) + "/" + target;
    }
    return path; // a loop: whatever opens it fails with the system's reason
}

int writeAll(int fd, const FilePieces &next)
{
    for (std::string_view piece = next(); !piece.empty(); piece = next()) {
        while (!piece.empty()) {
            const ssize_t n = ::write(fd, piece.data(), piece.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            piece.remove_prefix(std::size_t(n));
        }
    }
    return 0;
}

std::optional<WriteFailure> writeFileAtomically(const std::string &name, std::string_view data)
{
    bool given = false;
    return writeFileAtomically(name, [&]() -> std::string_view {
        if (given)
            return {};
        given = true;
        return data;
    });
}

struct PendingFile::State {
    std::string path; // the target, links followed
    std::string folder;
    bool exists = false;
    struct stat st { };
    Temporary tmp;
    bool ours = true; // the temporary file's name, until it is renamed or removed
    State(Temporary tmp)
        : tmp(std::move(tmp))
    {
    }
};

PendingFile::PendingFile(std::unique_ptr<State> state)
    : s(std::move(state))
{
}

PendingFile::~PendingFile()
{
    if (s->ours)
        ::unlink(s->tmp.path.c_str());
    s->tmp.forget();
}

std::unique_ptr<PendingFile> PendingFile::begin(const std::string &name, WriteFailure &failure)
{
    using Stage = WriteFailure::Stage;
    auto refuse = [&](WriteFailure f) {
        failure = std::move(f);
        return nullptr;
    };
    if (name.empty())
        return refuse({ Stage::Create, std::strerror(ENOENT), ENOENT });
    const std::string path = followLinks(name);
    struct stat st { };
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return refuse({ Stage::Create, std::strerror(EISDIR), EISDIR });
        // Renaming over a device or a pipe would replace it, not write to it.
        if (!S_ISREG(st.st_mode))
            return refuse({ Stage::Create, "Not a regular file" });
        // A file marked read-only stays untouched, whoever runs the program.
        if ((st.st_mode & 0222) == 0)
            return refuse({ Stage::Create, std::strerror(EACCES), EACCES });
        if (::access(path.c_str(), W_OK) != 0)
            return refuse({ Stage::Create, std::strerror(errno), errno });
    }

    const std::string folder = folderOf(path);
    const std::string prefix = ".zevok-" + nameTag(nameOf(path)) + "-";
    removeLeftovers(folder, prefix);
    int err = 0;
    // An existing target's mode is set on the file before the rename; until then nobody
    // else may read it.
    std::optional<Temporary> tmp = createLocked(folder + "/" + prefix, exists ? 0600 : 0666, err);
    if (!tmp)
        return refuse({ Stage::Create, std::strerror(err), err });
    auto state = std::make_unique<State>(std::move(*tmp));
    state->path = path;
    state->folder = folder;
    state->exists = exists;
    state->st = st;
    return std::unique_ptr<PendingFile>(new PendingFile(std::move(state)));
}

int PendingFile::fd() const { return s->tmp.fd.get(); }

int PendingFile::writeAt(std::string_view data, long long offset)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd(), data.data(), data.size(), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data.remove_prefix(std::size_t(n));
        offset += n;
    }
    return 0;
}

void PendingFile::startWriteback(long long offset, long long bytes)
{
    // Only begun here: a failure of the writeback is the sync's to report.
    (void)::sync_file_range(fd(), off_t(offset), off_t(bytes), SYNC_FILE_RANGE_WRITE);
}

bool PendingFile::targetUnchanged() const
{
    struct stat now { };
    const bool exists = ::stat(s->path.c_str(), &now) == 0;
    if (exists != s->exists)
        return false;
    const struct stat &was = s->st;
    return !exists
        || (now.st_dev == was.st_dev && now.st_ino == was.st_ino && now.st_mode == was.st_mode
            && now.st_uid == was.st_uid
            && now.st_gid == was.st_gid
            // A file made anew may get the old one's number: its change time tells it.
            && now.st_ctim.tv_sec == was.st_ctim.tv_sec
            && now.st_ctim.tv_nsec == was.st_ctim.tv_nsec);
}

WriteFailure PendingFile::fail(WriteFailure::Stage stage, int error, const char *step)
{
    if (s->ours)
        ::unlink(s->tmp.path.c_str());
    s->ours = false;
    s->tmp.forget();
    s->tmp.fd.reset();
    return WriteFailure { stage, systemErrorText(error), error, step };
}

std::optional<WriteFailure> PendingFile::commit()
{
    using Stage = WriteFailure::Stage;
    const int fd = this->fd();
    if (s->exists) {
        (void)!::fchown(fd, s->st.st_uid, s->st.st_gid); // where the process may: else its own
        if (::fchmod(fd, s->st.st_mode & 07777) != 0)
            return fail(Stage::Write, errno, "giving it the old file's mode");
    }
    // fsync rather than fdatasync: for a new file the data's size and blocks must reach the
    // disk either way, which is all but the whole cost, and fsync also keeps the mode just set.
    if (::fsync(fd) != 0)
        return fail(Stage::Write, errno, "syncing it to the disk");
    if (::rename(s->tmp.path.c_str(), s->path.c_str()) != 0)
        return fail(Stage::Create, errno, "putting it in place");
    // Renamed: the name is no longer ours to remove.
    s->ours = false;
    s->tmp.forget();
    s->tmp.fd.reset();
    syncFolder(s->folder);
    return std::nullopt;
}

std::optional<WriteFailure> writeFileAtomically(const std::string &name, const FilePieces &next)
{
    WriteFailure failure;
    const std::unique_ptr<PendingFile> file = PendingFile::begin(name, failure);
    if (!file)
        return failure;
    // The pieces' own failure ends the save with the file's removal: nothing half-written
    // stays.
    // A large file's writeback is begun every few megabytes as its pieces come (a poster's
    // bands as they render), so that the sync at the end waits for the last of them only.
    constexpr long long WritebackBytes = 4 << 20;
    long long written = 0, backed = 0;
    const FilePieces counted = [&]() -> std::string_view {
        if (written - backed >= WritebackBytes) {
            file->startWriteback(backed, written - backed);
            backed = written;
        }
        const std::string_view piece = next();
        written += (long long)piece.size();
        return piece;
    };
    if (const int error = writeAll(file->fd(), counted))
        return file->fail(WriteFailure::Stage::Write, error, "writing the data");
    return file->commit();
}

std::string systemErrorText(int error)
{
    if (error == ENXIO)
        return "No process reads the pipe";
    return std::strerror(error);
}

std::string writeFailureText(const WriteFailure &f)
{
    if (f.stage == WriteFailure::Stage::Write)
        return std::string("Failed while ") + f.step + ": " + f.reason;
    return f.reason;
}

void removeTemporaryFiles() noexcept
{
    ending.store(true);
    // A file being made takes microseconds, but its lock may wait for another program's sweep:
    // at most a second, then the names there are.
    for (int wait = 0; wait < 1000 && creating.load() > 0; ++wait) {
        const timespec millisecond { 0, 1000000 };
        ::nanosleep(&millisecond, nullptr);
    }
    for (TemporarySlot &t : temporaries)
        if (t.state.load() == TemporarySlot::Named)
            ::unlink(t.path);
}

namespace {
    void throwIfFailed(const std::string &path, const std::optional<WriteFailure> &f)
    {
        if (!f)
            return;
        const std::error_code code(f->error, std::generic_category());
        if (f->stage == WriteFailure::Stage::Write)
            throw PlatformError(
                "Stream write error on \"" + path + "\" while " + f->step + ". " + f->reason, code);
        throw PlatformError("Cannot create file \"" + path + "\". " + f->reason, code);
    }
} // namespace

void writeFileOrThrow(const std::string &path, std::string_view data)
{
    throwIfFailed(path, writeFileAtomically(path, data));
}

void writeFileOrThrow(const std::string &path, const FilePieces &next)
{
    throwIfFailed(path, writeFileAtomically(path, next));
}

} // namespace zevok
