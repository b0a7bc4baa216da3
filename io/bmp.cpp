#include "bmp.h"

#include "atomic_file.h"

#include <cstring>

namespace zevok {

namespace {
    void put16(std::string &s, std::size_t at, std::uint16_t v)
    {
        s[at] = char(v & 0xFF);
        s[at + 1] = char(v >> 8);
    }
    void put32(std::string &s, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s[at + i] = char(v >> (8 * i) & 0xFF);
    }
} // namespace

std::string encodeBmp(const Bitmap &b)
{
    constexpr std::size_t HeaderSize = 14 + 40;
    const std::size_t rowBytes = std::size_t(b.width()) * 4;
    const std::size_t imageBytes = rowBytes * b.height();
    std::string s(HeaderSize + imageBytes, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 2, std::uint32_t(s.size()));
    put32(s, 10, HeaderSize);
    put32(s, 14, 40);
    put32(s, 18, std::uint32_t(b.width()));
    put32(s, 22, std::uint32_t(b.height())); // positive: bottom row first
    put16(s, 26, 1);
    put16(s, 28, 32);
    put32(s, 30, 0); // no compression
    put32(s, 34, std::uint32_t(imageBytes));
    // The pixel words are already B, G, R, X in memory on this little-endian machine.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    // The fourth byte carries no colour and is written 0: with 0xFF there (as the picture holds
    // it for the screen) image tools read the file as one with an alpha channel.
    auto *out = reinterpret_cast<unsigned char *>(s.data() + HeaderSize);
    for (int y = b.height() - 1; y >= 0; --y, out += rowBytes) {
        std::memcpy(out, b.row(y), rowBytes);
        for (std::size_t x = 3; x < rowBytes; x += 4)
            out[x] = 0;
    }
    return s;
}

void saveBmp(const Bitmap &bitmap, const std::string &path)
{
    writeFileOrThrow(path, encodeBmp(bitmap));
}

} // namespace zevok
