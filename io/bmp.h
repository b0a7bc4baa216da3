#pragma once

#include "bitmap.h"

#include <string>

namespace zevok {

// A Windows BMP of the bitmap: 32 bits per pixel, no compression, rows bottom-up.
// 800 x 600 gives 1,920,054 bytes.
std::string encodeBmp(const Bitmap &bitmap);

// Writes the BMP all or nothing; PlatformError on failure.
void saveBmp(const Bitmap &bitmap, const std::string &path);

} // namespace zevok
