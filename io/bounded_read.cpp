#include "bounded_read.h"

#include "unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace zevok {

FileRead readFileBounded(const std::string &path, std::size_t limit)
{
    using Status = FileRead::Status;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        const int err = errno;
        return { err == ENOENT ? Status::Missing : Status::Unreadable, {}, std::strerror(err) };
    }
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0)
        return { Status::Unreadable, {}, std::strerror(errno) };
    if (!S_ISREG(st.st_mode))
        return { Status::NotRegular, {}, "Not a regular file" };
    const std::string tooLarge = "The file is larger than " + std::to_string(limit >> 20) + " MB";
    if (std::size_t(st.st_size) > limit)
        return { Status::TooLarge, {}, tooLarge };
    // Read into the size the file has, so the text costs its size and no more; a file that
    // grew while it was read goes on into a spare buffer, one byte past the limit at most.
    FileRead r { Status::Ok, std::string(std::size_t(st.st_size), '\0'), {} };
    std::size_t have = 0;
    char spare[65536];
    for (;;) {
        const bool inPlace = have < r.data.size();
        char *to = inPlace ? r.data.data() + have : spare;
        std::size_t room = inPlace ? r.data.size() - have : sizeof spare;
        if (!inPlace && room > limit + 1 - have)
            room = limit + 1 - have;
        if (room == 0)
            break;
        const ssize_t n = ::read(fd.get(), to, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return { Status::Unreadable, {}, std::strerror(errno) };
        if (n == 0)
            break;
        if (!inPlace)
            r.data.append(spare, std::size_t(n));
        have += std::size_t(n);
    }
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
