// zevok-render: renders a view or a fractal file exactly as the window does, without a window.
#include "atomic_file.h"
#include "bmp.h"
#include "disk_files.h"
#include "error.h"
#include "explorer.h"
#include "float_text.h"
#include "fractal_file.h"
#include "log_file.h"
#include "picture.h"
#include "picture_file.h"
#include "png_file.h"
#include "unique_fd.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zevok;

namespace {

const char *Usage = "usage: zevok-render [FRACTAL.ini|PICTURE.png] [--info] [--function x2|x4] "
                    "[--view TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY] [--max-iteration N] "
                    "[--filter auto|inverse|blurry|colorblur]... [--threads N] "
                    "[-o OUT.bmp|OUT.png|-] [--format bmp|png] [--map OUT.map] [--save OUT.ini] "
                    "[--log OUT.txt] [--size WxH] [--supersample N] [--zoom-to VIEW --frames N "
                    "[--frame-range A-B] [--shard I/K] [--force] [--progress|--quiet]]";

const char *Help = R"(Renders a view of z^2 + c or z^4 + c exactly as Zevok Fractal's window does.

  FRACTAL.ini        load a fractal file as File > Open does (options below override it);
                     a PNG written by zevok-render loads the fractal file it carries
  --info             print the loaded state as key=value lines and render nothing
  --function x2|x4   the function (default x2, in its default view)
  --view TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY
                     the view to render: DX and DY positive, TOPX - BOTTOMX = 800 DX and
                     TOPY - BOTTOMY = 600 DY
  --max-iteration N  the iteration limit, 1..599 (default 99)
  --filter NAME      apply auto, inverse, blurry or colorblur after the render; repeatable
  --threads N        threads to render on; 0 (default) for one per core
  -o OUT             the picture: a PNG (with the fractal file in it) when OUT ends in .png,
                     else a 32-bit BMP (default zevok-render.bmp); - for standard output
  --format bmp|png   the picture's format whatever the name says (standard output: bmp)
  --map OUT.map      the 801 x 601 iteration counts, little-endian int32, column by column
  --save OUT.ini     the fractal file of the rendered state
  --log OUT.txt      the activity log of the run
  --size WxH         a picture of W x H pixels (1..16384 each) of the view, written as it is
                     rendered; --map then holds (W + 1) x (H + 1) counts
  --supersample N    N x N points a pixel (1..8), each pixel the mean of their colours
  --zoom-to VIEW     a zoom movie from the view to VIEW (TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY):
                     -o is a pattern with one integer conversion, frame 1 the first
  --frames N         the movie's frames (2 or more)
  --frame-range A-B  only frames A to B
  --shard I/K        only the I-th of K equal shares of the frames (for a job array)
  --force            render frames that are already there
  --progress         a progress line on standard error also where it is no terminal
  --quiet            no progress line and no output names
  -h, --help         this text
  --version          the program's version

Options take their value as --option VALUE or --option=VALUE; -- ends the options. Any output
may be - (standard output) or a pipe or device, which is written as it is; a regular file is
replaced whole or not at all.

Exit status: 0 done, 1 a file could not be loaded or written, 2 a bad argument.
)";

// A mistake on the command line: the reason, the usage line, exit 2.
[[noreturn]] void badArgument(const std::string &reason)
{
    std::fprintf(stderr, "zevok-render: %s\n%s\n", reason.c_str(), Usage);
    std::exit(2);
}

enum class Format { ByName, Bmp, Png };

struct Options {
    std::string fractalFile;
    bool info = false;
    int function = -2; // -2: not given
    bool viewGiven = false;
    TIterationWindow view;
    int maxIteration = -1; // -1: not given
    int threads = 0;
    std::vector<Filter> filters;
    std::string out;
    Format format = Format::ByName;
    std::string map;
    std::string save;
    std::string log;
    int width = 0, height = 0; // 0: not given
    int supersample = 1;
    bool movie = false;
    TIterationWindow zoomTo;
    int frames = 0;
    int firstFrame = 0, lastFrame = 0; // 0: all
    int shard = 0, shards = 0; // 0: none
    bool force = false, progress = false, quiet = false;
    bool picture() const { return width > 0 || supersample > 1 || movie; }
};

