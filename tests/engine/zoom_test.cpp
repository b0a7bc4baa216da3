/*
 * Checks how pointer events on the 800 x 600 picture become the next view. A press sets the
 * anchor, moves fit the opposite corner to 4:3 and invert an outline into the image, and the
 * release turns the rectangle into nextIteration. Except for the aspect rule, which is called
 * directly, each test builds its own Fixture, drives f.e, and reads results from f.e.state() or
 * from what f.rec collected of controls, fields, panels and cursor.
 */
#include "recorder.h"

#include <gtest/gtest.h>

using namespace zevok;

namespace {

TEST(Zoom, AspectRule)
{
    // The rule lengthens the side that is too short for 4:3 and keeps the drag's direction: from
    // (100,100) to (20,90) the width 80 needs a height of 60, so y becomes 40. A height of 0 grows
    // downwards. Halves round to the even number in either direction: 6 wide needs 4.5, which
    // gives 4, so y is 14 going down and 6 going up.
    struct Case {
        const char *name;
        int ax, ay, x, y, wantX, wantY;
    } cases[] = {
        { "horizontal", 100, 100, 200, 100, 200, 175 },
        { "vertical", 100, 100, 100, 190, 220, 190 },
        { "up-left, too wide", 100, 100, 20, 90, 20, 40 },
        { "up-left, too tall", 100, 100, 90, 20, 100 - 107, 20 },
        { "exact 4:3", 0, 0, 400, 300, 400, 300 },
        { "tie 1.5 -> 2", 10, 10, 12, 10, 12, 12 },
        { "tie 4.5 -> 4", 10, 10, 16, 10, 16, 14 },
        { "tie upwards", 10, 10, 16, 9, 16, 6 },
        { "no movement", 50, 60, 50, 60, 50, 60 },
        { "outside the picture", 700, 500, 900, 650, 900, 650 },
        { "outside, pushed further", 700, 500, 900, 520, 900, 650 },
    };
    for (const auto &c : cases) {
        int x = c.x, y = c.y;
        applyAspectRule(c.ax, c.ay, x, y);
        EXPECT_EQ(x, c.wantX) << c.name;
        EXPECT_EQ(y, c.wantY) << c.name;
    }
}

void drag(Fixture &f, int ax, int ay, int x, int y)
{
    f.e.startSelection(MouseButton::Left, ax, ay);
    f.e.trackPointer(x, y);
    f.e.finishSelection(MouseButton::Left, x, y);
}

TEST(Zoom, NextViewOfAKnownRectangle)
{
    Fixture f;
    drag(f, 600, 450, 200, 150); // dragged up-left: the corners are exchanged
    // A pixel of the starting view spans 0.005, so the 400 x 300 rectangle covers 2 by 1.5. Spread
    // over 800 x 600 pixels, that gives steps of 0.0025. TopX is the right edge here, the larger
    // of the two x values.
    EXPECT_EQ(
        f.e.state().nextIteration, (TIterationWindow { 0.5, -1.5, 0.75, -0.75, 0.0025, 0.0025 }));
    EXPECT_EQ(f.e.state().anchorX, 200);
    EXPECT_EQ(f.e.state().cornerY, 450);
    EXPECT_TRUE(f.rec.enabled[Control::Button2]);
    EXPECT_EQ(f.rec.field(ViewGroup::Next, ViewField::TopX), "0.5");
    EXPECT_EQ(f.rec.field(ViewGroup::Next, ViewField::dx), "0.0025");
    EXPECT_EQ(f.rec.cursor, PictureCursor::Default);
}

TEST(Zoom, ClickWithoutMovementIsAnEmptySelection)
{
    Fixture f;
    f.e.startSelection(MouseButton::Left, 400, 300);
    f.e.finishSelection(MouseButton::Left, 400, 300);
    const TIterationWindow &n = f.e.state().nextIteration;
    EXPECT_EQ(n.TopX, n.BottomX);
    EXPECT_EQ(n.BottomX, -0.5);
    EXPECT_EQ(n.TopY, n.BottomY);
    EXPECT_EQ(n.dx, 0);
    EXPECT_EQ(n.dy, 0);
    EXPECT_TRUE(f.rec.enabled[Control::Button2]);
}

TEST(Zoom, DragBeyondThePictureExtendsTheView)
{
    Fixture f;
    drag(f, 700, 500, 900, 520);
    // The corner is not clamped to the picture: 200 across needs 150 down, so y goes from 520 to
    // 650, past the last row.
    EXPECT_EQ(f.e.state().cornerX, 900);
    EXPECT_EQ(f.e.state().cornerY, 650);
    EXPECT_GT(f.e.state().nextIteration.TopX, f.e.state().thisIteration.TopX);
    EXPECT_LT(f.e.state().nextIteration.BottomY, f.e.state().thisIteration.BottomY);
}

TEST(Zoom, OnlyTheLeftButtonStartsAndAnyButtonEnds)
{
    Fixture f;
    f.e.startSelection(MouseButton::Right, 10, 10);
    f.e.startSelection(MouseButton::Middle, 10, 10);
    EXPECT_FALSE(f.e.state().selecting);
    f.e.startSelection(MouseButton::Left, 100, 100);
    f.e.trackPointer(180, 160);
    f.e.finishSelection(MouseButton::Right, 180, 160);
    EXPECT_FALSE(f.e.state().selecting);
    // Copied, not referenced, so that the comparison below would notice a change made by the later
    // events.
    const TIterationWindow n = f.e.state().nextIteration;
    f.e.trackPointer(300, 300);
    f.e.finishSelection(MouseButton::Left, 300, 300); // does nothing more
    EXPECT_EQ(f.e.state().nextIteration, n);
    // 80 x 60 is already 4:3, so the corner stayed where the pointer was.
    EXPECT_EQ(f.e.state().cornerX, 180);
}

TEST(Zoom, PressRefusedWhileIterating)
{
    Fixture f;
    f.state.iterating = true;
    f.e.startSelection(MouseButton::Left, 10, 10);
    EXPECT_FALSE(f.e.state().selecting);
}

TEST(Zoom, OutlineInvertsEachPixelOnceAndTwiceRestores)
{
    Fixture f;
    f.e.renderOrStop();
    // A copy is needed because the outline is drawn into Image1 itself.
    const Bitmap rendered = f.e.state().Image1;
    f.e.startSelection(MouseButton::Left, 100, 100);
    f.e.trackPointer(200, 175);
    int inverted = 0, other = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const TColor now = f.e.state().Image1.pixel(x, y), was = rendered.pixel(x, y);
            if (now == was)
                continue;
            (now == (was ^ 0x00FFFFFF) ? inverted : other)++;
            // The right and bottom edges are exclusive: a corner at (200,175) puts the last
            // outline pixels at x 199 and y 174.
            const bool onBorder = (x == 100 || x == 199 || y == 100 || y == 174) && x >= 100
                && x <= 199 && y >= 100 && y <= 174;
            EXPECT_TRUE(onBorder) << x << "," << y;
        }
    // The four corner pixels belong to two sides each but must be inverted once, hence 350 - 4 =
    // 346. A second inversion would restore them and leave gaps.
    EXPECT_EQ(inverted, 2 * (100 + 75) - 4);
    EXPECT_EQ(other, 0);
    f.e.trackPointer(100, 100); // erases the outline and draws an empty one
    EXPECT_TRUE(f.e.state().Image1 == rendered);
    f.e.trackPointer(200, 175);
    f.e.finishSelection(MouseButton::Left, 200, 175);
    f.e.startSelection(MouseButton::Left, 5, 5); // a new press takes the outline off
    EXPECT_TRUE(f.e.state().Image1 == rendered);
}

