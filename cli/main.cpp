// zevok-render: renders a view exactly as the window does, without a window.
#include "atomic_file.h"
#include "bmp.h"
#include "error.h"
#include "explorer.h"
#include "float_text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace zevok;

namespace {

const char *Usage = "usage: zevok-render [--function x2|x4] "
                    "[--view TOPX,BOTTOMX,TOPY,BOTTOMY,DX,DY] [--max-iteration N] "
                    "[--threads N] [-o OUT.bmp] [--map OUT.map]";

struct Options {
    int function = 0;
    bool viewGiven = false;
    TIterationWindow view;
    int maxIteration = 99;
    int threads = 0;
    std::string out = "zevok-render.bmp";
    std::string map;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "%s\n", Usage);
    std::exit(2);
}

bool parseView(std::string_view text, TIterationWindow &v)
{
    double *fields[6] = { &v.TopX, &v.BottomX, &v.TopY, &v.BottomY, &v.dx, &v.dy };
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
        *fields[i] = d;
        text.remove_prefix(i < 5 ? comma + 1 : comma);
    }
    return text.empty();
}

bool parseInt(const char *text, int low, int high, int &out)
{
    const auto v = parseInteger(text);
    if (!v || *v < low || *v > high)
        return false;
    out = *v;
    return true;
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
        if (a == "--function") {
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
            if (!parseInt(value(), 1, 599, o.maxIteration))
                usage();
        } else if (a == "--threads") {
            if (!parseInt(value(), 0, 1024, o.threads))
                usage();
        } else if (a == "-o") {
            o.out = value();
        } else if (a == "--map") {
            o.map = value();
        } else {
            usage();
        }
    }
    return o;
}

std::string_view mapBytes(const IterationMap &m)
{
    static_assert(sizeof(IterationMap) == std::size_t(MapWidth) * MapHeight * 4);
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    return { reinterpret_cast<const char *>(m.data()), sizeof m };
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parseArgs(argc, argv);
    NullControls controls;
    Explorer e(controls);
    e.FormCreateState(".");
    e.renderThreads = o.threads;
    e.functionIndex = o.function;
    e.thisIteration = o.viewGiven ? o.view : *e.defaultView(o.function);
    e.maxIteration = o.maxIteration;
    e.Button1Click();
    try {
        saveBmp(e.Image1, o.out);
        if (!o.map.empty())
            writeFileOrThrow(o.map, mapBytes(*e.iterationMap));
    } catch (const PlatformError &err) {
        std::fprintf(stderr, "zevok-render: %s\n", errorBoxText(err.what()).c_str());
        return 1;
    }
    std::printf("%s\n", o.out.c_str());
    return 0;
}