// A pattern with exactly one integer conversion (%d, %i or %u with flags and a width; %% is
// a percent sign): the frame number written into it, by our own code, never printf's.
struct FramePattern {
    std::string before, after;
    char fill = ' ';
    bool left = false, plus = false;
    int width = 0;
    std::string name(int frame) const
    {
        std::string digits = std::to_string(frame);
        if (plus)
            digits = "+" + digits;
        const std::size_t w = std::size_t(width);
        if (digits.size() < w)
            digits = left ? digits + std::string(w - digits.size(), ' ')
                          : std::string(w - digits.size(), fill) + digits;
        return before + digits + after;
    }
};

std::optional<FramePattern> parsePattern(const std::string &p)
{
    FramePattern f;
    bool found = false;
    std::string *to = &f.before;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '%') {
            *to += p[i];
            continue;
        }
        if (i + 1 < p.size() && p[i + 1] == '%') {
            *to += '%';
            ++i;
            continue;
        }
        if (found)
            return std::nullopt;
        std::size_t k = i + 1;
        for (; k < p.size() && std::strchr("0-+ ", p[k]); ++k) {
            f.fill = p[k] == '0' && !f.left ? '0' : f.fill;
            f.left |= p[k] == '-';
            f.plus |= p[k] == '+';
            if (p[k] == '-')
                f.fill = ' ';
        }
        for (; k < p.size() && p[k] >= '0' && p[k] <= '9' && f.width < 100; ++k)
            f.width = f.width * 10 + (p[k] - '0');
        if (k >= p.size() || !std::strchr("diu", p[k]))
            return std::nullopt;
        found = true;
        to = &f.after;
        i = k;
    }
    if (!found)
        return std::nullopt;
    return f;
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// Whether a view's corners agree with its steps, to the rounding of a view written with 15
// significant digits: nonsense (a step of another view, corners swapped) renders black.
bool cornersAgree(double top, double bottom, double step, int pixels)
{
    const long double span = (long double)top - bottom;
    const long double want = (long double)step * pixels;
    const long double slack
        = want * 1e-6L + (std::fabs((long double)top) + std::fabs((long double)bottom)) * 1e-13L;
    return std::fabs(span - want) <= slack;
}

TIterationWindow parseView(std::string_view text, const std::string &option = "--view")
{
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    if (parts.size() != 6)
        badArgument(option + ": needs six numbers");
    TIterationWindow v;
    for (int i = 0; i < 6; ++i) {
        const FloatReading r = parseFloat(parts[std::size_t(i)], '.');
        const double d = double(r.value);
        if (r.status != FloatReading::Status::Ok || std::isinf(d))
            badArgument(option + ": " + trimmed(parts[std::size_t(i)]) + " is not a number");
        v.*WindowFields[i] = d;
    }
    if (!(v.dx > 0) || !(v.dy > 0))
        badArgument(option + ": DX and DY must be positive");
    if (!cornersAgree(v.TopX, v.BottomX, v.dx, PictureWidth))
        badArgument(option + ": TOPX - BOTTOMX is not 800 DX");
    if (!cornersAgree(v.TopY, v.BottomY, v.dy, PictureHeight))
        badArgument(option + ": TOPY - BOTTOMY is not 600 DY");
    return v;
}

int parseInt(const std::string &option, std::string_view text, int low, int high,
    const std::string &notAValue)
{
    // Blanks around the number are allowed on both sides, as for the floats of --view.
    const std::string t = trimmed(text);
    const auto v = parseInteger(t);
    if (!v)
        badArgument(option + ": " + t + " is not " + notAValue);
    if (*v < low || *v > high)
        badArgument(option + ": " + t + " is not within " + std::to_string(low) + ".."
            + std::to_string(high));
    return *v;
}

