#include "atomic_file.h"

#include "error.h"
#include "unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>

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

    struct Temporary {
        UniqueFd fd;
        std::string path;
    };

    // A new temporary file, locked. Another save's sweep may open the file between its
    // creation and the lock and remove it; the lock then waits for the sweep, and a file that
    // has lost its name is left for a new one. `mode` is given to the kernel, which takes the
    // umask off it.
    std::optional<Temporary> createLocked(const std::string &stem, mode_t mode, int &err)
    {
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
            if (st.st_nlink > 0)
                return t;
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
    }

    const std::string folder = folderOf(path);
    const std::string prefix = ".zevok-" + nameTag(nameOf(path)) + "-";
    removeLeftovers(folder, prefix);
    int err = 0;
    // An existing target's mode is set on the file before the rename; until then nobody
    // else may read it.
    std::optional<Temporary> tmp = createLocked(folder + "/" + prefix, exists ? 0600 : 0666, err);
    if (!tmp)
        return WriteFailure { Stage::Create, std::strerror(err) };
    const int fd = tmp->fd.get();
    auto fail = [&](Stage stage, int error) {
        ::unlink(tmp->path.c_str());
        return WriteFailure { stage, std::strerror(error) };
    };
    try {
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
    } catch (...) {
        ::unlink(tmp->path.c_str()); // the pieces' own failure: nothing half-written stays
        throw;
    }
    if (exists) {
        (void)!::fchown(fd, st.st_uid, st.st_gid); // where the process may: else its own
        if (::fchmod(fd, st.st_mode & 07777) != 0)
            return fail(Stage::Write, errno);
    }
    if (::fsync(fd) != 0)
        return fail(Stage::Write, errno);
    if (::rename(tmp->path.c_str(), path.c_str()) != 0)
        return fail(Stage::Create, errno);
    tmp->fd.reset();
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

} // namespace zevok
