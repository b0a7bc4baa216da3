/*
 * Drives the explorer through renders, stops, resets, filters and throwing handlers, then checks
 * its state and the controls, captions and status texts kept by the recorder. A full render pumps
 * 601 times, once a row, and a test acts in the middle of one by installing onPump, which receives
 * the running count starting at 1. The count runs on from one render to the next, so a test that
 * aims at a row after an earlier render has to set pumps back to 0. Expected pictures come from a
 * fresh fixture or a snapshot, expected counts partly from recomputing the cells.
 */
#include "escape.h"
#include "recorder.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zevok;

namespace {

// The order is TopX, BottomX, TopY, BottomY, dx, dy. The steps must fit the edges of an 801 by 601
// map: 800 * 0.000625 = 0.5 from -1.0 to -0.5, and 600 * 0.000625 = 0.375 from 0.0 to 0.375.
const TIterationWindow Zoom { -0.5, -1.0, 0.375, 0.0, 0.000625, 0.000625 };

// Holds copies, not references, because the render that follows overwrites the explorer's own
// picture and map while the test still needs the old ones.
struct Snapshot {
    Bitmap picture, backup;
    TIterationWindow thisIteration, nextIteration;
    IterationMap map;
    explicit Snapshot(const Explorer &e)
        : picture(e.state().Image1)
        , backup(e.pictureBackup())
        , thisIteration(e.state().thisIteration)
        , nextIteration(e.state().nextIteration)
        , map(e.state().iterationMap)
    {
    }
};

// Compares the explorer with a snapshot taken just before the click. It also needs the render to
// be over, so call it after the stopped call has returned.
void expectRestored(const Explorer &e, const Snapshot &s)
{
    EXPECT_TRUE(e.state().Image1 == s.picture);
    // Checked against the picture on purpose: after a stop the backup and the shown picture have
    // to be the same one.
    EXPECT_TRUE(e.pictureBackup() == s.picture);
    EXPECT_EQ(e.state().thisIteration, s.thisIteration);
    EXPECT_EQ(e.state().nextIteration, s.nextIteration);
    EXPECT_TRUE(e.state().iterationMap == s.map);
    EXPECT_FALSE(e.state().iterating);
}

// Arms a stop for the next render. renderOrStop acts as Stop here because a render is running when
// the hook fires. The hook outlives this call, so k is captured by value and the fixture by
// reference; the fixture has to stay alive as long as its hook.
void stopAtPump(Fixture &f, int k)
{
    // Without this, a fixture that has already rendered would continue at 602 and never meet a k
    // such as 42.
    f.pumps = 0;
    f.onPump = [&f, k](int n) {
        if (n == k)
            f.e.renderOrStop();
    };
}

// A Stop (or a Reset, which acts as one) at row k of a render started by Iterate or by "Itarate
// next iteration", on one thread or several: everything is as it was before the click.
TEST(IterationControl, StopAtRowKPutsEverythingBack)
{
    enum class Start { Iterate, Next };
    struct Case {
        const char *name;
        Start start;
        // A member pointer lets Stop and Reset go through the same hook, so both are held to the
        // same result.
        void (Explorer::*stop)();
        int k;
    } cases[] = {
        { "Iterate, Stop at row 1", Start::Iterate, &Explorer::renderOrStop, 1 },
        { "Iterate, Stop at row 42", Start::Iterate, &Explorer::renderOrStop, 42 },
        { "Iterate, Stop at row 600", Start::Iterate, &Explorer::renderOrStop, 600 },
        { "Iterate, Stop at the last row", Start::Iterate, &Explorer::renderOrStop, 601 },
        { "next view, Stop at row 42", Start::Next, &Explorer::renderOrStop, 42 },
        { "Iterate, Reset at row 10", Start::Iterate, &Explorer::resetView, 10 },
    };
    for (const Case &c : cases)
        for (int threads : { 1, 8, 0 }) {
            // Names the case and thread count in a failure message; the checks inside
            // expectRestored would otherwise look alike for all combinations.
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            Fixture f(threads);
            // A finished render comes first so that there is a real picture and map to lose; on a
            // blank explorer a stop that merely cleared everything would pass too.
            f.e.renderOrStop();
            f.e.setFunction(1); // a Reset must not bring the default view of x^4
            f.e.setView(Zoom); // as a loaded file would set it
            if (c.start == Start::Next)
                f.e.setNextView(Zoom);
            // Taken after the function and views are set and before the click, so the stop must
            // bring back these settings and not those of the first render.
            const Snapshot before(f.e);
            f.pumps = 0;
            f.onPump = [&f, &c](int n) {
                if (n == c.k)
                    (f.e.*c.stop)();
            };
            c.start == Start::Iterate ? f.e.renderOrStop() : f.e.renderNextView();
            expectRestored(f.e, before);
            EXPECT_EQ(f.pumps, c.k); // no row after the stop pumps
            EXPECT_EQ(f.rec.captions[Control::Button1], "&Iterate");
            EXPECT_EQ(f.rec.panels[StatusPanel::Activity], "Idle");
            // The rows left report the stop; a stop in the last row's pump leaves its figures.
            EXPECT_EQ(f.rec.readouts[Readout::Percentage], c.k == 601 ? "100" : "Process Stopped");
            // Progress falls back to 0 when rows were left undone. At k = 601 no row is left to
            // notice the stop, so it stays at 100, although the picture is put back in both cases.
            EXPECT_EQ(f.rec.progress, c.k == 601 ? 100 : 0);
            if (c.start == Start::Next) {
                EXPECT_TRUE(f.rec.enabled[Control::Button2]); // the selection is still pending
            }
        }
}

// The picture a Stop or a press on the picture puts back is the one the last finished render
// showed, with the colours of any recolouring since; never a filter's picture, a drag's
// outline or the rows of a stopped render. Each case ends in a Stop or a press and compares
// the picture with one rendered afresh.
TEST(IterationControl, StopsAndPressesPutBackTheLastRendersPicture)
{
    const Colouring fire { *findShippedPalette("Fire"), false };
    // Renders in a fixture of its own, so nothing done in a case can leak into the expected
    // picture. A null colours keeps the default palette. The bitmap is returned by value and so
    // survives the fixture.
    const auto rendered = [](const Colouring *colours, bool zoomed) {
        Fixture r;
        if (colours)
            r.e.setColouring(*colours);
        if (zoomed)
            r.e.setView(Zoom);
        r.e.render();
        return r.state.Image1;
    };
    // The cases below hold references to these three, so they must be declared first and outlive
    // the table.
    const Bitmap a = rendered(nullptr, false), aFire = rendered(&fire, false),
                 zoom = rendered(nullptr, true);
    // Runs the given render with a stop at its row 42. The count restarts on entry, which lets one
    // case use this twice in a row.
    const auto stopAt42 = [](Fixture &f, const std::function<void()> &render) {
        f.pumps = 0;
        f.onPump = [&f](int n) {
            if (n == 42)
                f.e.stop();
        };
        render();
        // Disarmed so that a later render in the same case is not cut short by this hook.
        f.onPump = [](int) {};
    };
    // Leaves a selection outline on the picture and a pending next view, which the stop case then
    // renders.
    const auto drag = [](Fixture &f) {
        f.e.startSelection(MouseButton::Left, 100, 100);
        f.e.trackPointer(300, 250);
        f.e.finishSelection(MouseButton::Left, 300, 250);
    };
    struct Case {
        const char *name;
        std::function<void(Fixture &)> run;
        // A reference, which spares a copy of a whole picture for each case.
        const Bitmap &expected;
    } cases[] = {
        { "press after a filter",
            [](Fixture &f) {
                f.e.applyFilter(Filter::Blurry);
                f.e.startSelection(MouseButton::Left, 1, 1);
            },
            a },
        { "press after a drag",
            [&](Fixture &f) {
                drag(f);
                f.e.startSelection(MouseButton::Left, 5, 5);
            },
            a },
        { "Stop after a drag",
            [&](Fixture &f) {
                drag(f);
                // The drag drew its outline over the picture before this render began, so saving
                // the shown picture at the start of the render would bring the outline back.
                stopAt42(f, [&f] { f.e.renderNextView(); });
            },
            a },
        { "press after a recolouring and a filter",
            [&](Fixture &f) {
                f.e.setColouring(fire);
                f.e.applyFilter(Filter::ColorBlur);
                f.e.startSelection(MouseButton::Left, 1, 1);
            },
            aFire },
        { "Stop after a recolouring",
            [&](Fixture &f) {
                // The recolouring changes the finished picture without a new render, so the backup
                // must take the new colours too. The render stopped afterwards is of another view
                // and must leave no trace.
                f.e.setColouring(fire);
                f.e.setView(Zoom);
                stopAt42(f, [&f] { f.e.render(); });
            },
            aFire },
        { "Stop of Back after a stopped render",
            [&](Fixture &f) {
                // Zoom is the last render to finish here: the next render is stopped, and so is
                // the Back after it. Both stops must therefore lead to the zoomed picture, not to
                // the default view that Back was heading for.
                f.e.setNextView(Zoom);
                f.e.renderNextView();
                stopAt42(f, [&f] { f.e.render(); });
                stopAt42(f, [&f] { f.e.goBack(); });
            },
            zoom },
        { "press after Back",
            [&](Fixture &f) {
                f.e.setNextView(Zoom);
                f.e.renderNextView();
                // Back runs to its end, so the default view becomes the last finished render again
                // and replaces Zoom in the backup.
                f.e.goBack();
                drag(f);
                f.e.startSelection(MouseButton::Left, 5, 5);
            },
            a },
    };
    for (const Case &c : cases)
        for (int threads : { 1, 0 }) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            Fixture f(threads);
            // Every case starts from a finished render of the default view, the picture held in a.
            f.e.render();
            c.run(f);
            EXPECT_TRUE(f.state.Image1 == c.expected);
            EXPECT_TRUE(f.e.pictureBackup() == c.expected);
        }
}

