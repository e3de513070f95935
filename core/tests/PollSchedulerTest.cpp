// The poll scheduler's queue and its tick decisions.
#include <gtest/gtest.h>

#include "core/PollScheduler.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/tests/TestLocales.h"

namespace lantrix {
namespace {

// Checks the two decisions behind polling: which controls ConstruirFilaLeituras queues, and what
// DecidirTick does at a tick, along with the countdown caption. Queue cases go in as pairs of
// index and device type, and the result is flattened by queueText into "index:type " items, so
// that one string comparison covers order, length and content. Tick cases use times built from one
// second and a five-second interval.
std::vector<std::pair<std::int16_t, std::int32_t>> controls(std::initializer_list<std::pair<std::int16_t, std::int32_t>> c) {
    return c;
}

std::string queueText(const std::vector<tFilaLeitura>& queue) {
    std::string text;
    for (const tFilaLeitura& entry : queue) text += std::to_string(entry.Index) + ":" + std::to_string(entry.DeviceType) + " ";
    return text;
}

TEST(PollQueue, OneEntryPerIndexUpToTheHighestControl) {
    // The queue has a slot for each index from 0 to the highest. Without a control 2, its slot
    // reads 0:0, index included, while an unknown type such as 4 at index 1 keeps its index and
    // reads 1:0. No controls still give one empty slot.
    const struct {
        const char* name;
        std::vector<std::pair<std::int16_t, std::int32_t>> controls;
        const char* queue;
    } cases[] = {
        {"TemplateOnly", controls({{0, 1}}), "0:1 "},
        {"ThreeFamilies", controls({{0, 1}, {1, 1}, {2, 2}, {3, 3}}), "0:1 1:1 2:2 3:3 "},
        {"UnloadedIndexIsEmpty", controls({{0, 1}, {1, 2}, {3, 1}}), "0:1 1:2 0:0 3:1 "},
        {"UnknownFamilyIsNotRead", controls({{0, 0}, {1, 4}, {2, -1}, {3, 2}}), "0:0 1:0 2:0 3:2 "},
        {"NoControlAtAll", controls({}), "0:0 "},
    };
    for (const auto& c : cases) EXPECT_EQ(queueText(ConstruirFilaLeituras(c.controls)), c.queue) << c.name;
}

TEST(PollTick, CountsDownThenStartsACycle) {
    const platform::OleDate second = platform::fromMilliseconds(1000);
    const platform::OleDate interval = 5 * second;
    // The rest is interval less elapsed: 5 - 2 = 3 seconds, and with the clock set back an hour 5
    // + 3600 = 3605. A hidden line starts a cycle early, at 2 seconds, but nothing starts while
    // active is true.
    const struct {
        const char* name;
        platform::OleDate elapsed;
        bool active;
        bool visible;
        bool start;
        bool show;
        platform::OleDate remaining;
    } cases[] = {
        {"Counting", 2 * second, false, true, false, true, 3 * second},
        {"IntervalPassedExactly", interval, false, true, true, false, 0},
        {"IntervalPassed", 7 * second, false, true, true, false, 0},
        {"HiddenLineStartsACycle", 2 * second, false, false, true, false, 0},
        {"SetUpRunningShowsTheRest", interval, true, true, false, true, 0},
        {"SetUpRunningWithHiddenLine", 7 * second, true, false, false, false, -2 * second},
        {"ClockSetBackHoldsPolling", -3600 * second, false, true, false, true, 3605 * second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecisaoTick d = DecidirTick(c.elapsed, interval, c.active, c.visible);
        EXPECT_EQ(d.iniciarCiclo, c.start);
        EXPECT_EQ(d.mostrarRestante, c.show);
        // The rest is compared only where it is shown, so the -2 seconds of the hidden line are
        // not checked.
        if (c.show) {
            EXPECT_EQ(platform::toMilliseconds(d.restante), platform::toMilliseconds(c.remaining));
        }
    }
}

TEST(PollTick, CountdownLineShowsTheRestAsTheWorkstationWritesATime) {
    platform::ScopedLocale locale(platform::testing::commaLocale());
    EXPECT_EQ(LegendaProximoPedido(platform::fromMilliseconds(3000)), "Next SNMP request: 00:00:03");
    EXPECT_EQ(LegendaProximoPedido(0), "Next SNMP request: 00:00:00");
}

}  // namespace
}  // namespace lantrix
