// Saving over and loading hostile fractal files of 16 MiB (the largest file that is read):
// saves of the whole state into a file whose [Gradient] section is empty and followed by the
// rest of the file, beside the same file with that section at its end; loads of the files whose
// lines and sections are shortest. `ini_bench memory` prints each load's peak memory as a
// multiple of the file's size, each in a process of its own.
#include "bounded_read.h"
#include "fractal_file.h"
#include "ini_file.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zevok;

namespace {

constexpr std::size_t Size = MaxReadSize;

// The shortest comment lines up to the size, with `head` before them and `tail` after.
std::string commentFile(const std::string &head, const std::string &tail)
{
    std::string s = head;
    s.reserve(Size);
    while (s.size() + 2 + tail.size() <= Size)
        s += ";\n";
    return s + tail;
}

std::string repeated(const std::string &unit)
{
    std::string s;
    s.reserve(Size);
    while (s.size() + unit.size() <= Size)
        s += unit;
    return s;
}

void saveOver(benchmark::State &state, const std::string &existing)
{
    FractalDocument d;
    for (auto _ : state)
        benchmark::DoNotOptimize(fractalFileText(d, existing, '.').size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(existing.size()));
}

void load(benchmark::State &state, const std::string &text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(loadFractalText(text, '.').maxIteration);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

const std::string EmptyGradientFirst = commentFile("[Gradient]\r\n", "");
const std::string EmptyGradientLast = commentFile("", "[Gradient]\r\n");
const std::string ShortSections = repeated("[a]\n");
const std::string ShortestSections = repeated("[\n");
const std::string ShortKeys = repeated("a\n");
const std::string EmptyLines = repeated("\n");

BENCHMARK_CAPTURE(saveOver, empty_gradient_then_16MiB, EmptyGradientFirst)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveOver, empty_gradient_at_the_end, EmptyGradientLast)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, sections_of_4_bytes, ShortSections)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, keys_of_2_bytes, ShortKeys)->Unit(benchmark::kMillisecond);

long peakKilobytes()
{
    rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The peak resident size a load from disk adds, in a child process: reading the file and
// building its index, as File > Open does.
double loadPeakRatio(const std::string &text)
{
    char path[] = "/tmp/zevok-ini-bench-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()))
        return -1;
    ::close(fd);
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const long before = peakKilobytes();
        const FractalDocument d = loadfromfile(path, '.');
        benchmark::DoNotOptimize(d.maxIteration);
        const double ratio = double(peakKilobytes() - before) * 1024 / double(text.size());
        (void)!::write(pipeFd[1], &ratio, sizeof ratio);
        ::_exit(0);
    }
    double ratio = -1;
    (void)!::read(pipeFd[0], &ratio, sizeof ratio);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFd[0]);
    ::close(pipeFd[1]);
    ::unlink(path);
    return ratio;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "memory") == 0) {
        const std::pair<const char *, const std::string *> files[] = {
            { "sections of 4 bytes ([a] LF)", &ShortSections },
            { "sections of 2 bytes ([ LF)", &ShortestSections },
            { "keys of 2 bytes (a LF)", &ShortKeys },
            { "empty lines (LF)", &EmptyLines },
            { "comment lines after an empty [Gradient]", &EmptyGradientFirst },
        };
        std::printf("peak memory of a load, as a multiple of the file's %zu MiB\n", Size >> 20);
        for (const auto &[name, text] : files)
            std::printf("  %-42s %5.1f x\n", name, loadPeakRatio(*text));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
