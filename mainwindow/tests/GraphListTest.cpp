// The graph list without a window: samples and their time window, the value axis, plotting into a
// graph control, the feed, and the list's upkeep (freeing and compaction).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/DeviceModel.h"
#include "core/GraphList.h"
#include "mainwindow/GraphFeed.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/GraphSamples.h"
#include "mainwindow/tests/GraphWindowReference.h"
#include "platform/base/Clock.h"
#include "platform/controls/GraphCtl.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

using platform::OleDate;

constexpr OleDate kSecond = 1.0 / 86400;

class GraphList : public ::testing::Test {
protected:
    void SetUp() override {
        Graficos.clear();
        gdatIntervaloGrafico = 30 * kSecond;
    }
    void TearDown() override {
        Graficos.clear();
        gDevices.clear();
    }

    // Appends a graph record and gives its index.
    static std::int16_t graph(const std::string& mac, const std::string& id, std::int32_t type,
                              const std::string& name = "G", const std::string& unit = "0") {
        tGrafico& g = Graficos.grow();
        g.Indice = static_cast<std::int16_t>(Graficos.upperBound());
        g.DevMac = mac;
        g.SensorID = id;
        g.SensorDesc = name;
        g.NomeDispositivo = "Dev";
        g.Type = type;
        g.Unit = type == kGraficoSensor ? unit : "";
        g.GraficoIO = type != kGraficoSensor;
        return g.Indice;
    }
    void advance(int seconds) { clock.advance(std::chrono::seconds(seconds)); }
    // The sample times of graph i, in seconds before now.
    std::vector<long> ages(std::int16_t i) {
        std::vector<long> out;
        for (const tAmostraGrafico& s : Graficos[static_cast<std::size_t>(i)].Amostras)
            out.push_back(std::lround((platform::Now() - s.Momento) / kSecond));
        return out;
    }
    void sensor(std::int16_t i, double value, double max = 30, double min = 10) {
        AdicionarValorAoGrafico(i, "Temp", "Dev", value, max, min, platform::Now(), gdatIntervaloGrafico);
    }

    platform::VirtualClock clock;
};

// ---- Samples and their window ---------------------------------------------------------------------

TEST_F(GraphList, TheFirstSampleRaisesTheUpperBoundFromZeroToOne) {
    const std::int16_t i = graph("M", "1", kGraficoSensor);
    EXPECT_EQ(Graficos[1].Amostras.upperBound(), 0u);
    sensor(i, 20);
    EXPECT_EQ(Graficos[1].Amostras.upperBound(), 1u);
    EXPECT_NEAR(Graficos[1].DataFim - Graficos[1].DataInicio, 30 * kSecond, 1e-9);
}

TEST_F(GraphList, ReadingsEveryFiveSecondsKeepTheWindowAndOneSampleBeforeIt) {
    const std::int16_t i = graph("M", "1", kGraficoSensor);
    for (int k = 0; k < 20; ++k) {
        sensor(i, k);
        advance(5);
    }
    // Now 5 s after the last append at 95 s: that append's window began at 65 s.
    EXPECT_EQ(ages(i), (std::vector<long>{40, 35, 30, 25, 20, 15, 10, 5}))
        << "60 s (the one before the window), 65 s on the window's start, up to 95 s";
}

TEST_F(GraphList, AfterAPauseLongerThanTheWindowOnlyTheNewestOldSampleStays) {
    const std::int16_t i = graph("M", "1", kGraficoSensor);
    for (int k = 0; k < 4; ++k) {
        sensor(i, k);
        advance(5);
    }
    advance(100);
    sensor(i, 9);
    EXPECT_EQ(ages(i), (std::vector<long>{105, 0})) << "the buffer never keeps samples long gone";
    advance(5);
    sensor(i, 10);
    EXPECT_EQ(ages(i), (std::vector<long>{110, 5, 0}));
}

TEST_F(GraphList, ASampleOnTheWindowsStartCountsAsInside) {
    const std::int16_t i = graph("M", "1", kGraficoSensor);
    sensor(i, 1);
    advance(10);
    sensor(i, 2);
    advance(20);  // the first sample is now exactly 30 s old
    sensor(i, 3);
    EXPECT_EQ(ages(i), (std::vector<long>{30, 20, 0}));
}

// ---- The window and axis kept as samples come and go ---------------------------------------------

// The same number to the bit: -0.0 is not 0.0 here, as the axis labels show "-0.0".
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