Options parseArgs(int argc, char **argv)
{
    Options o;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!o.fractalFile.empty())
                badArgument("unexpected argument " + arg + " (one fractal file at most)");
            if (arg.empty())
                badArgument("the fractal file's name is empty");
            o.fractalFile = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // --option=value or --option value.
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const std::size_t eq = arg.find('=');
            arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                badArgument(name + ": needs a value");
            return argv[++i];
        };
        // An output name; an empty one is a mistake in the script, not a request for a default.
        auto fileName = [&]() {
            std::string v = value();
            if (v.empty())
                badArgument(name + ": needs a file name");
            return v;
        };
        auto flag = [&]() {
            if (inlineValue)
                badArgument(name + ": takes no value");
        };
        if (name == "-h" || name == "--help") {
            flag();
            std::printf("%s\n\n%s", Usage, Help);
            std::exit(0);
        } else if (name == "--version") {
            flag();
            std::printf("zevok-render %s\n", ZEVOK_VERSION_TEXT);
            std::exit(0);
        } else if (name == "--function") {
            const std::string f = value();
            if (f == "x2")
                o.function = 0;
            else if (f == "x4")
                o.function = 1;
            else
                badArgument("--function: " + f + " is not x2 or x4");
        } else if (name == "--view") {
            o.view = parseView(value());
            o.viewGiven = true;
        } else if (name == "--max-iteration") {
            o.maxIteration = parseInt(name, value(), LimitLow - 1, LimitHigh - 1, "a number");
        } else if (name == "--threads") {
            const std::string t = trimmed(value());
            const auto v = parseInteger(t);
            if (!v || *v < 0 || *v > 1024)
                badArgument("--threads: " + t + " is not a count");
            o.threads = *v;
        } else if (name == "--filter") {
            const std::string f = value();
            if (f == "auto")
                o.filters.push_back(Filter::AutomaticEnhancement);
            else if (f == "inverse")
                o.filters.push_back(Filter::InverseEnhancement);
            else if (f == "blurry")
                o.filters.push_back(Filter::Blurry);
            else if (f == "colorblur")
                o.filters.push_back(Filter::ColorBlur);
            else
                badArgument("--filter: " + f + " is not auto, inverse, blurry or colorblur");
        } else if (name == "--format") {
            const std::string f = value();
            if (f == "bmp")
                o.format = Format::Bmp;
            else if (f == "png")
                o.format = Format::Png;
            else
                badArgument("--format: " + f + " is not bmp or png");
        } else if (name == "--size") {
            const std::string v = trimmed(value());
            const std::size_t x = v.find_first_of("xX");
            const auto w = x == std::string::npos ? std::nullopt : parseInteger(v.substr(0, x));
            const auto h = x == std::string::npos ? std::nullopt : parseInteger(v.substr(x + 1));
            if (!w || !h)
                badArgument("--size: " + v + " is not WIDTHxHEIGHT");
            if (*w < 1 || *w > MaxPictureSide || *h < 1 || *h > MaxPictureSide)
                badArgument("--size: " + v + " is not within 1..16384 a side");
            if (bmpFileBytes(*w, *h) > MaxBmpBytes)
                badArgument("--size: " + v + " is too large for a BMP");
            o.width = *w;
            o.height = *h;
        } else if (name == "--supersample") {
            o.supersample = parseInt(name, value(), 1, MaxSupersample, "a number");
        } else if (name == "--zoom-to") {
            o.zoomTo = parseView(value(), name);
            o.movie = true;
        } else if (name == "--frames") {
            o.frames = parseInt(name, value(), 2, 1000000, "a number");
        } else if (name == "--frame-range") {
            const std::string v = trimmed(value());
            const std::size_t dash = v.find('-', 1);
            const auto a
                = dash == std::string::npos ? std::nullopt : parseInteger(v.substr(0, dash));
            const auto b
                = dash == std::string::npos ? std::nullopt : parseInteger(v.substr(dash + 1));
            if (!a || !b || *a < 1 || *b < *a)
                badArgument("--frame-range: " + v + " is not A-B with 1 <= A <= B");
            o.firstFrame = *a;
            o.lastFrame = *b;
        } else if (name == "--shard") {
            const std::string v = trimmed(value());
            const std::size_t slash = v.find('/');
            const auto i
                = slash == std::string::npos ? std::nullopt : parseInteger(v.substr(0, slash));
            const auto k
                = slash == std::string::npos ? std::nullopt : parseInteger(v.substr(slash + 1));
            if (!i || !k || *k < 1 || *i < 1 || *i > *k)
                badArgument("--shard: " + v + " is not I/K with 1 <= I <= K");
            o.shard = *i;
            o.shards = *k;
        } else if (name == "--force") {
            flag();
            o.force = true;
        } else if (name == "--progress") {
            flag();
            o.progress = true;
        } else if (name == "--quiet") {
            flag();
            o.quiet = true;
        } else if (name == "--info") {
            flag();
            o.info = true;
        } else if (name == "-o") {
            o.out = fileName();
        } else if (name == "--map") {
            o.map = fileName();
        } else if (name == "--save") {
            o.save = fileName();
        } else if (name == "--log") {
            o.log = fileName();
        } else {
            badArgument("unknown option " + name);
        }
    }
    if (o.info && o.fractalFile.empty())
        badArgument("--info: needs a fractal file to print");
    if (o.picture() && !o.filters.empty())
        badArgument("--filter: the filters work on the window's 800 x 600 picture only");
    if (o.movie != (o.frames > 0))
        badArgument(o.movie ? "--zoom-to: needs --frames" : "--frames: needs --zoom-to");
    if (!o.movie && (o.firstFrame || o.shard || o.force))
        badArgument("--frame-range, --shard and --force are for a movie (--zoom-to)");
    if (o.movie) {
        if (o.info || !o.map.empty() || !o.save.empty())
            badArgument(
                "--info, --map and --save are not for a movie: each frame carries its view");
        if (o.out.empty() || !parsePattern(o.out))
            badArgument("-o: a movie needs a name with one integer conversion, as f%05d.png");
        if (o.lastFrame > o.frames)
            badArgument("--frame-range: the movie has " + std::to_string(o.frames) + " frames");
    }
    if (o.out.empty() && !o.info)
        o.out = "zevok-render.bmp";
    return o;
}

