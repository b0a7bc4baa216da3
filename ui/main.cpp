// The program entry: the main window TForm1 and the application object.
#include "U1.h"
#include "application.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt wants a private runtime folder and warns when XDG_RUNTIME_DIR is unset (as it is for root
// in a plain shell, or under some session managers): make one of our own, owned by us, 0700.
void ensureRuntimeFolder()
{
    if (const char *set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return;
    const std::string base = "/tmp/zevok-fractal-runtime-" + std::to_string(::getuid());
    struct stat st { };
    const bool ours = ::mkdir(base.c_str(), 0700) == 0
        || (::lstat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
            && ::chmod(base.c_str(), 0700) == 0);
    if (ours) {
        ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
        return;
    }
    // Someone else holds the name: a fresh folder of our own instead.
    std::string fresh = "/tmp/zevok-fractal-runtime-XXXXXX";
    if (::mkdtemp(fresh.data()))
        ::setenv("XDG_RUNTIME_DIR", fresh.c_str(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    ensureRuntimeFolder();
    ZevokApplication app(argc, argv);
    TForm1 Form1;
    return app.exec();
}
