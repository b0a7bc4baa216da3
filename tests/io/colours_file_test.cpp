// The colours on disk: the fractal file's [Colouring] section (round trip, files without it,
// faults named and loading nothing), palette files and GIMP gradients read and written.
#include "atomic_file.h"
#include "disk_files.h"
#include "error.h"
#include "explorer.h"
#include "fractal_file.h"
#include "palette_file.h"
#include "temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zevok;
namespace fs = std::filesystem;

namespace {

// An explorer after start-up, with a temporary folder of its own that goes away with it. The
// member order matters: e is built from controls, so controls has to come first.
struct Fixture {
    Controls controls;
    Explorer e { controls };
    DiskFiles files;
    fs::path dir = freshFolder("zevok_colours_");
    Fixture() { e.startUp("."); }
    ~Fixture()
    {
        // With the error_code overload a failed removal is ignored; an exception leaving a
        // destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const char *name) { return (dir / name).string(); }
    std::size_t filesInDir() const
    {
        return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator {}));
    }
};

// Changes the name, density, offset, inside colour and stops of a shipped palette, so that a field
// dropped on the way to disk makes the comparison fail. 12.25 and -0.375 are exact in binary, so
// decimal text loses nothing of them.
Palette oddPalette()
{
    Palette p = *findShippedPalette("Fire");
    p.name = "My fire";
    p.density = 12.25;
    p.offset = -0.375;
    p.inside = rgbColor(10, 20, 30);
    p.stops.push_back({ 0.92, 0, 0, 0 }); // a hard edge at the last stop
    return p;
}

TEST(ColouringSection, FileSavedWithColoursReopensWithThem)
{
    const Colouring cases[] = {
        { oddPalette(), true },
        { oddPalette(), false },
        { std::nullopt, true },
        { *findShippedPalette("Viridis"), false },
    };
    for (const Colouring &c : cases) {
        SCOPED_TRACE(c.palette ? c.palette->name : "designed");
        Fixture f;
        f.e.pickPreset(Preset::VelvetGreen); // a preset puts the designed gradient in use
        // Set after the preset, which would otherwise replace the palette. In the case without a
        // palette, the preset's own table is what has to come back.
        f.e.setColouring(c);
        const std::string file = f.path("colours.ini");
        f.e.saveFile(f.files, file);
        // g has a state of its own, so what equals f below came through the file. f has to stay
        // alive for the load, as the file lies in its folder.
        Fixture g;
        g.e.loadFile(g.files, file);
        EXPECT_EQ(g.e.state().colouring, c);
        EXPECT_TRUE(g.e.state().gradientTable == f.e.state().gradientTable);
    }
}

TEST(ColouringSection, FilesWithoutItOpenWithTheGradientAlone)
{
    Fixture f;
    // Saved with the default colours, a file holds the designed sections only.
    const std::string plain = fractalFileText(f.e.document(), "", '.');
    EXPECT_EQ(plain.find("Colouring"), std::string::npos);

    // A palette is in use before the load, so the default found afterwards is the load's doing and
    // not a state that was never touched.
    f.e.setColouring({ oddPalette(), true });
    const std::string file = f.path("old.ini");
    writeFileOrThrow(file, plain);
    f.e.loadFile(f.files, file);
    EXPECT_EQ(f.e.state().colouring, Colouring {});

    // Saving the default colours over a file that had a palette takes the palette out.
    f.e.setColouring({ oddPalette(), true });
    f.e.saveFile(f.files, file);
    f.e.setColouring({});
    f.e.saveFile(f.files, file);
    Fixture g;
    g.e.setColouring({ oddPalette(), false });
    g.e.loadFile(g.files, file);
    EXPECT_EQ(g.e.state().colouring, Colouring {});
}

