#include "fractal_file.h"

#include "atomic_file.h"
#include "deep/view.h"
#include "error.h"
#include "float_text.h"
#include "ini_file.h"
#include "png_file.h"

#include <algorithm>

namespace zevok {

namespace {

    const char Channels[3] = { 'R', 'G', 'B' };

    // "Iteraion" is the section name the fractal files are stored with.
    const char *const LimitSection = "Iteraion";

    // The deep views: a section of their own, so that readers which know only the designed
    // sections open the nearest view in doubles.
    const char *const DeepSection = "DeepView";
    const char *const DeepKeys[3] = { "Re", "Im", "Pixel" };
    const char *const NextDeepKeys[3] = { "NextRe", "NextIm", "NextPixel" };
    std::string DeepPlace::*const DeepFields[3] = { &DeepPlace::re, &DeepPlace::im, &DeepPlace::pixel };

    void writeDeepSection(IniFile &ini, const std::optional<DeepDocument> &deep)
    {
        if (!deep) {
            // A deep view saved here before no longer is the file's view.
            if (ini.hasSection(DeepSection))
                ini.write(DeepSection, "Deep", "0");
            return;
        }
        ini.write(DeepSection, "Deep", "1");
        for (int i = 0; i < 3; ++i)
            ini.write(DeepSection, DeepKeys[i], deep->view.*DeepFields[i]);
        // No next view reads as empty keys, written only where a next view was.
        if (deep->next || ini.value(DeepSection, NextDeepKeys[0]))
            for (int i = 0; i < 3; ++i)
                ini.write(DeepSection, NextDeepKeys[i],
                    deep->next ? (*deep->next).*DeepFields[i] : std::string());
        ini.write(DeepSection, "Count", std::to_string(deep->maxIteration));
    }

    std::optional<DeepPlace> readDeepPlace(const IniFile &ini, const char *const keys[3])
    {
        DeepPlace p;
        for (int i = 0; i < 3; ++i) {
            std::optional<std::string> v = ini.value(DeepSection, keys[i]);
            if (!v || !isDecimalText(*v, i == 2))
                return std::nullopt;
            p.*DeepFields[i] = std::move(*v);
        }
        return p;
    }

    // A section that is switched off, or whose view is no number, leaves the designed view. One
    // finer than the deep arithmetic reaches is refused: the designed view in its place would
    // be a place the file does not mean.
    std::optional<DeepDocument> readDeepSection(const IniFile &ini, int designedLimit)
    {
        if (!ini.hasSection(DeepSection) || readInteger(ini, DeepSection, "Deep", 1) == 0)
            return std::nullopt;
        for (const char *key : { DeepKeys[2], NextDeepKeys[2] })
            if (const auto pixel = ini.value(DeepSection, key);
                pixel && deep::DeepView::tooFine(*pixel))
                throw SectionError(
                    std::string("[") + DeepSection + "] " + key + ": " + deep::FinerThanTheFinest);
        std::optional<DeepPlace> view = readDeepPlace(ini, DeepKeys);
        if (!view)
            return std::nullopt;
        DeepDocument d;
        d.view = std::move(*view);
        d.next = readDeepPlace(ini, NextDeepKeys);
        d.maxIteration
            = std::clamp(readInteger(ini, DeepSection, "Count", designedLimit), 1, DeepIterationMax);
        return d;
    }

    // The colours beside the designed gradient. Written when they are not the defaults, or
    // over a file that has the section already (so that it no longer claims a palette).
    const char *const ColourSection = "Colouring";

    void writeColouring(IniFile &ini, const Colouring &c)
    {
        if (c == Colouring {} && !ini.hasSection(ColourSection))
            return;
        ini.write(ColourSection, "Smooth", c.smooth ? "1" : "0");
        if (!c.palette) {
            ini.write(ColourSection, "Stops", "0");
            return;
        }
        const Palette &p = *c.palette;
        ini.write(ColourSection, "Name", p.name);
        ini.write(ColourSection, "Density", paletteNumberText(p.density));
        ini.write(ColourSection, "Offset", paletteNumberText(p.offset));
        ini.write(ColourSection, "Inside", hexColourText(p.inside));
        ini.write(ColourSection, "Stops", std::to_string(p.stops.size()));
        for (std::size_t i = 0; i < p.stops.size(); ++i) {
            const PaletteStop &s = p.stops[i];
            ini.write(ColourSection, "Stop" + std::to_string(i + 1),
                paletteNumberText(s.position) + " " + hexColourText(rgbColor(s.r, s.g, s.b)));
        }
    }