std::string differences(const SampleWindow& held, const std::vector<tAmostraGrafico>& expected) {
    if (held.upperBound() != expected.size())
        return std::to_string(held.upperBound()) + " samples, not " + std::to_string(expected.size());
    auto a = held.begin();
    for (std::size_t k = 0; k < expected.size(); ++k, ++a) {
        const tAmostraGrafico& b = expected[k];
        if (!sameBits(a->Valor, b.Valor) || !sameBits(a->Momento, b.Momento) || !sameBits(a->Max, b.Max) ||
            !sameBits(a->Min, b.Min))
            return "sample " + std::to_string(k + 1) + " differs";
    }
    // Walked back from the end, as a redraw looks for what it plotted last.
    for (std::size_t k = expected.size(); k > 0; --k) {
        if (a == held.begin() || !sameBits((--a)->Momento, expected[k - 1].Momento))
            return "sample " + std::to_string(k) + " differs walked back";
    }
    return a == held.begin() ? "" : "more samples walked back";
}

// A step of a sequence: the clock moves by `ms` (back when negative), then a sample comes,
// taken `ageMs` before now (no number: a sample without a date).
struct Step {
    long ms;
    double value;
    double max = 30;
    double min = 10;
    double ageMs = 0;
};

std::vector<Step> every(long ms, int count, const std::function<Step(int)>& step) {
    std::vector<Step> out;
    for (int k = 0; k < count; ++k) {
        out.push_back(step(k));
        out.back().ms = ms;
    }
    return out;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class GraphWindow : public GraphList {
protected:
    // Before a step: may move the graph in the list and gives its index then.
    using BeforeStep = std::function<std::int16_t(std::size_t step, std::int16_t graph)>;
    void followTheFullLook(const std::string& name, const std::vector<Step>& steps, const BeforeStep& before = {});
};

// Feeds the steps to a new sensor graph as the graph feed does, and after each one compares the
// samples, their extremes and the axis with the full look's, to the bit.
void GraphWindow::followTheFullLook(const std::string& name, const std::vector<Step>& steps, const BeforeStep& before) {
    Graficos.clear();
    std::int16_t i = graph("M", "1", kGraficoSensor);
    FullLookWindow reference;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (before) i = before(k, i);
        const Step& step = steps[k];
        clock.setWallTime(platform::wallNow() + std::chrono::milliseconds(step.ms));
        const OleDate momento = platform::Now() - step.ageMs / 86400000.0;
        AdicionarValorAoGrafico(i, "Temp", "Dev", step.value, step.max, step.min, momento, gdatIntervaloGrafico);
        reference.add({step.value, momento, step.max, step.min}, platform::Now() - gdatIntervaloGrafico);
        const tGrafico& g = Graficos[static_cast<std::size_t>(i)];
        ASSERT_EQ(differences(g.Amostras, reference.samples), "") << name << ", step " << k;
        const auto extremes = g.Amostras.extremes();
        ASSERT_EQ(extremes.has_value(), reference.extremes.has_value()) << name << ", step " << k;
        if (extremes) {
            ASSERT_TRUE(sameBits(extremes->highest, reference.extremes->first)) << name << ", step " << k;
            ASSERT_TRUE(sameBits(extremes->lowest, reference.extremes->second)) << name << ", step " << k;
        }
        ASSERT_TRUE(sameBits(g.EscalaMax, reference.escalaMax))
            << name << ", step " << k << ": " << g.EscalaMax << " for " << reference.escalaMax;
        ASSERT_TRUE(sameBits(g.EscalaMin, reference.escalaMin))
            << name << ", step " << k << ": " << g.EscalaMin << " for " << reference.escalaMin;
    }
}

