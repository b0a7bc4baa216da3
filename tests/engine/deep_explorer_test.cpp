// The explorer's deep views: renders, moves, the history, a Stop and the log, cell for cell.
#include "deep_judge.h"
#include "float_text.h"
#include "palette.h"
#include "recorder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <mpfr.h>

using namespace zevok;

namespace {

const char *const SeahorseRe = "-0.743643887037158704752191506114774";
const char *const SeahorseIm = "0.131825904205311970493132056385139";

deep::DeepView view(const char *re, const char *im, const char *pixel)
{
    return *deep::DeepView::parse(re, im, pixel);
}

// An explorer with the deep arithmetic on near c = i, 1e-30 a pixel: structure at every scale.
struct DeepFixture : Fixture {
    DeepFixture()
        : Fixture(0)
    {
        e.setDeep(true);
        e.setDeepView(view("0", "1", "1e-30"));
        e.setDeepLimit(999);
    }
};

// nu = N + 1 - log_p(log|z_N| / log 2) of the cell's own orbit in MPFR, followed to
// |z| >= 1e100, and its count (steps until |z|^2 >= 4, or -1 past the limit): the judge of a
// deep cell's fraction.
long double mpfrNu(
    int power, const deep::Real &re, const deep::Real &im, long bits, int limit, int &count)
{
    mpfr_t x, y, xx, yy, t;
    mpfr_inits2(mpfr_prec_t(bits), x, y, xx, yy, t, nullptr);
    mpfr_set_zero(x, 1);
    mpfr_set_zero(y, 1);
    int steps = 0;
    count = -1;
    for (;;) {
        mpfr_sqr(xx, x, MPFR_RNDN);
        mpfr_sqr(yy, y, MPFR_RNDN);
        mpfr_add(t, xx, yy, MPFR_RNDN);
        if (count < 0 && mpfr_cmp_ui(t, 4) >= 0)
            count = steps;
        if (mpfr_cmp_d(t, 1e200) >= 0 || (count < 0 && steps > limit))
            break;
        for (int s = 0; s < power / 2; ++s) {
            mpfr_sqr(xx, x, MPFR_RNDN);
            mpfr_sqr(yy, y, MPFR_RNDN);
            mpfr_mul(t, x, y, MPFR_RNDN);
            mpfr_sub(x, xx, yy, MPFR_RNDN);
            mpfr_mul_2ui(y, t, 1, MPFR_RNDN);
        }
        mpfr_add(x, x, re.raw(), MPFR_RNDN);
        mpfr_add(y, y, im.raw(), MPFR_RNDN);
        ++steps;
    }
    const long double logModulus2 = std::log(mpfr_get_ld(t, MPFR_RNDN));
    mpfr_clears(x, y, xx, yy, t, nullptr);
    return steps + 1 - std::log(logModulus2 / (2 * std::log(2.0L))) / std::log((long double)power);
}

// The window's deep map in smooth colours: its fractions come from the render's own escape
// values (an exact-mode orbit of the cell's double would be meaningless at 1e-30 a pixel), are
// kept when smooth colours are turned off and on, and agree with the cell's MPFR orbit.
TEST(DeepExplorer, ADeepMapIsSmoothColouredFromItsOwnOrbits)
{
    Palette p = *findShippedPalette("Classic");
    p.density = 40;
    DeepFixture plain;
    plain.e.setColouring({ p, false });
    plain.e.render();
    const Bitmap plainPicture = plain.e.state().Image1;
    const IterationMap map = plain.e.state().iterationMap;
    plain.e.setColouring({ p, true });
    EXPECT_TRUE(plain.e.state().iterationMap == map);
    EXPECT_FALSE(plain.e.state().Image1 == plainPicture);
    const Bitmap smoothPicture = plain.e.state().Image1;
    plain.e.setColouring({ p, false });
    EXPECT_TRUE(plain.e.state().Image1 == plainPicture);
    plain.e.setColouring({ p, true });
    EXPECT_TRUE(plain.e.state().Image1 == smoothPicture);

    // Smooth from the start: the same fractions and picture.
    DeepFixture smooth;
    smooth.e.setColouring({ p, true });
    smooth.e.render();
    EXPECT_TRUE(smooth.e.state().iterationMap == map);
    EXPECT_TRUE(smooth.state.fractions == plain.state.fractions);
    EXPECT_TRUE(smooth.e.state().Image1 == smoothPicture);

    deep::DeepRequest r;
    r.view = view("0", "1", "1e-30");
    r.width = PictureWidth;
    r.height = PictureHeight;
    r.maxIteration = 999;
    const long bits = deep::DeepView::bitsFor(r.view.pixel) + 64;
    int judged = 0, disagree = 0;
    for (int y = 0; y < MapHeight; y += 60)
        for (int x = 0; x < MapWidth; x += 40) {
            const std::int32_t n = map[x][y];
            if (n > r.maxIteration)
                continue;
            deep::Real re, im;
            deep::testing::cellPoint(r, x, y, bits, re, im);
            int count = 0;
            const long double nu = mpfrNu(2, re, im, bits, r.maxIteration, count);
            if (count != n) {
                ++disagree; // a count the judge and the cells differ on is not this test's
                continue;
            }
            const float f = smooth.state.fractions[std::size_t(y) * MapWidth + std::size_t(x)];
            EXPECT_NEAR(double(n + (long double)f), double(nu), 1e-5) << x << ", " << y;
            ++judged;
        }
    EXPECT_GT(judged, 100);
    EXPECT_LT(disagree, judged / 20);
}

TEST(DeepExplorer, TurningDeepOnAndOff)
{
    Fixture f;
    const TIterationWindow start = f.e.state().thisIteration;
    f.e.setLimit(300);
    f.e.setDeep(true);
    // On: the view and the limit as they were, now deep.
    EXPECT_EQ(nearestWindow(f.e.deepView()), start);
    EXPECT_EQ(f.e.deepLimit(), 299);
    f.e.setLimit(5000000);
    EXPECT_EQ(f.e.limitInForce(), 4999999);
    f.e.setLimit(2000000000);
    EXPECT_EQ(f.e.deepLimit(), DeepIterationMax - 1);
    f.e.setDeepView(view(SeahorseRe, SeahorseIm, "1e-12"));
    // Off: the nearest doubles and the limit within 599.
    f.e.setDeep(false);
    EXPECT_EQ(f.e.state().maxIteration, 599);
    EXPECT_EQ(f.e.state().thisIteration.dx, 1e-12);
    EXPECT_NEAR(f.e.state().thisIteration.BottomX, -0.743643887037158704 - 400e-12, 1e-16);
    EXPECT_NEAR(f.e.state().thisIteration.TopY, 0.131825904205311970 + 300e-12, 1e-16);
}

TEST(DeepExplorer, AMoveIsTheRectangleOfTheExactOne)
{
    // Where doubles resolve the view, a deep move lands where the exact move lands.
    const TIterationWindow zoom { -0.5, -1.0, 0.375, 0.0, 0.000625, 0.000625 };
    for (const auto &[move, x, y] : { std::tuple { Move::ZoomIn, 123, 456 },
             std::tuple { Move::ZoomOut, 0, 599 }, std::tuple { Move::Left, 0, 0 },
             std::tuple { Move::Down, 0, 0 } }) {
        SCOPED_TRACE(int(move));
        Fixture exact(0), deepOne(0);
        exact.e.setLimit(20);
        deepOne.e.setLimit(20);
        exact.e.setView(zoom);
        deepOne.e.setView(zoom);
        deepOne.e.setDeep(true);
        exact.e.move(move, x, y);
        deepOne.e.move(move, x, y);
        const TIterationWindow &a = exact.e.state().thisIteration;
        const TIterationWindow b = nearestWindow(deepOne.e.deepView());
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(a.*WindowFields[i], b.*WindowFields[i], 1e-12) << WindowFieldNames[i];
    }
}

TEST(DeepExplorer, WheelingPastTheWall)
{
    // 120 notches at the picture's centre: 2^-120 of the default view (4e-39 a pixel), far
    // past what doubles tell apart, and every step exactly a half about the same point.
    Fixture f(0);
    f.e.setDeep(true);
    f.e.setLimit(3);
    const deep::DeepView start = f.e.deepView();
    for (int i = 0; i < 120; ++i)
        f.e.turnWheel(120, 0, 400, 300);
    deep::DeepView want = start;
    for (int i = 0; i < 120; ++i)
        want.pixel /= 2;
    EXPECT_TRUE(f.e.deepView().pixel == want.pixel);
    EXPECT_TRUE(f.e.deepView().re == start.re);
    EXPECT_TRUE(f.e.deepView().im == start.im);
    EXPECT_EQ(f.e.viewHistory().size(), 120u);
    // The log names the deep view: 0.005 as a double halved 120 times, in the fewest digits
    // that read back as it.
    const auto &log = f.e.state().log;
    EXPECT_EQ(log[log.size() - 3], "Pixel spacing :3.7615819226313201038e-39");
    EXPECT_EQ(log[log.size() - 2], "Iteration limit :3");
}

TEST(DeepExplorer, HistoryAndStopPutBackEveryCell)
{
    DeepFixture f;
    f.e.render();
    const IterationMap first = f.e.state().iterationMap;
    const deep::DeepView firstView = f.e.deepView();
    f.e.move(Move::ZoomIn, 100, 100);
    EXPECT_FALSE(f.e.state().iterationMap == first);
    f.e.goBack();
    EXPECT_TRUE(sameDeepView(f.e.deepView(), firstView));
    EXPECT_TRUE(f.e.state().iterationMap == first);
    // A Stop in the middle of the next move's render: view, map and picture as they were.
    const Bitmap picture = f.e.state().Image1;
    f.onPump = [&](int n) {
        if (n == 40)
            f.e.stop();
    };
    f.pumps = 0;
    f.e.move(Move::ZoomIn, 700, 500);
    EXPECT_TRUE(sameDeepView(f.e.deepView(), firstView));
    EXPECT_TRUE(f.e.state().iterationMap == first);
    EXPECT_TRUE(f.e.state().Image1 == picture);
    EXPECT_EQ(f.e.historyIndex(), 0);
}

TEST(DeepExplorer, ExactMovesStopAtTheWall)
{
    Fixture f(0);
    f.e.setLimit(20);
    int made = 0;
    for (int i = 0; i < 80; ++i) {
        const TIterationWindow before = f.e.state().thisIteration;
        f.e.turnWheel(120, 0, 333, 222);
        if (!(f.e.state().thisIteration == before))
            ++made;
    }
    // About 50 halvings of 0.005 reach the doubles' spacing near the point.
    EXPECT_GT(made, 40);
    EXPECT_LT(made, 60);
    const TIterationWindow &v = f.e.state().thisIteration;
    EXPECT_TRUE(cellsApart(v.BottomX, v.BottomY, v.dx, v.dy, MapWidth, MapHeight));
    EXPECT_EQ(f.rec.panels[StatusPanel::Activity], "Too fine");
    EXPECT_EQ(f.rec.panels[StatusPanel::Mode], WallHint);
    // The next render gives panel 8 its tagline back.
    f.e.turnWheel(-120, 0, 333, 222);
    EXPECT_EQ(f.rec.panels[StatusPanel::Activity], "Idle");
    EXPECT_EQ(f.rec.panels[StatusPanel::Mode], StatusTagline);
}

TEST(DeepExplorer, DeepMovesStopAtTheFinestSpacing)
{
    Fixture f(0);
    f.e.setDeep(true);
    f.e.setLimit(3);
    f.e.setDeepView(view("0", "1", "3e-4900"));
    f.e.turnWheel(120, 0, 400, 300);
    EXPECT_EQ(deepText(f.e.deepView().pixel), "1.5e-4900");
    // The next notch would be finer: not made, and the status bar says where the end is.
    const deep::DeepView there = f.e.deepView();
    const IterationMap map = f.e.state().iterationMap;
    f.e.turnWheel(120, 0, 400, 300);
    EXPECT_TRUE(sameDeepView(f.e.deepView(), there));
    EXPECT_EQ(f.rec.panels[StatusPanel::Activity], "Too fine");
    EXPECT_EQ(f.rec.panels[StatusPanel::Mode], DeepWallHint);
    // A drag to a finer view leaves it as the next view, which is not rendered either.
    f.rec.panels[StatusPanel::Mode].clear();
    f.e.startSelection(MouseButton::Left, 0, 0);
    f.e.trackPointer(400, 300);
    f.e.finishSelection(MouseButton::Left, 400, 300);
    ASSERT_TRUE(f.e.deepNextView());
    EXPECT_EQ(deepText(f.e.deepNextView()->pixel), "7.5e-4901");
    f.e.renderNextView();
    EXPECT_TRUE(sameDeepView(f.e.deepView(), there));
    EXPECT_TRUE(f.e.state().iterationMap == map);
    EXPECT_EQ(f.rec.panels[StatusPanel::Mode], DeepWallHint);
    EXPECT_EQ(f.e.viewHistory().size(), std::size_t(1));
    // Out again: rendered, and panel 8 shows the spacing.
    f.e.turnWheel(-120, 0, 400, 300);
    EXPECT_EQ(deepText(f.e.deepView().pixel), "3e-4900");
    EXPECT_EQ(f.rec.panels[StatusPanel::Mode], deepStatusText(f.e.deepView().pixel));
}

TEST(DeepExplorer, AClickRendersItsPointAsTheExactModeDoes)
{
    // A click leaves a view of steps 0: "Itarate next iteration" renders the clicked point in
    // every cell, and is not offered again for it.
    Fixture exact(0), deepOne(0);
    for (Fixture *f : { &exact, &deepOne }) {
        SCOPED_TRACE(f == &exact ? "exact" : "deep");
        f->e.setLimit(200);
        if (f == &deepOne)
            f->e.setDeep(true);
        f->e.render();
        f->e.startSelection(MouseButton::Left, 250, 180);
        f->e.finishSelection(MouseButton::Left, 250, 180);
        EXPECT_TRUE(f->rec.enabled[Control::Button2]);
        f->e.renderNextView();
        EXPECT_FALSE(f->rec.enabled[Control::Button2]);
        const IterationMap &m = f->e.state().iterationMap;
        const std::int32_t n = m.row(0)[0];
        for (int y = 0; y < MapHeight; ++y)
            for (int x = 0; x < MapWidth; ++x)
                ASSERT_EQ(m.row(y)[x], n) << x << ", " << y;
        EXPECT_EQ(f->e.viewHistory().size(), std::size_t(2));
    }
    EXPECT_TRUE(deepOne.e.state().iterationMap == exact.e.state().iterationMap);
    EXPECT_TRUE(deepOne.e.deepView().pixel.isZero());
    const TIterationWindow &a = exact.e.state().thisIteration;
    const TIterationWindow b = nearestWindow(deepOne.e.deepView());
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a.*WindowFields[i], b.*WindowFields[i], 1e-15) << WindowFieldNames[i];
    // Back returns to the view clicked on.
    deepOne.e.goBack();
    EXPECT_FALSE(deepOne.e.deepView().pixel.isZero());
}

} // namespace

