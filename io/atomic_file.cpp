#include "atomic_file.h"

#include "error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zevok {

std::optional<WriteFailure> writeFileAtomically(const std::string &path, std::string_view data)
{
    using Stage = WriteFailure::Stage;
    if (path.empty())
        return WriteFailure { Stage::Create, std::strerror(ENOENT) };
    struct stat st { };
    mode_t mode = 0666;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return WriteFailure { Stage::Create, std::strerror(EISDIR) };
        // Renaming over a device or a pipe would replace it, not write to it.
        if (!S_ISREG(st.st_mode))
            return WriteFailure { Stage::Create, std::strerror(EINVAL) };
        // A file marked read-only stays untouched, whoever runs the program.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
            return WriteFailure { Stage::Create, std::strerror(EACCES) };
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return WriteFailure { Stage::Create, std::strerror(errno) };
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return WriteFailure { Stage::Write, std::strerror(err) };
    };
    const char *p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        p += n;
        left -= std::size_t(n);
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return WriteFailure { Stage::Write, std::strerror(err) };
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return WriteFailure { Stage::Create, std::strerror(err) };
    }
    return std::nullopt;
}

void writeFileOrThrow(const std::string &path, std::string_view data)
{
    if (auto f = writeFileAtomically(path, data)) {
        if (f->stage == WriteFailure::Stage::Write)
            throw PlatformError("Stream write error");
        throw PlatformError("Cannot create file \"" + path + "\". " + f->reason);
    }
}

std::optional<std::string> readWholeFile(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::string out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad)
        return std::nullopt;
    return out;
}

} // namespace zevok
