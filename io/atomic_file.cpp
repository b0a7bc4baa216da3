#include "atomic_file.h"

#include "error.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zevok {

namespace {

    // The temporary file of the save in progress, for the signal handlers: a fixed buffer,
    // since a handler may only read it and call unlink.
    char activeTemp[4096];
    volatile std::sig_atomic_t tempActive = 0;
    constexpr int CleanupSignals[3] = { SIGINT, SIGTERM, SIGHUP };

    extern "C" void removeTempAndResend(int sig)
    {
        if (tempActive)
            ::unlink(activeTemp);
        tempActive = 0;
        // The disposition from before the save, then the signal again: the process ends (or
        // handles it) as it would have without us.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }

    // Handlers for the duration of one save; the previous ones come back afterwards.
    class SignalGuard {
    public:
        SignalGuard()
        {
            struct sigaction act { };
            act.sa_handler = removeTempAndResend;
            sigemptyset(&act.sa_mask);
            for (int i = 0; i < 3; ++i) {
                sigaction(CleanupSignals[i], nullptr, &old[i]);
                // A signal the process ignores stays ignored.
                if (old[i].sa_handler != SIG_IGN)
                    sigaction(CleanupSignals[i], &act, nullptr);
            }
        }
        ~SignalGuard()
        {
            tempActive = 0;
            for (int i = 0; i < 3; ++i)
                sigaction(CleanupSignals[i], &old[i], nullptr);
        }

    private:
        struct sigaction old[3];
    };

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

    // The file a chain of symbolic links ends at (which need not exist yet).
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
        return path; // a loop: the rename fails on it below with the system's reason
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
        DIR *d = ::opendir(folder.c_str());
        if (!d)
            return;
        while (const dirent *e = ::readdir(d)) {
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
                continue;
            const std::string path = folder + "/" + e->d_name;
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st { };
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(path.c_str());
            ::close(fd);
        }
        ::closedir(d);
    }

    void syncFolder(const std::string &folder)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

} // namespace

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

std::optional<WriteFailure> writeFileAtomically(const std::string &name, const FilePieces &next)
{
    using Stage = WriteFailure::Stage;
    if (name.empty())
        return WriteFailure { Stage::Create, std::strerror(ENOENT) };
    const std::string path = followLinks(name);
    struct stat st { };
    mode_t mode = 0666;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return WriteFailure { Stage::Create, std::strerror(EISDIR) };
        // Renaming over a device or a pipe would replace it, not write to it.
        if (!S_ISREG(st.st_mode))
            return WriteFailure { Stage::Create, "Not a regular file" };
        // A file marked read-only stays untouched, whoever runs the program.
        if ((st.st_mode & 0222) == 0)
            return WriteFailure { Stage::Create, std::strerror(EACCES) };
        if (::access(path.c_str(), W_OK) != 0)
            return WriteFailure { Stage::Create, std::strerror(errno) };
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string folder = folderOf(path);
    const std::string prefix = ".zevok-" + nameTag(nameOf(path)) + "-";
    removeLeftovers(folder, prefix);
    const std::string pattern = folder + "/" + prefix + "XXXXXX";
    if (pattern.size() >= sizeof activeTemp)
        return WriteFailure { Stage::Create, std::strerror(ENAMETOOLONG) };

    SignalGuard guard;
    std::memcpy(activeTemp, pattern.c_str(), pattern.size() + 1);
    // The signals wait while the file is made and marked, so that a handler never meets a file
    // it does not know of, nor a name that is not ours yet.
    sigset_t cleanup, before;
    sigemptyset(&cleanup);
    for (int sig : CleanupSignals)
        sigaddset(&cleanup, sig);
    pthread_sigmask(SIG_BLOCK, &cleanup, &before);
    const int fd = ::mkostemp(activeTemp, O_CLOEXEC);
    const int createError = errno;
    if (fd >= 0)
        tempActive = 1;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0)
        return WriteFailure { Stage::Create, std::strerror(createError) };
    const std::string tmp = activeTemp;
    ::flock(fd, LOCK_EX); // a live save: its file is no leftover
    auto fail = [&](Stage stage, int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return WriteFailure { stage, std::strerror(err) };
    };
    for (std::string_view piece = next(); !piece.empty(); piece = next()) {
        const char *p = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail(Stage::Write, errno);
            }
            p += n;
            left -= std::size_t(n);
        }
    }
    if (exists)
        (void)!::fchown(fd, st.st_uid, st.st_gid); // where the process may: else its own
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return fail(Stage::Write, errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        return fail(Stage::Create, errno);
    tempActive = 0;
    ::close(fd);
    syncFolder(folder);
    return std::nullopt;
}

namespace {
    void throwIfFailed(const std::string &path, const std::optional<WriteFailure> &f)
    {
        if (!f)
            return;
        if (f->stage == WriteFailure::Stage::Write)
            throw PlatformError("Stream write error");
        throw PlatformError("Cannot create file \"" + path + "\". " + f->reason);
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

FileRead readFileBounded(const std::string &path, std::size_t limit)
{
    using Status = FileRead::Status;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return { err == ENOENT ? Status::Missing : Status::Unreadable, {}, std::strerror(err) };
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return { Status::Unreadable, {}, std::strerror(err) };
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return { Status::NotRegular, {}, "Not a regular file" };
    }
    const std::string tooLarge = "The file is larger than " + std::to_string(limit >> 20) + " MB";
    if (std::size_t(st.st_size) > limit) {
        ::close(fd);
        return { Status::TooLarge, {}, tooLarge };
    }
    FileRead r { Status::Ok, {}, {} };
    r.data.resize(std::size_t(st.st_size));
    std::size_t have = 0;
    for (;;) {
        // One byte more than the limit tells a file that grew while it was read.
        if (have == r.data.size())
            r.data.resize(have + 65536 < limit + 1 ? have + 65536 : limit + 1);
        if (have == r.data.size())
            break;
        const ssize_t n = ::read(fd, r.data.data() + have, r.data.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return { Status::Unreadable, {}, std::strerror(err) };
        }
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    ::close(fd);
    if (have > limit)
        return { Status::TooLarge, {}, tooLarge };
    r.data.resize(have);
    return r;
}

std::string readFailureText(const std::string &path, const FileRead &read)
{
    return "Cannot open file \"" + path + "\". " + read.reason;
}

} // namespace zevok
