#include "outputs.h"

#include "bmp.h"
#include "bounded_read.h"
#include "error.h"
#include "fractal_file.h"
#include "frame_check.h"
#include "movie.h"
#include "picture_file.h"
#include "png_file.h"
#include "unique_fd.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zevok::cli {

Place placeOf(const std::string &name, FolderCache *folders)
{
    Place p;
    struct stat st { };
    if (name == "-" ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(name.c_str(), &st) == 0) {
        p.known = true;
        p.device = S_ISCHR(st.st_mode);
        p.dev = st.st_dev;
        p.ino = st.st_ino;
        return p;
    }
    // A new file: a link to it counts as the file it names.
    const std::string target = followLinks(name);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    FolderCache own;
    FolderCache &cache = folders ? *folders : own;
    if (cache.real.empty() || cache.folder != folder) {
        char *real = ::realpath(folder.c_str(), nullptr);
        cache.folder = folder;
        cache.real = real ? real : folder;
        std::free(real);
    }
    p.path = cache.real + "/" + (slash == std::string::npos ? target : target.substr(slash + 1));
    return p;
}

bool samePlace(const Place &a, const Place &b)
{
    if (a.known != b.known)
        return false;
    return a.known ? a.dev == b.dev && a.ino == b.ino : a.path == b.path;
}

void refuseCollisions(const Options &o)
{
    // A movie's -o is a pattern: what counts is each frame's name.
    const std::pair<const char *, const std::string *> outputs[] = { { "-o", &o.out },
        { "--map", &o.map }, { "--save", &o.save }, { "--log", &o.log } };
    struct Output {
        const char *option;
        const std::string *name;
        Place place;
    };
    std::vector<Output> places;
    for (const auto &[option, name] : outputs) {
        if (name->empty() || (o.movie() && name == &o.out))
            continue;
        const Place p = placeOf(*name);
        for (const Output &other : places)
            // Devices such as /dev/null take any number of outputs.
            if (samePlace(p, other.place) && !p.device)
                badArgument(
                    std::string(option) + " " + *name + ": the same file as " + other.option);
        places.push_back({ option, name, p });
    }
    if (!o.movie() || places.empty())
        return;
    // Every frame of the movie, not only this run's range or shard: another run writes the
    // others, and a resume would take an output for a damaged frame and render over it.
    // A BMP frame has its fractal file beside it.
    const FramePattern pattern = *parsePattern(o.out);
    const ScriptFiles files(o.format);
    FolderCache folders;
    for (int f = 1; f <= *o.frames; ++f) {
        const std::string frame = pattern.name(f);
        for (const std::string &written : { frame, frameFractalFileName(frame) }) {
            const Place p = placeOf(written, &folders);
            for (const Output &other : places)
                if (samePlace(p, other.place) && !p.device)
                    badArgument(std::string(other.option) + " " + *other.name
                        + ": the same file as frame " + std::to_string(f) + " (" + written
                        + ")");
            if (files.writesPng(frame))
                break;
        }
    }
}

// An output that is no regular file (standard output, a pipe, a device) is written as it is:
// a rename would replace it. A pipe without a reader fails at once rather than waiting.
bool isSpecialOutput(const std::string &name)
{
    if (name == "-")
        return true;
    struct stat st { };
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void writeOutput(const std::string &name, const FilePieces &next)
{
    if (!isSpecialOutput(name)) {
        writeFileOrThrow(name, next);
        return;
    }
    const std::string shown = name == "-" ? "standard output" : "\"" + name + "\"";
    UniqueFd owned;
    int fd = STDOUT_FILENO;
    if (name != "-") {
        owned.reset(::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!owned) {
            const int err = errno;
            throw PlatformError("Cannot write to " + shown + ". " + systemErrorText(err),
                std::error_code(err, std::generic_category()));
        }
        fd = owned.get();
    }
    // Blocking from here: a reader that is slow is waited for, not lost.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (const int err = writeAll(fd, next))
        throw PlatformError("Cannot write to " + shown + ". " + systemErrorText(err),
            std::error_code(err, std::generic_category()));
}

void writeOutput(const std::string &name, std::string_view data)
{
    bool given = false;
    writeOutput(name, FilePieces([&]() -> std::string_view {
        if (given)
            return {};
        given = true;
        return data;
    }));
}

void writeMap(const std::string &name, int columns, int rows,
    const std::function<void(int x, std::int32_t *column)> &fill)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    std::vector<std::int32_t> column(static_cast<std::size_t>(rows));
    int x = 0;
    writeOutput(name, FilePieces([&]() -> std::string_view {
        if (x == columns)
            return {};
        fill(x++, column.data());
        return { reinterpret_cast<const char *>(column.data()),
            column.size() * sizeof(std::int32_t) };
    }));
}