TEST_F(GraphWindow, TheWindowAndAxisKeptAsSamplesComeAreThoseOfAFullLook) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A noisy level, as a busy sensor gives.
    const auto noisy = [](int k) {
        const unsigned noise = (static_cast<unsigned>(k) * 2654435761u) >> 24;
        return Step{0, 20 + 5 * std::sin(k / 40.0) + (noise % 16) / 4.0};
    };
    // Limits that close in on the readings, so that every one of a window is its extreme once
    // the ones before it have left.
    const auto narrowing = [&](int k) {
        Step s = noisy(k);
        s.max = 40 - k / 1000.0;
        s.min = k / 1000.0;
        return s;
    };
    // Zeros whose signs follow no period, so that of a window's equal extremes the earliest and
    // the latest now and then differ in sign; with the clock set back, the window holds samples
    // out of time order, where the earliest is no longer the oldest.
    const auto zeros = [](int k) {
        const unsigned bits = (static_cast<unsigned>(k) * 2654435761u) >> 29;
        return Step{0, bits & 1 ? -0.0 : 0.0, bits & 2 ? -0.0 : 0.0, bits & 4 ? -0.0 : 0.0};
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a peak that the window slides past", every(2000, 45, [](int k) { return Step{0, 20.0 + (k < 10 ? k : 20 - k)}; })},
        {"limits that rise and leave the window", every(3000, 12, [](int k) { return Step{0, 20, k >= 2 && k < 4 ? 50.0 : 30.0}; }) +
                                                      every(3000, 12, [](int) { return Step{0, 20, 30, 10}; })},
        {"equal values all along", every(1000, 40, [](int) { return Step{0, 20, 20, 20}; })},
        {"zeros of both signs: the earliest of equal extremes",
         every(4000, 30, [](int k) { return Step{0, k % 3 == 0 ? -0.0 : 0.0, k % 2 ? -0.0 : 0.0, k % 4 ? 0.0 : -0.0}; })},
        {"zeros of both signs with the clock set back: the earliest of equal extremes, not the latest",
         every(1000, 40, zeros) + every(-60000, 1, zeros) + every(1000, 100, [&](int k) { return zeros(k + 1000); })},
        {"samples without a reading among readings",
         every(4000, 30, [](int k) { return Step{0, k % 3 == 1 ? kSemLeitura : 15.0 + k, 30, 10}; })},
        {"a window that holds no reading for a while",
         every(5000, 5, [](int k) { return Step{0, 22.0 + k}; }) +
             every(5000, 12, [](int) { return Step{0, kSemLeitura, 999.9, -999.9}; }) +
             every(5000, 5, [](int k) { return Step{0, 18.0 - k}; })},
        {"a pause longer than the window",
         every(5000, 6, [](int k) { return Step{0, 40.0 - k}; }) + every(100000, 1, [](int) { return Step{0, 5}; }) +
             every(5000, 8, [](int k) { return Step{0, 6.0 + k}; })},
        {"many samples at one moment", every(0, 50, [](int k) { return Step{0, 20.0 + k % 7}; }) +
                                           every(31000, 1, [](int) { return Step{0, 1}; }) +
                                           every(0, 20, [](int k) { return Step{0, 2.0 - k}; })},
        {"a burst at 50 a second", every(20, 3000, noisy)},
        {"a pause longer than the window of a sensor at 200 a second",
         every(5, 6500, narrowing) + every(60000, 1, narrowing) + every(5, 3000, narrowing)},
        {"the clock of a sensor at 200 a second set back, then on past the window",
         every(5, 6500, narrowing) + every(-60000, 1, narrowing) + every(5, 6500, narrowing) +
             every(150000, 1, narrowing) + every(5, 3000, narrowing)},
        {"the clock set back by a minute and on again",
         every(1000, 40, noisy) + every(-60000, 1, noisy) + every(1000, 130, [&](int k) {
             return Step{0, k == 100 ? 90.0 : noisy(k).value};
         })},
        {"the clock set back within the window", every(1000, 20, noisy) + every(-10000, 1, noisy) + every(1000, 40, noisy)},
        {"a sample half a second late",
         every(1000, 10, noisy) + every(1000, 1, [](int) { return Step{0, 70, 30, 10, 1500}; }) + every(1000, 40, noisy)},
        {"a sample dated before the window",
         every(1000, 10, noisy) + every(1000, 1, [](int) { return Step{0, 70, 30, 10, 45000}; }) + every(1000, 40, noisy)},
        {"limits that are no numbers",
         every(2000, 10, noisy) + every(2000, 1, [&](int) { return Step{0, 45, nan, nan}; }) + every(2000, 30, noisy)},
    };
    for (const auto& c : cases) {
        followTheFullLook(c.name, c.steps);
        if (HasFatalFailure()) return;
    }
}

// A graph record copied and moved while its window holds samples out of time order (the clock
// set back twice): its copy goes on as the graph would have, as does the record the list moves
// when it grows and when it is compacted.
TEST_F(GraphWindow, SamplesOutOfTimeOrderGoOnInACopyOfTheirGraphAndWhenTheListMovesIt) {
    const auto noisy = [](int k) { return Step{0, 20 + 5 * std::sin(k / 7.0), k % 9 == 0 ? 28.0 : 30.0, 10}; };
    const std::vector<Step> steps = every(1000, 40, noisy) + every(-60000, 1, noisy) + every(1000, 20, noisy) +
                                    every(-20000, 1, noisy) + every(1000, 150, noisy);
    followTheFullLook("copied and moved", steps, [&](std::size_t k, std::int16_t i) -> std::int16_t {
        if (k != 70) return i;
        // A copy of the record comes last in the list (which grows, moving the records), the
        // record goes, and the list is compacted: the copy is graph 1 now.
        const tGrafico copy = Graficos[static_cast<std::size_t>(i)];
        for (int n = 0; n < 40; ++n) graph("N" + std::to_string(n), "1", kGraficoSensor);
        Graficos.grow() = copy;
        Graficos[static_cast<std::size_t>(i)].DevMac.clear();
        for (int n = 0; n < 40; ++n) Graficos[static_cast<std::size_t>(i + 1 + n)].DevMac.clear();
        EXPECT_EQ(CompactarGraficos(), 1u);
        return 1;
    });
}

