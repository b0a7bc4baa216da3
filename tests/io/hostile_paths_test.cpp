// Loads and saves against what a hostile user or a broken system puts at a path: pipes,
// devices, folders, links, huge files, long names, and signals in the middle of a save.
#include "atomic_file.h"
#include "disk_files.h"
#include "error.h"
#include "explorer.h"
#include "fractal_file.h"
#include "signal_cleanup.h"
#include "temp_folder.h"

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
    fs::path dir = freshFolder("zevok_hostile_");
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
    bool loads; // a load takes it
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
    // Not there yet: refused by a load, written by every save.
    { "a name of 250 characters", [](Folder &f) { return f.path(std::string(246, 'n') + ".ini"); },
        false, { true, true }, "No such file or directory" },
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
        Controls controls;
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
            Controls controls;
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
    Controls controls;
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

// A child process saves a file of two pieces and stops between them, so `sig` always lands in
// the middle of the save. Returns how the child ended.
enum class Handler { None, Own, RemoveTemporaries };
int interruptedSave(Folder &f, int sig, Handler handler = Handler::None)
{
    const std::string target = f.path("target.bmp");
    writeFileOrThrow(target, "old");
    int ready[2], resume[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(resume), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        static volatile std::sig_atomic_t caught = 0;
        if (handler == Handler::RemoveTemporaries)
            removeTemporaryFilesOnSignals();
        if (handler == Handler::Own) {
            struct sigaction act { };
            act.sa_handler = [](int) { caught = 1; };
            sigemptyset(&act.sa_mask);
            sigaction(sig, &act, nullptr);
        }
        int piece = 0;
        const auto failure = writeFileAtomically(target, [&]() -> std::string_view {
            if (++piece == 1)
                return "new ";
            if (piece == 2) {
                char c = 0;
                (void)!::write(ready[1], "r", 1);
                while (::read(resume[0], &c, 1) < 0 && errno == EINTR) { }
                return "file";
            }
            return {};
        });
        // Exit 0: saved and the program's own handler ran.
        ::_exit(failure ? 1 : caught ? 0 : 2);
    }
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, sig);
    (void)!::write(resume[1], "g", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : { ready[0], ready[1], resume[0], resume[1] })
        ::close(fd);
    return status;
}

TEST(HostilePaths, ASaveEndedByASignalLeavesTheOldFileAndItsLeftoverGoesWithTheNextSave)
{
    for (int sig : { SIGTERM, SIGINT, SIGHUP, SIGKILL }) {
        SCOPED_TRACE(sig);
        Folder f;
        const int status = interruptedSave(f, sig);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_EQ(content(f.path("target.bmp")), "old");
        EXPECT_EQ(f.names().size(), 2u); // the target and the leftover
        writeFileOrThrow(f.path("other.bmp"), "another target's save leaves it alone");
        EXPECT_EQ(f.names().size(), 3u);
        writeFileOrThrow(f.path("target.bmp"), "new");
        EXPECT_EQ(f.names(), (std::set<std::string> { "other.bmp", "target.bmp" }));
        EXPECT_EQ(content(f.path("target.bmp")), "new");
    }
}

TEST(HostilePaths, ASignalThatTheProgramHandlesReachesItsHandlerAndTheSaveCompletes)
{
    for (int sig : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(sig);
        Folder f;
        const int status = interruptedSave(f, sig, Handler::Own);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save failed, 2: the handler never ran";
        EXPECT_EQ(content(f.path("target.bmp")), "new file");
        EXPECT_EQ(f.names(), std::set<std::string> { "target.bmp" });
    }
}

// The programs' handler: the save's temporary file goes at once, and the program still ends
// by the signal, as a shell expects of it.
TEST(HostilePaths, TheProgramsHandlerRemovesTheTemporaryFileAndEndsByTheSignal)
{
    for (int sig : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(sig);
        Folder f;
        const int status = interruptedSave(f, sig, Handler::RemoveTemporaries);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_EQ(f.names(), std::set<std::string> { "target.bmp" });
        EXPECT_EQ(content(f.path("target.bmp")), "old");
    }
}

// A new file gets 0666 less the umask, like any file the process creates; an existing file
// keeps its mode.
TEST(HostilePaths, ANewFileTakesTheUmaskAndAnExistingOneKeepsItsMode)
{
    struct Case {
        mode_t umask;
        int existing; // -1: no file before the save
        mode_t expected;
    };
    const Case cases[] = { { 022, -1, 0644 }, { 077, -1, 0600 }, { 002, -1, 0664 },
        { 022, 0604, 0604 }, { 077, 0664, 0664 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.existing));
        Folder f;
        const std::string p = f.path("out.ini");
        if (c.existing >= 0) {
            writeFileOrThrow(p, "old");
            ::chmod(p.c_str(), mode_t(c.existing));
        }
        const mode_t before = ::umask(c.umask);
        const auto failure = writeFileAtomically(p, "new");
        ::umask(before);
        ASSERT_FALSE(failure);
        struct stat st { };
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

// Two processes save the same target over and over while a third reads it: every read is one
// whole file, and no save fails because the other's sweep took its temporary file.
TEST(HostilePaths, TwoProcessesSavingOneTargetNeverFailAndLeaveOneWholeFile)
{
    // On tmpfs where there is one: a save syncs, and on a disk every round would wait for it.
    const fs::path shm = "/dev/shm";
    Folder f;
    const fs::path dir = fs::is_directory(shm) ? freshFolder("zevok_race_", shm) : f.dir / "race";
    if (!fs::is_directory(dir))
        fs::create_directories(dir);
    const std::string target = (dir / "same.ini").string();
    const std::string texts[2] = { std::string(3000, 'a'), std::string(5000, 'b') };
    constexpr int Rounds = 3000;
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        if (children[k] == 0) {
            int failures = 0;
            for (int i = 0; i < Rounds; ++i)
                failures += writeFileAtomically(target, texts[k]) ? 1 : 0;
            ::_exit(failures > 250 ? 250 : failures);
        }
    }
    int torn = 0, reads = 0;
    for (int alive = 2; alive > 0;) {
        const FileRead r = readFileBounded(target);
        if (r.status == FileRead::Status::Ok) {
            ++reads;
            torn += r.data != texts[0] && r.data != texts[1];
        }
        alive = 0;
        for (pid_t c : children) {
            siginfo_t info {};
            ::waitid(P_PID, id_t(c), &info, WEXITED | WNOHANG | WNOWAIT);
            alive += info.si_pid == 0 ? 1 : 0;
        }
    }
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed in one process";
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string> { "same.ini" });
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