    constexpr int MaxStops = 1 << 20;

    Colouring readColouring(const IniFile &ini)
    {
        Colouring c;
        if (!ini.hasSection(ColourSection))
            return c;
        const auto fail = [](const std::string &key, const std::string &why) {
            throw SectionError(std::string("[") + ColourSection + "] " + key + ": " + why);
        };
        const auto text = [&](const char *key) { return ini.value(ColourSection, key); };
        if (const auto smooth = text("Smooth"); smooth && *smooth != "0" && *smooth != "1")
            fail("Smooth", "\"" + *smooth + "\" is neither 0 nor 1");
        c.smooth = text("Smooth").value_or("0") == "1";
        const std::string count = text("Stops").value_or("0");
        int stops = 0;
        for (char ch : count)
            stops = ch >= '0' && ch <= '9' && stops <= MaxStops ? stops * 10 + (ch - '0') : -1;
        if (count.empty() || stops < 0 || stops > MaxStops)
            fail("Stops", "\"" + count + "\" is not a number of stops");
        if (stops == 0)
            return c;
        Palette p;
        p.name = text("Name").value_or("");
        if (const auto d = text("Density"))
            if (!readPaletteNumber(*d, p.density) || !(p.density > 0)
                || p.density > Palette::MaxDensity)
                fail("Density", "\"" + *d + "\" is not a number above 0, at most 1e9");
        if (const auto o = text("Offset"))
            if (!readPaletteNumber(*o, p.offset))
                fail("Offset", "\"" + *o + "\" is not a number");
        if (const auto in = text("Inside"))
            if (!readHexColour(*in, p.inside))
                fail("Inside", "\"" + *in + "\" is not #RRGGBB");
        for (int i = 1; i <= stops; ++i) {
            const std::string key = "Stop" + std::to_string(i);
            const std::string v = text(key.c_str()).value_or("");
            const std::size_t blank = v.find(' ');
            double position = 0;
            TColor colour = 0;
            if (blank == std::string::npos || !readPaletteNumber(v.substr(0, blank), position)
                || !readHexColour(v.substr(blank + 1), colour))
                fail(key, "\"" + v + "\" is not a position and a colour #RRGGBB");
            p.stops.push_back({ position, std::uint8_t(redOf(colour)),
                std::uint8_t(greenOf(colour)), std::uint8_t(blueOf(colour)) });
        }
        if (const char *fault = paletteFault(p))
            fail("Stops", fault);
        c.palette = std::move(p);
        return c;
    }

} // namespace

std::string pictureFractalFileText(const FractalDocument &document, int supersample)
{
    std::string text = fractalFileText(document, std::string(), '.');
    if (supersample <= 1)
        return text;
    IniFile ini { std::string_view(text) };
    ini.write("Picture", "Supersample", std::to_string(supersample));
    return ini.text();
}

std::string fractalFileText(const FractalDocument &d, const std::string &existing, char sep)
{
    IniFile ini { std::string_view(existing) };
    ini.write("Function", "Index", std::to_string(d.functionIndex));
    for (int i = 0; i < 6; ++i)
        ini.write("ValuesThisIteration", WindowFieldNames[i],
            formatFloat(d.thisIteration.*WindowFields[i], sep));
    for (int i = 0; i < 6; ++i)
        ini.write("ValuesNextIteration", WindowFieldNames[i],
            formatFloat(d.nextIteration.*WindowFields[i], sep));
    ini.write(LimitSection, "Count", std::to_string(d.maxIteration));
    for (int i = 0; i < GradientSize; ++i) {
        const TColor c = d.gradientTable[i];
        const int channel[3] = { redOf(c), greenOf(c), blueOf(c) };
        for (int k = 0; k < 3; ++k)
            ini.write("Gradient", std::to_string(i) + Channels[k], std::to_string(channel[k]));
    }
    writeDeepSection(ini, d.deep);
    writeColouring(ini, d.colouring);
    return ini.text();
}

const char *notAFractalFile(std::string_view bytes)
{
    if (looksLikePng(bytes) || (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'))
        return "is a picture, not a fractal file";
    // Control characters that no text editor writes: the file is data of some other kind,
    // and editing it as INI lines would break it.
    for (unsigned char c : bytes)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r'
            && c != 0x1A && c != 0x1B)
            return "is no text file, so not a fractal file";
    return nullptr;
}

void savetofile(const FractalDocument &d, const std::string &path, char sep)
{
    // The other content of an existing file is kept; something that is no regular file, or too
    // large to be a fractal file, is refused before anything is written, and so is a picture
    // or any other file that is not text.
    const FileRead existing = readFileBounded(path);
    if (existing.status != FileRead::Status::Ok && existing.status != FileRead::Status::Missing)
        throw PlatformError("Unable to write to " + path + ". " + existing.reason);
    if (const char *what = notAFractalFile(existing.data))
        throw PlatformError(path + " " + what + "; it is left as it is");
    if (const auto failure = writeFileAtomically(path, fractalFileText(d, existing.data, sep)))
        throw PlatformError("Unable to write to " + path + ". " + writeFailureText(*failure),
            std::error_code(failure->error, std::generic_category()));
}

FractalDocument loadFractalText(std::string text, char sep)
{
    const IniFile ini(std::move(text)); // a file of 16 MB is held once
    FractalDocument d;
    const int index = readInteger(ini, "Function", "Index", 0);
    d.functionIndex = functionOrNone(index);
    for (int i = 0; i < 6; ++i)
        d.thisIteration.*WindowFields[i]
            = readFloat(ini, "ValuesThisIteration", WindowFieldNames[i], 0, sep);
    for (int i = 0; i < 6; ++i)
        d.nextIteration.*WindowFields[i]
            = readFloat(ini, "ValuesNextIteration", WindowFieldNames[i], 0, sep);
    // A hand-edited limit is brought within 1..599 as the spin edit would bring it, so the
    // colour mapping never divides by zero.
    const int count = readInteger(ini, LimitSection, "Count", 99);
    d.maxIteration = std::clamp(count, LimitLow - 1, LimitHigh - 1);
    for (int i = 0; i < GradientSize; ++i) {
        int channel[3];
        for (int k = 0; k < 3; ++k)
            channel[k] = readInteger(ini, "Gradient", std::to_string(i) + Channels[k], 0);
        d.gradientTable[i] = rgbColor(channel[0], channel[1], channel[2]);
    }
    d.deep = readDeepSection(ini, d.maxIteration);
    d.colouring = readColouring(ini);
    return d;
}

bool holdsFractalSections(const std::string &text)
{
    const IniFile ini { std::string_view(text) };
    for (const char *section :
        { "Function", "ValuesThisIteration", "ValuesNextIteration", LimitSection, "Gradient" })
        if (ini.hasSection(section))
            return true;
    return false;
}

std::string fractalTextOfFile(const std::string &path, FileRead &&file)
{
    if (!looksLikePng(file.data))
        return std::move(file.data);
    std::optional<std::string> text = pngFractalText(file.data);
    if (!text) {
        // Damage to a chunk up to the text is told apart from a picture made elsewhere.
        file.reason = pngTextIsDamaged(file.data)
            ? "The PNG is damaged: a chunk is cut short or fails its CRC"
            : "The picture carries no fractal file";
        throw PlatformError(readFailureText(path, file));
    }
    return std::move(*text);
}

FractalDocument loadfromfile(const std::string &path, char sep)
{
    // What cannot be read, or holds none of the fractal file's sections, is refused with the
    // reason: an all-zero view and a black table shown without a word would hide the mistake.
    FileRead file = readFileBounded(path);
    if (file.status != FileRead::Status::Ok)
        throw PlatformError(readFailureText(path, file),
            file.status == FileRead::Status::Missing
                ? std::make_error_code(std::errc::no_such_file_or_directory)
                : std::error_code());
    std::string text = fractalTextOfFile(path, std::move(file));
    if (!holdsFractalSections(text)) {
        file.reason = "It is not a fractal file";
        throw PlatformError(readFailureText(path, file));
    }
    try {
        return loadFractalText(std::move(text), sep);
    } catch (const SectionError &e) {
        throw PlatformError("Cannot open file \"" + path + "\". " + e.what());
    }
}

} // namespace zevok