// Randomised sequences of a busy, a steady and a slow sensor: the clock set back (within the
// window and beyond it) and on again, pauses longer than the window, samples that come late or
// without a date, readings and limits that are no numbers, samples without a reading, and
// values coarse enough to tie. Some sequences are disturbed seldom, so that their windows come
// back into time order between the disturbances.
std::vector<Step> randomSteps(std::mt19937& random) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const long period = std::array{20L, 150L, 900L}[random() % 3];
    const unsigned seldom = random() % 2 == 0 ? 1 : 10;
    const auto chance = [&](unsigned in) { return random() % (in * seldom) == 0; };
    const auto upTo = [&](long most) { return static_cast<long>(random() % static_cast<unsigned long>(most + 1)); };
    const long count = std::clamp(150000 / period, 300L, 4000L);
    std::vector<Step> steps;
    for (long k = 0; k < count; ++k) {
        Step s{upTo(2 * period), -20 + static_cast<double>(upTo(320)) / 4};
        if (chance(150)) s.ms = -upTo(90000);
        else if (chance(300)) s.ms = 35000 + upTo(60000);
        if (chance(25)) s.ageMs = static_cast<double>(upTo(2000));
        else if (chance(100)) s.ageMs = static_cast<double>(upTo(60000));
        else if (chance(400)) s.ageMs = nan;
        if (chance(30)) s.value = random() % 2 ? 0.0 : -0.0;
        if (chance(40)) s.value = kSemLeitura;
        if (chance(60)) s.value = nan;
        if (chance(30)) s.max = 999.9, s.min = -999.9;
        if (chance(80)) s.max = nan;
        if (chance(80)) s.min = nan;
        steps.push_back(s);
    }
    return steps;
}

TEST_F(GraphWindow, RandomisedSequencesKeepTheWindowAndAxisOfAFullLook) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        followTheFullLook("sequence " + std::to_string(seed), randomSteps(random));
        if (HasFatalFailure()) return;
    }
}

// The same sequences with every limit and reading a zero of either sign (but for those that are
// no number and the samples without a reading), so that the extremes tie all along.
TEST_F(GraphWindow, RandomisedSequencesOfEqualExtremesKeepTheWindowAndAxisOfAFullLook) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<Step> steps = randomSteps(random);
        const auto zero = [&](double x) { return std::isnan(x) || x == kSemLeitura ? x : random() % 2 ? 0.0 : -0.0; };
        for (Step& s : steps) {
            s.value = zero(s.value);
            s.max = zero(s.max);
            s.min = zero(s.min);
        }
        followTheFullLook("sequence " + std::to_string(seed), steps);
        if (HasFatalFailure()) return;
    }
}

TEST_F(GraphList, TheSamplesTakeTheNamesThatComeWithThem) {
    const std::int16_t i = graph("M", "1", kGraficoEntrada);
    AdicionarValorAoGraficoIO(i, "Door", "Server room", 1, 0, platform::Now(), gdatIntervaloGrafico);
    EXPECT_EQ(Graficos[1].SensorDesc, "Door");
    EXPECT_EQ(Graficos[1].NomeDispositivo, "Server room");
    EXPECT_EQ(Graficos[1].Amostras.front().Valor, 1);
    // An index outside the list changes nothing.
    AdicionarValorAoGraficoIO(2, "X", "Y", 1, 0, platform::Now(), gdatIntervaloGrafico);
    AdicionarValorAoGrafico(0, "X", "Y", 1, 1, 1, platform::Now(), gdatIntervaloGrafico);
    EXPECT_EQ(Graficos.upperBound(), 1u);
    EXPECT_TRUE(Graficos[0].Amostras.holdsNothing());
}

TEST_F(GraphList, TheValueAxisFollowsTheSamples) {
    const struct {
        const char* name;
        double max, min, value;
        double escalaMax, escalaMin;
        double shownMax, shownMin;
    } cases[] = {
        {"limits 30 and 10, value 20", 30, 10, 20, 37.5, 0.625, 37.5, 0.6},
        {"limits 0 and -20, value -5", 0, -20, -5, 5, -25, 5, -25},
        {"no limits", 999.9, -999.9, 50, 999.9, -999.9, 999.9, -999.9},
        {"all zero: an empty range", 0, 0, 0, 0, 0, 0, 0},
        {"a value above the upper limit", 30, 10, 40, 50, -2.5, 50, -2.5},
    };
    for (const auto& c : cases) {
        Graficos.clear();
        const std::int16_t i = graph("M", "1", kGraficoSensor);
        sensor(i, c.value, c.max, c.min);
        EXPECT_DOUBLE_EQ(Graficos[1].EscalaMax, c.escalaMax) << c.name;
        EXPECT_DOUBLE_EQ(Graficos[1].EscalaMin, c.escalaMin) << c.name;
        const auto control = platform::makeObject<platform::GraphCtl>();
        PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
        EXPECT_DOUBLE_EQ(control->axisRanges().yMax, c.shownMax) << c.name;
        EXPECT_DOUBLE_EQ(control->axisRanges().yMin, c.shownMin) << c.name;
    }
}

// ---- Plotting --------------------------------------------------------------------------------------