// A stop must leave the next view pending, so that a second click renders the same view in full.
TEST(IterationControl, AStoppedNextViewRendersAgainToItsEnd)
{
    Fixture f;
    f.e.renderOrStop();
    f.e.setNextView(Zoom);
    const Snapshot before(f.e);
    stopAtPump(f, 42);
    f.e.renderNextView();
    f.onPump = [](int) {};
    f.e.renderNextView();
    EXPECT_EQ(f.e.state().thisIteration, Zoom);
    // Shows that the second click really drew something; the view alone could have been set
    // without a render.
    EXPECT_FALSE(f.e.state().Image1 == before.picture);
    EXPECT_TRUE(f.e.pictureBackup() == f.e.state().Image1);
}

// With no finished render to go back to, the stop returns to the starting state: a blank picture
// and a map of zeros.
TEST(IterationControl, StoppingTheFirstRenderGivesWhiteAndZero)
{
    Fixture f;
    stopAtPump(f, 300);
    f.e.renderOrStop();
    const Bitmap white(PictureWidth, PictureHeight);
    EXPECT_TRUE(f.e.state().Image1 == white);
    EXPECT_TRUE(f.e.state().iterationMap == IterationMap {});
    // The filters become available at the end of the first render, also a stopped one.
    for (Control c : { Control::ImageEnhacement1, Control::InversiveImageEnhancement1,
             Control::Blurry1, Control::ColorBlur1 })
        EXPECT_TRUE(f.rec.enabled[c]);
    EXPECT_FALSE(f.rec.enabled[Control::Button2]); // no next view
}

