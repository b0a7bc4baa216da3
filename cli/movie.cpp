#include "movie.h"

#include "error.h"
#include "fractal_file.h"
#include "frame_check.h"
#include "log_file.h"
#include "movie_frames.h"
#include "picture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zevok::cli {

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
            f.space |= p[k] == ' ';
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

namespace {

std::string clockText(double seconds)
{
    const long s = long(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

// Makes the folder a frame goes to, and the folders above it, as `mkdir -p` does: a movie's
// frames usually get a folder of their own, and the first frame should not fail for want of it.
void makeFolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string folder = path.substr(0, slash);
    struct stat st { };
    if (::stat(folder.c_str(), &st) == 0)
        return; // a file in its place fails the frame's write with the reason
    makeFolderOf(folder);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        const int err = errno;
        throw PlatformError("Cannot create folder \"" + folder + "\". " + std::strerror(err),
            std::error_code(err, std::generic_category()));
    }
}

// A frame of the run: made ready, then begun (its rows render), then written.
struct Frame {
    std::size_t at = 0; // in the run's frames
    std::string name;
    TIterationWindow view;
    std::chrono::steady_clock::time_point began; // its rows began to render
    std::string text; // its fractal file, until it begins
    PictureRequest request;
    std::unique_ptr<PictureRows> rows;
    std::optional<ScriptFiles::BegunPicture> begun; // after the rows: it goes first
    std::exception_ptr fault; // preparing or beginning it failed
};

// ZEVOK_FRAME_OVERLAP=0 renders each frame only once the one before is written: the frames are
// the same bytes either way, which the tests compare.
bool overlapAllowed()
{
    const char *v = std::getenv("ZEVOK_FRAME_OVERLAP");
    return !v || std::strcmp(v, "0") != 0;
}

} // namespace

std::vector<int> framesOfRun(const Options &o)
{
    std::vector<int> frames;
    const int first = o.frameRange ? o.frameRange->first : 1,
              last = o.frameRange ? o.frameRange->second : *o.frames;
    for (int f = first; f <= last; ++f)
        if (!o.shard || (f - 1) % o.shard->second == o.shard->first - 1)
            frames.push_back(f);
    return frames;
}

