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

TEST(CanvasPlacement, TheFirstPlaceNoControlCovers) {
    const struct {
        const char* name;
        std::vector<PosicaoNoCanvas> taken;
        PosicaoNoCanvas expected;
    } cases[] = {
        {"an empty canvas", {}, {0, 0}},
        {"the first place taken", {{0, 0}}, {1600, 1700}},
        {"a control a little off the first place covers it", {{-300, -1000}}, {1600, 1700}},
        {"one between the first two places covers both", {{300, 1000}}, {3200, 3400}},
        {"a control a step to the right does not", {{0, 1700}}, {0, 0}},
        {"a control a step lower does not", {{1600, 0}}, {0, 0}},
        {"a gap between taken places", {{0, 0}, {3200, 3400}}, {1600, 1700}},
        {"every place taken: the counter's", {{0, 0}, {1600, 1700}, {3200, 3400}, {4800, 5100}}, {0, 0}},
    };
    for (const auto& c : cases) {
        std::int16_t n = 0;
        EXPECT_EQ(primeiraPosicaoLivre(n, 7665, 6945, c.taken), c.expected) << c.name;
    }
    // A canvas too small for a second place still has its first.
    std::int16_t n = 0;
    EXPECT_EQ(primeiraPosicaoLivre(n, 100, 100, {{5000, 5000}}), (PosicaoNoCanvas{0, 0}));
}

}  // namespace
}  // namespace lantrix
