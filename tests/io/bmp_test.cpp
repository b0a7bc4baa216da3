#include "atomic_file.h"
#include "bmp.h"
#include "error.h"
#include "temp_folder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace zevok;
namespace fs = std::filesystem;

namespace {

std::uint32_t le32(const std::string &s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | (unsigned char)s[at + i];
    return v;
}

TEST(Bmp, HeaderAndPixels)
{
    Bitmap b(PictureWidth, PictureHeight);
    b.setPixel(0, 599, rgbColor(1, 2, 3)); // bottom-left: the first pixel of the file
    b.setPixel(799, 0, rgbColor(200, 100, 50)); // top-right: the last
    const std::string s = encodeBmp(b);
    ASSERT_EQ(s.size(), 1920054u);
    EXPECT_EQ(s.substr(0, 2), "BM");
    EXPECT_EQ(le32(s, 2), 1920054u);
    EXPECT_EQ(le32(s, 6), 0u);
    EXPECT_EQ(le32(s, 10), 54u);
    EXPECT_EQ(le32(s, 14), 40u);
    EXPECT_EQ(le32(s, 18), 800u);
    EXPECT_EQ(le32(s, 22), 600u);
    EXPECT_EQ(le32(s, 26) & 0xFFFF, 1u);
    EXPECT_EQ(le32(s, 26) >> 16, 32u);
    EXPECT_EQ(le32(s, 30), 0u);
    EXPECT_EQ((unsigned char)s[54], 3); // blue, green, red
    EXPECT_EQ((unsigned char)s[55], 2);
    EXPECT_EQ((unsigned char)s[56], 1);
    EXPECT_EQ((unsigned char)s[58], 255); // white, the next pixel
    const std::size_t last = s.size() - 4;
    EXPECT_EQ((unsigned char)s[last], 50);
    EXPECT_EQ((unsigned char)s[last + 2], 200);
    // The fourth byte of every pixel is 0: no alpha channel for image tools to find.
    int nonZero = 0;
    for (std::size_t at = 54 + 3; at < s.size(); at += 4)
        nonZero += s[at] != 0;
    EXPECT_EQ(nonZero, 0);
}

struct TempDir {
    fs::path path = freshFolder("zevok_io_");
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

TEST(AtomicFile, ReplacesOnlyWhenComplete)
{
    TempDir d;
    const std::string target = (d.path / "a.bmp").string();
    writeFileOrThrow(target, "old");
    writeFileOrThrow(target, "new content");
    EXPECT_EQ(readFileBounded(target).data, "new content");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator {}), 1);
}

TEST(AtomicFile, FailuresLeaveTheOldFile)
{
    TempDir d;
    const std::string readOnly = (d.path / "ro.bmp").string();
    writeFileOrThrow(readOnly, "keep");
    ::chmod(readOnly.c_str(), 0444);
    try {
        writeFileOrThrow(readOnly, "lost");
        FAIL() << "no error";
    } catch (const PlatformError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + readOnly + "\". ", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(readFileBounded(readOnly).data, "keep");

    const std::string missing = (d.path / "no" / "such" / "x.bmp").string();
    EXPECT_THROW(writeFileOrThrow(missing, "x"), PlatformError);
    EXPECT_FALSE(fs::exists(missing));
}

// The file is written a few rows at a time: its bytes are those of the whole encoding for
// heights below, at and beyond a multiple of the rows written at once.
// Saved and encoded, the file is the header and every row bottom up, each pixel blue, green,
// red and 0: also where the rows go in many bands through a ring of few (800 wide).
TEST(Bmp, SavedPieceByPieceAsEncodedWhole)
{
    TempDir d;
    for (auto [width, height] : { std::pair { 7, 1 }, { 7, 15 }, { 7, 16 }, { 7, 17 }, { 7, 37 },
             { 7, 600 }, { 800, 600 }, { 800, 41 }, { 3000, 5 } }) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Bitmap b(width, height);
        std::string expected = bmpHeader(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                b.setPixel(x, y, rgbColor(x * 30 & 0xFF, y & 0xFF, (x + 7 * y) & 0xFF));
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) {
                const TColor c = b.pixel(x, y);
                expected += { char(blueOf(c)), char(greenOf(c)), char(redOf(c)), '\0' };
            }
        const std::string target = (d.path / "p.bmp").string();
        saveBmp(b, target);
        EXPECT_TRUE(readFileBounded(target, expected.size() + 1).data == expected);
        EXPECT_TRUE(encodeBmp(b) == expected);
    }
}

