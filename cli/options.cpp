#include "options.h"

#include "deep/view.h"
#include "float_text.h"
#include "movie.h"
#include "palette.h"
#include "picture.h"
#include "picture_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace zevok::cli {

namespace {

    const char *Usage
        = "usage: zevok-render [FRACTAL.ini|PICTURE.png] [--info] [--function x2|x4] "
          "[--view TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY] [--deep [--center RE,IM] [--pixel D]] "
          "[--max-iteration N] "
          "[--filter auto|inverse|blurry|colorblur]... [--threads N] "
          "[-o OUT.bmp|OUT.png|-] [--format bmp|png] [--map OUT.map] [--save OUT.ini] "
          "[--log OUT.txt] [--size WxH] [--supersample N] [--zoom-to VIEW --frames N "
          "[--frame-range A-B] [--shard I/K] [--force] [--progress|--quiet]] [--smooth] "
          "[--palette NAME|FILE] [--density D] [--offset O]";

    const char *Help
        = R"(Renders a view of z^2 + c or z^4 + c exactly as Zevok Fractal's window does.

  FRACTAL.ini        load a fractal file as File > Open does (options below override it);
                     a PNG written by zevok-render loads the fractal file it carries
  --info             print the loaded state as key=value lines and render nothing
  --function x2|x4   the function (default x2, in its default view)
  --view TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY
                     the view to render: DX and DY positive, TOPX - BOTTOMX = 800 DX and
                     TOPY - BOTTOMY = 600 DY
  --deep             the deep arithmetic: views of any depth (perturbation against one
                     reference orbit in arbitrary precision), limits up to 1,000,000,000
  --center RE,IM     with --deep: the view's centre, two decimal numbers of any length
  --pixel D          with --deep: the distance between neighbouring points, 1e-4900 or more
  --max-iteration N  the iteration limit, 1..599 (default 99); 1..1000000000 with --deep
  --filter NAME      apply auto, inverse, blurry or colorblur after the render; repeatable
  --threads N        threads to render on; 0 (default) for one per core
  -o OUT             the picture: a PNG (with the fractal file in it) when OUT ends in .png,
                     else a 32-bit BMP (default zevok-render.bmp); - for standard output
  --format bmp|png   the picture's format whatever the name says (standard output: bmp)
  --map OUT.map      the 801 x 601 iteration counts, little-endian int32, column by column
  --save OUT.ini     the fractal file of the rendered state
  --log OUT.txt      the activity log of the run
  --size WxH         a picture of W x H pixels (1..16384 each) of the view, written as it is
                     rendered; --map then holds (N W + 1) x (N H + 1) counts,
                     N the --supersample (1 unless given)
  --supersample N    N x N points a pixel (1..8), each pixel the mean of their colours
  --zoom-to VIEW     a zoom movie from the view to VIEW (TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY,
                     or a fractal file or PNG: its view, deep or not):
                     -o is a pattern with one integer conversion, frame 1 the first;
                     the frames' folder is made if it is missing
  --frames N         the movie's frames (2 or more)
  --frame-range A-B  only frames A to B
  --shard I/K        only the I-th of K equal shares of the frames (for a job array)
  --force            render frames that are already there
  --smooth           smooth colours: each escaped point's count blended with the next by how
                     far its orbit went past the escape (the counts do not change)
  --palette NAME|FILE
                     colour with a palette instead of the gradient: a shipped one (Classic,
                     Fire, Viridis, Ocean, Rainbow, Grey) or a palette file or GIMP .ggr
  --density D        counts one pass through the palette spans (a number above 0)
  --offset O         where the palette starts, as a share of a pass
  --progress         a progress line on standard error also where it is no terminal: a
                     movie's frames, a deep picture's reference orbit and rows
  --quiet            no progress line and no output names
  -h, --help         this text
  --version          the program's version

Options take their value as --option VALUE or --option=VALUE; -- ends the options. Any output
may be - (standard output) or a pipe or device, which is written as it is; a regular file is
replaced whole or not at all.

Exit status: 0 done, 1 a file could not be loaded or written, 2 a bad argument.
)";

} // namespace