int renderMovie(const Options &o, Explorer &e, ScriptFiles &files)
{
    const FramePattern pattern = *parsePattern(o.out);
    files.framesCarryTheirFile = true;
    const TIterationWindow start = e.state().thisIteration;
    // The view the movie ends at: given, or a fractal file's (a deep one's where the movie
    // is deep, else its view in doubles taken as deep).
    TIterationWindow end = o.zoomTo ? *o.zoomTo : TIterationWindow {};
    std::optional<deep::DeepView> endDeep;
    if (!o.zoomToFile.empty()) {
        const FractalDocument d = files.loadFractal(o.zoomToFile, '.');
        end = d.thisIteration;
        if (d.deep)
            endDeep = deep::DeepView::parse(d.deep->view.re, d.deep->view.im, d.deep->view.pixel);
    }
    const bool deepMovie = e.deepOn();
    const deep::DeepView startDeep = e.deepView();
    if (deepMovie && !endDeep)
        endDeep = deepOfWindow(end);
    if (!deepMovie && !(end.dx > 0))
        throw PlatformError(o.zoomToFile + ": its view has no steps above 0 to zoom to");
    const int w = o.width(), h = o.height();
    if (!deepMovie)
        noteStretch(start, w, h); // a deep view's points are square
    const std::vector<int> frames = framesOfRun(o);
    const bool showProgress = !o.quiet && (o.progress || ::isatty(STDERR_FILENO));
    const bool terminal = ::isatty(STDERR_FILENO);
    // The progress line ends without a newline on a terminal: a name written to the same
    // terminal first blanks it, and the line comes back below the name.
    const bool sharedTerminal = showProgress && terminal && ::isatty(STDOUT_FILENO);
    // A deep frame's rows come from its own renderer, which computes the reference orbit on
    // the thread that begins it: it gains nothing from beginning early.
    const bool overlap = !deepMovie && overlapAllowed();
    std::size_t progressWidth = 0;
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    auto lastWritten = began;
    int rendered = 0;
    double renderSeconds = 0;

    // A deep frame's reference orbit can take seconds: its share done is told on the line
    // too, in place on a terminal, else at most once a second.
    const auto referenceLine = [&](int number) -> std::function<void(double)> {
        return [&, number, last = Clock::now()](double share) mutable {
            const auto now = Clock::now();
            if (now - last < std::chrono::milliseconds(terminal ? 100 : 1000))
                return;
            last = now;
            const double elapsed = std::chrono::duration<double>(now - began).count();
            char line[160];
            std::snprintf(line, sizeof line, "frame %d of %zu: reference orbit %d %%, elapsed %s",
                number, frames.size(), int(share * 100), clockText(elapsed).c_str());
            if (terminal)
                std::fprintf(stderr, "\r%s\r%s", std::string(progressWidth, ' ').c_str(), line);
            else
                std::fprintf(stderr, "%s\n", line);
            progressWidth = std::max(progressWidth, std::strlen(line) + 3);
            std::fflush(stderr);
        };
    };

    std::shared_ptr<BandSeats> seats;
    // The next frame at or after `from` in the run's order that is not there whole already,
    // made ready to render; the explorer's view is its view from here on.
    const auto prepare = [&](std::size_t from) -> std::unique_ptr<Frame> {
        for (std::size_t at = from; at < frames.size(); ++at) {
            auto frame = std::make_unique<Frame>();
            frame->at = at;
            try {
                frame->name = pattern.name(frames[at]);
                if (deepMovie)
                    e.setDeepView(zoomFrameDeepView(startDeep, *endDeep, frames[at], *o.frames));
                else
                    e.setView(zoomFrameView(start, end, frames[at], *o.frames));
                // A frame is kept only when it is whole and states this run's view, function,
                // limit, size, samples and colours: one of another movie, or damaged, is
                // rendered again.
                frame->text = pictureFractalFileText(e.document(), o.supersample);
                if (!o.force
                    && frameIsCurrent(frame->name, files.writesPng(frame->name), frame->text, w, h))
                    continue;
                frame->view = e.state().thisIteration;
                if (std::optional<PictureRequest> r = e.pictureRequest(w, h, o.supersample)) {
                    frame->request = *r;
                    frame->rows = std::make_unique<PictureRows>(*r);
                    if (r->deep && showProgress)
                        frame->rows->onDeepProgress = referenceShares(referenceLine(int(at) + 1));
                    // The writing thread begins the next frame the moment this one's last band
                    // is claimed, so it makes none itself; the two frames' threads together
                    // are the threads asked for.
                    if (overlap) {
                        frame->rows->writerMakesBands = false;
                        if (!seats)
                            seats = std::make_shared<BandSeats>(r->threads);
                        frame->rows->seats = seats;
                    }
                }
            } catch (...) {
                // Told in its turn, once the frames before it are written.
                frame->fault = std::current_exception();
            }
            return frame;
        }
        return nullptr;
    };
    // The frame's rows begin to render; its file is written in its turn.
    const auto begin = [&files](Frame &frame) {
        if (frame.fault || !frame.rows || frame.begun)
            return;
        try {
            frame.began = Clock::now();
            frame.begun = files.beginPicture(frame.name, *frame.rows, std::move(frame.text));
        } catch (...) {
            frame.fault = std::current_exception();
        }
    };

    // What this run wrote is logged even when a frame fails: the frames before it are there
    // whole, and the log names them.
    const auto writeLog = [&] {
        if (!o.log.empty())
            writeOutput(o.log, logFileText(e.state().log));
    };
    try {
        std::unique_ptr<Frame> frame = prepare(0), next;
        while (frame) {
            begin(*frame);
            if (frame->fault)
                std::rethrow_exception(frame->fault);
            makeFolderOf(frame->name);
            if (!deepMovie)
                warnPastWall(frame->view, w, h, o.supersample);
            // The next frame begins as soon as every band of this one has: the threads this one
            // leaves idle render it meanwhile, and the writing thread, waiting for this one's last
            // bands, makes the frame after it ready. At most two frames' rows are in memory.
            std::unique_ptr<Frame> after;
            const bool ahead = overlap && frame->rows;
            if (ahead) {
                if (!next)
                    next = prepare(frame->at + 1);
                if (next)
                    frame->rows->whenAllStarted([&] {
                        begin(*next);
                        after = prepare(next->at + 1);
                    });
            }
            if (frame->rows) {
                files.writeBegun(frame->name, *frame->begun);
                e.notePictureWritten(frame->request, frame->name);
            }
            const auto now = Clock::now();
            // The time this frame alone held the run: from its begin or the last frame's end.
            renderSeconds
                += std::chrono::duration<double>(now - std::max(frame->began, lastWritten)).count();
            lastWritten = now;
            ++rendered;
            const int done = int(frame->at) + 1; // the frames before it are written or kept
            if (!o.quiet) {
                if (sharedTerminal && progressWidth > 0)
                    std::fprintf(stderr, "\r%s\r", std::string(progressWidth, ' ').c_str());
                std::fflush(stderr);
                writeOutput("-", frame->name + "\n");
            }
            if (showProgress) {
                const double elapsed = std::chrono::duration<double>(now - began).count();
                const double left = renderSeconds / rendered * double(int(frames.size()) - done);
                char line[160];
                std::snprintf(line, sizeof line, "frame %d of %zu, elapsed %s, left about %s", done,
                    frames.size(), clockText(elapsed).c_str(), clockText(left).c_str());
                progressWidth = std::strlen(line) + 3;
                std::fprintf(stderr, "%s%s%s", terminal ? "\r" : "", line, terminal ? "   " : "\n");
                std::fflush(stderr);
            }
            if (!ahead)
                next = prepare(frame->at + 1);
            frame = std::move(next); // this frame's writer and rows go
            next = std::move(after);
        }
    } catch (...) {
        // The frames in flight have stopped here. The reason goes below the progress line, and a
        // log that cannot be written is told too, before the frame's reason.
        if (showProgress && terminal && progressWidth > 0)
            std::fprintf(stderr, "\n");
        try {
            writeLog();
        } catch (const std::exception &err) {
            std::fprintf(stderr, "zevok-render: %s\n", errorBoxText(err.what()).c_str());
        }
        throw;
    }
    if (showProgress && terminal)
        std::fprintf(stderr, "\n");
    writeLog();
    return 0;
}

} // namespace zevok::cli
