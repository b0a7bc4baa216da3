// zevok-render: renders a view or a fractal file exactly as the window does, without a window.
#include "bounded_read.h"
#include "error.h"
#include "explorer.h"
#include "float_text.h"
#include "log_file.h"
#include "movie.h"
#include "options.h"
#include "outputs.h"
#include "palette_file.h"
#include "signal_cleanup.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <unistd.h>

using namespace zevok;
using namespace zevok::cli;

namespace {

// Key=value lines, written in one piece so that a write error is seen and reported.
std::string infoText(const FractalDocument &d)
{
    std::string text;
    auto line = [&](const std::string &key, const std::string &value) {
        text += key + "=" + value + "\n";
    };
    line("Index", std::to_string(d.functionIndex));
    const std::pair<const char *, const TIterationWindow *> views[2]
        = { { "ValuesThisIteration", &d.thisIteration },
              { "ValuesNextIteration", &d.nextIteration } };
    for (const auto &[section, w] : views)
        for (int i = 0; i < 6; ++i)
            line(std::string(section) + "." + WindowFieldNames[i],
                formatFloat(w->*WindowFields[i], '.'));
    line("Count", std::to_string(d.maxIteration));
    for (int i = 0; i < GradientSize; ++i) {
        const TColor c = d.gradientTable[i];
        line("Gradient." + std::to_string(i),
            std::to_string(redOf(c)) + "," + std::to_string(greenOf(c)) + ","
                + std::to_string(blueOf(c)));
    }
    // The colours beside the gradient, where there are any.
    const Colouring &colours = d.colouring;
    if (colours.smooth)
        line("Colouring.Smooth", "1");
    if (const auto &p = colours.palette) {
        line("Colouring.Palette", p->name);
        line("Colouring.Density", paletteNumberText(p->density));
        line("Colouring.Offset", paletteNumberText(p->offset));
        line("Colouring.Stops", std::to_string(p->stops.size()));
    }
    // The deep views, where there are any.
    if (const auto &deep = d.deep) {
        const auto place = [&](const char *prefix, const DeepPlace &p) {
            line(std::string("DeepView.") + prefix + "Re", p.re);
            line(std::string("DeepView.") + prefix + "Im", p.im);
            line(std::string("DeepView.") + prefix + "Pixel", p.pixel);
        };
        place("", deep->view);
        if (deep->next)
            place("Next", *deep->next);
        line("DeepView.Count", std::to_string(deep->maxIteration));
    }
    return text;
}

// The palette --palette names: a shipped one, else a palette file or a GIMP gradient.
Palette namedPalette(const std::string &name, bool quiet)
{
    if (const Palette *shipped = findShippedPalette(name))
        return *shipped;
    const FileRead probe = readFileBounded(name, 64);
    if (probe.status == FileRead::Status::Missing) {
        std::string names;
        for (const Palette &p : shippedPalettes())
            names += (names.empty() ? "" : ", ") + p.name;
        badArgument("--palette: " + name + " is no shipped palette (" + names + ") and no file");
    }
    if (probe.data.rfind("GIMP Gradient", 0) != 0)
        return loadPaletteFile(name);
    std::vector<std::string> notes;
    Palette p = loadGgrFile(name, &notes);
    if (!quiet)
        for (const std::string &note : notes)
            std::fprintf(stderr, "zevok-render: %s: %s\n", name.c_str(), note.c_str());
    return p;
}

// The colours the command line asks for, over those of the fractal file.
void applyColours(const Options &o, Explorer &e)
{
    Colouring c = e.state().colouring;
    if (!o.palette.empty())
        c.palette = namedPalette(o.palette, o.quiet);
    if ((o.density || o.offset) && !c.palette)
        badArgument(std::string(o.density ? "--density" : "--offset")
            + ": needs a palette (--palette, or one in the fractal file)");
    if (o.density)
        c.palette->density = *o.density;
    if (o.offset)
        c.palette->offset = *o.offset;
    c.smooth = c.smooth || o.smooth;
    if (!(c == e.state().colouring))
        e.setColouring(c);
}

// The window's controls do nothing here, but for the picture's rows, which a BMP being
// exported as they are drawn takes as they come.
class RenderControls : public Controls {
public:
    explicit RenderControls(ScriptFiles &files)
        : files(files)
    {
    }
    void pictureChanged(int, int top, int, int bottom) override
    {
        if (drawing)
            files.rowsDrawn(top, bottom);
    }
    // No handler runs in the middle of a render here: its rows are made in the map itself.
    bool pumpRunsHandlers() const override { return false; }
    bool showsReadouts() const override { return false; }
    // The picture's rows before the render are not the ones exported.
    bool drawing = false;

private:
    ScriptFiles &files;
};

void run(const Options &o)
{
    ScriptFiles files(o.format);
    RenderControls controls(files);
    // Never destroyed: the process ends after the run, and its end gives back the maps and
    // pictures at once, where unmapping them one by one costs a flush of every CPU's TLB each.
    Explorer &e = *new Explorer(controls);
    // The picture rendered and exported as a BMP file is written while it is drawn, the file
    // begun now, while the rest is set up. A filter rewrites every row after the render: its
    // file is written after it.
    const bool exported = !o.info && !o.movie() && !o.picture();
    if (exported && o.filters.empty())
        files.beginExport(o.out, e.state().Image1);
    e.startUp(".");
    e.setRenderThreads(o.threads);
    // Before the file: an exact one is then taken as a deep view.
    if (o.deep)
        e.setDeep(true);
    if (!o.fractalFile.empty())
        e.loadFile(files, o.fractalFile);
    if (o.function) {
        e.setFunction(*o.function);
        if (!o.view && o.fractalFile.empty())
            e.setView(*e.defaultView(*o.function));
    }
    if (o.view)
        e.setView(*o.view);
    if (o.centerRe || o.pixel) {
        const deep::DeepView &now = e.deepView();
        std::string why;
        const auto view = deep::DeepView::parse(o.centerRe ? *o.centerRe : now.re.toText(),
            o.centerIm ? *o.centerIm : now.im.toText(), o.pixel ? *o.pixel : now.pixel.toText(),
            &why);
        if (!view)
            badArgument(std::string(o.pixel ? "--pixel" : "--center") + ": " + why);
        e.setDeepView(*view);
    }
    if (o.maxIteration) {
        if (e.deepOn())
            e.setDeepLimit(*o.maxIteration);
        else
            e.setLimit(*o.maxIteration + 1);
    }
    applyColours(o, e);
    if (o.info) {
        writeOutput("-", infoText(e.document()));
        return;
    }
    if (o.movie()) {
        renderMovie(o, e, files);
        return;
    }
    if (o.picture()) {
        const int w = o.width(), h = o.height();
        if (!e.deepOn()) {
            noteStretch(e.state().thisIteration, w, h);
            warnPastWall(e.state().thisIteration, w, h, o.supersample);
        }
        files.keepGrid = !o.map.empty();
        // A deep picture can take minutes, its reference orbit alone seconds: a line on
        // standard error tells both, in place on a terminal, else at most once a second.
        const bool terminal = ::isatty(STDERR_FILENO);
        const bool showProgress = e.deepOn() && !o.quiet && (o.progress || terminal);
        using Clock = std::chrono::steady_clock;
        const auto began = Clock::now();
        auto last = began;
        std::size_t width = 0;
        const auto tell = [&](const std::string &what, bool always) {
            const auto now = Clock::now();
            if (!always && now - last < std::chrono::milliseconds(terminal ? 100 : 1000))
                return;
            last = now;
            const long s = long(std::chrono::duration<double>(now - began).count() + 0.5);
            char line[160];
            std::snprintf(line, sizeof line, "%s, elapsed %ld:%02ld", what.c_str(), s / 60, s % 60);
            if (terminal)
                std::fprintf(stderr, "\r%s\r%s", std::string(width, ' ').c_str(), line);
            else
                std::fprintf(stderr, "%s\n", line);
            width = std::max(width, std::strlen(line) + 3);
            std::fflush(stderr);
        };
        std::function<void(int, int)> onRows;
        std::function<void(double)> onReference;
        if (showProgress) {
            onReference = [&](double share) {
                if (share < 1)
                    tell("reference orbit " + std::to_string(int(share * 100)) + " %", false);
            };
            onRows = [&](int done, int total) {
                tell("rows " + std::to_string(done) + " of " + std::to_string(total), done == total);
            };
        }
        e.renderPicture(files, o.out, w, h, o.supersample, onRows, onReference);
        if (showProgress && terminal)
            std::fprintf(stderr, "\n");
        if (!o.map.empty())
            files.writeGridMap(o.map);
    } else {
        if (!e.deepOn())
            warnPastWall(e.state().thisIteration, PictureWidth, PictureHeight, 1);
        controls.drawing = true;
        e.render();
        controls.drawing = false;
        for (Filter f : o.filters)
            e.applyFilter(f);
        e.exportPicture(files, o.out);
        if (!o.map.empty())
            writeMap(o.map, e.state().iterationMap);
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
        writeOutput("-", o.out + "\n");
}

// Does the work and reports how it ended: 0, or 1 with the reason. Standard output is closed
// here, so that a failure to put out what was written to it is no success either.
int finish(const std::function<void()> &work)
{
    try {
        work();
        // A closed standard output that nothing was written to is no failure.
        if (std::fclose(stdout) != 0 && errno != EBADF) {
            const int err = errno;
            throw PlatformError(
                std::string("Cannot write to standard output. ") + std::strerror(err));
        }
        return 0;
    } catch (const PlatformError &err) {
        std::fprintf(stderr, "zevok-render: %s\n", errorBoxText(err.what()).c_str());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "zevok-render: out of memory\n");
    } catch (const std::exception &err) {
        std::fprintf(stderr, "zevok-render: %s\n", err.what());
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parseArgs(argc, argv);
    if (!o.shown.empty())
        return finish([&] { writeOutput("-", o.shown); });
    refuseCollisions(o);
    // Ctrl+C, SIGTERM or SIGHUP mid-poster: the partial file goes, the signal ends us.
    removeTemporaryFilesOnSignals();
    return finish([&] { run(o); });
}
