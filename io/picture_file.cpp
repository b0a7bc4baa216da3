#include "picture_file.h"

#include "bmp.h"
#include "error.h"
#include "png_file.h"
#include "png_header.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>
#include <vector>

namespace zevok {

unsigned long long bmpFileBytes(int width, int height)
{
    return 54ull + 4ull * (unsigned long long)width * (unsigned long long)height;
}

namespace {

    class BmpPieces {
    public:
        explicit BmpPieces(PictureRows &rows)
            : rows(rows)
        {
        }
        std::string_view next()
        {
            if (!started) {
                started = true;
                rows.begin(false); // a BMP stores its bottom row first
                buffer = bmpHeader(rows.width(), rows.height());
                return buffer;
            }
            // A few rows at a time, each as the file holds it.
            const std::size_t rowBytes = std::size_t(rows.width()) * 4;
            buffer.clear();
            for (int i = 0; i < 16; ++i) {
                const std::uint32_t *px = rows.next();
                if (!px)
                    break;
                buffer.resize(buffer.size() + rowBytes);
                bmpFileRow(px, rows.width(), buffer.data() + buffer.size() - rowBytes);
            }
            return buffer;
        }

    private:
        PictureRows &rows;
        bool started = false;
        std::string buffer;
    };

    class PngPieces {
    public:
        PngPieces(PictureRows &rows, const std::string &text)
            : rows(rows)
            , text(text)
            , row(std::size_t(rows.width()) * 3)
        {
        }
        ~PngPieces() { png_destroy_write_struct(&png, &info); }
        PngPieces(const PngPieces &) = delete;
        PngPieces &operator=(const PngPieces &) = delete;

        std::string_view next()
        {
            buffer.clear();
            if (done)
                return {};
            if (!png) {
                rows.begin(true); // a PNG stores its top row first
                if (!start())
                    throw PlatformError("Unable to encode the PNG picture");
                return buffer;
            }
            // Rows until zlib gives out bytes (an empty piece would end the file).
            while (buffer.empty() && !done) {
                const std::uint32_t *px = rows.next();
                if (!px) {
                    if (!finish())
                        throw PlatformError("Unable to encode the PNG picture");
                    done = true;
                    break;
                }
                for (int x = 0; x < rows.width(); ++x) {
                    row[std::size_t(3 * x)] = png_byte(px[x] >> 16);
                    row[std::size_t(3 * x + 1)] = png_byte(px[x] >> 8);
                    row[std::size_t(3 * x + 2)] = png_byte(px[x]);
                }
                if (!writeRow())
                    throw PlatformError("Unable to encode the PNG picture");
            }
            return buffer;
        }

    private:
        static void append(png_structp p, png_bytep data, png_size_t length)
        {
            static_cast<PngPieces *>(png_get_io_ptr(p))
                ->buffer.append(reinterpret_cast<const char *>(data), length);
        }
        static void flushNothing(png_structp) { }

        // libpng reports errors by longjmp: each call into it has a frame of its own with
        // nothing that has a destructor.
        bool start()
        {
            png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            if (!png)
                return false;
            info = png_create_info_struct(png);
            if (!info || setjmp(png_jmpbuf(png)))
                return false;
            png_set_write_fn(png, this, append, flushNothing);
            setPngHeader(png, info, rows.width(), rows.height(), text);
            // Chosen by measurement on posters (see the README): the Up filter and zlib level 3
            // keep the encoder well ahead of the renderer at little cost in size.
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
            png_set_compression_level(png, 3);
            png_write_info(png, info);
            return true;
        }
        bool writeRow()
        {
            if (setjmp(png_jmpbuf(png)))
                return false;
            png_write_row(png, row.data());
            return true;
        }
        bool finish()
        {
            if (setjmp(png_jmpbuf(png)))
                return false;
            png_write_end(png, info);
            return true;
        }

        PictureRows &rows;
        std::string text;
        std::vector<png_byte> row;
        png_structp png = nullptr;
        png_infop info = nullptr;
        std::string buffer;
        bool done = false;
    };

} // namespace

FilePieces picturePieces(PictureRows &rows, bool png, const std::string &fractalText)
{
    if (png) {
        auto pieces = std::make_shared<PngPieces>(rows, fractalText);
        return [pieces] { return pieces->next(); };
    }
    auto pieces = std::make_shared<BmpPieces>(rows);
    return [pieces] { return pieces->next(); };
}

} // namespace zevok
