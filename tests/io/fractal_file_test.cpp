/*
 * Checks how the explorer's state becomes fractal file text and comes back, as an INI file on disk
 * or as text carried in a PNG. Tests on disk set up an explorer over a temporary folder, save, and
 * often load into a second explorer, so that equal state can only have come through the file;
 * others turn documents into text and back in memory. The decimal separator comes from the
 * fixture's controls or is passed directly. Failure tests put a known state or known bytes in
 * place first and then check that a refused load or save left them alone.
 */
#include "atomic_file.h"
#include "disk_files.h"
#include "error.h"
#include "explorer.h"
#include "fractal_file.h"
#include "ini_file.h"
#include "bmp.h"
#include "png_file.h"
#include "temp_folder.h"

#include <filesystem>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zevok;
namespace fs = std::filesystem;

namespace {

// Stands in for the window's controls: a test picks the decimal separator through sep, and
// functionIndex keeps the last index the explorer asked to show.
struct SepControls : Controls {
    char sep = '.';
    int functionIndex = 0;
    char decimalSeparator() override { return sep; }
    void showFunction(int i) override { functionIndex = i; }
};

// An explorer over the files on disk, as the window has it.
struct Fixture {
    // Declared before e, which is built from it and still calls it during later loads; members are
    // destroyed in reverse order, so it also outlives e.
    SepControls controls;
    Explorer e { controls };
    DiskFiles files;
    fs::path dir = freshFolder("zevok_ff_");
    Fixture() { e.startUp("."); }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const char *name) { return (dir / name).string(); }
    // Gives the text of a save without touching the disk. existing is the content being saved
    // over, which the result is merged into.
    std::string text(const std::string &existing = "")
    {
        return fractalFileText(e.document(), existing, controls.sep);
    }
    // Opens a fractal file of the given text without rendering it.
    void load(const std::string &content)
    {
        writeFileOrThrow(path("loaded.ini"), content);
        e.loadFile(files, path("loaded.ini"));
    }
};

// Counts occurrences, not lines; the two agree for "=" and for line ends because each stands once
// in a line of the saved text.
int countLines(const std::string &s, const char *needle)
{
    int n = 0;
    for (std::size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1))
        ++n;
    return n;
}

TEST(FractalFile, SaveRightAfterStart)
{
    Fixture f;
    const std::string text = f.text();
    const std::string head = "[Function]\r\nIndex=0\r\n"
                             "[ValuesThisIteration]\r\nTopX=1.5\r\nBottomX=-2.5\r\nTopY=1.5\r\n"
                             "BottomY=-1.5\r\ndx=0.005\r\ndy=0.005\r\n"
                             "[ValuesNextIteration]\r\nTopX=0\r\nBottomX=0\r\nTopY=0\r\n"
                             "BottomY=0\r\ndx=0\r\ndy=0\r\n"
                             "[Iteraion]\r\nCount=99\r\n"
                             "[Gradient]\r\n0R=0\r\n0G=0\r\n0B=0\r\n1R=0\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // One Index, two windows of 6 values, one Count and 601 gradient entries of 3 channels: 1 + 12
    // + 1 + 1803 = 1817 keys. The 5 section headers add a line each but no "=".
    EXPECT_EQ(countLines(text, "="), 1817);
    EXPECT_EQ(countLines(text, "\r\n"), 1817 + 5);
    const std::string tail = "600R=254\r\n600G=254\r\n600B=254\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    f.controls.sep = ',';
    EXPECT_NE(f.text().find("dx=0,005\r\n"), std::string::npos);
}

TEST(FractalFile, SaveOverFiles)
{
    Fixture f;
    // Taken before the view and limit change, so the old values have to be found and replaced for
    // the two texts to match.
    const std::string fresh = f.text();
    f.e.setView({ 0.25, -2.5, 1.5, -1.5, 0.005, 0.005 });
    f.e.setLimit(300 + 1);
    // Over an existing fractal file every value is replaced in place.
    EXPECT_EQ(f.text(fresh), f.text());
    // Over an INI file of another kind its sections stay and ours follow.
    const std::string other = "; settings\r\n[Window]\r\nWidth=640\r\n\r\n[Recent]\r\nFile1=a.ini";
    const std::string text = f.text(other);
    // The other text ends without a line end. The save has to add one, hence the + 2; otherwise
    // [Function] would be glued to "File1=a.ini".
    EXPECT_EQ(text.substr(0, other.size() + 2), other + "\r\n");
    EXPECT_EQ(text.substr(other.size() + 2), f.text());
}

