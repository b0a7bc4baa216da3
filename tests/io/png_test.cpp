#include "bmp.h"
#include "png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <vector>

using namespace zevok;

namespace {

// Decoded by libpng's own reader, independent of the writer's row code.
std::vector<unsigned char> decodeRgb(const std::string &file, int &width, int &height)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    width = int(image.width);
    height = int(image.height);
    return rgb;
}

TEST(Png, PixelsEqualTheBmpsAndTheTextTravels)
{
    Bitmap b(PictureWidth, PictureHeight);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            b.setPixel(x, y, rgbColor(x & 0xFF, y & 0xFF, (x * 7 + y * 3) & 0xFF));
    const std::string text = "[Function]\r\nIndex=1\r\n[Iteraion]\r\nCount=42\r\n";
    const std::string png = encodePng(b, text);
    const std::string bmp = encodeBmp(b);

    int w = 0, h = 0;
    const std::vector<unsigned char> rgb = decodeRgb(png, w, h);
    ASSERT_EQ(w, PictureWidth);
    ASSERT_EQ(h, PictureHeight);
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The BMP stores rows bottom-up as B, G, R, X.
            const std::size_t at
                = 54 + (std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)) * 4;
            const unsigned char *p = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            differ += p[0] != (unsigned char)bmp[at + 2] || p[1] != (unsigned char)bmp[at + 1]
                || p[2] != (unsigned char)bmp[at];
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(pngFractalText(png), text);
}

TEST(Png, FilesWithoutTheTextAreTold)
{
    Bitmap b(4, 3);
    const std::string png = encodePng(b, "x");
    struct Case {
        const char *name;
        std::string bytes;
        bool png;
    } cases[] = {
        { "an INI text", "[Function]\r\nIndex=0\r\n", false },
        { "empty", "", false },
        { "a signature alone", png.substr(0, 8), true },
        { "cut inside the text chunk", png.substr(0, 50), true },
        { "a BMP", encodeBmp(b), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looksLikePng(c.bytes), c.png);
        EXPECT_EQ(pngFractalText(c.bytes), std::nullopt);
    }
}

} // namespace
