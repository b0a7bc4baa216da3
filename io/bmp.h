#pragma once

#include "bitmap.h"

#include <cstdint>
#include <string>

namespace zevok {

// A Windows BMP of the bitmap: 32 bits per pixel, no compression, rows bottom-up.
// 800 x 600 gives 1,920,054 bytes.
std::string encodeBmp(const Bitmap &bitmap);

// The 54 bytes before a width x height BMP's rows, and one row as the file holds it.
std::string bmpHeader(int width, int height);
void bmpFileRow(const std::uint32_t *pixels, int width, char *out);

// Writes the BMP all or nothing; PlatformError on failure.
void saveBmp(const Bitmap &bitmap, const std::string &path);

} // namespace zevok