// A fractal file saved over a picture or any other data would edit it as INI lines and break
// it: the save is refused and the file stays byte for byte. Text of any kind is edited.
TEST(FractalFile, SavingOverAPictureOrOtherDataIsRefusedAndLeavesIt)
{
    Fixture f;
    Bitmap picture(4, 3);
    const std::string ini = "[Function]\r\nIndex=1\r\n";
    // The bytes are a std::string because they may hold NULs: "[Function]" and three control bytes
    // are given with their length, 10 + 3 = 13, or the text would stop at the first NUL. The
    // picture cases show that content decides and not the extension, as pic.ini is refused too,
    // and that carrying a fractal file's text does not make a PNG a target for saving.
    struct Case {
        const char *name, *file;
        std::string bytes;
        const char *refusal; // nothing: the file is edited in place
    } cases[] = {
        { "a PNG that carries a fractal file", "pic.png", encodePng(picture, ini),
            "is a picture, not a fractal file" },
        { "a BMP", "pic.bmp", encodeBmp(picture), "is a picture, not a fractal file" },
        { "a PNG under another name", "pic.ini", encodePng(picture, ini),
            "is a picture, not a fractal file" },
        { "data with NUL bytes", "data.ini", std::string("[Function]\0\1\2", 13),
            "is no text file, so not a fractal file" },
        { "an INI file", "other.ini", "[Window]\r\nWidth=640\r\n", nullptr },
        { "text beyond ASCII and a DOS end mark", "latin.ini", "; caf\xe9 \xc3\xa9\t\x1a\r\n",
            nullptr },
        { "an empty file", "empty.ini", "", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = f.path(c.file);
        writeFileOrThrow(target, c.bytes);
        if (!c.refusal) {
            f.e.saveFile(f.files, target);
            // An accepted save has to put the same bytes on disk as the merge in memory, odd
            // characters included.
            EXPECT_EQ(readFileBounded(target).data, f.text(c.bytes));
            continue;
        }
        try {
            f.e.saveFile(f.files, target);
            // ADD_FAILURE goes on to the byte check and the other cases, where FAIL would leave
            // the test.
            ADD_FAILURE() << "saved over " << target;
        } catch (const PlatformError &e) {
            EXPECT_EQ(std::string(e.what()), target + " " + c.refusal + "; it is left as it is");
        }
        EXPECT_EQ(readFileBounded(target).data, c.bytes);
    }
    // Nothing else appeared beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.dir), fs::directory_iterator {}),
        std::ptrdiff_t(std::size(cases)));
}

TEST(FractalFile, RoundTripOfEveryField)
{
    Fixture f;
    f.e.setFunction(1);
    // No number here has more than 15 significant digits. One that needs 17, such as 0.1 + 0.2,
    // would come back slightly different and fail the exact comparison.
    f.e.setView({ -0.123456789012345, -0.2, 0.75, 1e-7, 0.333333333333333, 5e-5 });
    f.e.setNextView({ 2.5, -1.25, 3e20, -4e-9, 0.0025, 0.0033 });
    f.e.setLimit(599 + 1);
    f.e.pickPreset(Preset::VelvetGreen);
    const std::string file = f.path("round.ini");
    f.e.saveFile(f.files, file);

    Fixture g;
    g.e.loadFile(g.files, file);
    EXPECT_EQ(g.e.state().functionIndex, 1);
    // The load has to tell the controls as well as change the state, or the window would show
    // another function than the one in use.
    EXPECT_EQ(g.controls.functionIndex, 1);
    EXPECT_EQ(g.e.state().thisIteration, f.e.state().thisIteration); // these survive 15 digits
    EXPECT_EQ(g.e.state().nextIteration, f.e.state().nextIteration);
    EXPECT_EQ(g.e.state().maxIteration, 599);
    EXPECT_TRUE(g.e.state().gradientTable == f.e.state().gradientTable);
}

