#include "fractal_file.h"

#include "atomic_file.h"
#include "error.h"
#include "float_text.h"
#include "ini_file.h"

namespace zevok {

namespace {

    const char *const ViewKeys[6] = { "TopX", "BottomX", "TopY", "BottomY", "dx", "dy" };

    double *fields(TIterationWindow &w, int i)
    {
        double *f[6] = { &w.TopX, &w.BottomX, &w.TopY, &w.BottomY, &w.dx, &w.dy };
        return f[i];
    }

    const char Channels[3] = { 'R', 'G', 'B' };

} // namespace

std::string fractalFileText(Explorer &e, const std::string &existing)
{
    IniFile ini(existing);
    const char sep = e.controls.decimalSeparator();
    ini.write("Function", "Index", std::to_string(e.functionIndex));
    for (int i = 0; i < 6; ++i)
        ini.write(
            "ValuesThisIteration", ViewKeys[i], formatFloat(*fields(e.thisIteration, i), sep));
    for (int i = 0; i < 6; ++i)
        ini.write(
            "ValuesNextIteration", ViewKeys[i], formatFloat(*fields(e.nextIteration, i), sep));
    ini.write("Iteraion", "Count", std::to_string(e.maxIteration));
    for (int i = 0; i <= 600; ++i) {
        const TColor c = e.gradientTable[i];
        const int channel[3] = { redOf(c), greenOf(c), blueOf(c) };
        for (int k = 0; k < 3; ++k)
            ini.write("Gradient", std::to_string(i) + Channels[k], std::to_string(channel[k]));
    }
    return ini.text();
}

void savetofile(Explorer &e, const std::string &path)
{
    // The other content of an existing file is kept; something that is no regular file, or too
    // large to be a fractal file, is refused before anything is written.
    const FileRead existing = readFileBounded(path);
    if (existing.status != FileRead::Status::Ok && existing.status != FileRead::Status::Missing)
        throw PlatformError("Unable to write to " + path);
    if (writeFileAtomically(path, fractalFileText(e, existing.data)))
        throw PlatformError("Unable to write to " + path);
}

void loadFractalText(Explorer &e, const std::string &text)
{
    const IniFile ini(text);
    const char sep = e.controls.decimalSeparator();
    // Everything is read before anything is stored, so an error leaves the state whole.
    const int index = readInteger(ini, "Function", "Index", 0);
    TIterationWindow thisView, nextView;
    for (int i = 0; i < 6; ++i)
        *fields(thisView, i) = readFloat(ini, "ValuesThisIteration", ViewKeys[i], 0, sep);
    for (int i = 0; i < 6; ++i)
        *fields(nextView, i) = readFloat(ini, "ValuesNextIteration", ViewKeys[i], 0, sep);
    const int count = readInteger(ini, "Iteraion", "Count", 99);
    GradientTable table {};
    for (int i = 0; i <= 600; ++i) {
        int channel[3];
        for (int k = 0; k < 3; ++k)
            channel[k] = readInteger(ini, "Gradient", std::to_string(i) + Channels[k], 0);
        table[i] = rgbColor(channel[0], channel[1], channel[2]);
    }

    e.functionIndex = index == 0 || index == 1 ? index : -1;
    e.controls.setFunctionIndex(e.functionIndex);
    e.thisIteration = thisView;
    e.nextIteration = nextView;
    // A hand-edited limit is brought within 1..599 as the spin edit would bring it, so the
    // colour mapping never divides by zero.
    const long long shown = (long long)count + 1;
    e.maxIteration = int(shown < 2 ? 2 : shown > 600 ? 600 : shown) - 1;
    e.gradientTable = table;
}

void loadfromfile(Explorer &e, const std::string &path)
{
    const FileRead file = readFileBounded(path);
    using Status = FileRead::Status;
    // A name that does not exist, or cannot be read, loads every default; something that is no
    // regular file, or too large, is refused and the state stays as it was.
    if (file.status == Status::NotRegular || file.status == Status::TooLarge)
        throw PlatformError(readFailureText(path, file));
    loadFractalText(e, file.data);
}

} // namespace zevok