TEST(ColouringSection, AFaultNamesTheFileAndKeyAndLoadsNothing)
{
    const std::string good = "[Colouring]\r\nSmooth=1\r\nDensity=10\r\nStops=2\r\n"
                             "Stop1=0 #000000\r\nStop2=0.5 #FFFFFF\r\n";
    Fixture f;
    const std::string file = f.path("good.ini");
    // [Iteraion] is the format's own spelling of this section; correcting it here would make it a
    // different section.
    writeFileOrThrow(file, "[Iteraion]\r\nCount=7\r\n" + good);
    f.e.loadFile(f.files, file);
    ASSERT_TRUE(f.e.state().colouring.palette);
    EXPECT_EQ(f.e.state().colouring.palette->stops.size(), 2u);
    EXPECT_EQ(f.e.state().colouring.palette->density, 10);
    EXPECT_TRUE(f.e.state().colouring.smooth);

    // Each message is the part after the file name and leads with the section and key at fault.
    // Stops=3 with two stops makes Stop3 read as empty text, which is no position and colour; the
    // G in #00000G is no hex digit; 0.5 followed by 0.25 is blamed on Stops, not on one stop.
    const struct {
        const char *name, *section, *message;
    } cases[] = {
        { "a stop missing", "[Colouring]\r\nStops=3\r\nStop1=0 #000000\r\nStop2=0.5 #FFFFFF\r\n",
            "[Colouring] Stop3: \"\" is not a position and a colour #RRGGBB" },
        { "a bad colour", "[Colouring]\r\nStops=1\r\nStop1=0 #00000G\r\n",
            "[Colouring] Stop1: \"0 #00000G\" is not a position and a colour #RRGGBB" },
        { "out of order", "[Colouring]\r\nStops=2\r\nStop1=0.5 #000000\r\nStop2=0.25 #000000\r\n",
            "[Colouring] Stops: stops are in ascending order of position" },
        { "a bad density", "[Colouring]\r\nDensity=0\r\nStops=1\r\nStop1=0 #000000\r\n",
            "[Colouring] Density: \"0\" is not a number above 0, at most 1e9" },
        { "a bad count", "[Colouring]\r\nStops=many\r\n",
            "[Colouring] Stops: \"many\" is not a number of stops" },
        { "a bad smooth", "[Colouring]\r\nSmooth=yes\r\n",
            "[Colouring] Smooth: \"yes\" is neither 0 nor 1" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture g;
        g.e.setLimit(50);
        g.e.setColouring({ std::nullopt, true });
        const std::string bad = g.path("bad.ini");
        writeFileOrThrow(bad, std::string("[Iteraion]\r\nCount=7\r\n") + c.section);
        try {
            g.e.loadFile(g.files, bad);
            ADD_FAILURE() << "loaded";
        } catch (const PlatformError &e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + bad + "\". " + c.message);
        }
        // setLimit(50) is held as maxIteration 49, one less. The file's sound Count=7 stands
        // before the fault, so a load that applied values as it read them would show 7 here.
        EXPECT_EQ(g.e.state().maxIteration, 49); // nothing of the file was taken
        EXPECT_EQ(g.e.state().colouring, (Colouring { std::nullopt, true }));
        EXPECT_TRUE(g.e.state().log.empty());
    }
}

TEST(PaletteFiles, WriteAndReadBack)
{
    Fixture f;
    const std::string file = f.path("mine.zpal");
    savePaletteFile(file, oddPalette());
    EXPECT_EQ(loadPaletteFile(file), oddPalette());

    Palette unnamed = oddPalette();
    unnamed.name.clear();
    savePaletteFile(file, unnamed);
    EXPECT_EQ(loadPaletteFile(file).name, "mine"); // named after the file

    writeFileOrThrow(
        f.path("sunset.ggr"), "GIMP Gradient\nName: Sunset\n1\n0 0.5 1 1 0 0 1 1 1 0 1 0 0\n");
    std::vector<std::string> notes;
    const Palette ggr = loadGgrFile(f.path("sunset.ggr"), &notes);
    EXPECT_EQ(ggr.name, "Sunset");
    // The one segment runs from red to yellow, so only green changes: at 0.999 it is 0.999 * 255 =
    // 254.7, which rounds to 255.
    EXPECT_EQ(paletteColour(ggr, 0.999), rgbColor(255, 255, 0));
    EXPECT_TRUE(notes.empty());
}

TEST(PaletteFiles, FaultsNameTheFileAndTheLineAndLeaveNothing)
{
    Fixture f;
    const std::string bad = f.path("bad.zpal");
    writeFileOrThrow(bad, "zevok-palette 1\nstop 0 #000000\nstop 2 #FFFFFF\n");
    const std::string ggr = f.path("bad.ggr");
    writeFileOrThrow(ggr, "GIMP Gradient\n1\n0 0.5 1 0 0 0 1 1 1 1 1 7 0\n");
    try {
        loadPaletteFile(bad);
        ADD_FAILURE() << "read";
    } catch (const PlatformError &e) {
        EXPECT_EQ(std::string(e.what()),
            "The palette file \"" + bad
                + "\" cannot be read: line 3: the position \"2\" is not a number from 0 to 1");
    }
    try {
        loadGgrFile(ggr);
        ADD_FAILURE() << "read";
    } catch (const PlatformError &e) {
        EXPECT_EQ(std::string(e.what()),
            "The GIMP gradient \"" + ggr
                + "\" cannot be read: line 3: unknown blending function 7");
    }
    EXPECT_THROW(loadPaletteFile(f.path("none.zpal")), PlatformError);

    // A palette that cannot colour is not written; a folder that is not there leaves nothing.
    Palette empty;
    EXPECT_THROW(savePaletteFile(f.path("empty.zpal"), empty), PlatformError);
    EXPECT_THROW(savePaletteFile(f.path("no/such/x.zpal"), oddPalette()), PlatformError);
    // bad.zpal now holds a sound palette, so the refused save that follows has something to lose.
    savePaletteFile(bad, oddPalette());
    Palette broken = oddPalette();
    broken.density = 0;
    EXPECT_THROW(savePaletteFile(bad, broken), PlatformError);
    EXPECT_EQ(loadPaletteFile(bad), oddPalette()); // the file before stays
    // The two are bad.zpal and bad.ggr: the failed saves left neither a target nor a temporary
    // file in the folder.
    EXPECT_EQ(f.filesInDir(), 2u);
}

} // namespace