void writeMap(const std::string &name, const IterationMap &m)
{
    writeMap(name, MapWidth, MapHeight, [&](int x, std::int32_t *column) {
        for (int y = 0; y < MapHeight; ++y)
            column[y] = m[x][y];
    });
}

void ScriptFiles::saveFractal(
    const std::string &path, const FractalDocument &document, char separator)
{
    if (isSpecialOutput(path))
        writeOutput(path, fractalFileText(document, std::string(), separator));
    else
        DiskFiles::saveFractal(path, document, separator);
}

void ScriptFiles::beginExport(const std::string &path, const Bitmap &picture)
{
    stream.reset();
    if (!writesPng(path) && !hasPngExtension(path) && !isSpecialOutput(path))
        stream = std::make_unique<BmpStream>(path, picture);
}

void ScriptFiles::exportPicture(
    const std::string &path, const Bitmap &picture, const FractalDocument &document)
{
    // A stream that cannot put its file in place leaves nothing; the export below then says
    // why, as it would have.
    if (const std::unique_ptr<BmpStream> begun = std::move(stream);
        begun && begun->path() == path && &begun->picture() == &picture && begun->finish())
        return;
    const bool png = writesPng(path);
    if (!isSpecialOutput(path) && png == hasPngExtension(path)) {
        DiskFiles::exportPicture(path, picture, document);
        return;
    }
    writeOutput(path,
        png ? encodePng(picture, fractalFileText(document, std::string(), '.'))
            : encodeBmp(picture));
}

void ScriptFiles::writePicture(
    const std::string &path, PictureRows &rows, const FractalDocument &document)
{
    BegunPicture picture
        = beginPicture(path, rows, pictureFractalFileText(document, rows.picture().supersample));
    writeBegun(path, picture);
}

ScriptFiles::BegunPicture ScriptFiles::beginPicture(
    const std::string &path, PictureRows &rows, std::string fractalText)
{
    BegunPicture p;
    p.rows = &rows;
    p.png = writesPng(path);
    if (keepGrid) {
        const PictureRequest &r = rows.picture();
        gridColumns = r.supersample * r.width + 1;
        gridRows = r.supersample * r.height + 1;
        grid.assign(std::size_t(gridColumns) * std::size_t(gridRows), 0);
        rows.onCounts = [this](int fromTop, const std::int32_t *counts) {
            std::memcpy(&grid[std::size_t(fromTop) * std::size_t(gridColumns)], counts,
                sizeof(std::int32_t) * std::size_t(gridColumns));
        };
    }
    p.text = std::move(fractalText);
    p.pieces = picturePieces(rows, p.png, p.text);
    // The first piece begins the rows' render.
    p.head = std::string(p.pieces());
    return p;
}

void ScriptFiles::writeBegun(const std::string &path, BegunPicture &picture)
{
    FilePieces pieces = [&picture, first = true]() mutable -> std::string_view {
        if (!first)
            return picture.pieces();
        first = false;
        return picture.head;
    };
    if (picture.png || !framesCarryTheirFile || isSpecialOutput(path)) {
        writeOutput(path, pieces);
        return;
    }
    // The frame first, then its fractal file: a run stopped between them renders it again.
    std::uint32_t crc = 0;
    writeOutput(path, checksummedPieces(std::move(pieces), crc));
    writeOutput(frameFractalFileName(path),
        frameFractalFileText(picture.text, picture.rows->width(), picture.rows->height(), crc));
}

void ScriptFiles::writeGridMap(const std::string &name) const
{
    writeMap(name, gridColumns, gridRows, [this](int x, std::int32_t *column) {
        for (int y = 0; y < gridRows; ++y)
            column[y] = grid[std::size_t(y) * std::size_t(gridColumns) + std::size_t(x)];
    });
}

// A picture whose aspect is not the view's shows the view stretched; a view of the picture's
// aspect gives square pixels.
void noteStretch(const TIterationWindow &v, int w, int h)
{
    const long double view = ((long double)v.TopX - v.BottomX) / ((long double)v.TopY - v.BottomY);
    const long double picture = (long double)w / h;
    if (std::fabs(view / picture - 1) > 1e-3L)
        std::fprintf(stderr,
            "zevok-render: note: the view is %.4Lg:1 and the picture %dx%d (%.4Lg:1): the picture "
            "stretches the view; give a view of the picture's aspect for square pixels\n",
            view, w, h, picture);
}

void warnPastWall(const TIterationWindow &v, int w, int h, int supersample)
{
    static bool warned = false;
    PictureRequest r;
    r.view = v;
    r.width = w;
    r.height = h;
    r.supersample = supersample;
    if (warned || pictureCellsApart(r))
        return;
    warned = true;
    std::fprintf(stderr,
        "zevok-render: warning: the view is finer than the exact arithmetic resolves "
        "(neighbouring cells are the same point); --deep renders it\n");
}

} // namespace zevok::cli