// A mistake on the command line: the reason, the usage line, exit 2.
[[noreturn]] void badArgument(const std::string &reason)
{
    std::fprintf(stderr, "zevok-render: %s\n%s\n", reason.c_str(), Usage);
    std::exit(2);
}

namespace {

constexpr std::uint64_t MaxMapBytes = 4000000000; // 4 GB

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

// A whole number in decimal digits, with an optional sign: a command line is no INI file, so
// "x10" and "$10" are mistakes, not hexadecimal.
std::optional<int> parseDecimal(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        v = v * 10 + (text[i] - '0');
        if (v > 1LL << 31)
            return std::nullopt;
    }
    v = negative ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

// "A?B" with ? one of `separators`, looked for from `from` on (so that A may carry a sign).
std::optional<IntPair> parsePair(std::string_view text, const char *separators, std::size_t from)
{
    const std::size_t at = text.find_first_of(separators, from);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto a = parseDecimal(trimmed(text.substr(0, at))),
               b = parseDecimal(trimmed(text.substr(at + 1)));
    if (!a || !b)
        return std::nullopt;
    return IntPair { *a, *b };
}

int parseInt(const std::string &option, std::string_view text, int low, int high,
    const std::string &notAValue)
{
    // Blanks around the number are allowed on both sides, as for the floats of --view.
    const std::string t = trimmed(text);
    const auto v = parseDecimal(t);
    if (!v)
        badArgument(option + ": " + t + " is not " + notAValue);
    if (*v < low || *v > high)
        badArgument(option + ": " + t + " is not within " + std::to_string(low) + ".."
            + std::to_string(high));
    return *v;
}

} // namespace

