#include "png_file.h"

#include "atomic_file.h"
#include "error.h"

#include <cstring>
#include <png.h>
#include <vector>

namespace zevok {

namespace {

    constexpr unsigned char Signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

    void appendData(png_structp png, png_bytep data, png_size_t length)
    {
        static_cast<std::string *>(png_get_io_ptr(png))
            ->append(reinterpret_cast<const char *>(data), length);
    }
    void flushNothing(png_structp) { }

    // libpng reports errors by longjmp; everything with a destructor lives outside this
    // function, so nothing is skipped when it jumps.
    bool encode(
        const Bitmap &b, const std::string &text, std::string &out, std::vector<png_byte> &row)
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png)
            return false;
        png_infop info = png_create_info_struct(png);
        if (!info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_set_write_fn(png, &out, appendData, flushNothing);
        png_set_IHDR(png, info, png_uint_32(b.width()), png_uint_32(b.height()), 8,
            PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
            PNG_FILTER_TYPE_DEFAULT);
        png_text chunk {};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char *>(PngFractalKeyword);
        chunk.text = const_cast<char *>(text.c_str());
        chunk.text_length = text.size();
        png_set_text(png, info, &chunk, 1);
        png_write_info(png, info);
        for (int y = 0; y < b.height(); ++y) {
            const std::uint32_t *px = b.row(y);
            for (int x = 0; x < b.width(); ++x) {
                row[std::size_t(3 * x)] = png_byte(px[x] >> 16); // red
                row[std::size_t(3 * x + 1)] = png_byte(px[x] >> 8);
                row[std::size_t(3 * x + 2)] = png_byte(px[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return true;
    }

    std::uint32_t be32(const unsigned char *p)
    {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8
            | p[3];
    }

} // namespace

std::string encodePng(const Bitmap &bitmap, const std::string &fractalText)
{
    std::string out;
    std::vector<png_byte> row(std::size_t(bitmap.width()) * 3);
    if (!encode(bitmap, fractalText, out, row))
        throw PlatformError("Unable to encode the PNG picture");
    return out;
}

void savePng(const Bitmap &bitmap, const std::string &fractalText, const std::string &path)
{
    writeFileOrThrow(path, encodePng(bitmap, fractalText));
}

bool looksLikePng(std::string_view bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), Signature, 8) == 0;
}

// The chunks are walked by hand: a text chunk is a keyword, a NUL and the text.
std::optional<std::string> pngFractalText(std::string_view bytes)
{
    if (!looksLikePng(bytes))
        return std::nullopt;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t at = 8;
    const std::string_view key = PngFractalKeyword;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = be32(p + at);
        const std::string_view type(bytes.data() + at + 4, 4);
        if (length > bytes.size() - at - 12)
            return std::nullopt;
        const std::string_view data(bytes.data() + at + 8, length);
        if (type == "tEXt" && data.size() > key.size() && data.substr(0, key.size()) == key
            && data[key.size()] == '\0')
            return std::string(data.substr(key.size() + 1));
        if (type == "IEND")
            break;
        at += 12 + length;
    }
    return std::nullopt;
}

} // namespace zevok
