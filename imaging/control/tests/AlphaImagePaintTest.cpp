// The alpha image control's sizing, painting and hit testing: the picture's box for every sizing
// method, rotated boxes, AutoSize, headless renders of the scale methods and effects compared with
// a reviewed picture, the hit area that follows the visible pixels, the mask and mirror transforms
// kept in the pixels, and the buttons reported by Click.
//
// The render comparison allows small differences per pixel (blending and rounding); run with
// LANTRIX_UPDATE_GOLDEN=1 to rewrite the reviewed picture after an intended change, and look at
// it before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "AlphaImageFixture.h"
#include "imaging/PixelBudget.h"
#include "platform/display/TestDriver.h"

namespace lantrix::testing {
namespace {

using platform::display::WindowPicture;
namespace driver = platform::display;

// A 40 x 30 picture: the four quadrant colours inside an ellipse, transparent around it.
Picture badge() {
    Picture rows = quadrants(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const double dx = (x - 19.5) / 20.0, dy = (y - 14.5) / 15.0;
            // The ellipse is centred at (19.5, 14.5) with radii 20 and 15, so it reaches all four
            // edges. Pixel (0, 14) gives about 0.95 and keeps its colour; corner (0, 0) gives
            // about 1.89 and is cleared.
            if (dx * dx + dy * dy > 1) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = Bgra{};
        }
    return rows;
}

// Returns the members of the saved properties without braces, as Placement::bag wants them. Props
// is already among them, so settings must not name it again; callers with their own Props build
// the bag themselves.
std::string badgeBag(const std::string& settings) {
    return bytesMember("Image", pngOf(badge())) + R"(, "Props": 1)" + (settings.empty() ? "" : ", " + settings);
}

class AlphaImagePaint : public AlphaImageTest {};

// Loads a picture under each sizing method and compares the box that layout() works out: the
// scaled size, the place inside the control, the diagonal and whether the picture is at its own
// size.
TEST_F(AlphaImagePaint, ThePicturesBoxForEverySizingMethod) {
    struct Case {
        const char* name;
        int controlWidth, controlHeight;
        Picture picture;
        std::string settings;
        P_BVAlphaImage::Layout expected;
    };
    // Fit takes the smaller ratio: 50 / 32 makes the disc 50 x 50, centred at (100 - 50) / 2 = 25.
    // A picture larger than the control starts at 0, not at a negative offset. Rotated boxes count
    // by the diagonal: 30 x 40 has 50, fit doubles it to 100 and the size to 60 x 80. For the
    // rotated fixed size the offsets come from the size itself: (100 - 90) / 2 = 5, and (100 -
    // 120) / 2 is raised to 0.
    const std::vector<Case> cases = {
        {"an icon at its own size", 32, 32, disc(32, 32), "", {32, 32, 0, 0, 0, true}},
        {"fit", 100, 50, disc(32, 32), R"("Scaler": 0)", {50, 50, 25, 0, 0, false}},
        {"stretch", 100, 50, disc(32, 32), R"("Scaler": 1)", {100, 50, 0, 0, 0, false}},
        {"shrink only", 100, 50, disc(32, 32), R"("Scaler": 2)", {32, 32, 34, 9, 0, true}},
        {"actual size", 100, 50, disc(32, 32), R"("Scaler": 3)", {32, 32, 34, 9, 0, true}},
        {"actual size of a larger picture", 50, 50, disc(200, 100), R"("Scaler": 3)", {200, 100, 0, 0, 0, true}},
        {"a method above 4 is fixed", 100, 50, disc(32, 32), R"("Scaler": 9)", {0, 0, 50, 25, 0, false}},
        {"a negative method fits", 100, 50, disc(32, 32), R"("Scaler": -2)", {50, 50, 25, 0, 0, false}},
        {"fixed size", 100, 50, disc(32, 32), R"("Scaler": 4, "ScaleCx": 20, "ScaleCy": 10)", {20, 10, 40, 20, 0, false}},
        {"rotated, fit", 100, 100, disc(30, 40), R"("Props": 257)", {60, 80, 0, 0, 100, false}},
        {"rotated, shrink only", 100, 100, disc(30, 40), R"("Props": 257, "Scaler": 2)", {30, 40, 25, 25, 50, false}},
        {"rotated, fixed", 100, 100, disc(30, 40), R"("Props": 257, "Scaler": 4, "ScaleCx": 90, "ScaleCy": 120)",
         {90, 120, 5, 0, 150, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bag = bytesMember("Image", pngOf(c.picture));
        // Adds the usual Props only when the case brings none, so the member appears once in the
        // JSON.
        if (c.settings.find("Props") == std::string::npos) bag += R"(, "Props": 1)";
        if (!c.settings.empty()) bag += ", " + c.settings;
        load({10, 10, c.controlWidth, c.controlHeight, bag});
        const P_BVAlphaImage::Layout l = controlA().layout();
        EXPECT_EQ(l.scaleCx, c.expected.scaleCx);
        EXPECT_EQ(l.scaleCy, c.expected.scaleCy);
        EXPECT_EQ(l.imageLeft, c.expected.imageLeft);
        EXPECT_EQ(l.imageTop, c.expected.imageTop);
        // An expected diagonal of 0 means it is not compared; the cases without rotation leave it
        // open.
        if (c.expected.imageDiagonal) {
            EXPECT_EQ(l.imageDiagonal, c.expected.imageDiagonal);
        }
        EXPECT_EQ(l.actualSize, c.expected.actualSize);
        // The next pass loads a new design into the same form object, so this one has to be taken
        // down first.
        form.Unload();
    }
}

TEST_F(AlphaImagePaint, ImageScalesForATargetAndWithoutAPicture) {
    load({10, 10, 32, 32, std::nullopt});
    // Arbitrary starting values that show whether the call writes to them.
    std::int32_t w = 7, h = 9;
    controlA().GetImageScales(w, h, 2, 20, 20, true);
    EXPECT_EQ(w, 7) << "no picture: untouched";
    EXPECT_EQ(h, 9);
    ASSERT_TRUE(controlA().LoadImage_FromArray(pngOf(disc(30, 40))));
    struct Case {
        std::int32_t method, width, height;
        bool rotated;
        std::int32_t expectedWidth, expectedHeight;
    };
    // The 30 x 40 picture has a diagonal of 50. Rotated into 20 x 20 the factor is 20 / 50, giving
    // 12 x 16; into 100 x 100, method 2 does not enlarge and keeps 30 x 40, while method 1 doubles
    // it to 60 x 80, keeping proportions when rotated. Method 0 without rotation takes the smaller
    // of 60 / 30 and 60 / 40, giving 45 x 60. Method 3 ignores the target.
    for (const Case& c : std::vector<Case>{{2, 20, 20, true, 12, 16},
                                           {2, 100, 100, true, 30, 40},
                                           {1, 100, 100, true, 60, 80},
                                           {3, 10, 10, true, 30, 40},
                                           {0, 60, 60, true, 36, 48},
                                           {0, 60, 60, false, 45, 60},
                                           {2, 60, 60, false, 30, 40},
                                           {1, 61, 17, false, 61, 17}}) {
        SCOPED_TRACE(::testing::Message() << "method " << c.method << " target " << c.width << "x" << c.height);
        controlA().GetImageScales(w, h, c.method, c.width, c.height, c.rotated);
        EXPECT_EQ(w, c.expectedWidth);
        EXPECT_EQ(h, c.expectedHeight);
    }
}

TEST_F(AlphaImagePaint, AutoSizeGivesTheControlThePicturesSize) {
    load({10, 10, 100, 100, std::nullopt});
    // A new control has AutoSize on; the rest of the test depends on it.
    ASSERT_TRUE(controlA().AutoSize());
    controlA().setScaleMethod(3);
    ASSERT_TRUE(controlA().LoadImage_FromArray(pngOf(disc(30, 40))));
    // The host's sizes are in twips, 15 to the pixel, as in the form's design.
    EXPECT_EQ(form.imgA.Width(), 30 * 15);
    EXPECT_EQ(form.imgA.Height(), 40 * 15);
    EXPECT_EQ(controlA().layout().imageLeft, 0);
    // The diagonal of 30 x 40 is 50. The control is resized as soon as Rotates is set, without a
    // rotation having been written, so the size does not wait for an angle.
    controlA().setRotates(true);
    EXPECT_EQ(form.imgA.Width(), 50 * 15) << "a rotating picture gets its diagonal";
    EXPECT_EQ(form.imgA.Height(), 50 * 15);
}

// ---- Renders ------------------------------------------------------------------------------------

// The form around the control at (10, 10): a 120 x 80 cell.
WindowPicture cellOf(const WindowPicture& form) {
    // The cell leaves a margin of 10 pixels around a 100 x 60 control at (10, 10), so anything
    // painted past the control's edges would show. The second control starts at x = 200 and stays
    // outside.
    WindowPicture cell;
    cell.width = 120;
    cell.height = 80;
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            cell.pixels.push_back(x < form.width && y < form.height ? form.pixels[static_cast<std::size_t>(y * form.width + x)] : 0);
    return cell;
}

// Renders each scenario into its own cell of one sheet and compares the sheet with the stored
// picture, or rewrites that picture when asked to.
TEST_F(AlphaImagePaint, ScaleMethodsAndEffectsMatchTheReviewedPicture) {
    struct Scenario {
        const char* name;
        std::string settings;
    };
    // The position in this list decides the cell. Inserting or reordering scenarios moves the
    // cells after them, and the stored picture then has to be rewritten.
    const std::vector<Scenario> scenarios = {
        {"fit", ""},
        {"stretch", R"("Scaler": 1)"},
        {"shrink only", R"("Scaler": 2)"},
        {"fixed 60 x 20", R"("Scaler": 4, "ScaleCx": 60, "ScaleCy": 20)"},
        {"rotated 30 degrees", R"("Props": 257, "Angle": 30)"},
        {"mirrored both ways", R"("Mirror": 3)"},
        {"gray", R"("GrayScale": 0)"},
        {"half opaque", R"("Opacity": 50)"},
        {"inverted", R"("Props": 65)"},
        {"shadow drawn at each paint", R"("Scaler": 2, "Props": 129, "ShadowDepth": 3, "ShadowX": 4, "ShadowY": 4)"},
        {"prebuilt shadow of a stretched picture", R"("Scaler": 1, "Props": 129, "ShadowColor": 8388608)"},
        {"redraw buffer, rotated", R"("Props": 265, "Angle": -60)"},
    };
    const int columns = 4;
    WindowPicture sheet;
    sheet.width = 120 * columns;
    // Rounded up to whole rows: 12 scenarios in 4 columns give (12 + 3) / 4 = 3 rows, a sheet of
    // 480 x 240.
    sheet.height = 80 * static_cast<int>((scenarios.size() + columns - 1) / columns);
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width * sheet.height), 0);
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        SCOPED_TRACE(scenarios[i].name);
        std::string bag = badgeBag("");
        // badgeBag has already put in Props, so a scenario with its own starts again from a bag
        // holding only the picture.
        if (scenarios[i].settings.find("Props") != std::string::npos) bag = bytesMember("Image", pngOf(badge()));
        if (!scenarios[i].settings.empty()) bag += ", " + scenarios[i].settings;
        load({10, 10, 100, 60, bag});
        const WindowPicture cell = cellOf(driver::renderWindow(form.hWnd()));
        // Scenario 6, for example, is in column 2 of row 1, so its cell starts at (240, 80).
        const int ox = static_cast<int>(i % columns) * 120, oy = static_cast<int>(i / columns) * 80;
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x)
                sheet.pixels[static_cast<std::size_t>((oy + y) * sheet.width + ox + x)] =
                    cell.pixels[static_cast<std::size_t>(y * cell.width + x)];
        form.Unload();
    }