namespace {

// The value of `key` in a location text, by line.
std::string field(const std::string &text, const std::string &key)
{
    const std::size_t at = text.find(key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size() + 1;
    return text.substr(start, text.find('\n', start) - start);
}

} // namespace

TEST(DeepExplorer, TheLocationIsTheViewInEitherMode)
{
    Fixture f;
    // Exact mode: the doubles' grid centred on -0.75 + 0.125i at 1/512 a pixel.
    const double dx = 1.0 / 512; // every corner exact
    f.e.setView({ -0.75 + 400 * dx, -0.75 - 400 * dx, 0.125 + 300 * dx, 0.125 - 300 * dx, dx, dx });
    f.e.setLimit(250);
    EXPECT_EQ(f.e.location(), "re=-0.75\nim=0.125\npixel=0.001953125\nlimit=250\n");
    // Deep: every digit of the centre comes back, at any depth, and the limit past 600.
    f.e.setDeep(true);
    const deep::DeepView deepOne = view(SeahorseRe, SeahorseIm, "3.1e-300");
    f.e.setDeepView(deepOne);
    f.e.setLimit(1000000);
    const std::string text = f.e.location();
    EXPECT_EQ(field(text, "pixel"), "3.1e-300");
    EXPECT_EQ(field(text, "limit"), "1000000");
    const auto back = deep::DeepView::parse(field(text, "re"), field(text, "im"), field(text, "pixel"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->re == deepOne.re && back->im == deepOne.im) << text;
    EXPECT_EQ(field(text, "re"), "-7.43643887037158704752191506114774e-1");
}

TEST(DeepExplorer, ALocationIsReadOrRefusedWithItsReason)
{
    // Copy location's text reads back field for field, in any order, blanks ignored.
    const auto split = splitLocation(" limit = 5000\r\nre=-1.5\nim=2e-3 \npixel=1e-40\n");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->re, "-1.5");
    EXPECT_EQ(split->im, "2e-3");
    EXPECT_EQ(split->pixel, "1e-40");
    EXPECT_EQ(split->limit, "5000");
    EXPECT_FALSE(splitLocation("re=1\nim=2\npixel=3\n")); // no limit
    EXPECT_FALSE(splitLocation("-0.75"));

    // A zoom factor in place of the spacing: "zoom=" fills the pixel field after an x.
    const auto zoomed = splitLocation("re=0\nim=1\nzoom=1e45\nlimit=100\n");
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(zoomed->pixel, "x1e45");
    EXPECT_EQ(splitLocation("re=0\nim=1\nzoom=2\npixel=1e-9\nlimit=100\n")->pixel, "1e-9");

    const struct {
        LocationFields fields;
        const char *why; // empty: good
        const char *pixel = nullptr; // the spacing read, in deepText's form
    } cases[] = {
        { { "0", "0", "x1", "100" }, "", "5e-3" },
        { { SeahorseRe, SeahorseIm, "x1e45", "1000" }, "", "5e-48" },
        { { "0", "0", "X2.5e3", "100" }, "", "2e-6" },
        { { "0", "0", "x3", "100" }, "", "1.6666666666666667e-3" },
        { { "0", "1", "x1e997", "100" }, "", "5e-1000" },
        { { "0", "0", "x0", "100" }, "The location is not a place: the zoom is not positive" },
        { { "0", "0", "x-4", "100" }, "The location is not a place: the zoom is not positive" },
        { { "0", "0", "x", "100" }, "The location is not a place: the zoom is not a decimal number" },
        { { "0", "0", "x1e", "100" }, "The location is not a place: the zoom is not a decimal number" },
        { { "0", "0", "xnan", "100" }, "The location is not a place: the zoom is not a decimal number" },
        { { "0", "0", "1e45x", "100" },
            "The location is not a place: the pixel spacing is not a decimal number" },
        { { "-0.75", "0.1", "0.005", "600" }, "" },
        { { SeahorseRe, SeahorseIm, "1e-1000", "1000000000" }, "" },
        { { "0", "0", "1e-5", "2" }, "" },
        { { "0", "0", "1e-5", "1" }, "The limit is not within 2 .. 1000000000" },
        { { "0", "0", "1e-5", "1000000001" }, "The limit is not within 2 .. 1000000000" },
        { { "0", "0", "1e-5", "5e3" }, "The limit is not a whole number: \"5e3\"" },
        { { "0", "0", "1e-5", "" }, "The limit is not a whole number: \"\"" },
        { { "0", "0", "0", "100" }, "The location is not a place: the pixel spacing is not positive" },
        { { "0", "0", "-1e-9", "100" }, "The location is not a place: the pixel spacing is not positive" },
        // The finest spacing, as a spacing and as a zoom (4 / 800 / 5e4897), and just past it.
        { { "0", "1", "1e-4900", "100" }, "", "1e-4900" },
        { { "0", "1", "x5e4897", "100" }, "", "1e-4900" },
        { { "0", "1", "9.9999999999999999999999e-4901", "100" },
            "The location is not a place: the pixel spacing is finer than the finest, 1e-4900" },
        { { "0", "1", "x5.0000000000000000001e4897", "100" },
            "The location is not a place: the pixel spacing is finer than the finest, 1e-4900" },
        { { "0", "0", "small", "100" },
            "The location is not a place: the pixel spacing is not a decimal number" },
        { { "0,5", "0", "1e-9", "100" }, "The location is not a place: the centre is not two decimal numbers" },
        { { "0", "nan", "1e-9", "100" }, "The location is not a place: the centre is not two decimal numbers" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields.re + " " + c.fields.im + " " + c.fields.pixel + " " + c.fields.limit);
        std::string why;
        const auto place = parseLocation(c.fields, &why);
        EXPECT_EQ(place.has_value(), *c.why == 0);
        EXPECT_EQ(why, c.why);
        if (place) {
            EXPECT_EQ(place->limit, std::stoi(c.fields.limit));
            if (c.pixel) {
                EXPECT_EQ(deepText(place->view.pixel), c.pixel);
            }
        }
    }
}

TEST(DeepExplorer, GoingToAPlaceRendersItAsAMove)
{
    Fixture f;
    f.e.setLimit(50);
    const TIterationWindow start = f.e.state().thisIteration;
    // The exact mode: Copy location's text comes back to the same doubles, through the history.
    f.e.setView({ -0.75 + 400.0 / 512, -0.75 - 400.0 / 512, 0.125 + 300.0 / 512, 0.125 - 300.0 / 512,
        1.0 / 512, 1.0 / 512 });
    const std::string there = f.e.location();
    // From an oblong view, as a drag leaves: the place's square cells are no broken ratio.
    f.e.setView({ start.TopX, start.BottomX, start.TopY, start.BottomY, start.dx, start.dy * 1.5 });
    EXPECT_EQ(f.e.goTo(*parseLocation(*splitLocation(there), nullptr)), "");
    EXPECT_EQ(f.e.state().thisIteration.BottomX, -0.75 - 400.0 / 512);
    EXPECT_EQ(f.e.state().thisIteration.TopY, 0.125 + 300.0 / 512);
    EXPECT_EQ(f.e.viewHistory().size(), std::size_t(1));
    // Past the doubles or the exact limit: refused, nothing changed, the status bar's hint.
    const TIterationWindow before = f.e.state().thisIteration;
    EXPECT_EQ(f.e.goTo(*parseLocation({ "0", "1", "1e-30", "100" }, nullptr)),
        "Too fine for the exact arithmetic: turn on View > Deep zoom");
    EXPECT_EQ(f.rec.panels[StatusPanel::Mode], WallHint);
    EXPECT_EQ(f.e.goTo(*parseLocation({ "0", "1", "1e-3", "601" }, nullptr)),
        "The limit is past 600: turn on View > Deep zoom");
    EXPECT_EQ(f.e.state().thisIteration, before);
    EXPECT_EQ(f.e.state().maxIteration, 49);
    EXPECT_EQ(f.e.viewHistory().size(), std::size_t(1));
    // Deep: the place in every digit, at its limit.
    f.e.setDeep(true);
    const deep::DeepView deepOne = view(SeahorseRe, SeahorseIm, "1e-40");
    EXPECT_EQ(f.e.goTo({ deepOne, 30 }), "");
    EXPECT_TRUE(sameDeepView(f.e.deepView(), deepOne));
    EXPECT_EQ(f.e.deepLimit(), 29);
    EXPECT_EQ(f.e.viewHistory().size(), std::size_t(2));
}

TEST(DeepExplorer, AStopDuringAGoToPutsBackItsLimit)
{
    for (const bool deepOn : { false, true }) {
        SCOPED_TRACE(deepOn);
        Fixture f;
        f.e.setDeep(deepOn);
        f.e.setLimit(50);
        f.e.render();
        const TIterationWindow before = f.e.state().thisIteration;
        const IterationMap map = f.e.state().iterationMap;
        const Bitmap picture = f.e.state().Image1;
        f.onPump = [&](int n) {
            if (n == 40)
                f.e.stop();
        };
        f.pumps = 0;
        EXPECT_EQ(f.e.goTo(LocationFields { "-0.75", "0.1", "1e-4", "300" }), "");
        EXPECT_EQ(f.e.limitInForce(), 49);
        EXPECT_EQ(f.rec.spin, 50);
        EXPECT_EQ(f.e.state().thisIteration, before);
        EXPECT_TRUE(f.e.state().iterationMap == map);
        EXPECT_TRUE(f.e.state().Image1 == picture);
        EXPECT_EQ(f.e.viewHistory().size(), std::size_t(1));
        // Run to its end, the next Go to keeps its limit, and a later Stop leaves it.
        f.onPump = [](int) {};
        EXPECT_EQ(f.e.goTo(LocationFields { "-0.75", "0.1", "1e-4", "300" }), "");
        EXPECT_EQ(f.e.limitInForce(), 299);
        f.onPump = [&](int n) {
            if (n == 40)
                f.e.stop();
        };
        f.pumps = 0;
        f.e.move(Move::ZoomIn, 400, 300);
        EXPECT_EQ(f.e.limitInForce(), 299);
    }
}

TEST(DeepExplorer, ViewFieldsTellTheCellsApart)
{
    const auto real = [](const char *text, long bits = 4000) { return *deep::Real::parse(text, bits); };
    const struct {
        const char *value, *pixel;
        char separator;
        const char *shown;
    } cases[] = {
        { "1.5", "0.005", '.', "1.5" },
        { "0.25", "0.005", ',', "0,25" },
        { "0", "1e-50", '.', "0" },
        { "4e-48", "1e-50", '.', "4E-48" },
        { "-2.5e-20", "1e-40", '.', "-2.5E-20" },
        { "1e-40", "1e-40", '.', "1E-40" },
        // Fifteen digits at least, as the exact fields show, however coarse the spacing.
        { "0.123456789012345678", "0.01", '.', "0.123456789012346" },
        // One digit past the spacing: 31 significant digits at 1e-30.
        { SeahorseRe, "1e-30", '.', "-0.7436438870371587047521915061148" },
        { SeahorseRe, "9.99e-31", '.', "-0.74364388703715870475219150611477" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " at " + c.pixel);
        EXPECT_EQ(viewFieldText(real(c.value), real(c.pixel), c.separator), c.shown);
    }
    // 1 + 3e-1000 at 1e-1000: every digit down to the spacing's tenth.
    EXPECT_EQ(viewFieldText(real("1.0000000000000000000000000000000000000000000000000000003e0") ,
                  real("1e-55"), '.'),
        "1.0000000000000000000000000000000000000000000000000000003");
    const std::string far = viewFieldText(real(("1." + std::string(999, '0') + "3").c_str()), real("1e-1000"), '.');
    EXPECT_EQ(far, "1." + std::string(999, '0') + "3");

    // Neighbouring cells of views past the doubles read differently, each within a tenth of a
    // spacing of its point.
    for (const char *pixel : { "1e-20", "3.7e-51", "1e-300" }) {
        SCOPED_TRACE(pixel);
        const deep::DeepView v = view(SeahorseRe, SeahorseIm, pixel);
        for (long cell : { -400L, -1L, 0L, 399L }) {
            const deep::Real here = deepEdge(v.re, v.pixel, cell);
            const deep::Real there = deepEdge(v.re, v.pixel, cell + 1);
            const std::string a = viewFieldText(here, v.pixel, '.');
            EXPECT_NE(a, viewFieldText(there, v.pixel, '.'));
            deep::Real error = real(a.c_str());
            error -= here;
            deep::Real tenth = v.pixel;
            tenth /= 10;
            EXPECT_LE(compare(error.sign() < 0 ? -error : error, tenth), 0) << a;
        }
    }
}

TEST(DeepExplorer, TheViewFieldsShowTheDeepViewWhileDeepZoomIsOn)
{
    Fixture f;
    const std::string exactTopX = f.rec.field(ViewGroup::This, ViewField::TopX);
    EXPECT_EQ(exactTopX, formatFloat(f.e.state().thisIteration.TopX, '.'));
    f.e.setDeep(true);
    f.e.setLimit(30);
    f.e.setDeepView(view(SeahorseRe, SeahorseIm, "1e-40"));
    f.rec.separator = ',';
    f.e.render();
    // 40 digits past the point, with the locale's separator: doubles would stop at 17.
    const std::string topX = f.rec.field(ViewGroup::This, ViewField::TopX);
    EXPECT_EQ(topX, "-0,74364388703715870475219150611477399996");
    EXPECT_EQ(f.rec.field(ViewGroup::This, ViewField::BottomY), "0,13182590420531197049313205638513899997");
    EXPECT_EQ(f.rec.field(ViewGroup::This, ViewField::dx), "1E-40");
    EXPECT_EQ(f.rec.field(ViewGroup::This, ViewField::dy), "1E-40");
    // A drag's rectangle shows in the next view's fields in as many digits.
    f.e.startSelection(MouseButton::Left, 0, 0);
    f.e.trackPointer(200, 150);
    f.e.finishSelection(MouseButton::Left, 200, 150);
    EXPECT_EQ(f.rec.field(ViewGroup::Next, ViewField::dx), "2,5E-41");
    EXPECT_EQ(f.rec.field(ViewGroup::Next, ViewField::BottomX), "-0,74364388703715870475219150611477400004");
    // Off: the doubles again, as the exact mode writes them.
    f.e.setDeep(false);
    EXPECT_EQ(f.rec.field(ViewGroup::This, ViewField::TopX), formatFloat(f.e.state().thisIteration.TopX, ','));
    EXPECT_EQ(f.rec.field(ViewGroup::Next, ViewField::dx), formatFloat(2.5e-41, ','));
}