// Where an output goes: the same file for two names (a link, "-" and /dev/stdout) is one place.
struct Place {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path; // a file that does not exist yet: its folder's place and its name
};

Place placeOf(const std::string &name)
{
    Place p;
    struct stat st { };
    if (name == "-" ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(name.c_str(), &st) == 0) {
        p.known = true;
        p.dev = st.st_dev;
        p.ino = st.st_ino;
        return p;
    }
    // A new file: a link to it counts as the file it names.
    std::string target = name;
    for (int hop = 0; hop < 40; ++hop) {
        char link[4096];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0)
            break;
        link[n] = '\0';
        const std::size_t at = target.rfind('/');
        target = link[0] == '/' || at == std::string::npos ? std::string(link)
                                                           : target.substr(0, at + 1) + link;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    char *real = ::realpath(folder.c_str(), nullptr);
    p.path = std::string(real ? real : folder) + "/"
        + (slash == std::string::npos ? target : target.substr(slash + 1));
    std::free(real);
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
    const std::pair<const char *, const std::string *> outputs[]
        = { { "-o", &o.out }, { "--map", &o.map }, { "--save", &o.save }, { "--log", &o.log } };
    std::vector<std::pair<const char *, Place>> places;
    for (const auto &[option, name] : outputs) {
        if (name->empty())
            continue;
        const Place p = placeOf(*name);
        for (const auto &[other, q] : places)
            if (samePlace(p, q))
                badArgument(std::string(option) + " " + *name + ": the same file as " + other);
        places.emplace_back(option, p);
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
            throw PlatformError("Cannot write to " + shown + ". " + std::strerror(err));
        }
        fd = owned.get();
    }
    // Blocking from here: a reader that is slow is waited for, not lost.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    for (std::string_view data = next(); !data.empty(); data = next()) {
        while (!data.empty()) {
            const ssize_t n = ::write(fd, data.data(), data.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int err = errno;
                throw PlatformError("Cannot write to " + shown + ". " + std::strerror(err));
            }
            data.remove_prefix(std::size_t(n));
        }
    }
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

// The map file keeps its order: column by column, each column from row 0 to row 600.
std::string mapBytes(const IterationMap &m)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    std::string bytes(IterationMap::Cells * sizeof(std::int32_t), '\0');
    char *out = bytes.data();
    for (int x = 0; x < MapWidth; ++x)
        for (int y = 0; y < MapHeight; ++y) {
            const std::int32_t v = m[x][y];
            std::memcpy(out, &v, sizeof v);
            out += sizeof v;
        }
    return bytes;
}

