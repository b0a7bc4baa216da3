#include "atomic_file.h"
#include "bmp.h"
#include "error.h"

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
    fs::path path = fs::temp_directory_path() / ("zevok_io_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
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

} // namespace
