#include "error.h"
#include "ini_file.h"

#include <gtest/gtest.h>

using namespace zevok;

namespace {

TEST(IniRead, Lookups)
{
    const IniFile ini("top=before\r\n"
                      "[Alpha]\r\n"
                      "  Key One \t=  spaced value \t\r\n"
                      "quoted=\"in quotes\"\n"
                      "single='x y'\r"
                      "mixed=\"not matched'\r\n"
                      "dup=first\r\n"
                      "dup=second\r\n"
                      "; comment=hidden\r\n"
                      "   ;also=hidden\r\n"
                      "bare\r\n"
                      "empty=\r\n"
                      "[ Beta ]\r\n"
                      "b=1\r\n"
                      "[alpha]\r\n"
                      "late=never\r\n"
                      "[Gamma\r\n"
                      "g=open header\r\n"
                      "[Delta]x\r\n"
                      "d=after bracket\r\n");
    struct Case {
        const char *section, *key;
        std::optional<std::string> value;
    } cases[] = {
        { "ALPHA", "key one", "spaced value" },
        { "alpha", "QUOTED", "in quotes" },
        { "Alpha", "single", "x y" },
        { "Alpha", "mixed", "\"not matched'" },
        { "Alpha", "dup", "first" },
        { "Alpha", "comment", std::nullopt },
        { "Alpha", "; comment", std::nullopt },
        { "Alpha", "also", std::nullopt },
        { "Alpha", "bare", "" },
        { "Alpha", "empty", "" },
        { "Alpha", "late", std::nullopt }, // only the first of duplicate sections is searched
        { "Alpha", "top", std::nullopt }, // keys before the first section belong to none
        { "", "top", std::nullopt },
        { "Beta", "b", "1" },
        { "Gamma", "g", "open header" },
        { "Delta", "d", "after bracket" },
        { "Missing", "b", std::nullopt },
        { "Beta", "missing", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.value(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(IniWrite, EditsInPlace)
{
    struct Case {
        const char *name, *before, *section, *key, *value, *after;
    } cases[] = {
        { "new file", "", "S", "k", "v", "[S]\r\nk=v\r\n" },
        { "existing key keeps its spelling and place", "; c\r\n[Sec]\n  KeY = old \nz=1\n", "sec",
            "key", "new", "; c\r\n[Sec]\nKeY=new\nz=1\n" },
        { "missing key after the last key", "[A]\r\na=1\r\n\r\n; note\r\n[B]\r\nb=2\r\n", "a", "c",
            "3", "[A]\r\na=1\r\nc=3\r\n\r\n; note\r\n[B]\r\nb=2\r\n" },
        { "missing key in a section without keys", "[A]\r\n; only a comment\r\n", "A", "k", "v",
            "[A]\r\nk=v\r\n; only a comment\r\n" },
        { "missing section at the end", "[A]\r\na=1\r\n", "B", "b", "2",
            "[A]\r\na=1\r\n[B]\r\nb=2\r\n" },
        { "no final line break", "[A]\na=1", "B", "b", "2", "[A]\na=1\r\n[B]\r\nb=2\r\n" },
        { "no final line break, same section", "[A]\na=1", "A", "b", "2", "[A]\na=1\r\nb=2\r\n" },
        { "old Mac line ends", "[A]\ra=1\r", "A", "a", "9", "[A]\ra=9\r" },
    };
    for (const auto &c : cases) {
        IniFile ini(c.before);
        ini.write(c.section, c.key, c.value);
        EXPECT_EQ(ini.text(), c.after) << c.name;
    }
}

TEST(IniWrite, ReadsBackWhatItWrote)
{
    IniFile ini;
    for (int i = 0; i < 50; ++i)
        ini.write("Gradient", std::to_string(i) + "R", std::to_string(i * 3));
    ini.write("Gradient", "7R", "x");
    EXPECT_EQ(ini.value("gradient", "7r"), "x");
    EXPECT_EQ(ini.value("Gradient", "49R"), "147");
    EXPECT_EQ(IniFile(ini.text()).text(), ini.text());
}

// Keys added to a section come after its last key, in the order written, however many lines
// follow the section; a key without a name is written as asked and never found.
TEST(IniWrite, AddedKeysKeepTheirOrderBeforeTheRestOfTheFile)
{
    std::string tail;
    for (int i = 0; i < 1000; ++i)
        tail += ";\n";
    IniFile ini("[G]\r\n" + tail + "[H]\r\nh=1");
    for (int i = 0; i < 5; ++i)
        ini.write("g", std::to_string(i) + "R", std::to_string(i));
    ini.write("G", "2r", "two");
    ini.write("H", "x", "y");
    ini.write("S", "", "a");
    ini.write("S", "", "b");
    EXPECT_EQ(ini.text(),
        "[G]\r\n0R=0\r\n1R=1\r\n2R=two\r\n3R=3\r\n4R=4\r\n" + tail
            + "[H]\r\nh=1\r\nx=y\r\n[S]\r\n=a\r\n=b\r\n");
    EXPECT_EQ(ini.value("G", "2R"), "two");
    EXPECT_EQ(ini.value("S", ""), std::nullopt);
}

TEST(IniValues, IntegersAndFloats)
{
    const IniFile ini("[N]\r\nhex=0x1F\r\ndollar=$ff\r\nbig=99999999999\r\nbad=12a\r\n"
                      "f=1.5\r\ncomma=0,005\r\nsci=1E-5\r\nhuge=1E400\r\nbeyond=1E5000\r\n"
                      "text=abc\r\n");
    EXPECT_EQ(readInteger(ini, "N", "hex", 0), 31);
    EXPECT_EQ(readInteger(ini, "N", "dollar", 0), 255);
    EXPECT_EQ(readInteger(ini, "N", "big", 99), 99);
    EXPECT_EQ(readInteger(ini, "N", "bad", 99), 99);
    EXPECT_EQ(readInteger(ini, "N", "missing", 42), 42);
    EXPECT_EQ(readFloat(ini, "N", "f", 0, '.'), 1.5);
    EXPECT_EQ(readFloat(ini, "N", "f", 0, ','), 1.5);
    EXPECT_EQ(readFloat(ini, "N", "comma", 0, '.'), 0.005);
    EXPECT_EQ(readFloat(ini, "N", "comma", 0, ','), 0.005);
    EXPECT_EQ(readFloat(ini, "N", "sci", 0, '.'), 1e-5);
    EXPECT_EQ(readFloat(ini, "N", "text", 7, '.'), 7);
    EXPECT_EQ(readFloat(ini, "N", "beyond", 7, '.'), 7);
    try {
        readFloat(ini, "N", "huge", 0, '.');
        FAIL() << "no overflow";
    } catch (const PlatformError &e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
}

} // namespace
