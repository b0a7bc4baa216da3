#pragma once

// The header both PNG writers give a picture: 8-bit RGB of its size and the fractal file in an
// uncompressed text chunk before the pixels. Call inside the writer's setjmp frame.
#include "png_file.h"

#include <png.h>
#include <string>

namespace zevok {

inline void setPngHeader(
    png_structp png, png_infop info, int width, int height, const std::string &fractalText)
{
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text chunk {};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = const_cast<char *>(PngFractalKeyword);
    chunk.text = const_cast<char *>(fractalText.c_str());
    chunk.text_length = fractalText.size();
    png_set_text(png, info, &chunk, 1);
}

} // namespace zevok