// Within a file that holds a fractal file's section, every key that is missing or malformed
// reads as its default and the limit and function come within their ranges.
TEST(FractalFile, MissingAndMalformedKeys)
{
    // The columns after the text are the values expected from the load. Count is brought into 1 to
    // 599, so 1000 gives 599 and -5 gives 1, while an Index out of range gives -1, no function.
    // Channels keep their low 8 bits: 256 becomes 0 and -1 becomes 255. A number with two points
    // counts as malformed and reads as 0, and names match in either case with spaces around the
    // "=".
    struct Case {
        const char *name, *text;
        int function, maxIteration;
        double topX;
        TColor entry5;
    } cases[] = {
        { "only a section", "[Function]\r\n", 0, 99, 0, 0 },
        { "Count 1000", "[Iteraion]\r\nCount=1000\r\n", 0, 599, 0, 0 },
        { "Count 0", "[Iteraion]\r\nCount=0\r\n", 0, 1, 0, 0 },
        { "Count -5", "[Iteraion]\r\nCount=-5\r\n", 0, 1, 0, 0 },
        { "Index 1", "[Function]\r\nIndex=1\r\n[ValuesThisIteration]\r\nTopX=7\r\n", 1, 99, 7, 0 },
        { "Index 7", "[Function]\r\nIndex=7\r\n", -1, 99, 0, 0 },
        { "hex and wrapped channels", "[Gradient]\r\n5R=0x10\r\n5G=256\r\n5B=-1\r\n", 0, 99, 0,
            rgbColor(16, 0, 255) },
        { "malformed float", "[ValuesThisIteration]\r\nTopX=1.5.5\r\n", 0, 99, 0, 0 },
        { "lower case names", "[valuesthisiteration]\r\ntopx = 2.5\r\n", 0, 99, 2.5, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Fills the table first, so that missing [Gradient] keys have to overwrite it with their
        // default, black.
        f.e.pickPreset(Preset::GreenLime);
        f.load(c.text);
        EXPECT_EQ(f.e.state().functionIndex, c.function);
        EXPECT_EQ(f.e.state().maxIteration, c.maxIteration);
        EXPECT_EQ(f.e.state().thisIteration.TopX, c.topX);
        EXPECT_EQ(f.e.state().gradientTable[5], c.entry5);
        EXPECT_EQ(f.e.state().gradientTable[600], 0u);
    }
}

// What is no fractal file is refused with the reason and changes nothing: loading it as every
// default would show an all-zero view and a black table without a word.
TEST(FractalFile, WhatIsNoFractalFileIsRefusedAndChangesNothing)
{
    const std::string png = encodePng(Bitmap(4, 3), "[Window]\r\nWidth=640\r\n");
    const std::string deep = "[Iteraion]\r\nCount=10\r\n[DeepView]\r\nRe=0\r\nIm=1\r\n";
    const std::string finer = deep + "Pixel=1e-4901\r\n";
    // Pixel is exactly at the finest spacing and passes, so the fault has to come from NextPixel.
    const std::string nextFiner
        = deep + "Pixel=1e-4900\r\nNextRe=0\r\nNextIm=1\r\nNextPixel=1e-999999999\r\n";
    struct Case {
        const char *name, *file;
        std::optional<std::string> bytes; // nothing: no such file
        std::string reason;
    } cases[] = {
        { "a missing file", "missing.ini", std::nullopt, "No such file or directory" },
        { "an empty file", "empty.ini", "", "It is not a fractal file" },
        { "a misspelt section", "misspelt.ini", "[Iteration]\r\nCount=10\r\n",
            "It is not a fractal file" },
        { "a text of another kind", "passwd", "root:x:0:0:root:/root:/bin/bash\n",
            "It is not a fractal file" },
        { "a PNG whose text is no fractal file", "other.png", png, "It is not a fractal file" },
        { "a deep view past the finest spacing", "finer.ini", finer,
            "[DeepView] Pixel: the pixel spacing is finer than the finest, 1e-4900" },
        { "a deep next view past it", "next.ini", nextFiner,
            "[DeepView] NextPixel: the pixel spacing is finer than the finest, 1e-4900" },
        { "a PNG carrying a deep view past it", "finer.png", encodePng(Bitmap(4, 3), finer),
            "[DeepView] Pixel: the pixel spacing is finer than the finest, 1e-4900" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.e.pickPreset(Preset::GreenLime);
        // Moves the limit off its starting value; a load that fell back to defaults would give 99
        // instead of 321.
        f.e.setLimit(321 + 1);
        const FractalDocument before = f.e.document();
        const std::string path = f.path(c.file);
        if (c.bytes)
            writeFileOrThrow(path, *c.bytes);
        try {
            f.e.loadFile(f.files, path);
            ADD_FAILURE() << "loaded";
        } catch (const PlatformError &e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". " + c.reason);
        }
        const FractalDocument after = f.e.document();
        EXPECT_EQ(after.functionIndex, before.functionIndex);
        EXPECT_EQ(after.thisIteration, before.thisIteration);
        EXPECT_EQ(after.nextIteration, before.nextIteration);
        EXPECT_EQ(after.maxIteration, before.maxIteration);
        EXPECT_TRUE(after.gradientTable == before.gradientTable);
    }
}

TEST(FractalFile, OverflowLeavesTheStateWhole)
{
    Fixture f;
    f.e.pickPreset(Preset::BlackRed);
    const TIterationWindow view = f.e.state().thisIteration;
    const GradientTable table = f.e.state().gradientTable;
    try {
        // 1E400 is beyond the largest double, about 1.8e308, and unlike a malformed number it is
        // an error, not a default. Sound values stand before it (Index, TopX) and after it
        // (Count), so none may be applied until the whole text has been read.
        f.load("[Function]\r\nIndex=1\r\n[ValuesThisIteration]\r\nTopX=5\r\n"
               "[ValuesNextIteration]\r\ndx=1E400\r\n[Iteraion]\r\nCount=5\r\n");
        FAIL() << "no error";
    } catch (const PlatformError &e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    EXPECT_EQ(f.e.state().functionIndex, 0);
    EXPECT_EQ(f.e.state().thisIteration, view);
    EXPECT_EQ(f.e.state().maxIteration, 99);
    EXPECT_TRUE(f.e.state().gradientTable == table);
}

TEST(FractalFile, OtherLocaleLoads)
{
    Fixture f;
    // The file is written with "," and read with ".". If the reader took its own separator alone,
    // "1,5" would count as malformed and load as 0.
    f.controls.sep = ',';
    const std::string file = f.path("comma.ini");
    f.e.saveFile(f.files, file);
    Fixture g; // reads with '.'
    g.e.loadFile(g.files, file);
    EXPECT_EQ(g.e.state().thisIteration, f.e.state().thisIteration);
}

TEST(FractalFile, UnwritableTargetKeepsTheOldFile)
{
    Fixture f;
    const std::string file = f.path("ro.ini");
    writeFileOrThrow(file, "[Keep]\r\nme=1\r\n");
    ::chmod(file.c_str(), 0444);
    // Two ways to fail: a target that exists but is read-only, and one whose folder does not
    // exist.
    const std::pair<std::string, std::errc> targets[] = {
        { file, std::errc::permission_denied },
        { f.path("no/such/dir/x.ini"), std::errc::no_such_file_or_directory },
    };
    for (const auto &[target, reason] : targets) {
        try {
            f.e.saveFile(f.files, target);
            FAIL() << "no error for " << target;
        } catch (const PlatformError &e) {
            // The reason follows the documented text, and travels as the system's code.
            EXPECT_EQ(std::string(e.what()),
                "Unable to write to " + target + ". " + std::make_error_code(reason).message());
            EXPECT_EQ(e.code(), std::make_error_code(reason));
        }
    }
    EXPECT_EQ(readFileBounded(file).data, "[Keep]\r\nme=1\r\n");
    // The failed save must not create the missing folders on its way.
    EXPECT_FALSE(fs::exists(f.path("no")));
}

TEST(FractalFile, HostileInputLoadsWithinTheDefaults)
{
    std::string hostile(std::size_t(1) << 20, 'x');
    // The length is given because the literal holds NULs: 2 + 10 + 1 + 2 + 3 + 1 + 3 + 2 = 24
    // bytes. It follows a megabyte without a line end.
    hostile += std::string("\0\0[Gradient]\0\r\n0R=\0 12\r\n", 24);
    for (int i = 0; i < 5000; ++i)
        hostile += "[S" + std::to_string(i) + "]\r\nk=v\r\n";
    // Stands last, so the 599 below shows that the reader got through everything before it, took
    // the hex number 2147483647 and brought it into range.
    hostile += "[Iteraion]\nCount=0x7fffffff\n";
    Fixture f;
    f.load(hostile);
    EXPECT_EQ(f.e.state().maxIteration, 599);
}

// A deep document as the explorer gives it: the deep views beside their nearest doubles.
FractalDocument deepDocument()
{
    FractalDocument d;
    d.thisIteration = { -0.743643887037148, -0.743643887037168, 0.131825904205337,
        0.131825904205322, 2.5e-17, 2.5e-17 };
    d.maxIteration = 599;
    // The centre has over 300 decimals and the spacing lies far below the smallest double, about
    // 5e-324. Any step through a double would lose them, so these fields are text.
    d.deep = DeepDocument { { "-0.7436438870371587047521915061147" + std::string(300, '3'),
                                "0.13182590420531197049313205875" + std::string(300, '1'),
                                "2.5e-1000" },
        DeepPlace { "-1.25", "0.5", "1.000000000000000000000000000000001e-999" },
        DeepIterationMax };
    return d;
}

TEST(FractalFile, DeepViewsSurviveTheFileAndThePicture)
{
    Fixture f;
    const FractalDocument d = deepDocument();
    const std::string text = fractalFileText(d, "", '.');
    EXPECT_NE(text.find("\r\n[DeepView]\r\nDeep=1\r\nRe=-0.74364388703715870475219150611473333"),
        std::string::npos);
    // The same document goes by both routes. The picture is only the carrier, and its pixels need
    // not show the deep view. With "," as separator the deep numbers still have to come back
    // character for character.
    for (const std::string &file : { f.path("deep.ini"), f.path("deep.png") }) {
        SCOPED_TRACE(file);
        if (file.ends_with(".png"))
            f.files.exportPicture(file, f.e.state().Image1, d);
        else
            f.files.saveFractal(file, d, ',');
        const FractalDocument back = loadfromfile(file, ',');
        EXPECT_EQ(back.deep, d.deep);
        // The designed sections keep the nearest view for readers that know only them.
        EXPECT_EQ(back.thisIteration, d.thisIteration);
        EXPECT_EQ(back.maxIteration, 599);
    }
    // A view without its deep one writes no section, as every file before.
    FractalDocument exact = d;
    exact.deep.reset();
    EXPECT_EQ(fractalFileText(exact, "", '.').find("DeepView"), std::string::npos);
}

TEST(FractalFile, DeepSectionSwitchedOffOrBroken)
{
    const std::string designed = "[Iteraion]\r\nCount=250\r\n";
    // deep and next say whether each view is expected, and maxIteration is the deep one, left at 0
    // where there is no deep view to check. A bad centre, or a Pixel that is not above 0, drops
    // the whole deep view; a broken next view drops only itself. A missing Deep key counts as on,
    // and a missing Count takes the designed 250. A Count of 0 becomes 1, and one past the limit
    // becomes DeepIterationMax.
    struct Case {
        const char *name, *section;
        bool deep, next;
        int maxIteration;
    } cases[] = {
        { "whole", "Re=-1.5\r\nIm=0\r\nPixel=1e-40\r\nCount=12345678", true, false, 12345678 },
        { "Deep key missing reads on", "Re=1\r\nIm=2\r\nPixel=3", true, false, 250 },
        { "switched off", "Deep=0\r\nRe=1\r\nIm=2\r\nPixel=3", false, false, 0 },
        { "no centre", "Re=1\r\nPixel=3", false, false, 0 },
        { "centre no number", "Re=1.2.3\r\nIm=2\r\nPixel=3", false, false, 0 },
        { "pixel negative", "Re=1\r\nIm=2\r\nPixel=-3", false, false, 0 },
        { "pixel zero", "Re=1\r\nIm=2\r\nPixel=0.0e5", false, false, 0 },
        { "the finest pixel", "Re=0\r\nIm=1\r\nPixel=1e-4900", true, false, 250 },
        { "Count 0", "Re=1\r\nIm=2\r\nPixel=3\r\nCount=0", true, false, 1 },
        { "Count past the deep limit", "Re=1\r\nIm=2\r\nPixel=3\r\nCount=2000000000", true,
            false, DeepIterationMax },
        { "next view", "Re=1\r\nIm=2\r\nPixel=3\r\nNextRe=4\r\nNextIm=5\r\nNextPixel=6", true,
            true, 250 },
        { "next view broken", "Re=1\r\nIm=2\r\nPixel=3\r\nNextRe=4\r\nNextPixel=6", true,
            false, 250 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FractalDocument d
            = loadFractalText(designed + "[DeepView]\r\n" + c.section + "\r\n", '.');
        EXPECT_EQ(d.maxIteration, 250);
        // ASSERT, because the checks below dereference d.deep.
        ASSERT_EQ(d.deep.has_value(), c.deep);
        if (!c.deep)
            continue;
        EXPECT_EQ(d.deep->view.re.empty(), false);
        EXPECT_EQ(d.deep->next.has_value(), c.next);
        EXPECT_EQ(d.deep->maxIteration, c.maxIteration);
    }
}

TEST(FractalFile, ExactSaveOverADeepFileSwitchesItsSectionOff)
{
    const FractalDocument d = deepDocument();
    const std::string deepText = fractalFileText(d, "", '.');
    FractalDocument exact = d;
    exact.deep.reset();
    // Saving over a file keeps the keys it does not write, and a missing Deep key reads as on.
    // Without an explicit Deep=0 the old deep view would therefore come back in place of the exact
    // one.
    const std::string over = fractalFileText(exact, deepText, '.');
    EXPECT_NE(over.find("[DeepView]\r\nDeep=0\r\n"), std::string::npos);
    EXPECT_EQ(loadFractalText(over, '.').deep, std::nullopt);
    // Saved deep again over it, without a next view: the old next view is gone.
    FractalDocument again = d;
    again.deep = DeepDocument { d.deep->view, std::nullopt, d.deep->maxIteration };
    EXPECT_EQ(loadFractalText(fractalFileText(again, over, '.'), '.').deep, again.deep);
}

TEST(FractalFile, ADeepViewRendersAgainCellForCellFromItsFileAndPicture)
{
    Fixture f;
    f.e.setRenderThreads(0);
    f.e.setFunction(1);
    f.e.setDeep(true);
    // The centre has 43 decimals next to a 1 and the spacing is about 3e-41, whereas doubles near
    // 1 lie 2e-16 apart. The numbers are passed as text so that nothing is rounded before parsing.
    f.e.setDeepView(*deep::DeepView::parse("0", "1.0000000000000000000000000000012345678901",
        "3.3333333333333333333333333333e-41"));
    // Unlike setLimit, this takes the value that deepLimit gives back, with no 1 taken off. 1499
    // is also above 599, so it cannot have come from the designed Count.
    f.e.setDeepLimit(1499);
    f.e.render();
    Fixture g; // the same folder: one fixture, so that it is not removed in between
    g.e.setRenderThreads(0);
    for (const char *name : { "deep.ini", "deep.png" }) {
        SCOPED_TRACE(name);
        if (std::string(name).ends_with(".png"))
            f.e.exportPicture(f.files, f.path(name));
        else
            f.e.saveFile(f.files, f.path(name));
        // openFile also renders, which loadFile does not, so g has an iteration map to compare
        // without a call to render.
        g.e.openFile(g.files, f.path(name));
        EXPECT_TRUE(g.e.deepOn());
        EXPECT_EQ(g.e.deepLimit(), 1499);
        EXPECT_EQ(g.e.state().functionIndex, 1);
        EXPECT_TRUE(g.e.state().iterationMap == f.e.state().iterationMap);
    }
}

} // namespace
