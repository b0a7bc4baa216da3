// Loads and saves against what a hostile user or a broken system puts at a path: pipes,
// devices, folders, links, huge files, long names, and signals in the middle of a save.
#include "atomic_file.h"
#include "disk_files.h"
#include "error.h"
#include "explorer.h"
#include "fractal_file.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zevok;
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path dir = fs::temp_directory_path()
        / ("zevok_hostile_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    static inline int counter = 0;
    Folder() { fs::create_directories(dir); }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(dir))
            out.insert(e.path().filename().string());
        return out;
    }
};

std::string content(const std::string &path) { return readFileBounded(path).data; }

// A hostile target made in a fresh folder; returns the path to hand to load or save.
struct HostilePath {
    const char *name;
    std::function<std::string(Folder &)> make;
    bool loads; // a load takes it (the defaults for a name that does not exist)
    bool saves[2]; // the fractal file's save writes it; the other outputs write it
    const char *message; // part of the error text of a refused load
};

const HostilePath Paths[] = {
    { "a FIFO",
        [](Folder &f) {
            const std::string p = f.path("pipe.ini");
            ::mkfifo(p.c_str(), 0600);
            return p;
        },
        false, { false, false }, "Not a regular file" },
    { "/dev/zero", [](Folder &) { return std::string("/dev/zero"); }, false, { false, false },
        "Not a regular file" },
    { "a folder",
        [](Folder &f) {
            fs::create_directory(f.dir / "sub");
            return f.path("sub");
        },
        false, { false, false }, "Not a regular file" },
    { "a link to a file",
        [](Folder &f) {
            writeFileOrThrow(f.path("real.ini"), "[Iteraion]\r\nCount=7\r\n");
            fs::create_symlink("real.ini", f.dir / "link.ini");
            return f.path("link.ini");
        },
        true, { true, true }, nullptr },
    { "a link to /dev/zero",
        [](Folder &f) {
            fs::create_symlink("/dev/zero", f.dir / "zero.ini");
            return f.path("zero.ini");
        },
        false, { false, false }, "Not a regular file" },
    { "a file larger than 16 MB",
        [](Folder &f) {
            const std::string p = f.path("huge.ini");
            writeFileOrThrow(p, "[Iteraion]\r\nCount=7\r\n");
            fs::resize_file(p, MaxReadSize + 1); // sparse: no 16 MB written
            return p;
        },
        // Too large to be a fractal file to edit, but a picture may replace it.
        false, { false, true }, "larger than 16 MB" },
    { "a name of 250 characters", [](Folder &f) { return f.path(std::string(246, 'n') + ".ini"); },
        true, { true, true }, nullptr },
};

struct State {
    int functionIndex, maxIteration;
    TIterationWindow view;
    bool operator==(const State &) const = default;
};

State stateOf(const Explorer &e)
{
    return { e.state().functionIndex, e.state().maxIteration, e.state().thisIteration };
}

TEST(HostilePaths, LoadRefusesWhatIsNoRegularFileAndKeepsTheState)
{
    for (const HostilePath &h : Paths) {
        SCOPED_TRACE(h.name);
        Folder f;
        const std::string p = h.make(f);
        NullControls controls;
        DiskFiles files;
        Explorer e(controls);
        e.startUp(".");
        e.setLimit(321 + 1);
        const State before = stateOf(e);
        try {
            e.loadFile(files, p);
            EXPECT_TRUE(h.loads);
        } catch (const PlatformError &err) {
            EXPECT_FALSE(h.loads);
            EXPECT_NE(std::string(err.what()).find(h.message), std::string::npos) << err.what();
            EXPECT_NE(std::string(err.what()).find("Cannot open file"), std::string::npos);
            EXPECT_EQ(stateOf(e), before);
        }
    }
}

TEST(HostilePaths, EveryWriterRefusesWhatIsNoRegularFileAndLeavesNothing)
{
    const std::function<void(const std::string &)> writers[] = {
        [](const std::string &p) {
            NullControls controls;
            DiskFiles files;
            Explorer e(controls);
            e.startUp(".");
            e.saveFile(files, p);
        },
        [](const std::string &p) { writeFileOrThrow(p, "picture, map or log"); },
    };
    for (const HostilePath &h : Paths) {
        for (std::size_t w = 0; w < std::size(writers); ++w) {
            SCOPED_TRACE(std::string(h.name) + (w == 0 ? ", fractal file" : ", other outputs"));
            Folder f;
            const std::string p = h.make(f);
            const std::set<std::string> before = f.names();
            const bool wasLink = fs::is_symlink(p);
            bool saved = true;
            try {
                writers[w](p);
            } catch (const PlatformError &) {
                saved = false;
            }
            EXPECT_EQ(saved, h.saves[w]);
            // No temporary file stays; a new name appears only where a new file was saved.
            std::set<std::string> after = f.names();
            if (saved && !before.count(fs::path(p).filename().string()))
                after.erase(fs::path(p).filename().string());
            EXPECT_EQ(after, before);
            EXPECT_EQ(fs::is_symlink(p), wasLink); // a link stays a link
        }
    }
}

TEST(HostilePaths, SavingThroughALinkReplacesTheFileItNames)
{
    Folder f;
    writeFileOrThrow(f.path("real.ini"), "[Keep]\r\nme=1\r\n");
    ::chmod(f.path("real.ini").c_str(), 0640);
    fs::create_symlink("real.ini", f.dir / "link.ini");
    NullControls controls;
    DiskFiles files;
    Explorer e(controls);
    e.startUp(".");
    e.setLimit(42 + 1);
    e.saveFile(files, f.path("link.ini"));
    EXPECT_TRUE(fs::is_symlink(f.dir / "link.ini"));
    const std::string text = content(f.path("real.ini"));
    EXPECT_EQ(text.rfind("[Keep]\r\nme=1\r\n", 0), 0u);
    EXPECT_NE(text.find("Count=42"), std::string::npos);
    EXPECT_EQ(fs::status(f.dir / "real.ini").permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A child process saves a large file; the parent sends `sig` once the temporary file is there.
// Returns the folder's names afterwards.
std::set<std::string> interruptedSave(Folder &f, int sig)
{
    const std::string target = f.path("target.bmp");
    writeFileOrThrow(target, "old");
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string big(std::size_t(64) << 20, 'x');
        writeFileAtomically(target, big);
        ::_exit(0);
    }
    // Wait (bounded) for the child's temporary file to appear.
    for (int i = 0; i < 20000 && f.names().size() < 2; ++i)
        ::usleep(500);
    ::kill(child, sig);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the save ended before the signal";
    EXPECT_EQ(content(target), "old");
    return f.names();
}

TEST(HostilePaths, SignalsDuringASaveLeaveTheOldFileAndNoTemporaryFile)
{
    for (int sig : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(sig);
        Folder f;
        EXPECT_EQ(interruptedSave(f, sig), std::set<std::string> { "target.bmp" });
    }
}

TEST(HostilePaths, ALeftoverOfAKilledSaveGoesWithTheNextSave)
{
    Folder f;
    EXPECT_EQ(interruptedSave(f, SIGKILL).size(), 2u); // the target and the leftover
    writeFileOrThrow(f.path("other.bmp"), "another target's save leaves it alone");
    EXPECT_EQ(f.names().size(), 3u);
    writeFileOrThrow(f.path("target.bmp"), "new");
    EXPECT_EQ(f.names(), (std::set<std::string> { "other.bmp", "target.bmp" }));
    EXPECT_EQ(content(f.path("target.bmp")), "new");
}

} // namespace
