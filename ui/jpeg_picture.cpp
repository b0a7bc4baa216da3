#include "jpeg_picture.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr) { }

// Kept free of objects with destructors between setjmp and the last longjmp.
bool decode(const unsigned char *data, unsigned long size, int &width, int &height,
    std::vector<unsigned char> &rgb)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    width = int(cinfo.output_width);
    height = int(cinfo.output_height);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192
        || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    rgb.resize(std::size_t(width) * height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + std::size_t(cinfo.output_scanline) * width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

std::optional<zevok::Bitmap> decodeJpeg(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    if (!decode(reinterpret_cast<const unsigned char *>(data.constData()),
            (unsigned long)data.size(), w, h, rgb))
        return std::nullopt;
    zevok::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char *p = rgb.data() + (std::size_t(y) * w + x) * 3;
            b.setPixel(x, y, zevok::rgbColor(p[0], p[1], p[2]));
        }
    return b;
}
