#pragma once

#include "atomic_file.h"
#include "bitmap.h"
#include "picture.h"

#include <cstdint>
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

} // namespace zevok
