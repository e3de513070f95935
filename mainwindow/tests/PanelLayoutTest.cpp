// The layout rules of the main window: panels, splitter limits and drags, the stored splitter
// position and the background picture's place.
#include <gtest/gtest.h>

#include "mainwindow/PanelLayout.h"

namespace lantrix {
namespace {

// Calls the layout functions with plain numbers and compares the results exactly, without creating
// a window. A splitter position passes through several of them: the start position comes from the
// stored text and the screen width, the stored place is then accepted or refused against the inner
// width, and the layout moves whatever it is given so that both panes stay visible. Dragging takes
// its own path, one step at a time, and hands a reference value on from step to step.
void expectRect(const Retangulo& r, double left, double top, double width, double height) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, height);
}

TEST(PanelLayout, PlacesFrameGraphPanelSplitterAndCanvas) {
    // The graph panel gets what the splitter leaves, 15360 - 10800 = 4560. The last argument sets
    // the heights: the canvas takes 10800 - 800 = 10000.
    const DisposicaoPaineis layout = calcularDisposicao(10800, 15360, 10800);
    expectRect(layout.FramePrincipal, 0, 480, 10800, 10000);
    ASSERT_TRUE(layout.picLateral);
    expectRect(*layout.picLateral, 10800, 430, 4560, 10060);
    expectRect(layout.picResize, 10800, 480, 25, 10010);
    expectRect(layout.imgImagemFundo, 0, 0, 10800, 10000);
}

// A splitter stored for a wider window (or at the screen's width, before a stored place applies)
// still leaves both panes in sight: each keeps at least 3000 twips, and a window narrower than
// both shares its width between them.
TEST(PanelLayout, EachPaneKeepsAMinimumWidthWhereverTheSplitterIsStored) {
    // At 15360 wide the splitter may rest from 3000 to 15360 - 3000 = 12360, and a position
    // outside goes to the nearer end. 4500 cannot hold 3000 twice, so each pane gets 4500 / 2 =
    // 2250.
    const struct {
        const char* name;
        std::int32_t s;
        double innerWidth;
        double canvas;  // the canvas's width, where the graph panel starts
    } cases[] = {
        {"at the right edge", 15360, 15360, 12360},
        {"beyond the window (1,200 pixels stored, 1,024 shown)", 18000, 15360, 12360},
        {"far beyond", 28800, 15360, 12360},
        {"just inside the minimum", 12360, 15360, 12360},
        {"near the left edge", 60, 15360, 3000},
        {"a window narrower than both minima", 9000, 4500, 2250},
        {"no width at all", 9000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DisposicaoPaineis layout = calcularDisposicao(c.s, c.innerWidth, 10800);
        EXPECT_EQ(layout.FramePrincipal.width, c.canvas);
        EXPECT_EQ(layout.imgImagemFundo.width, c.canvas);
        EXPECT_EQ(layout.picResize.left, c.canvas);
        // Only the row with no width fails this condition (0 > 0). The panel is then absent, not
        // zero wide, so picLateral must be checked before it is read.
        if (c.innerWidth > c.canvas) {
            ASSERT_TRUE(layout.picLateral);
            EXPECT_EQ(layout.picLateral->left, c.canvas);
            EXPECT_EQ(layout.picLateral->width, c.innerWidth - c.canvas);
        } else {
            EXPECT_FALSE(layout.picLateral);
        }
    }
}

TEST(PanelLayout, SplitterBeyondSixteenBitsStillLaysOut) {
    // 40000 is above 32767, the most a signed 16-bit integer holds. Both panes exceed their
    // minimum here, so the position must come back unchanged.
    const DisposicaoPaineis layout = calcularDisposicao(40000, 57600, 30000);
    ASSERT_TRUE(layout.picLateral);
    EXPECT_EQ(layout.picLateral->left, 40000);
    EXPECT_EQ(layout.picLateral->width, 17600);
}

struct StartCase {
    // Becomes part of the test's name, so it must be unique in the suite and made of letters and
    // digits.
    const char* name;
    const char* stored;
    std::int32_t screenWidth;
    std::int32_t expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartCase; without it a failure would print the struct's raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }


class SplitterStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(SplitterStart, FollowsTheStoredText) {
    const StartCase& c = GetParam();
    EXPECT_EQ(posicaoInicialSeparador(c.stored, c.screenWidth), c.expected);
}

// A number only selects the full screen width; its value is not used yet, so even "50" gives
// 15360. For 15370 the quarter is 3842.5, which goes to the even 3842 and leaves 11528; rounding
// it up to 3843 would leave 11527.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitterStart,
    ::testing::Values(StartCase{"NothingStoredGivesThreeQuarters", "", 15360, 11520},
                      StartCase{"TextGivesThreeQuarters", "left", 28800, 21600},
                      StartCase{"NumberGivesTheScreenWidth", "9000", 15360, 15360},
                      StartCase{"NumberOutsideTheWindowGivesTheScreenWidthToo", "50", 15360, 15360},
                      StartCase{"QuarterRoundsHalfToEven", "", 15370, 11528},
                      StartCase{"ScreenWiderThanSixteenBits", "", 57600, 43200}),
    [](const auto& info) { return std::string(info.param.name); });

struct StoredCase {
    const char* name;
    const char* stored;
    double innerWidth;
    std::int32_t dragReference;
    std::optional<double> expected;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }


class StoredSplitter : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSplitter, IsAppliedWithinTheLimits) {
    const StoredCase& c = GetParam();
    EXPECT_EQ(posicaoGuardadaAplicavel(c.stored, c.innerWidth, c.dragReference), c.expected);
}

