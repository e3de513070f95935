// The canvas's rules on their own: the family of a model code, the lowest free control index,
// when a stored position counts, and the automatic placement down the diagonal.
#include <gtest/gtest.h>

#include <vector>

#include "core/SnmpWalk.h"
#include "mainwindow/CanvasPlacement.h"
#include "mainwindow/DeviceFamily.h"

namespace lantrix {
namespace {

TEST(DeviceFamily, ModelCodesGiveTheirFamily) {
    const struct {
        std::int16_t model;
        std::int16_t family;
    } cases[] = {
        {2, hwTarvos},  {15, hwTarvos}, {33, hwVessik}, {52, hwVessik}, {0, hwHalcyr},  {1, hwHalcyr},
        {3, hwHalcyr},  {14, hwHalcyr}, {16, hwHalcyr}, {32, hwHalcyr}, {34, hwHalcyr}, {51, hwHalcyr},
        {53, hwHalcyr}, {-1, hwHalcyr}, {32767, hwHalcyr},
    };
    for (const auto& c : cases) EXPECT_EQ(VerificarTipoDispositivo(c.model), c.family) << "model " << c.model;
}

TEST(CanvasPlacement, TheLowestFreeIndexFromOne) {
    const struct {
        const char* name;
        std::vector<std::int16_t> indexes;  // as the control array lists them, the template first
        std::int16_t expected;
    } cases[] = {
        {"only the template", {0}, 1},
        {"no template", {}, 1},
        {"consecutive", {0, 1, 2, 3}, 4},
        {"a gap", {0, 1, 2, 4}, 3},
        {"gap at 2", {0, 1, 3}, 2},
        {"first free", {0, 2, 3}, 1},
        {"full", {0, 32767}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(menorIndiceLivre(c.indexes), c.expected) << c.name;

    std::vector<std::int16_t> every{0};
    for (std::int32_t i = 1; i <= 32767; ++i) every.push_back(static_cast<std::int16_t>(i));
    EXPECT_EQ(menorIndiceLivre(every), -1) << "no index left";
}

TEST(CanvasPlacement, AStoredPositionCountsByFamily) {
    const struct {
        std::int32_t family;
        std::int32_t top;
        std::int32_t left;
        bool counts;
    } cases[] = {
        {hwHalcyr, 0, 0, false},        {hwHalcyr, -1000, -2500, true}, {hwHalcyr, 0, -15, true},
        {hwHalcyr, 300, 0, true},       {hwTarvos, 0, 0, false},        {hwTarvos, -1000, -2500, false},
        {hwTarvos, -1, 15, true},       {hwTarvos, 15, -1, true},       {hwVessik, -1000, -2500, false},
        {hwVessik, 0, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(posicaoGuardadaConta(c.family, c.top, c.left), c.counts)
            << "family " << c.family << " at " << c.top << ", " << c.left;
}

TEST(CanvasPlacement, AutomaticPlacesRunDownTheDiagonalInsideTheCanvasAndStartOver) {
    // A canvas of 7665 x 6945 twips: the fifth place counts as 5400 - 1000 > 6945 - 2500. Every
    // place lies inside the canvas, the first at its top-left corner.
    std::int16_t n = 0;
    std::vector<PosicaoNoCanvas> places;
    for (int i = 0; i < 6; ++i) places.push_back(proximaPosicaoAutomatica(n, 7665, 6945));
    EXPECT_EQ(places, (std::vector<PosicaoNoCanvas>{
                          {0, 0}, {1600, 1700}, {3200, 3400}, {4800, 5100}, {0, 0}, {1600, 1700}}));
    EXPECT_EQ(n, 2);

    // A narrow canvas starts over when the next place leaves less than 5000 twips to its right.
    n = 0;
    proximaPosicaoAutomatica(n, 5000, 20000);
    proximaPosicaoAutomatica(n, 5000, 20000);
    EXPECT_EQ(proximaPosicaoAutomatica(n, 5000, 20000), (PosicaoNoCanvas{0, 0}));
}

// What a control takes of the canvas: folded, its picture and name; stretched, its items (at
// least the first pair of each arm, which a control not yet read does not show yet) and its arm
// lines, which with every item shown run as far as the design's lines.
TEST(CanvasPlacement, AControlTakesWhatItShows) {
    using dravik::TwipRect;
    const struct {
        const char* name;
        bool arms;
        std::int16_t sensors, inputs, outputs;
        TwipRect expected;
    } cases[] = {
        {"folded: picture and name", false, 0, 0, 0, {2715, 1215, 2505, 990}},
        {"folded with items: still picture and name", false, 41, 28, 8, {2715, 1215, 2505, 990}},
        {"stretched, not read yet: the first pair of each arm", true, 0, 0, 0, {30, 870, 7860, 1800}},
        {"stretched with one item of each: the same", true, 1, 1, 1, {30, 870, 7860, 1800}},
        {"four sensors: a row lower", true, 4, 2, 2, {30, 870, 7860, 2070}},
        {"every item: down to the ends of the design's arm lines", true, 41, 28, 8,
         {30, dravik::itemIconRect(dravik::Arm::Outputs, 7).top - 30, 7875,
          dravik::kLineTemp.y2 + 30 - (dravik::itemIconRect(dravik::Arm::Outputs, 7).top - 30)}},
    };
    for (const auto& c : cases) {
        const TwipRect area = areaOcupada(c.arms, c.sensors, c.inputs, c.outputs);
        EXPECT_EQ((std::vector<int>{area.left, area.top, area.width, area.height}),
                  (std::vector<int>{c.expected.left, c.expected.top, c.expected.width, c.expected.height}))
            << c.name;
    }
    EXPECT_EQ(areaOcupada(true, 0, 28, 0).bottom(), dravik::kLineInputs.y2 + 30) << "the input arm's end";
}

// The places on a canvas of 14000 x 9000 twips run (0, 0), (1600, 1700) ... (6400, 6800).
TEST(CanvasPlacement, TheFirstPlaceWhereTheControlMeetsNoOther) {
    using dravik::TwipRect;
    // A control on the canvas at top, left with what it shows there.
    const auto at = [](std::int32_t top, std::int32_t left, const TwipRect& area) {
        return TwipRect{left + area.left, top + area.top, area.width, area.height};
    };
    const TwipRect folded = areaOcupada(false, 0, 0, 0);
    const TwipRect stretched = areaOcupada(true, 0, 0, 0);
    const TwipRect fourSensors = areaOcupada(true, 4, 2, 2);
    const TwipRect longArm = areaOcupada(true, 20, 2, 2);
    const struct {
        const char* name;
        TwipRect area;  // of the new control
        std::vector<TwipRect> taken;
        PosicaoNoCanvas expected;
    } cases[] = {
        {"an empty canvas", stretched, {}, {0, 0}},
        {"a folded control leaves the next place free", stretched, {at(0, 0, folded)}, {1600, 1700}},
        {"folded controls fill the diagonal", folded, {at(0, 0, folded), at(1600, 1700, folded)}, {3200, 3400}},
        {"stretched arms reach the next place", stretched, {at(0, 0, stretched)}, {3200, 3400}},
        {"a stretched control a row above the first place covers two", stretched, {at(300, 0, fourSensors)},
         {3200, 3400}},
        {"and a folded one lands clear of its arms too", folded, {at(300, 0, fourSensors)}, {3200, 3400}},
        {"a long sensor arm covers places further down", stretched, {at(0, 0, longArm)}, {4800, 5100}},
        {"a control beside the diagonal meets nothing", stretched, {at(0, 8000, stretched)}, {0, 0}},
        {"a gap between taken places", folded, {at(0, 0, folded), at(3200, 3400, folded)}, {1600, 1700}},
        {"every place taken: the counter's", folded, {{0, 0, 14000, 9000}}, {0, 0}},
    };
    for (const auto& c : cases) {
        std::int16_t n = 0;
        EXPECT_EQ(primeiraPosicaoLivre(n, 14000, 9000, c.area, c.taken), c.expected) << c.name;
    }
    // A canvas too small for a second place still has its first.
    std::int16_t n = 0;
    EXPECT_EQ(primeiraPosicaoLivre(n, 100, 100, stretched, {{5000, 5000, 100, 100}}), (PosicaoNoCanvas{0, 0}));
}

}  // namespace
}  // namespace lantrix