TEST(Zoom, Readouts)
{
    Fixture f;
    f.e.trackPointer(10, 10);
    EXPECT_EQ(f.rec.panels[StatusPanel::Position], "(10,10)");
    EXPECT_EQ(f.rec.panels[StatusPanel::Colour], "RGB: (255,255,255)"); // blank surface
    EXPECT_EQ(f.rec.panels[StatusPanel::Count], "0"); // zeroed map
    EXPECT_EQ(f.rec.cursor, PictureCursor::Cross);

    f.e.renderOrStop();
    f.e.trackPointer(500, 300);
    EXPECT_EQ(f.rec.panels[StatusPanel::Count], "100");
    EXPECT_EQ(f.rec.panels[StatusPanel::Colour], "RGB: (254,254,254)");
    // Column 0, row 0 and column 801 have no count to show, so the panel keeps the 100 from the
    // move before.
    for (auto [x, y] : { std::pair { 0, 300 }, std::pair { 300, 0 }, std::pair { 801, 5 } }) {
        f.e.trackPointer(x, y);
        EXPECT_EQ(f.rec.panels[StatusPanel::Count], "100") << x << "," << y;
    }
    f.e.trackPointer(-3, 900);
    EXPECT_EQ(f.rec.panels[StatusPanel::Position], "(-3,900)");
    EXPECT_EQ(f.rec.panels[StatusPanel::Colour], "RGB: (255,255,255)");
    f.e.trackPointer(800, 600); // inside the map, outside the picture
    // The map is indexed column first and reaches 800 and 600 inclusive, one beyond the picture's
    // last pixel (799,599).
    EXPECT_EQ(f.rec.panels[StatusPanel::Count], std::to_string(f.e.state().iterationMap[800][600]));
}

} // namespace
