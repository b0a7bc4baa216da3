// zevok-render: renders a view or a fractal file exactly as the window does, without a window.
#include "atomic_file.h"
#include "bmp.h"
#include "disk_files.h"
#include "error.h"
#include "explorer.h"
#include "float_text.h"
#include "fractal_file.h"
#include "log_file.h"
#include "png_file.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

using namespace zevok;

namespace {

const char *Usage = "usage: zevok-render [FRACTAL.ini|PICTURE.png] [--info] [--function x2|x4] "
                    "[--view TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY] [--max-iteration N] "
                    "[--filter auto|inverse|blurry|colorblur]... [--threads N] "
                    "[-o OUT.bmp|OUT.png] [--map OUT.map] [--save OUT.ini] [--log OUT.txt]";

const char *Help = R"(Renders a view of z^2 + c or z^4 + c exactly as Zevok Fractal's window does.

  FRACTAL.ini        load a fractal file as File > Open does (options below override it);
                     a PNG written by zevok-render loads the fractal file it carries
  --info             print the loaded state as key=value lines and render nothing
  --function x2|x4   the function (default x2, in its default view)
  --view TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY
                     the view to render
  --max-iteration N  the iteration limit, 1..599 (default 99)
  --filter NAME      apply auto, inverse, blurry or colorblur after the render; repeatable
  --threads N        threads to render on; 0 (default) for one per core
  -o OUT             the picture: a PNG (with the fractal file in it) when OUT ends in .png,
                     else a 32-bit BMP (default zevok-render.bmp)
  --map OUT.map      the 801 x 601 iteration counts, little-endian int32, column by column
  --save OUT.ini     the fractal file of the rendered state
  --log OUT.txt      the activity log of the run
  --help             this text
  --version          the program's version

Exit status: 0 done, 1 a file could not be loaded or written, 2 a bad argument.
)";

bool endsWithPng(const std::string &name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char &c : tail)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".png";
}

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
    std::string map;
    std::string save;
    std::string log;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "%s\n", Usage);
    std::exit(2);
}

bool parseView(std::string_view text, TIterationWindow &v)
{
    for (int i = 0; i < 6; ++i) {
        const std::size_t comma = i < 5 ? text.find(',') : text.size();
        if (comma == std::string_view::npos)
            return false;
        const FloatReading r = parseFloat(text.substr(0, comma), '.');
        if (r.status != FloatReading::Status::Ok)
            return false;
        const double d = double(r.value);
        if (__builtin_isinf(d))
            return false;
        v.*WindowFields[i] = d;
        text.remove_prefix(i < 5 ? comma + 1 : comma);
    }
    return text.empty();
}

bool parseInt(std::string_view text, int low, int high, int &out)
{
    // Blanks around the number are allowed on both sides, as for the floats of --view.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    const auto v = parseInteger(text);
    if (!v || *v < low || *v > high)
        return false;
    out = *v;
    return true;
}

// An output name; an empty one is a mistake in the script, not a request for a default.
std::string fileName(const char *text)
{
    if (!*text)
        usage();
    return text;
}

Options parseArgs(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&]() -> const char * {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        if (a == "--help") {
            std::printf("%s\n\n%s", Usage, Help);
            std::exit(0);
        } else if (a == "--version") {
            std::printf("zevok-render %s\n", ZEVOK_VERSION_TEXT);
            std::exit(0);
        } else if (a == "--function") {
            const std::string_view f = value();
            if (f == "x2")
                o.function = 0;
            else if (f == "x4")
                o.function = 1;
            else
                usage();
        } else if (a == "--view") {
            if (!parseView(value(), o.view))
                usage();
            o.viewGiven = true;
        } else if (a == "--max-iteration") {
            if (!parseInt(value(), LimitLow - 1, LimitHigh - 1, o.maxIteration))
                usage();
        } else if (a == "--threads") {
            if (!parseInt(value(), 0, 1024, o.threads))
                usage();
        } else if (a == "--filter") {
            const std::string_view f = value();
            if (f == "auto")
                o.filters.push_back(Filter::AutomaticEnhancement);
            else if (f == "inverse")
                o.filters.push_back(Filter::InverseEnhancement);
            else if (f == "blurry")
                o.filters.push_back(Filter::Blurry);
            else if (f == "colorblur")
                o.filters.push_back(Filter::ColorBlur);
            else
                usage();
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "-o") {
            o.out = fileName(value());
        } else if (a == "--map") {
            o.map = fileName(value());
        } else if (a == "--save") {
            o.save = fileName(value());
        } else if (a == "--log") {
            o.log = fileName(value());
        } else if (!a.empty() && a[0] != '-' && o.fractalFile.empty()) {
            o.fractalFile = a;
        } else {
            usage();
        }
    }
    if (o.info && o.fractalFile.empty())
        usage();
    if (o.out.empty() && !o.info)
        o.out = "zevok-render.bmp";
    return o;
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

// The script's files: a fractal file named on the command line must be there (no silent
// defaults for a script) and may be a PNG written here; a picture ending in .png is a PNG that
// carries the fractal file.
class ScriptFiles : public DiskFiles {
public:
    FractalDocument loadFractal(const std::string &path, char separator) override
    {
        const FileRead file = readFileBounded(path);
        if (file.status != FileRead::Status::Ok)
            throw PlatformError(readFailureText(path, file));
        if (!looksLikePng(file.data))
            return loadFractalText(file.data, separator);
        const auto text = pngFractalText(file.data);
        if (!text)
            throw PlatformError(path + " carries no fractal file");
        return loadFractalText(*text, separator);
    }

    void exportPicture(
        const std::string &path, const Bitmap &picture, const FractalDocument &document) override
    {
        if (endsWithPng(path))
            savePng(picture, fractalFileText(document, std::string(), '.'), path);
        else
            DiskFiles::exportPicture(path, picture, document);
    }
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

int run(const Options &o)
{
    Controls controls;
    ScriptFiles files;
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
    e.render();
    for (Filter f : o.filters)
        e.applyFilter(f);
    e.exportPicture(files, o.out);
    if (!o.map.empty())
        writeFileOrThrow(o.map, mapBytes(e.state().iterationMap));
    if (!o.save.empty())
        e.saveFile(files, o.save);
    if (!o.log.empty())
        writeFileOrThrow(o.log, logFileText(e.state().log));
    std::printf("%s\n", o.out.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parseArgs(argc, argv);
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
