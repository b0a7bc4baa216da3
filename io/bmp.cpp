#include "bmp.h"

#include "atomic_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zevok {

namespace {
    constexpr std::size_t HeaderSize = 14 + 40;

    void put16(char *s, std::uint16_t v)
    {
        s[0] = char(v & 0xFF);
        s[1] = char(v >> 8);
    }
    void put32(char *s, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s[i] = char(v >> (8 * i) & 0xFF);
    }

    std::size_t rowBytes(const Bitmap &b) { return std::size_t(b.width()) * 4; }

} // namespace

std::string bmpHeader(int width, int height)
{
    const std::size_t imageBytes = std::size_t(width) * 4 * std::size_t(height);
    std::string s(HeaderSize, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(&s[2], std::uint32_t(HeaderSize + imageBytes));
    put32(&s[10], HeaderSize);
    put32(&s[14], 40);
    put32(&s[18], std::uint32_t(width));
    put32(&s[22], std::uint32_t(height)); // positive: bottom row first
    put16(&s[26], 1);
    put16(&s[28], 32);
    put32(&s[30], 0); // no compression
    put32(&s[34], std::uint32_t(imageBytes));
    return s;
}

std::optional<BmpSize> bmpHeaderSize(std::string_view h)
{
    if (h.size() < HeaderSize)
        return std::nullopt;
    auto get32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | (unsigned char)h[at + std::size_t(i)];
        return v;
    };
    const std::uint32_t width = get32(18), height = get32(22);
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        return std::nullopt;
    // The one header the writer gives a picture of that size, byte for byte.
    if (h.substr(0, HeaderSize) != bmpHeader(int(width), int(height)))
        return std::nullopt;
    return BmpSize { int(width), int(height),
        HeaderSize + 4ull * (unsigned long long)width * height };
}

void bmpFileRow(const std::uint32_t *pixels, int width, char *out)
{
    // The pixel words are already B, G, R, X in memory on this little-endian machine.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    // The fourth byte carries no colour and is written 0: with 0xFF there (as the picture
    // holds it for the screen) image tools read the file as one with an alpha channel.
    int x = 0;
#ifdef __SSE2__
    // Four pixels at a time (the compiler leaves this loop scalar at -O2).
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= width; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + std::size_t(x) * 4),
            _mm_and_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + x)), colour));
#endif
    for (; x < width; ++x) {
        const std::uint32_t p = pixels[x] & 0x00FFFFFFu;
        std::memcpy(out + std::size_t(x) * 4, &p, 4);
    }
}

namespace {
    class BmpWriter {
    public:
        BmpWriter(BandedRows &rows, int ringSlots)
            : rows(rows)
            , ringSlots(ringSlots)
        {
        }
        ~BmpWriter() { rows.cancel(); } // the workers write into this writer's bands
        BmpWriter(const BmpWriter &) = delete;
        BmpWriter &operator=(const BmpWriter &) = delete;
        std::string_view next()
        {
            if (!started) {
                started = true;
                BandOptions o;
                // Bands of about 64 KB.
                o.bandRows = std::max(1, 65536 / (4 * rows.width()));
                o.ringSlots = ringSlots;
                o.prepare = [this](int ring) { bands.assign(std::size_t(ring), {}); };
                o.finish = [this](const PictureBand &band, int slot) {
                    std::string &s = bands[std::size_t(slot)];
                    const std::size_t n = std::size_t(rows.width()) * 4;
                    s.resize(n * std::size_t(band.rows));
                    for (int i = 0; i < band.rows; ++i)
                        bmpFileRow(rows.givenRow(band.firstRow + i), rows.width(),
                            s.data() + n * std::size_t(i));
                };
                rows.begin(false, std::move(o)); // a BMP stores its bottom row first
                head = bmpHeader(rows.width(), rows.height());
                return head;
            }
            int slot = 0;
            if (!rows.nextBand(slot))
                return {};
            return bands[std::size_t(slot)];
        }

    private:
        BandedRows &rows;
        int ringSlots;
        bool started = false;
        std::string head;
        std::vector<std::string> bands; // by slot
    };
} // namespace

FilePieces bmpPieces(BandedRows &rows, int ringSlots)
{
    auto writer = std::make_shared<BmpWriter>(rows, ringSlots);
    return [writer] { return writer->next(); };
}

std::string encodeBmp(const Bitmap &b)
{
    BitmapRows rows(b, 1); // as saveBmp
    const FilePieces next = bmpPieces(rows, 2);
    std::string s;
    s.reserve(HeaderSize + rowBytes(b) * std::size_t(b.height()));
    for (std::string_view piece = next(); !piece.empty(); piece = next())
        s.append(piece);
    return s;
}

void saveBmp(const Bitmap &b, const std::string &path)
{
    // A picture already in memory is copied out in less time than the threads of a pipeline
    // take to start: one thread, and two bands' buffers taken in turn, which stay in the cache
    // where a buffer a band would be 1.9 MB of fresh pages at 800 x 600.
    BitmapRows rows(b, 1);
    writeFileOrThrow(path, bmpPieces(rows, 2));
}

} // namespace zevok