// Both limits are inclusive: 60 on the left and 15360 - 100 = 15260 on the right. A position equal
// to the drag reference gives nothing even though it lies within them.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSplitter,
    ::testing::Values(StoredCase{"Inside", "9000", 15360, 0, 9000.0},
                      StoredCase{"LowestLimit", "60", 15360, 0, 60.0},
                      StoredCase{"BelowTheLimit", "50", 15360, 0, std::nullopt},
                      StoredCase{"HighestLimit", "15260", 15360, 0, 15260.0},
                      StoredCase{"AboveTheLimit", "15261", 15360, 0, std::nullopt},
                      StoredCase{"NoNumber", "abc", 15360, 0, std::nullopt},
                      StoredCase{"Missing", "", 15360, 0, std::nullopt},
                      StoredCase{"SameAsTheDragReference", "9000", 15360, 9000, std::nullopt},
                      StoredCase{"BeyondSixteenBits", "40000", 57600, 0, 40000.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitterDrag, MovesByThePointerWithinTheLimits) {
    // Inner width 15360: the splitter's left edge may go from 60 to 15260.
    const auto step = moverSeparador(9000, 150, 15360, 0);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->left, 9150);
    // The pointer's x becomes the next reference, which is why repeating x = 150 with reference
    // 150 gives no step below.
    EXPECT_EQ(step->dragReference, 150);

    EXPECT_FALSE(moverSeparador(9000, 150, 15360, 150)) << "the same whole-number x moves nothing";
    // 100 - 45 = 55 is refused outright, not moved to 60.
    EXPECT_FALSE(moverSeparador(100, -45, 15360, 0)) << "below 60";
    EXPECT_TRUE(moverSeparador(100, -40, 15360, 0)) << "exactly 60";
    // 15200 + 75 = 15275, past 15360 - 100 = 15260.
    EXPECT_FALSE(moverSeparador(15200, 75, 15360, 0)) << "above inner width - 100";
    // Same position and x as the step that succeeded above; only the reference differs, so
    // kSemArrasto alone blocks the move.
    EXPECT_FALSE(moverSeparador(9000, 150, 15360, kSemArrasto)) << "after another button";
}

TEST(SplitterDrag, PlacesTheSplitterThirtyWide) {
    // These sizes differ from the picResize of calcularDisposicao, which is 25 wide and 10010 high
    // for the same height of 10800.
    const Retangulo r = separadorEm(9150, 10800);
    EXPECT_EQ(r.left, 9150);
    EXPECT_EQ(r.top, 480);
    EXPECT_EQ(r.width, 30);
    EXPECT_EQ(r.height, 10000);
}

TEST(BackgroundPicture, IsCentredAcrossAndAboveTheBottom) {
    // x is (10800 - 7515) / 2 = 1642.5, so the half must survive and the coordinates cannot be
    // integers. y is 10000 - 2300.
    const Ponto p = posicaoImagemFundo(10800, 10000, 7515);
    EXPECT_EQ(p.x, 1642.5);
    EXPECT_EQ(p.y, 7700);
}

}  // namespace
}  // namespace lantrix
