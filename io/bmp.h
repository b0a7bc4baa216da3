#pragma once

#include "atomic_file.h"
#include "bitmap.h"
#include "picture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zevok {

// A Windows BMP of the bitmap: 32 bits per pixel, no compression, rows bottom-up.
// 800 x 600 gives 1,920,054 bytes.
std::string encodeBmp(const Bitmap &bitmap);

// The 54 bytes before a width x height BMP's rows, and one row as the file holds it.
std::string bmpHeader(int width, int height);
void bmpFileRow(const std::uint32_t *pixels, int width, char *out);

// The width and height a BMP header states when it is one this program writes: "BM", the
// 40-byte information header, one plane, 32 bits, no compression, and a file size and an
// image size that agree with width x height. Nothing for any other header.
struct BmpSize {
    int width, height;
    unsigned long long fileBytes;
};
std::optional<BmpSize> bmpHeaderSize(std::string_view header);

// The pieces of a BMP of the rows, given bottom up: the one BMP writer. The rows take their
// file form in bands on the rows' threads, in a ring of ringSlots bands (0: as many as pay).
FilePieces bmpPieces(BandedRows &rows, int ringSlots = 0);

// Writes the BMP all or nothing; PlatformError on failure.
void saveBmp(const Bitmap &bitmap, const std::string &path);

// The BMP of a picture that is being drawn, written to its temporary file by a thread of its
// own as the rows are drawn, with their writeback begun as they come: once the picture is
// done, finishing it is mostly the sync. The bytes are saveBmp's, provided that every row
// drawn is told to rowsDrawn (as the window's repaint needs it told): a row told again is
// written again, a row never told is written at the end as the picture then holds it.
class BmpStream {
public:
    // Begins the file on the stream's thread; `picture` must outlive the stream.
    BmpStream(std::string path, const Bitmap &picture);
    // Unfinished, the stream leaves nothing behind.
    ~BmpStream();
    BmpStream(const BmpStream &) = delete;
    BmpStream &operator=(const BmpStream &) = delete;

    const std::string &path() const { return target; }
    const Bitmap &picture() const { return drawing; }
    // Rows [top, bottom) of the picture have been drawn: from the drawing thread, which the
    // rows are copied on, so that it may draw them again at once (and tell them again).
    void rowsDrawn(int top, int bottom);
    // Puts the finished picture's BMP in place of the file: true. False when the stream could
    // not (the file could not be made, a write or the sync failed, or the target changed
    // meanwhile); nothing of it is then left, and saveBmp tells why.
    bool finish();

private:
    void run();

    std::string target;
    const Bitmap &drawing;
    struct Shared;
    std::unique_ptr<Shared> shared;
    void newRoom(std::size_t rowBytes); // a run for the drawing thread to fill
};

} // namespace zevok