TEST(IterationControl, ChangeOfFunctionRendersItsDefaultView)
{
    Fixture f;
    f.e.setNextView(Zoom);
    // Switched on by hand, so that the check below can only pass if chooseFunction itself switches
    // it off.
    f.rec.enabled[Control::Button2] = true;
    f.e.chooseFunction(1);
    EXPECT_EQ(f.e.state().thisIteration, *f.e.defaultView(1));
    EXPECT_EQ(f.e.state().nextIteration, TIterationWindow {});
    EXPECT_FALSE(f.rec.enabled[Control::Button2]);
    EXPECT_EQ(f.e.state().log[0], "Drawing Mandelbrot4 f(x) = f(x-1)^4 + c");
    EXPECT_EQ(f.e.state().log[3], "Bottom X :-2");
    // This is the middle cell of the map. Its orbit does not escape, and such a cell holds one
    // more than the limit: 99 + 1 = 100.
    EXPECT_EQ(f.e.state().iterationMap[400][300], 100);
}

TEST(IterationControl, NoFunctionSelectedRendersNothing)
{
    Fixture f;
    f.e.chooseFunction(-1);
    EXPECT_TRUE(f.e.state().log.empty());
    EXPECT_EQ(f.e.state().thisIteration, *f.e.defaultView(0)); // left unchanged
    EXPECT_TRUE(f.e.state().Image1 == Bitmap(PictureWidth, PictureHeight));
    EXPECT_EQ(f.pumps, 0);
    // Compared in order and letter for letter. The second pair shows that the render's frame opens
    // and closes even though no row is computed.
    const std::vector<std::string> status
        = { "Drawing Graient", "Idle", "Computing fractal", "Idle" };
    EXPECT_EQ(f.rec.statusHistory, status);
    EXPECT_TRUE(f.rec.enabled[Control::Blurry1]); // the gating still ran
}