// A write that fails part way (here at a file size limit, as at a full disk) stops asking for
// pieces and leaves the old file and no temporary file; an empty file is a file too.
TEST(AtomicFile, AWriteFailingPartWayLeavesTheOldFile)
{
    TempDir d;
    const std::string target = (d.path / "a.bmp").string();
    writeFileOrThrow(target, "old");
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 256 << 10;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int asked = 0;
    const std::string piece(64 << 10, 'x');
    std::string message;
    std::error_code code;
    try {
        writeFileOrThrow(target, [&]() -> std::string_view {
            return ++asked <= 16 ? std::string_view(piece) : std::string_view();
        });
    } catch (const PlatformError &e) {
        message = e.what();
        code = e.code();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    // The file, what failed and the system's reason.
    EXPECT_EQ(message,
        "Stream write error on \"" + target + "\" while writing the data. File too large");
    EXPECT_EQ(code, std::make_error_code(std::errc::file_too_large));
    EXPECT_LE(asked, 5);
    EXPECT_EQ(readFileBounded(target).data, "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator {}), 1);

    writeFileOrThrow(target, [] { return std::string_view(); });
    EXPECT_EQ(readFileBounded(target).data, "");
}

// A file of many megabytes, whose writeback is begun as its pieces come, is every piece in
// turn.
TEST(AtomicFile, ALargeFileIsEveryPieceInTurn)
{
    TempDir d;
    const std::string target = (d.path / "large.bmp").string();
    std::string piece(3 << 20, '\0'), expected;
    int given = 0;
    writeFileOrThrow(target, [&]() -> std::string_view {
        if (given == 7)
            return {};
        std::fill(piece.begin(), piece.end(), char('a' + given++));
        expected += piece;
        return piece;
    });
    EXPECT_TRUE(readFileBounded(target, 64 << 20).data == expected);
}

} // namespace

namespace {
// The picture's BMP as saveBmp writes it.
std::string savedBytes(const Bitmap &b, const fs::path &where)
{
    saveBmp(b, where.string());
    std::string bytes = readFileBounded(where.string(), 64 << 20).data;
    fs::remove(where);
    return bytes;
}

void paint(Bitmap &b, int salt)
{
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setPixel(
                x, y, rgbColor((x * 7 + salt) & 0xFF, (y * 3 + salt) & 0xFF, (x ^ y) & 0xFF));
}

// The stream's temporary file in `folder`, once it has reached `bytes` (the thread has
// taken every row told so far); empty after ten seconds.
fs::path temporaryOf(const fs::path &folder, std::uintmax_t bytes)
{
    for (int i = 0; i < 10000; ++i) {
        for (const auto &e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(".zevok-", 0) == 0) {
                std::error_code ec;
                if (fs::file_size(e.path(), ec) >= bytes)
                    return e.path();
            }
        ::usleep(1000);
    }
    return {};
}

std::size_t entries(const fs::path &folder)
{
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator {}));
}
} // namespace