    const std::string golden = std::string(LANTRIX_TEST_DATA) + "/alpha-image-renders.png";
    // It is enough that the variable is set, whatever its value. The skip ends the test there, so
    // a run that rewrites the picture is not reported as a passed comparison.
    if (std::getenv("LANTRIX_UPDATE_GOLDEN")) {
        ASSERT_TRUE(driver::writePng(sheet, golden));
        GTEST_SKIP() << "rewrote " << golden;
    }
    const WindowPicture stored = driver::readPng(golden);
    // Asserted before the loop because the stored pixels are indexed by the sheet's pixel count.
    ASSERT_EQ(stored.width, sheet.width);
    ASSERT_EQ(stored.height, sheet.height);
    int differing = 0;
    for (std::size_t p = 0; p < sheet.pixels.size(); ++p) {
        const std::uint32_t a = sheet.pixels[p], b = stored.pixels[p];
        // The three low bytes of a pixel are compared and the top one is left out. The break
        // counts a pixel once however many of its colours differ by more than 6; up to 20 of the
        // sheet's 115,200 pixels may do so.
        for (int shift : {0, 8, 16}) {
            const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
            if (d > 6) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_LE(differing, 20) << "pixels differing from " << golden;
}

TEST_F(AlphaImagePaint, APaintMissingThePicturesBoxDrawsNothing) {
    load({10, 10, 100, 60, badgeBag(R"("Scaler": 3)")});
    const WindowPicture before = driver::renderWindow(form.hWnd());
    // The picture lies at (30, 15) to (70, 45) of the control: its middle shows it.
    EXPECT_NE(before.at(10 + 50, 10 + 30), RGB(255, 255, 255));
    // (5, 5) of the control is left of and above the picture's box, so the form's white shows
    // through.
    EXPECT_EQ(before.at(10 + 5, 10 + 5), RGB(255, 255, 255));
}

TEST_F(AlphaImagePaint, ASavedSizeFarBeyondTheControlCostsOnlyWhatTheControlShows) {
    // A fixed size of 800 x 800 in a 64 x 64 control, under a budget of 1 megapixel: the scaled
    // copy and its shadow each fit, together they do not. The control shows the top-left of the
    // picture scaled to that size (made only where it shows), keeps no shadow, and a rotation
    // turns only what the control shows. 11,000 x 11,000 under the default budget: the same.
    const Picture picture = Gradient(40, 30);
    // The same library scales the whole picture to 800 x 800 here, before any budget is set, to
    // give the pixels the control has to match exactly.
    cAlphaDIB reference;
    Fill(reference, picture);
    reference.HighQualityInterpolation(true);
    std::unique_ptr<cAlphaDIB> scaled;
    reference.CopyImageTo(scaled, 800, 800);
    ASSERT_TRUE(scaled);
    const Picture topLeft = Read(*scaled);

    struct Case {
        const char* name;
        std::uint64_t budget;
        std::int32_t size;
        std::int32_t props;
    };
    // The budget counts bytes: 4 << 20 is 4,194,304. A copy of 800 x 800 at 4 bytes a pixel takes
    // 2,560,000, so two of them do not fit. At 11,000 x 11,000 one copy alone would take
    // 484,000,000.
    for (const Case& c : {Case{"a budget of 1 megapixel", 4u << 20, 800, 0x81},
                          Case{"rotated, a budget of 1 megapixel", 4u << 20, 800, 0x181},
                          Case{"the default budget", 0, 11000, 0x81}}) {
        SCOPED_TRACE(c.name);
        const ScopedImageByteBudget budget(c.budget);
        const std::string size = std::to_string(c.size);
        // The angle is saved only for the case whose Props contain 0x100, the same bit that picks
        // the check made after the render.
        load({10, 10, 64, 64,
              bytesMember("Image", pngOf(picture)) + R"(, "Scaler": 4, "ScaleCx": )" + size + R"(, "ScaleCy": )" + size +
                  R"(, "Props": )" + std::to_string(c.props) + (c.props & 0x100 ? R"(, "Angle": 30)" : "")});
        EXPECT_EQ(controlA().shadowImage(), nullptr);
        const WindowPicture shown = driver::renderWindow(form.hWnd());
        // A turned picture has no reference to compare with, so it is enough that the control's
        // middle is not the form's white.
        if (c.props & 0x100) {
            EXPECT_NE(shown.at(10 + 32, 10 + 32), RGB(255, 255, 255)) << "the turned picture shows";
        } else if (c.size == 800) {
            int differing = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // The colours are already multiplied by their alpha, so blending over white
                    // adds 255 - alpha to each. A full alpha adds nothing; an alpha of 254 adds 1.
                    const Bgra want = topLeft[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                    // Over the white form (bilinear sums may leave the alpha a unit short).
                    const int white = 255 - want.a;
                    if (shown.at(10 + x, 10 + y) != RGB(want.r + white, want.g + white, want.b + white)) ++differing;
                }
            EXPECT_EQ(differing, 0);
        } else {
            // At this size each of the picture's 40 columns is 275 pixels wide, so the corner
            // shows a single colour and no full-size reference is needed.
            EXPECT_EQ(shown.at(10, 10), RGB(0, 0, 0)) << "the picture's top-left pixel, enlarged";
        }
        form.Unload();
    }

    // A size whose scaled copy and shadow fit together gets its shadow.
    const ScopedImageByteBudget budget(4u << 20);
    // The copy takes 500 x 500 x 4 = 1,000,000 bytes and the shadow, at 504 pixels wide, only
    // slightly more, so both stay well below the budget.
    load({10, 10, 64, 64, bytesMember("Image", pngOf(picture)) + R"(, "Scaler": 4, "ScaleCx": 500, "ScaleCy": 500, "Props": 129)"});
    ASSERT_NE(controlA().shadowImage(), nullptr);
    EXPECT_EQ(controlA().shadowImage()->Width(), 504);
}

// ---- Hit area -----------------------------------------------------------------------------------

TEST_F(AlphaImagePaint, ClicksOnTransparentPixelsMissAndOnVisibleOnesHit) {
    // Each case is asked twice: directly through inHitArea and by a real click on the form, which
    // must agree.
    struct Case {
        const char* name;
        std::int32_t hitTest;
        POINT point;  // in the control
        bool hit;
    };
    // The disc has its centre at 15.5 and a radius of 15.5, squared 240.25. The corner (1, 1) is
    // at 420.5 and so transparent; (16, 16) is at 0.5, on the disc.
    const std::vector<Case> cases = {
        {"whole control, a transparent corner", 0, {1, 1}, true},
        {"visible pixels, a transparent corner", 3, {1, 1}, false},
        {"visible pixels, the middle", 3, {16, 16}, true},
        {"row spans, a transparent corner", 2, {1, 1}, false},
        {"row spans, the middle", 2, {16, 16}, true},
        {"bounding rectangle, inside the disc's box", 1, {16, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load({10, 10, 32, 32, bytesMember("Image", pngOf(disc(32, 32))) + R"(, "HitTest": )" + std::to_string(c.hitTest)});
        EXPECT_EQ(controlA().inHitArea(c.point.x, c.point.y), c.hit);
        // The click is injected in the form's pixels, so the control's position of (10, 10) is
        // added to the point.
        driver::click(form.hWnd(), POINT{10 + c.point.x, 10 + c.point.y});
        const std::vector<DISPID> ids = eventIds();
        const bool clicked = std::find(ids.begin(), ids.end(), alphaimage::Click) != ids.end();
        EXPECT_EQ(clicked, c.hit);
        form.Unload();
    }
}

TEST_F(AlphaImagePaint, TheHitAreaFollowsMirroringAndMask) {
    // A picture whose left half is transparent.
    Picture half = solid(32, 32, Bgra{0, 0, 255, 255});
    // Clears columns 0 to 15 and leaves 16 to 31 opaque.
    for (auto& row : half)
        for (int x = 0; x < 16; ++x) row[static_cast<std::size_t>(x)] = Bgra{};
    load({10, 10, 32, 32, bytesMember("Image", pngOf(half)) + R"(, "HitTest": 3)"});
    EXPECT_FALSE(controlA().inHitArea(4, 16));
    EXPECT_TRUE(controlA().inHitArea(28, 16));
    // Mirroring swaps column x with 31 - x: column 4 now shows the opaque column 27, and column 28
    // the transparent column 3. No Refresh is called between, so setMirror itself has to bring the
    // hit area up to date.
    controlA().setMirror(1);
    EXPECT_TRUE(controlA().inHitArea(4, 16));
    EXPECT_FALSE(controlA().inHitArea(28, 16));
}

TEST_F(AlphaImagePaint, AtDesignTimeTheWholeControlAnswers) {
    // The last argument turns user mode off. The same disc and HitTest refuse the corner (1, 1) at
    // run time, so the mode alone makes the difference.
    load({10, 10, 32, 32, bytesMember("Image", pngOf(disc(32, 32))) + R"(, "HitTest": 3)"}, {200, 10, 32, 32}, false);
    EXPECT_TRUE(controlA().inHitArea(1, 1));
    // An empty control shows a checkerboard in a designer.
    EXPECT_EQ(controlB().HostDIB().ImageType(), ImageTypes::CheckerBoard);
}

TEST_F(AlphaImagePaint, ClickReportsTheButtonReleasedLastOverTheControl) {
    load({10, 10, 32, 32, std::nullopt});
    driver::click(form.hWnd(), POINT{20, 20}, driver::MouseButton::Left);
    // A second on the test's clock keeps the two clicks from running together as a double click.
    clock.advance(std::chrono::seconds(1));
    driver::click(form.hWnd(), POINT{20, 20}, driver::MouseButton::Right);
    std::vector<std::int16_t> buttons;
    for (const RecordedEvent& e : events)
        if (e.event == alphaimage::Click) buttons.push_back(e.args.at(0).toInteger());
    // The left button is reported as 1 and the right one as 2.
    EXPECT_EQ(buttons, (std::vector<std::int16_t>{1, 2}));
    std::vector<DISPID> ids;
    // Other events, such as entering the control, are recorded too; only the three whose order
    // matters are kept.
    for (DISPID id : eventIds())
        if (id == alphaimage::MouseDown || id == alphaimage::MouseUp || id == alphaimage::Click) ids.push_back(id);
    // Guards the range of three taken from the front of the list, which is the first click.
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(std::vector<DISPID>(ids.begin(), ids.begin() + 3),
              (std::vector<DISPID>{alphaimage::MouseDown, alphaimage::MouseUp, alphaimage::Click}));
}

TEST_F(AlphaImagePaint, MouseCoordinatesReachTheHostInItsScale) {
    load({10, 10, 32, 32, std::nullopt});
    form.setScaleMode(platform::forms::vbTwips);
    controlA().Refresh();
    // (14, 13) on the form is (4, 3) in the control, which in twips makes 60 and 45.
    driver::click(form.hWnd(), POINT{14, 13});
    for (const RecordedEvent& e : events)
        if (e.event == alphaimage::MouseDown) {
            EXPECT_FLOAT_EQ(e.args.at(2).toSingle(), 4 * 15.0f);
            EXPECT_FLOAT_EQ(e.args.at(3).toSingle(), 3 * 15.0f);
        }
}

TEST_F(AlphaImagePaint, KeysAreRelayedWithTheirArguments) {
    load({10, 10, 32, 32, std::nullopt});
    // Keyboard input goes to the control with the focus, so this must precede the key press.
    form.imgA.SetFocus();
    driver::pressKey('A', driver::Shift);
    std::vector<std::string> seen;
    for (const RecordedEvent& e : events) {
        // Shift may raise key events of its own, so key-down and key-up are filtered by the
        // letter. The character arrives as 65, the capital A, because Shift is held.
        if (e.event == alphaimage::KeyDown && e.args.at(0).toInteger() == 'A')
            seen.push_back("down shift " + std::to_string(e.args.at(1).toInteger()));
        if (e.event == alphaimage::KeyPress) seen.push_back("press " + std::to_string(e.args.at(0).toInteger()));
        if (e.event == alphaimage::KeyUp && e.args.at(0).toInteger() == 'A') seen.push_back("up");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"down shift 1", "press 65", "up"}));
}

// ---- Transforms kept in the pixels -----------------------------------------------------------------

TEST_F(AlphaImagePaint, MirroringByTheDifferenceOfSettings) {
    load({10, 10, 16, 16, std::nullopt});
    const Picture original = quadrants(16, 16);
    // A 24-bit BMP has no alpha, and 16 x 16 is the control's own size, so the loaded pixels can
    // be compared exactly.
    ASSERT_TRUE(controlA().LoadImage_FromArray(bmpOf(original)));
    cAlphaDIB topBottom;
    Fill(topBottom, original);
    topBottom.MirrorImage(false, true);
    controlA().setMirror(1);
    // Going from 1 to 3 must add only the top-bottom flip, since the pixels are already mirrored
    // left to right. Applying 3 in full would undo that first flip and leave the picture flipped
    // top to bottom only.
    controlA().setMirror(3);
    cAlphaDIB both;
    Fill(both, original);
    both.MirrorImage(true, true);
    EXPECT_EQ(Read(controlA().HostDIB()), Read(both));
    controlA().setMirror(2);
    EXPECT_EQ(Read(controlA().HostDIB()), Read(topBottom));
    // Each flip only moves pixels, so returning to 0 gives the original back exactly.
    controlA().setMirror(0);
    EXPECT_EQ(Read(controlA().HostDIB()), original);
}

TEST_F(AlphaImagePaint, ACornerMaskClearsThatColourAndComesOffAgain) {
    load({10, 10, 16, 16, std::nullopt});
    const Picture original = quadrants(16, 16);
    ASSERT_TRUE(controlA().LoadImage_FromArray(bmpOf(original)));
    // Value 2 reads the top-left pixel, which is red. The red quadrant covers 0 to 7 both ways, so
    // (7, 7) is its last cleared pixel and (8, 0) the first green one left alone.
    controlA().setMaskUsed(2);
    EXPECT_EQ(PixelAt(controlA().HostDIB(), 0, 0).a, 0);
    EXPECT_EQ(PixelAt(controlA().HostDIB(), 7, 7).a, 0);
    EXPECT_EQ(PixelAt(controlA().HostDIB(), 8, 0).a, 255);
    // Taking the mask off must bring back the cleared colours, so the control cannot simply
    // discard them when the mask goes on.
    controlA().setMaskUsed(0);
    EXPECT_EQ(Read(controlA().HostDIB()), original);

    // A picture with its own transparency takes no mask.
    ASSERT_TRUE(controlB().LoadImage_FromArray(pngOf(disc(16, 16))));
    controlB().setMaskUsed(2);
    // The setting itself reads back as 0, not only the pixels stay as they were.
    EXPECT_EQ(controlB().MaskUsed(), 0);
    EXPECT_FALSE(controlB().maskApplied());
}

TEST_F(AlphaImagePaint, ALoadedPictureTakesTheControlsLastingSettings) {
    load({10, 10, 16, 16, std::nullopt});
    controlA().setMirror(1);
    ASSERT_TRUE(controlA().LoadImage_FromArray(bmpOf(quadrants(16, 16))));
    controlA().setMaskUsed(3);  // the top-right pixel: red after the mirror
    controlA().setInversedImage(true);
    // The next picture has green where the first had red: the corner is read again from it.
    cAlphaDIB next;
    // The file is mirrored beforehand, so the control's own Mirror of 1 turns it back into plain
    // quadrants, with green at the top right.
    Fill(next, quadrants(16, 16));
    next.MirrorImage(true, false);
    ASSERT_TRUE(controlA().LoadImage_FromArray(bmpOf(Read(next))));
    // The colour is green and not its inverse, magenta: the corner is read after mirroring but
    // before inverting.
    EXPECT_EQ(controlA().mask(), 0x00FF00);
    cAlphaDIB expected;
    Fill(expected, quadrants(16, 16));
    // The order matters: inverting first would turn green into magenta, and the mask would no
    // longer find its colour.
    expected.MakeTransparent(0x00FF00);
    expected.MakeImageInverse();
    EXPECT_EQ(Read(controlA().HostDIB()), Read(expected));
}

}  // namespace
}  // namespace lantrix::testing