// The first call inside the pump stops the outer render, the second starts a complete render
// within that same pump. The outer one resumes only after the nested one has finished.
TEST(IterationControl, SecondClickInTheSamePumpRendersNested)
{
    Fixture reference;
    reference.e.renderOrStop();

    Fixture f;
    f.onPump = [&f](int n) {
        if (n == 5) {
            f.e.renderOrStop(); // Stop
            f.e.renderOrStop(); // finds iterating clear: a new render
        }
    };
    f.e.renderOrStop();
    // Five pumps of the outer render and 601 of the nested one, 606 in all. The count goes on from
    // 6 in the nested render, so the hook does not fire a second time.
    EXPECT_EQ(f.pumps, 5 + 601);
    EXPECT_TRUE(f.e.state().Image1 == reference.e.state().Image1);
    // The outer render ends as a stopped one after the nested render has finished, and must not
    // put its older picture back over the new one.
    EXPECT_TRUE(f.e.pictureBackup() == f.e.state().Image1);
    EXPECT_TRUE(f.e.state().iterationMap == reference.e.state().iterationMap);
    EXPECT_EQ(f.e.state().log.size(), 16u);
    EXPECT_EQ(f.rec.readouts[Readout::Percentage],
        "Process Stopped"); // the outer render reports its stop last
    EXPECT_FALSE(f.e.state().iterating);
}

TEST(IterationControl, EnabledStates)
{
    Fixture f;
    std::map<Control, bool> during;
    // Copies the whole map during the first row, since the end of the render changes the
    // recorder's own map.
    f.onPump = [&](int n) {
        if (n == 1)
            during = f.rec.enabled;
    };
    f.e.renderOrStop();
    EXPECT_FALSE(during[Control::Button2]);
    EXPECT_FALSE(during[Control::ComboBox1]);
    EXPECT_FALSE(during[Control::ColorSetting1]);
    EXPECT_FALSE(during[Control::Open1]);
    EXPECT_TRUE(during[Control::Button1]);
    EXPECT_TRUE(during[Control::Button3]);
    EXPECT_TRUE(during[Control::Button4]);
    for (Control c : { Control::Back1, Control::Forward1, Control::ZoomIn1, Control::ZoomOut1 })
        EXPECT_FALSE(during[c]) << int(c);
    // With one view in the history there is nothing to go back or forward to.
    for (auto [c, on] : f.rec.enabled)
        EXPECT_EQ(on, c != Control::Button2 && c != Control::Back1 && c != Control::Forward1)
            << int(c);

    // Calls the two gating steps directly, without a render, to see what each does alone. Unlike
    // the end of a render with no selection, activeall turns Button2 on.
    zevok::ExplorerAccess::inactiveall(f.e);
    for (Control c : { Control::Button1, Control::Button2, Control::Button3, Control::Button4,
             Control::ComboBox1, Control::ColorSetting1, Control::Open1, Control::ZoomIn1,
             Control::ZoomOut1 })
        EXPECT_FALSE(f.rec.enabled[c]) << int(c);
    zevok::ExplorerAccess::activeall(f.e);
    for (auto [c, on] : f.rec.enabled)
        EXPECT_EQ(on, c != Control::Back1 && c != Control::Forward1) << int(c); // Button2 too
}