// Rows told in any order, in any runs, some of them never and some twice: the file is the
// picture's BMP as it stands at finish(), byte for byte saveBmp's, and replaces the old one.
TEST(BmpStream, WritesThePictureAsSaveBmpDoesWhateverTheRowsToldAre)
{
    struct Case {
        const char *name;
        int width, height;
        std::vector<std::pair<int, int>> told; // [top, bottom) in the order told
    };
    const std::vector<Case> cases = {
        { "bottom up, a row at a time, as a render draws", 800, 600, {} },
        { "top down, in blocks", 800, 600, { { 0, 100 }, { 100, 350 }, { 350, 600 } } },
        { "half never told", 800, 600, { { 300, 600 } } },
        { "every row told twice", 800, 600, { { 0, 600 }, { 0, 600 } } },
        { "none told: an undrawn picture", 800, 600, {} },
        { "one row", 7, 1, { { 0, 1 } } },
        { "wide and low, told past its edges", 3000, 5, { { -3, 2 }, { 2, 9 } } },
    };
    TempDir d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b(c.width, c.height);
        paint(b, 1); // drawn before the stream: only a row never told keeps it
        const std::string target = (d.path / "s.bmp").string();
        writeFileOrThrow(target, "old");
        BmpStream stream(target, b);
        paint(b, 2);
        if (std::string(c.name).rfind("bottom up", 0) == 0)
            for (int y = c.height - 1; y >= 0; --y)
                stream.rowsDrawn(y, y + 1);
        for (auto [top, bottom] : c.told)
            stream.rowsDrawn(top, bottom);
        ASSERT_TRUE(stream.finish());
        const std::string got = readFileBounded(target, 64 << 20).data;
        EXPECT_TRUE(got == savedBytes(b, d.path / "expected.bmp"));
        EXPECT_EQ(entries(d.path), 1u);
    }
}

// A row drawn again and told again is written again: one that the stream's thread has
// written already (near the bottom, in the first run), and one still waiting with the rows
// told after it (near the top).
TEST(BmpStream, ARowDrawnAgainIsWrittenAgain)
{
    TempDir d;
    Bitmap b(800, 600);
    const std::string target = (d.path / "again.bmp").string();
    BmpStream stream(target, b);
    paint(b, 3);
    stream.rowsDrawn(0, 600);
    ASSERT_FALSE(temporaryOf(d.path, 54 + 80 * 3200).empty()); // the bottom 80 rows written
    for (int y : { 590, 17 }) {
        for (int x = 0; x < 800; ++x)
            b.setPixel(x, y, rgbColor(9, 99, 199));
        stream.rowsDrawn(y, y + 1);
    }
    ASSERT_TRUE(stream.finish());
    EXPECT_TRUE(readFileBounded(target, 64 << 20).data == savedBytes(b, d.path / "expected.bmp"));
}

// Whatever keeps a stream from finishing, it leaves nothing of its own and the target as it
// was (or as someone else made it meanwhile); finish() says so, for the caller to save anew.
TEST(BmpStream, AStreamThatCannotFinishLeavesNothing)
{
    TempDir d;
    Bitmap b(40, 30);
    paint(b, 4);
    const std::string target = (d.path / "t.bmp").string();
    const fs::path missing = d.path / "no" / "t.bmp";
    {
        BmpStream stream(missing.string(), b);
        stream.rowsDrawn(0, 30);
        EXPECT_FALSE(stream.finish()) << "a missing folder";
    }
    EXPECT_FALSE(fs::exists(d.path / "no"));

    // Changed while the picture was drawn: replaced, or its mode changed, after the stream
    // had begun its file.
    for (const char *change : { "replaced", "made read-only", "made" }) {
        SCOPED_TRACE(change);
        fs::remove(target);
        if (std::string(change) != "made")
            writeFileOrThrow(target, "old");
        BmpStream stream(target, b);
        ASSERT_FALSE(temporaryOf(d.path, 54).empty());
        if (std::string(change) == "replaced") {
            fs::remove(target);
            writeFileOrThrow(target, "theirs");
        } else if (std::string(change) == "made read-only")
            ::chmod(target.c_str(), 0444);
        else
            writeFileOrThrow(target, "theirs");
        stream.rowsDrawn(0, 30);
        EXPECT_FALSE(stream.finish());
        EXPECT_EQ(readFileBounded(target).data,
            std::string(change) == "made read-only" ? "old" : "theirs");
        EXPECT_EQ(entries(d.path), 1u);
        ::chmod(target.c_str(), 0644);
    }

    // Never finished: the temporary file goes with the stream.
    writeFileOrThrow(target, "old");
    {
        BmpStream stream(target, b);
        stream.rowsDrawn(0, 30);
        ASSERT_FALSE(temporaryOf(d.path, 54).empty());
    }
    EXPECT_EQ(readFileBounded(target).data, "old");
    EXPECT_EQ(entries(d.path), 1u);
}
