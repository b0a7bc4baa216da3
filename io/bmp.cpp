#include "bmp.h"

#include "atomic_file.h"
#include "page_buffer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <thread>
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

namespace zevok {

struct BmpStream::Shared {
    explicit Shared(std::size_t fileRowsBytes)
        : pages(fileRowsBytes)
    {
    }
    // The runs' bytes as a whole picture's rows hold them, on the huge pages the large surfaces
    // take: one page fault where a run of its own cost 64 and an unmapping, mostly on the
    // drawing thread. Kept for the next user at the end, not unmapped (page_buffer.h). Rows
    // told again past its end take runs of their own.
    ReusedPages pages;
    std::size_t pagesUsed = 0; // the drawing thread's
    // Rows in their file form, in the order told, with their file rows.
    struct Run {
        char *bytes = nullptr; // room for `room`, within `pages` or `owned`
        std::size_t size = 0, room = 0;
        std::unique_ptr<char[]> owned;
        std::vector<int> rows;
    };
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Run> full; // handed to the thread, oldest first
    std::vector<Run> spare; // written, for the drawing thread to fill again
    bool finishing = false, abandoned = false;
    Run filling; // the drawing thread's own
    // The thread's own from here until it is joined.
    std::unique_ptr<PendingFile> file;
    std::vector<char> taken; // by file row: written as told
    bool failed = false;
    std::thread thread;
};

namespace {
    // Rows go to the thread in runs of about this many bytes, and their writeback is begun run
    // by run: fewer wake-ups than a row each, and the disk kept busy from the first rows on.
    constexpr std::size_t RunBytes = 256 * 1024;
} // namespace

BmpStream::BmpStream(std::string path, const Bitmap &picture)
    : target(std::move(path))
    , drawing(picture)
    , shared(std::make_unique<Shared>(
          std::size_t(picture.width()) * 4 * std::size_t(std::max(picture.height(), 0))))
{
    Shared &s = *shared;
    s.taken.assign(std::size_t(picture.height()), 0);
    // A new thread starts on its parent's processor and may wait there for as long as the
    // parent computes (3 ms of 3 in most tries on a 15-core VM): it is sent to another one,
    // and takes them all back once it runs (one that ran before it was sent keeps to the
    // others, which costs it nothing).
    cpu_set_t all;
    const bool known = ::sched_getaffinity(0, sizeof all, &all) == 0;
    try {
        s.thread = std::thread([this, all, known] {
            if (known)
                ::sched_setaffinity(0, sizeof all, &all);
            try {
                run();
            } catch (...) {
                shared->failed = true; // out of memory: the export writes it all
            }
        });
    } catch (const std::system_error &) {
        s.failed = true; // no thread to be had (out of memory): the export writes it all
        return;
    }
    const int here = ::sched_getcpu();
    if (known && here >= 0 && CPU_ISSET(here, &all) && CPU_COUNT(&all) > 1) {
        cpu_set_t others = all;
        CPU_CLR(here, &others);
        ::pthread_setaffinity_np(s.thread.native_handle(), sizeof others, &others);
    }
}

BmpStream::~BmpStream()
{
    if (shared->thread.joinable()) {
        {
            const std::lock_guard<std::mutex> hold(shared->lock);
            shared->finishing = shared->abandoned = true;
        }
        shared->wake.notify_one();
        shared->thread.join();
    }
}

void BmpStream::newRoom(std::size_t rowBytes)
{
    Shared &s = *shared;
    Shared::Run &run = s.filling;
    // Whole rows, at least RunBytes of them.
    const std::size_t want = (RunBytes + rowBytes - 1) / rowBytes * rowBytes;
    const std::size_t left = s.pages.size() - s.pagesUsed;
    if (left >= rowBytes) {
        run.room = std::min(want, left / rowBytes * rowBytes);
        run.bytes = static_cast<char *>(s.pages.data()) + s.pagesUsed;
        s.pagesUsed += run.room;
    } else {
        run.owned.reset(new char[want]);
        run.bytes = run.owned.get();
        run.room = want;
    }
}

void BmpStream::rowsDrawn(int top, int bottom)
{
    Shared &s = *shared;
    const int w = drawing.width(), h = drawing.height();
    top = std::max(top, 0);
    bottom = std::min(bottom, h);
    if (top >= bottom)
        return;
    // Copied now, on the drawing thread: the picture may be drawn again at once.
    const std::size_t rowBytes = std::size_t(w) * 4;
    for (int y = bottom - 1; y >= top; --y) { // a BMP stores its bottom row first
        Shared::Run &run = s.filling;
        if (run.room - run.size < rowBytes) // only a new run: one is sent once full
            newRoom(rowBytes);
        bmpFileRow(drawing.row(y), w, run.bytes + run.size);
        run.size += rowBytes;
        run.rows.push_back(h - 1 - y);
        if (run.room - run.size >= rowBytes)
            continue;
        {
            const std::lock_guard<std::mutex> hold(s.lock);
            s.full.push_back(std::move(run));
            run = Shared::Run();
            if (!s.spare.empty()) {
                run = std::move(s.spare.back());
                s.spare.pop_back();
            }
        }
        s.wake.notify_one();
    }
}

void BmpStream::run()
{
    Shared &s = *shared;
    WriteFailure failure;
    s.file = PendingFile::begin(target, failure);
    if (!s.file || s.file->writeAt(bmpHeader(drawing.width(), drawing.height()), 0) != 0)
        s.failed = true;
    const std::size_t rowBytes = std::size_t(drawing.width()) * 4;
    for (;;) {
        Shared::Run run;
        {
            std::unique_lock<std::mutex> hold(s.lock);
            s.wake.wait(hold, [&] { return s.finishing || !s.full.empty(); });
            if (s.full.empty() || s.abandoned)
                return;
            run = std::move(s.full.front());
            s.full.pop_front();
        }
        // Each stretch of consecutive rows in one write; a row told again lands over the
        // earlier one, as the runs are written in the order told.
        for (std::size_t i = 0; i < run.rows.size() && !s.failed;) {
            std::size_t j = i + 1;
            while (j < run.rows.size() && run.rows[j] == run.rows[j - 1] + 1)
                ++j;
            const std::string_view bytes(run.bytes + rowBytes * i, rowBytes * (j - i));
            if (s.file->writeAt(
                    bytes, (long long)(HeaderSize + rowBytes * std::size_t(run.rows[i])))
                != 0)
                s.failed = true;
            for (std::size_t k = i; k < j; ++k)
                s.taken[std::size_t(run.rows[k])] = 1;
            i = j;
        }
        if (!s.failed)
            s.file->startWriteback();
        run.size = 0;
        run.rows.clear();
        const std::lock_guard<std::mutex> hold(s.lock);
        s.spare.push_back(std::move(run));
    }
}

bool BmpStream::finish()
{
    Shared &s = *shared;
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        if (!s.filling.rows.empty())
            s.full.push_back(std::move(s.filling));
        s.finishing = true;
    }
    s.wake.notify_one();
    if (s.thread.joinable())
        s.thread.join();
    if (s.failed || !s.file->targetUnchanged()) {
        s.file.reset();
        return false;
    }
    // Rows never told (a picture not drawn at all stays white) are written as the picture
    // holds them now.
    const int w = drawing.width(), h = drawing.height();
    const std::size_t rowBytes = std::size_t(w) * 4;
    std::string row(rowBytes, '\0');
    for (int r = 0; r < h; ++r) {
        if (s.taken[std::size_t(r)])
            continue;
        bmpFileRow(drawing.row(h - 1 - r), w, row.data());
        if (s.file->writeAt(row, (long long)(HeaderSize + rowBytes * std::size_t(r))) != 0) {
            s.file.reset();
            return false;
        }
    }
    const bool done = !s.file->commit();
    s.file.reset();
    return done;
}

} // namespace zevok