TEST(IterationControl, LimitChangeAppliesToTheRowsAfterIt)
{
    for (int threads : RenderThreadCounts) {
        SCOPED_TRACE(threads);
        Fixture f(threads);
        const int k = 250;
        f.onPump = [&](int n) {
            // The hook runs after row 249, counted from 0, is finished: pump 250 belongs to the
            // 250th row. Rows 0 to 249 keep the old limit and the new one holds from row 250.
            if (n == k)
                f.e.setLimit(21);
        };
        f.e.renderOrStop();
        const TIterationWindow v = f.e.state().thisIteration;
        double im = v.BottomY;
        // Counted and checked once at the end, since an expectation for each of the 801 * 601 =
        // 481401 cells could flood the output.
        int mismatches = 0;
        for (int r = 0; r <= 600; ++r) {
            const int limit = r < k ? 99 : 20;
            double re = v.BottomX;
            for (int x = 0; x <= 800; ++x) {
                // Rows are computed from the bottom up but stored from the top down, so r = 0 is
                // map row 600.
                mismatches += f.e.state().iterationMap[x][600 - r] != escapeCount<2>(re, im, limit);
                // The coordinate is a running sum, added in long double and rounded to double at
                // each step. Writing it as BottomX + x * dx would round differently and could
                // change the count of a cell near the boundary.
                re = double((long double)re + v.dx);
            }
            im = double((long double)im + v.dy);
        }
        EXPECT_EQ(mismatches, 0);
        // Map row 300 is r = 300, so this cell was computed under the lowered limit, and it still
        // takes the table's last colour.
        EXPECT_EQ(f.e.state().Image1.pixel(500, 300), f.e.state().gradientTable[600]);
        EXPECT_EQ(f.e.state().maxIteration, 20); // a Stop would not restore the limit either
        // The spin box shows the limit as the user gives it, 21, while maxIteration holds one
        // less, 20.
        EXPECT_EQ(f.rec.spin, 21);
    }
}

// The window knows a long operation runs from these calls alone: they come in pairs around
// every render and filter, nested ones inside, and every pump lies inside one.
TEST(IterationControl, OperationsStartAndFinishInPairs)
{
    struct Case {
        const char *name;
        std::function<void(Fixture &)> run;
        std::vector<std::string> want;
    } cases[] = {
        { "render", [](Fixture &f) { f.e.renderOrStop(); }, { "+render", "-render" } },
        { "next view",
            [](Fixture &f) {
                f.e.setNextView(Zoom);
                f.e.renderNextView();
            },
            { "+render", "-render" } },
        { "stopped at row 42",
            [](Fixture &f) {
                stopAtPump(f, 42);
                f.e.renderOrStop();
            },
            { "+render", "-render" } },
        { "nested render",
            [](Fixture &f) {
                f.onPump = [&f](int n) {
                    if (n == 5) {
                        f.e.renderOrStop();
                        f.e.renderOrStop();
                    }
                };
                f.e.renderOrStop();
            },
            { "+render", "+render", "-render", "-render" } },
        { "no function selected: the frame without rows",
            [](Fixture &f) { f.e.chooseFunction(-1); }, { "+render", "-render" } },
        { "filter", [](Fixture &f) { f.e.applyFilter(Filter::Blurry); }, { "+filter", "-filter" } },
    };
    for (const Case &c : cases)
        for (int threads : RenderThreadCounts) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            Fixture f(threads);
            int outside = 0;
            // Replaces the recorder's hook, so it has to advance the count and call f.onPump
            // itself; otherwise the hooks that the cases install would not run.
            f.rec.onPump = [&] {
                int depth = 0;
                // Derives the nesting depth from the calls so far: a start adds 1, a finish takes
                // 1 away. After +render, +render, -render the depth is 1, so a pump there still
                // lies inside an operation.
                for (const std::string &o : f.rec.operations)
                    depth += o[0] == '+' ? 1 : -1;
                outside += depth < 1;
                f.onPump(++f.pumps);
            };
            c.run(f);
            EXPECT_EQ(f.rec.operations, c.want);
            EXPECT_EQ(outside, 0);
        }
}