std::vector<std::pair<long, double>> points(const platform::GraphCtl::Series& s, OleDate t0) {
    std::vector<std::pair<long, double>> out;
    for (const auto& p : s.points) out.emplace_back(std::lround((p.x - t0) / kSecond), p.y);
    return out;
}

TEST_F(GraphList, InputStatesArePlottedAsStepsAtThePreviousSample) {
    const std::int16_t i = graph("M", "1", kGraficoEntrada, "Door");
    const OleDate t0 = platform::Now();
    for (const std::int32_t code : {2, 2, 1, 0}) {
        AdicionarValorAoGraficoIO(i, "Door", "Dev", code, 0, platform::Now(), gdatIntervaloGrafico);
        advance(1);
    }
    const auto control = platform::makeObject<platform::GraphCtl>();
    PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    ASSERT_EQ(control->series().size(), 2u);
    using P = std::vector<std::pair<long, double>>;
    EXPECT_EQ(points(control->series()[0], t0), (P{{0, -1}, {1, -1}, {1, 1}, {2, 1}, {2, 0}, {3, 0}}));
    EXPECT_EQ(points(control->series()[1], t0), (P{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(control->series()[0].color, 0u);
    EXPECT_EQ(control->series()[1].color, 0xFF0000u);
    EXPECT_EQ(control->series()[1].style, 2);
    EXPECT_EQ(control->Caption(), "Door - \"Dev\"");
    EXPECT_DOUBLE_EQ(control->axisRanges().yMin, -1.5);
    EXPECT_DOUBLE_EQ(control->axisRanges().yMax, 1.5);
    EXPECT_NEAR(control->axisRanges().xMax - Graficos[1].DataFim, gdatIntervaloGrafico / 40, 1e-9 * kSecond * 1000);
    EXPECT_EQ(control->YTicks(), 4);
    EXPECT_EQ(control->YLabelFormat(), "   ");
}

TEST_F(GraphList, SensorsArePlottedWithTheirLimitsAndUnit) {
    const std::int16_t i = graph("M", "1", kGraficoSensor, "Temp", "0");
    sensor(i, 20, 30, 10);
    advance(5);
    sensor(i, 21, 31, 11);
    const auto control = platform::makeObject<platform::GraphCtl>();
    // A control that showed an input graph before shows the value labels again.
    control->setYLabelFormat("   ");
    PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    ASSERT_EQ(control->series().size(), 3u);
    EXPECT_EQ(control->series()[0].color, 255u);
    EXPECT_EQ(control->series()[0].style, 2);
    EXPECT_EQ(control->series()[1].color, 0u);
    EXPECT_EQ(control->series()[2].color, 0xFF0000u);
    std::vector<double> maxima, values, minima;
    for (const auto& p : control->series()[0].points) maxima.push_back(p.y);
    for (const auto& p : control->series()[1].points) values.push_back(p.y);
    for (const auto& p : control->series()[2].points) minima.push_back(p.y);
    EXPECT_EQ(maxima, (std::vector<double>{30, 31}));
    EXPECT_EQ(values, (std::vector<double>{20, 21}));
    EXPECT_EQ(minima, (std::vector<double>{10, 11}));
    EXPECT_EQ(control->Caption(), "Temp - \"Dev\" (\u00BAC)");
    EXPECT_EQ(control->YLabelFormat(), "%.1f");
    EXPECT_DOUBLE_EQ(control->axisRanges().xMin, Graficos[1].DataInicio);
    EXPECT_DOUBLE_EQ(control->axisRanges().xMax, Graficos[1].DataFim);
}

// A sensor that brought no reading shows "-999.9" on its device, but its graph leaves that sample
// out: the axis keeps to the readings and limits, and the lines skip it.
TEST_F(GraphList, ASampleWithoutAReadingIsNeitherPlottedNorScaled) {
    const std::int16_t i = graph("M", "1", kGraficoSensor, "Temp", "0");
    sensor(i, kSemLeitura, 999.9, -999.9);  // a Vessik sensor without reading nor limits
    EXPECT_DOUBLE_EQ(Graficos[1].EscalaMax, 0) << "no reading yet: the axis is as the graph began";
    EXPECT_DOUBLE_EQ(Graficos[1].EscalaMin, 0);
    advance(5);
    sensor(i, 20, 30, 10);
    advance(5);
    sensor(i, kSemLeitura, 30, 10);  // a Halcyr sensor in state 0
    advance(5);
    sensor(i, 22, 30, 10);
    EXPECT_DOUBLE_EQ(Graficos[1].EscalaMax, 37.5);
    EXPECT_DOUBLE_EQ(Graficos[1].EscalaMin, 0.625);

    const auto control = platform::makeObject<platform::GraphCtl>();
    PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    ASSERT_EQ(control->series().size(), 3u);
    for (const auto& series : control->series()) EXPECT_EQ(series.points.size(), 2u);
    std::vector<double> values;
    for (const auto& p : control->series()[1].points) values.push_back(p.y);
    EXPECT_EQ(values, (std::vector<double>{20, 22}));
    EXPECT_DOUBLE_EQ(control->axisRanges().yMin, 0.6);
    EXPECT_DOUBLE_EQ(control->axisRanges().yMax, 37.5);
}

TEST_F(GraphList, CaptionsCarryTheUnitText) {
    const struct {
        const char* unit;
        const char* caption;
    } cases[] = {{"0", "T - \"Dev\" (\u00BAC)"}, {"1", "T - \"Dev\" (\u00BAF)"}, {"2", "T - \"Dev\" (\u00BAK)"},
                 {"3", "T - \"Dev\" (%Rh)"},      {"4", "T - \"Dev\" (V)"},       {"5", "T - \"Dev\" (mA)"},
                 {"9", "T - \"Dev\" (DP C)"},     {"11", "T - \"Dev\" (kPa)"},    {"6", "T - \"Dev\" "},
                 {"7", "T - \"Dev\" "},           {"", "T - \"Dev\" "}};
    for (const auto& c : cases) {
        Graficos.clear();
        graph("M", "1", kGraficoSensor, "T", c.unit);
        EXPECT_EQ(LegendaGrafico(Graficos[1]), c.caption) << c.unit;
    }
}

TEST_F(GraphList, AGraphWithoutSamplesShowsItsCaptionAndRangesOnly) {
    graph("M", "1", kGraficoSensor, "Temp", "3");
    const auto control = platform::makeObject<platform::GraphCtl>();
    control->setCaption("Temp - \"Dev\" (%Rh)");
    PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    for (const auto& s : control->series()) EXPECT_TRUE(s.points.empty());
    EXPECT_EQ(control->Caption(), "Temp - \"Dev\" (%Rh)");
}

// ---- The feed ----------------------------------------------------------------------------------------

TEST_F(GraphList, TheFeedTurnsInputAndOutputValuesIntoStateCodes) {
    const struct {
        double value;
        double code;
    } cases[] = {{1, 1}, {0, 2}, {0.5, 0}, {-1, 0}, {2, 0}};
    for (const auto& c : cases) {
        Graficos.clear();
        graph("M", "3", kGraficoSaida);
        ActualizarGraficoComDados("M", "3", "Siren", "Dev", kGraficoSaida, 5, 6, c.value);
        ASSERT_EQ(Graficos[1].Amostras.upperBound(), 1u) << c.value;
        EXPECT_EQ(Graficos[1].Amostras.front().Valor, c.code) << c.value;
        EXPECT_EQ(Graficos[1].Amostras.front().Max, 0) << "the limits are not handed on";
    }
}

TEST_F(GraphList, TheFeedFindsTheFirstGraphOfThatDeviceItemAndKind) {
    graph("M", "1", kGraficoSensor);
    graph("M", "1", kGraficoEntrada);
    graph("M", "1", kGraficoEntrada);
    graph("m", "1", kGraficoEntrada);
    EXPECT_EQ(ActualizarGraficoComDados("M", "1", "Door", "Dev", kGraficoEntrada, 0, 0, 1), 0);
    EXPECT_EQ(Graficos[1].Amostras.upperBound(), 0u) << "a sensor with the same ID";
    EXPECT_EQ(Graficos[2].Amostras.upperBound(), 1u);
    EXPECT_EQ(Graficos[3].Amostras.upperBound(), 0u) << "only the first match is fed";
    EXPECT_EQ(Graficos[4].Amostras.upperBound(), 0u) << "MACs compare exactly";

    ActualizarGraficoComDados("M", "2", "Other", "Dev", kGraficoSensor, 1, 0, 1);  // no graph
    ActualizarGraficoComDados("M", "1", "Odd", "Dev", 3, 1, 0, 1);                 // no such kind
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_LE(Graficos[i].Amostras.upperBound(), 1u);
    EXPECT_EQ(Graficos[2].SensorDesc, "Door");

    ActualizarGraficoComDados("M", "1", "Temp", "Dev", kGraficoSensor, 30, 10, 22);
    ASSERT_EQ(Graficos[1].Amostras.upperBound(), 1u);
    EXPECT_EQ(Graficos[1].Amostras.front().Valor, 22);
    EXPECT_EQ(Graficos[1].Amostras.front().Max, 30);
    EXPECT_EQ(Graficos[1].Amostras.front().Min, 10);
}

TEST_F(GraphList, WithOnlyTheSpareElementNothingHappens) {
    ActualizarGraficoComDados("M", "1", "T", "Dev", kGraficoSensor, 1, 0, 1);
    LimparArrayGraficosPasso1("M");
    LimparArrayGraficosPasso1_Sensor("M", "1", kGraficoSensor);
    EXPECT_EQ(CompactarGraficos(), 0u);
    EXPECT_TRUE(Graficos.holdsNothing());
    EXPECT_FALSE(VerificarSeOGraficoJaExiste("", "", 0));
}

// ---- Upkeep ------------------------------------------------------------------------------------------

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const tGrafico& g : Graficos) out.push_back(g.SensorDesc + "@" + std::to_string(g.Indice));
    return out;
}

TEST_F(GraphList, CompactionKeepsTheOrderOfTheGraphsLeft) {
    const struct {
        const char* name;
        std::vector<int> freed;
        std::vector<std::string> left;
    } cases[] = {
        {"the second freed", {2}, {"G1@1", "G3@2", "G4@3"}},
        {"one device's graphs (first and third)", {1, 3}, {"G2@1", "G4@2"}},
        {"the last freed", {4}, {"G1@1", "G2@2", "G3@3"}},
        {"all freed", {1, 2, 3, 4}, {}},
        {"none freed", {}, {"G1@1", "G2@2", "G3@3", "G4@4"}},
    };
    for (const auto& c : cases) {
        Graficos.clear();
        for (int k = 1; k <= 4; ++k) {
            const std::string name = "G" + std::to_string(k);
            const std::int16_t i = graph(k % 2 ? "A" : "B", std::to_string(k), kGraficoSensor, name);
            AdicionarValorAoGrafico(i, name, "Dev", k, 30, 10, platform::Now(), gdatIntervaloGrafico);
        }
        for (const int k : c.freed) Graficos[static_cast<std::size_t>(k)].DevMac.clear();
        EXPECT_EQ(CompactarGraficos(), c.left.size()) << c.name;
        EXPECT_EQ(names(), c.left) << c.name;
        for (const tGrafico& g : Graficos) {
            // Records move whole: their samples come along.
            ASSERT_EQ(g.Amostras.upperBound(), 1u) << c.name;
            EXPECT_EQ("G" + std::to_string(static_cast<int>(g.Amostras.front().Valor)), g.SensorDesc) << c.name;
        }
    }
}

TEST_F(GraphList, FreeingAGraphComparesDeviceItemAndKind) {
    graph("A", "1", kGraficoSensor, "sensor 1");
    graph("A", "1", kGraficoEntrada, "input 1");
    graph("B", "1", kGraficoEntrada, "input 1 of B");
    LimparArrayGraficosPasso1_Sensor("A", "1", kGraficoEntrada);
    CompactarGraficos();
    EXPECT_EQ(names(), (std::vector<std::string>{"sensor 1@1", "input 1 of B@2"}));

    graph("A", "2", kGraficoSaida, "output 2");
    LimparArrayGraficosPasso1("A");
    CompactarGraficos();
    EXPECT_EQ(names(), (std::vector<std::string>{"input 1 of B@1"}));
}

TEST_F(GraphList, SensorPositionsAreFoundByTheirExactIdentifier) {
    AdicionarNovoDispositivo("127.0.0.2", "M1", 80, "", "", 10, "Dev", "", false, true, 0, 0, true, true);
    tDispositivo& d = gDevices[1];
    d.Sensores.resize(3);
    d.Sensores[1].ID = "1";
    d.Sensores[2].ID = " 7";
    d.Sensores[3].ID = "7";
    const struct {
        std::int32_t device;
        const char* id;
        std::int16_t position;
    } cases[] = {{1, "7", 3}, {1, " 7", 2}, {1, "1", 1}, {1, "   ", 0}, {1, "", 0}, {1, "9", 0}, {5, "1", 0}, {-1, "1", 0}};
    for (const auto& c : cases) EXPECT_EQ(BuscarPosGSensoresSpider(c.device, c.id), c.position) << "'" << c.id << "'";
}

// A redraw of the same graph hands the control only the samples that came since the last one,
// keeping the order; the points of samples that left the window are dropped by a plot anew once
// they are as many as the samples, and a control that no longer holds what it was given (reset,
// or another graph's) is plotted anew.
TEST_F(GraphList, ARedrawAddsOnlyTheNewSamplesToItsControl) {
    const std::int16_t i = graph("M", "1", kGraficoSensor);
    const auto control = platform::makeObject<platform::GraphCtl>();
    const auto readings = [&] {
        std::vector<double> values;
        for (const auto& p : control->series()[1].points) values.push_back(p.y);
        return values;
    };
    sensor(i, 20);
    advance(5);
    sensor(i, 21);
    PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    EXPECT_EQ(readings(), (std::vector<double>{20, 21}));
    advance(5);
    sensor(i, 22);
    sensor(i, 22);  // the same again at the same moment: still a sample of its own
    sensor(i, 23);
    PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    EXPECT_EQ(readings(), (std::vector<double>{20, 21, 22, 22, 23}));
    for (const auto& series : control->series()) EXPECT_EQ(series.points.size(), 5u);

    // A reset control is plotted anew, from the samples alone.
    platform::callMethod(*control, platform::graphid::ResetPlot);
    PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    EXPECT_EQ(readings(), (std::vector<double>{20, 21, 22, 22, 23}));
    // So is a control that showed another graph.
    const std::int16_t j = graph("M", "2", kGraficoSensor);
    sensor(j, 5);
    PlotarGrafico(Graficos[2], *control, gdatIntervaloGrafico);
    EXPECT_EQ(readings(), (std::vector<double>{5}));
    PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    EXPECT_EQ(readings(), (std::vector<double>{20, 21, 22, 22, 23}));

    // A sample every 5 s through a 30 s window: the window holds 8 samples, the control keeps
    // the older points until they are too many, then holds the window's samples alone.
    std::size_t most = 0;
    for (int k = 0; k < 40; ++k) {
        advance(5);
        sensor(i, 30 + k);
        PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
        const auto values = readings();
        most = std::max(most, values.size());
        EXPECT_EQ(values.back(), 30 + k);
        ASSERT_GE(values.size(), Graficos[1].Amostras.upperBound());
        for (std::size_t n = 1; n < values.size(); ++n) EXPECT_LE(values[n - 1], values[n]) << "in order";
    }
    EXPECT_LE(most, 2 * Graficos[1].Amostras.upperBound() + 17);
    EXPECT_LT(readings().size(), most) << "the old points were dropped";
}

// A sensor whose limits are no numbers is redrawn sample by sample as well: its newest sample
// plotted is found again among the samples.
TEST_F(GraphList, ARedrawOfSamplesWithLimitsThatAreNoNumbersAddsOnlyTheNewOnes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int16_t i = graph("M", "1", kGraficoSensor);
    const auto control = platform::makeObject<platform::GraphCtl>();
    for (int k = 0; k < 10; ++k) {
        advance(5);
        sensor(i, 20 + k, nan, nan);
        PlotarGrafico(Graficos[1], *control, gdatIntervaloGrafico);
    }
    EXPECT_EQ(control->series()[1].points.size(), 10u) << "the points of samples that left are still there";
    EXPECT_EQ(control->series()[1].points.back().y, 29);
    EXPECT_LT(Graficos[1].Amostras.upperBound(), 10u);
}

// ---- The graph control's own texts ----------------------------------------------------------------------

TEST(GraphCtlLabels, FormatsTakeOnlyTheirOwnConversions) {
    EXPECT_EQ(platform::formatAxisValue("%.1f", 37.46), "37.5");
    EXPECT_EQ(platform::formatAxisValue("%.0f%%", 12.4), "12%");
    EXPECT_EQ(platform::formatAxisValue("   ", 5), "   ");
    EXPECT_EQ(platform::formatAxisValue("%s%n%.2f%d", 1.5), "%s%n1.50%d") << "nothing else is interpreted";
    const OleDate t = platform::DateSerial(2026, 1, 15) + platform::TimeSerial(10, 4, 9);
    EXPECT_EQ(platform::formatAxisTime("%H:%M:%S", t), "10:04:09");
    EXPECT_EQ(platform::formatAxisTime("%d/%m/%Y %x", t), "15/01/2026 %x");
}

TEST(GraphCtlMembers, SeriesArePlottedInTheOrderAdded) {
    const auto control = platform::makeObject<platform::GraphCtl>();
    platform::IDispatch& d = *control;
    namespace id = platform::graphid;
    platform::callMethod(d, id::ResetPlot);
    platform::letProperty(d, id::SeriesColor, platform::Variant(std::int32_t{255}));
    platform::callMethod(d, id::AddSeries);
    platform::letProperty(d, id::SeriesStyle, platform::Variant(std::int32_t{2}));
    platform::callMethod(d, id::AddPoint, {platform::Variant(1.0), platform::Variant(2.0), platform::Variant(std::int16_t{1})});
    platform::callMethod(d, id::AddPoint, {platform::Variant(0.5), platform::Variant(3.0), platform::Variant(std::int16_t{0})});
    ASSERT_EQ(control->series().size(), 2u);
    EXPECT_EQ(control->currentSeries(), 1u);
    EXPECT_EQ(control->series()[0].color, 255u);
    EXPECT_EQ(control->series()[1].style, 2);
    EXPECT_EQ(control->series()[1].points.size(), 1u);
    EXPECT_THROW(platform::callMethod(d, id::AddPoint, {platform::Variant(1.0), platform::Variant(1.0),
                                                       platform::Variant(std::int16_t{2})}),
                 platform::VbError);
    platform::letProperty(d, id::Caption, platform::Variant(std::string("A - \"B\"")));
    EXPECT_EQ(platform::getProperty(d, id::Caption).toString(), "A - \"B\"");
    platform::callMethod(d, id::ResetPlot);
    EXPECT_EQ(control->series().size(), 1u);
    EXPECT_TRUE(control->series()[0].points.empty());
}

}  // namespace
}  // namespace lantrix