// The script's files: a fractal file named on the command line must be there and be one (no
// silent defaults for a script); outputs may be standard output, pipes and devices.
class ScriptFiles : public DiskFiles {
public:
    explicit ScriptFiles(Format format)
        : format(format)
    {
    }

    FractalDocument loadFractal(const std::string &path, char separator) override
    {
        FileRead file = readFileBounded(path);
        if (file.status != FileRead::Status::Ok)
            throw PlatformError(readFailureText(path, file));
        std::string text = fractalTextOfFile(path, std::move(file));
        if (!holdsFractalSections(text))
            throw PlatformError(path + ": not a fractal file");
        return loadFractalText(std::move(text), separator);
    }

    void saveFractal(
        const std::string &path, const FractalDocument &document, char separator) override
    {
        if (isSpecialOutput(path))
            writeOutput(path, fractalFileText(document, std::string(), separator));
        else
            DiskFiles::saveFractal(path, document, separator);
    }

    void exportPicture(
        const std::string &path, const Bitmap &picture, const FractalDocument &document) override
    {
        const bool png = format == Format::ByName ? hasPngExtension(path) : format == Format::Png;
        if (!isSpecialOutput(path) && png == hasPngExtension(path)) {
            DiskFiles::exportPicture(path, picture, document);
            return;
        }
        writeOutput(path,
            png ? encodePng(picture, fractalFileText(document, std::string(), '.'))
                : encodeBmp(picture));
    }

    // A picture of any size; with a map asked for, the counts of its grid are kept as they
    // come.
    void writePicture(
        const std::string &path, PictureRows &rows, const FractalDocument &document) override
    {
        const bool png = format == Format::ByName ? hasPngExtension(path) : format == Format::Png;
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
        writeOutput(path, picturePieces(rows, png, fractalFileText(document, std::string(), '.')));
    }

    // The kept grid as a map file: column by column, each column from the top row down.
    std::string gridMapBytes() const
    {
        std::string bytes(grid.size() * sizeof(std::int32_t), '\0');
        char *out = bytes.data();
        for (int x = 0; x < gridColumns; ++x)
            for (int y = 0; y < gridRows; ++y) {
                std::memcpy(
                    out, &grid[std::size_t(y) * std::size_t(gridColumns) + std::size_t(x)], 4);
                out += 4;
            }
        return bytes;
    }

    bool keepGrid = false;

private:
    Format format;
    std::vector<std::int32_t> grid;
    int gridColumns = 0, gridRows = 0;
};