Options parseArgs(int argc, char **argv)
{
    Options o;
    bool optionsEnd = false;
    std::optional<std::string> maxIterationText;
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
        // Asked for help, the rest of the line is not looked at.
        if (name == "-h" || name == "--help") {
            flag();
            o.shown = std::string(Usage) + "\n\n" + Help;
            return o;
        } else if (name == "--version") {
            flag();
            o.shown = std::string("zevok-render ") + ZEVOK_VERSION_TEXT + "\n";
            return o;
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
        } else if (name == "--max-iteration") {
            // Its range depends on --deep, which may come later.
            maxIterationText = value();
        } else if (name == "--deep") {
            flag();
            o.deep = true;
        } else if (name == "--center") {
            const std::string v = trimmed(value());
            const std::size_t comma = v.find(',');
            if (comma == std::string::npos)
                badArgument("--center: needs RE,IM");
            o.centerRe = trimmed(std::string_view(v).substr(0, comma));
            o.centerIm = trimmed(std::string_view(v).substr(comma + 1));
            for (const std::string *part : { &*o.centerRe, &*o.centerIm })
                if (!isDecimalText(*part))
                    badArgument("--center: " + *part + " is not a number");
        } else if (name == "--pixel") {
            const std::string v = trimmed(value());
            // Before the number's own test, which refuses exponents past any arithmetic's.
            if (deep::DeepView::tooFine(v))
                badArgument("--pixel: " + v + " is finer than the finest spacing, "
                    + deep::FinestPixelText);
            if (!isDecimalText(v, true))
                badArgument("--pixel: " + v + " is not a number above 0");
            o.pixel = v;
        } else if (name == "--threads") {
            const std::string t = trimmed(value());
            const auto v = parseDecimal(t);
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
            const auto s = parsePair(v, "xX", 0);
            if (!s)
                badArgument("--size: " + v + " is not WIDTHxHEIGHT");
            if (s->first < 1 || s->first > MaxPictureSide || s->second < 1
                || s->second > MaxPictureSide)
                badArgument("--size: " + v + " is not within 1..16384 a side");
            if (bmpFileBytes(s->first, s->second) > MaxBmpBytes)
                badArgument("--size: " + v + " is too large for a BMP");
            o.size = s;
        } else if (name == "--supersample") {
            o.supersample = parseInt(name, value(), 1, MaxSupersample, "a number");
        } else if (name == "--zoom-to") {
            // Six numbers are a view; anything else names a fractal file or a PNG.
            const std::string v = value();
            if (std::count(v.begin(), v.end(), ',') == 5)
                o.zoomTo = parseView(v, name);
            else if (v.empty())
                badArgument("--zoom-to: needs a view or a file name");
            else
                o.zoomToFile = v;
        } else if (name == "--frames") {
            o.frames = parseInt(name, value(), 2, 1000000, "a number");
        } else if (name == "--frame-range") {
            const std::string v = trimmed(value());
            const auto r = parsePair(v, "-", 1);
            if (!r || r->first < 1 || r->second < r->first)
                badArgument("--frame-range: " + v + " is not A-B with 1 <= A <= B");
            o.frameRange = r;
        } else if (name == "--shard") {
            const std::string v = trimmed(value());
            const auto k = parsePair(v, "/", 0);
            if (!k || k->second < 1 || k->first < 1 || k->first > k->second)
                badArgument("--shard: " + v + " is not I/K with 1 <= I <= K");
            o.shard = k;
        } else if (name == "--smooth") {
            flag();
            o.smooth = true;
        } else if (name == "--palette") {
            o.palette = value();
            if (trimmed(o.palette).empty())
                badArgument("--palette: needs a palette's name or a file name");
        } else if (name == "--density" || name == "--offset") {
            const std::string t = trimmed(value());
            double v = 0;
            if (!readPaletteNumber(t, v))
                badArgument(name + ": " + t + " is not a number");
            if (name == "--density") {
                if (!(v > 0) || v > Palette::MaxDensity)
                    badArgument("--density: " + t + " is not above 0 and at most 1e9");
                o.density = v;
            } else {
                o.offset = v;
            }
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
    if (!o.deep && (o.centerRe || o.pixel))
        badArgument(std::string(o.centerRe ? "--center" : "--pixel") + ": needs --deep");
    if (maxIterationText)
        o.maxIteration = parseInt("--max-iteration", *maxIterationText, LimitLow - 1,
            o.deep ? DeepIterationMax : LimitHigh - 1, "a number");
    if (o.info && o.fractalFile.empty())
        badArgument("--info: needs a fractal file to print");
    if (o.picture() && !o.filters.empty())
        badArgument("--filter: the filters work on the window's 800 x 600 picture only");
    if (o.movie() != o.frames.has_value())
        badArgument(o.movie() ? "--zoom-to: needs --frames" : "--frames: needs --zoom-to");
    if (!o.movie() && (o.frameRange || o.shard || o.force))
        badArgument("--frame-range, --shard and --force are for a movie (--zoom-to)");
    if (o.movie()) {
        if (o.info || !o.map.empty() || !o.save.empty())
            badArgument(
                "--info, --map and --save are not for a movie: each frame carries its view");
        if (o.out.empty() || !parsePattern(o.out))
            badArgument("-o: a movie needs a name with one integer conversion, as f%05d.png");
        if (o.frameRange && o.frameRange->second > *o.frames)
            badArgument("--frame-range: the movie has " + std::to_string(*o.frames) + " frames");
    }
    if (!o.map.empty() && o.picture()) {
        // The map's order is column by column and the rows come from the top down, so the
        // whole grid is held until the picture is done: a grid past what a machine can be
        // expected to hold is refused now rather than after hours of rendering.
        const std::uint64_t columns = std::uint64_t(o.supersample) * std::uint64_t(o.width()) + 1,
                            rows = std::uint64_t(o.supersample) * std::uint64_t(o.height()) + 1,
                            bytes = columns * rows * sizeof(std::int32_t);
        if (bytes > MaxMapBytes) {
            char size[32];
            std::snprintf(size, sizeof size, "%.1f GB", double(bytes) / 1e9);
            badArgument("--map: the grid of " + std::to_string(columns) + " x "
                + std::to_string(rows) + " counts needs " + size
                + " of memory, past the bound of 4 GB");
        }
    }
    if (o.out.empty() && !o.info)
        o.out = "zevok-render.bmp";
    return o;
}

} // namespace zevok::cli