// An error in the middle of a render or a filter (a failed allocation, a store that throws in
// a nested handler) ends it, and its frame is closed all the same: nothing stays busy or gated.
TEST(IterationControl, AnErrorInTheMiddleClosesTheFrame)
{
    // A type of its own, so that EXPECT_THROW accepts this error and not some other runtime_error
    // raised along the way.
    struct Failure : std::runtime_error {
        Failure()
            : std::runtime_error("disk full")
        {
        }
    };
    struct Case {
        const char *name;
        std::function<void(Fixture &)> run;
        int at; // the pump that throws
        std::vector<std::string> want;
    } cases[] = {
        { "render", [](Fixture &f) { f.e.renderOrStop(); }, 42, { "+render", "-render" } },
        { "next view",
            [](Fixture &f) {
                f.e.setNextView(Zoom);
                f.e.renderNextView();
            },
            300, { "+render", "-render" } },
        { "a render nested in a render",
            [](Fixture &f) {
                // Installs its own hook in place of the common one, whose 0 matches no pump
                // because the count starts at 1. Pump 5 starts the nested render, so pump 50 is
                // its 45th row; the error passes through both renders, and both must report their
                // finish.
                f.onPump = [&f](int n) {
                    if (n == 5) {
                        f.e.renderOrStop();
                        f.e.renderOrStop();
                    }
                    if (n == 50)
                        throw Failure();
                };
                f.e.renderOrStop();
            },
            0, { "+render", "+render", "-render", "-render" } },
        { "blur", [](Fixture &f) { f.e.applyFilter(Filter::Blurry); }, 100,
            { "+filter", "-filter" } },
        { "enhancement", [](Fixture &f) { f.e.applyFilter(Filter::AutomaticEnhancement); }, 1,
            { "+filter", "-filter" } },
    };
    for (const Case &c : cases)
        for (int threads : RenderThreadCounts) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            Fixture f(threads);
            // Set before run, so that a case can replace it.
            f.onPump = [&c](int n) {
                if (n == c.at)
                    throw Failure();
            };
            EXPECT_THROW(c.run(f), Failure);
            EXPECT_EQ(f.rec.operations, c.want);
            EXPECT_FALSE(f.e.state().iterating);
            EXPECT_EQ(f.rec.panels[StatusPanel::Activity], "Idle");
            EXPECT_EQ(f.rec.captions[Control::Button1], "&Iterate");
            for (Control k : { Control::Button1, Control::Button3, Control::Button4,
                     Control::ComboBox1, Control::ColorSetting1, Control::Open1 })
                EXPECT_TRUE(f.rec.enabled[k]) << int(k);
            // The next render runs as any other.
            f.onPump = [](int) {};
            // Drops the entries of the failed operation, so that the comparison below sees the new
            // render alone.
            f.rec.operations.clear();
            // A case may have left another view in force; the cell checked at the end is known for
            // the default view only.
            f.e.setView(*f.e.defaultView(0));
            f.e.renderOrStop();
            EXPECT_EQ(f.rec.operations, (std::vector<std::string> { "+render", "-render" }));
            // One more than the limit of 99: the cell does not escape, and the new render did
            // reach it.
            EXPECT_EQ(f.e.state().iterationMap[500][300], 100);
        }
}

} // namespace