void printInfo(const FractalDocument &d)
{
    std::printf("Index=%d\n", d.functionIndex);
    const std::pair<const char *, const TIterationWindow *> views[2]
        = { { "ValuesThisIteration", &d.thisIteration },
              { "ValuesNextIteration", &d.nextIteration } };
    for (const auto &[section, w] : views)
        for (int i = 0; i < 6; ++i)
            std::printf("%s.%s=%s\n", section, WindowFieldNames[i],
                formatFloat(w->*WindowFields[i], '.').c_str());
    std::printf("Count=%d\n", d.maxIteration);
    for (int i = 0; i < GradientSize; ++i) {
        const TColor c = d.gradientTable[i];
        std::printf("Gradient.%d=%d,%d,%d\n", i, redOf(c), greenOf(c), blueOf(c));
    }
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

// Whether a frame is already there whole: a PNG whose chunks all check out up to IEND, which
// ends the file, and which carries its fractal file; a BMP of its header's size.
bool frameIsWhole(const std::string &path)
{
    const FileRead f = readFileBounded(path, std::size_t(1) << 31);
    if (f.status != FileRead::Status::Ok)
        return false;
    const std::string &b = f.data;
    if (looksLikePng(b))
        return pngIsWhole(b) && pngFractalText(b);
    if (b.size() >= 54 && b[0] == 'B' && b[1] == 'M') {
        std::uint32_t size = 0;
        std::memcpy(&size, b.data() + 2, 4);
        return size == b.size();
    }
    return false;
}

std::string clock(double seconds)
{
    const long s = long(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

// The frames of a zoom, each a picture of its own view written whole or not at all; frames
// already there whole are kept, so a job that was stopped starts again where it was.
int renderMovie(const Options &o, Explorer &e, ScriptFiles &files)
{
    const FramePattern pattern = *parsePattern(o.out);
    const TIterationWindow start = e.state().thisIteration;
    const int w = o.width > 0 ? o.width : PictureWidth, h = o.height > 0 ? o.height : PictureHeight;
    noteStretch(start, w, h);
    std::vector<int> frames;
    const int first = o.firstFrame ? o.firstFrame : 1, last = o.lastFrame ? o.lastFrame : o.frames;
    for (int f = first; f <= last; ++f)
        if (!o.shards || (f - 1) % o.shards == o.shard - 1)
            frames.push_back(f);
    const bool showProgress = !o.quiet && (o.progress || ::isatty(STDERR_FILENO));
    const bool terminal = ::isatty(STDERR_FILENO);
    const auto began = std::chrono::steady_clock::now();
    int done = 0, rendered = 0;
    double renderSeconds = 0;
    for (int f : frames) {
        const std::string name = pattern.name(f);
        if (!o.force && frameIsWhole(name)) {
            ++done;
            continue;
        }
        const auto t0 = std::chrono::steady_clock::now();
        e.setView(zoomFrameView(start, o.zoomTo, f, o.frames));
        e.renderPicture(files, name, w, h, o.supersample);
        renderSeconds
            += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++done;
        ++rendered;
        if (!o.quiet)
            std::printf("%s\n", name.c_str());
        std::fflush(stdout);
        if (showProgress) {
            const double elapsed
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            const double left = renderSeconds / rendered * double(int(frames.size()) - done);
            std::fprintf(stderr, "%sframe %d of %zu, elapsed %s, left about %s%s",
                terminal ? "\r" : "", done, frames.size(), clock(elapsed).c_str(),
                clock(left).c_str(), terminal ? "   " : "\n");
            std::fflush(stderr);
        }
    }
    if (showProgress && terminal)
        std::fprintf(stderr, "\n");
    if (!o.log.empty())
        writeOutput(o.log, logFileText(e.state().log));
    return 0;
}

int run(const Options &o)
{
    Controls controls;
    ScriptFiles files(o.format);
    Explorer e(controls);
    e.startUp(".");
    e.setRenderThreads(o.threads);
    if (!o.fractalFile.empty())
        e.loadFile(files, o.fractalFile);
    if (o.function != -2) {
        e.setFunction(o.function);
        if (!o.viewGiven && o.fractalFile.empty())
            e.setView(*e.defaultView(o.function));
    }
    if (o.viewGiven)
        e.setView(o.view);
    if (o.maxIteration > 0)
        e.setLimit(o.maxIteration + 1);
    if (o.info) {
        printInfo(e.document());
        return 0;
    }
    if (o.movie)
        return renderMovie(o, e, files);
    if (o.picture()) {
        const int w = o.width > 0 ? o.width : PictureWidth,
                  h = o.height > 0 ? o.height : PictureHeight;
        noteStretch(e.state().thisIteration, w, h);
        files.keepGrid = !o.map.empty();
        e.renderPicture(files, o.out, w, h, o.supersample);
        if (!o.map.empty())
            writeOutput(o.map, files.gridMapBytes());
    } else {
        e.render();
        for (Filter f : o.filters)
            e.applyFilter(f);
        e.exportPicture(files, o.out);
        if (!o.map.empty())
            writeOutput(o.map, mapBytes(e.state().iterationMap));
    }
    if (!o.save.empty())
        e.saveFile(files, o.save);
    if (!o.log.empty())
        writeOutput(o.log, logFileText(e.state().log));
    // The picture's name, unless standard output carries an output.
    const Place stdoutPlace = placeOf("-");
    bool toStdout = false;
    for (const std::string *name : { &o.out, &o.map, &o.save, &o.log })
        toStdout |= !name->empty() && samePlace(placeOf(*name), stdoutPlace);
    if (!toStdout && !o.quiet)
        std::printf("%s\n", o.out.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parseArgs(argc, argv);
    refuseCollisions(o);
    try {
        return run(o);
    } catch (const PlatformError &err) {
        std::fprintf(stderr, "zevok-render: %s\n", errorBoxText(err.what()).c_str());
        return 1;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "zevok-render: out of memory\n");
        return 1;
    } catch (const std::exception &err) {
        std::fprintf(stderr, "zevok-render: %s\n", err.what());
        return 1;
    }
}
