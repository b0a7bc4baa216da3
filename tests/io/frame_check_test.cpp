#include "bmp.h"
#include "bounded_read.h"
#include "frame_check.h"
#include "png_file.h"
#include "temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zevok;
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path dir = freshFolder("zevok_frames_");
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }
};

const std::string Text = "[Iteraion]\r\nCount=42\r\n";
const std::string OtherText = "[Iteraion]\r\nCount=43\r\n";

Bitmap picture()
{
    Bitmap b(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            b.setPixel(x, y, rgbColor(x * 40, y * 60, 7));
    return b;
}

// A BMP frame written as the movie writes it: the picture, then its fractal file beside it.
void writeBmpFrame(const std::string &path, const std::string &bmp, const std::string &text)
{
    std::uint32_t crc = 0;
    bool given = false;
    writeFileOrThrow(path, checksummedPieces([&]() -> std::string_view {
        if (given)
            return {};
        given = true;
        return bmp;
    }, crc));
    writeFileOrThrow(frameFractalFileName(path), frameFractalFileText(text, 6, 4, crc));
}

// A frame is kept only when its format checks pass and its fractal file is this run's.
TEST(FrameCheck, KeptOnlyWhenWholeAndOfThisRun)
{
    Folder f;
    const std::string png = encodePng(picture(), Text);
    const std::string bmp = encodeBmp(picture());
    auto spoiled = [](std::string s, std::size_t at) {
        s[at] = char(s[at] ^ 0x10);
        return s;
    };
    std::string zeroedHalf = bmp;
    std::fill(zeroedHalf.begin() + std::ptrdiff_t(bmp.size() / 2), zeroedHalf.end(), '\0');
    struct Case {
        const char *name;
        std::function<void(const std::string &)> write;
        int width, height;
        bool kept;
        bool png = true; // the format this run writes
    } cases[] = {
        { "a whole PNG of this run", [&](auto &p) { writeFileOrThrow(p, png); }, 6, 4, true },
        { "a PNG of another limit", [&](auto &p) { writeFileOrThrow(p, encodePng(picture(), OtherText)); },
            6, 4, false },
        { "a PNG of another size", [&](auto &p) { writeFileOrThrow(p, png); }, 6, 5, false },
        { "a PNG with a flipped pixel byte",
            [&](auto &p) { writeFileOrThrow(p, spoiled(png, png.size() - 20)); }, 6, 4, false },
        { "a PNG cut short", [&](auto &p) { writeFileOrThrow(p, png.substr(0, png.size() - 30)); },
            6, 4, false },
        { "a whole BMP with its fractal file", [&](auto &p) { writeBmpFrame(p, bmp, Text); }, 6, 4,
            true, false },
        { "a BMP of another movie", [&](auto &p) { writeBmpFrame(p, bmp, OtherText); }, 6, 4,
            false, false },
        { "a BMP of another size", [&](auto &p) { writeBmpFrame(p, bmp, Text); }, 4, 6, false, false },
        { "a BMP without its fractal file", [&](auto &p) { writeFileOrThrow(p, bmp); }, 6, 4,
            false, false },
        { "a BMP with a flipped header byte",
            [&](auto &p) {
                writeBmpFrame(p, bmp, Text);
                writeFileOrThrow(p, spoiled(bmp, 30));
            },
            6, 4, false, false },
        { "a BMP with a flipped pixel byte",
            [&](auto &p) {
                writeBmpFrame(p, bmp, Text);
                writeFileOrThrow(p, spoiled(bmp, 60));
            },
            6, 4, false, false },
        { "a BMP whose second half is zeroed",
            [&](auto &p) {
                writeBmpFrame(p, bmp, Text);
                writeFileOrThrow(p, zeroedHalf);
            },
            6, 4, false, false },
        { "a BMP cut short",
            [&](auto &p) {
                writeBmpFrame(p, bmp, Text);
                writeFileOrThrow(p, bmp.substr(0, bmp.size() - 4));
            },
            6, 4, false, false },
        { "a whole PNG where this run writes a BMP", [&](auto &p) { writeFileOrThrow(p, png); },
            6, 4, false, false },
        { "a whole BMP where this run writes a PNG", [&](auto &p) { writeBmpFrame(p, bmp, Text); },
            6, 4, false },
        { "text", [&](auto &p) { writeFileOrThrow(p, std::string(200, 'x')); }, 6, 4, false },
        { "nothing there", [](auto &) {}, 6, 4, false },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = f.path("frame" + std::to_string(++n));
        c.write(path);
        EXPECT_EQ(frameIsCurrent(path, c.png, Text, c.width, c.height), c.kept);
    }
}

// The BMP's fractal file beside it is a fractal file that opens, with the frame's facts added.
TEST(FrameCheck, TheBmpsFractalFileStatesItsSizeAndChecksum)
{
    EXPECT_EQ(frameFractalFileName("movie/f001.bmp"), "movie/f001.bmp.ini");
    const std::string text = frameFractalFileText(Text, 6, 4, 0x0badf00d);
    EXPECT_EQ(text.rfind(Text, 0), 0u);
    EXPECT_NE(text.find("[Frame]\r\nWidth=6\r\nHeight=4\r\nCRC32=0badf00d\r\n"), std::string::npos)
        << text;
}

} // namespace
