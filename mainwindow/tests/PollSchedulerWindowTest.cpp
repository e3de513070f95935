// The poll scheduler of the started main window against devsim's three devices: the first
// tick reads every device, the last control first, each merged before the next is asked; an
// unloaded control is skipped; a silent device is left after the fail-safe; the pause of the
// device search dialog; the request interval and a clock set back. After one cycle the
// simulator's own devices show every item; the same devices with gaps in their rows keep the
// control's record where a named row follows a gap, while the device model holds every row.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "core/DeviceModel.h"
#include "core/MainWindowServices.h"
#include "core/PollScheduler.h"
#include "core/SnmpWalk.h"
#include "core/tests/SnmpWalkSupport.h"
#include "mainwindow/tests/CanvasTestSupport.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HostNameCache.h"
#include "platform/net/WinsockErrors.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/OleDate.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Painting.h"
#include "tools/devsim/testing/DevsimProcess.h"
#include "tools/devsim/testing/GapDevices.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;
using testing::pumpAWhile;
using testing::pumpUntilReal;

class PollScheduler : public testing::CanvasTest {
protected:
    explicit PollScheduler(const std::string& devices = {}) : sim(devices) {}

    // The simulator's devices stored in the settings file, the SNMP control pointed at them,
    // and the window started with one control per device (index n for device n).
    void startWithDevices(const std::string& thirdAddress = {}) {
        std::string text = "[DEF]\r\nSNMPport=" + std::to_string(sim.device(1).snmpPort) +
                           "\r\n[DEVICES]\r\nND=3\r\n";
        for (int n = 1; n <= 3; ++n) {
            const auto& d = sim.device(n);
            const std::string k = "D" + std::to_string(n);
            text += k + "_IP=" + (n == 3 && !thirdAddress.empty() ? thirdAddress : d.address) + "\r\n" + k + "_MAC=" + d.mac + "\r\n" + k + "_Port=" +
                    std::to_string(d.httpPort) + "\r\n" + k + "_Gateway=\r\n" + k + "_IPmask=\r\n" + k +
                    "_DevType=" + std::to_string(d.model) + "\r\n" + k + "_Name=Device " + std::to_string(n) +
                    "\r\n" + k + "_Firmware=1.0\r\n" + k + "_Arms=True\r\n" + k + "_Aut=False\r\n" + k +
                    "_Top=" + std::to_string(n * 1500) + "\r\n" + k + "_Left=300\r\n";
        }
        writeSettingsFile(text);
        start();
        ASSERT_EQ(indexes(), (std::vector<std::int16_t>{0, 1, 2, 3}));
        ASSERT_TRUE(form.TimerSNMP.Enabled());

        // Every walk's end is recorded before the scheduler takes it.
        MainWindowServices services = mainWindowServices();
        const auto next = services.IniciarLeituraProximoDispositivo;
        ASSERT_TRUE(next);
        services.IniciarLeituraProximoDispositivo = [this, next] {
            walked.push_back(gstrIPEmLeitura);
            tickingDuringCycle.push_back(form.TimerSNMP.Enabled());
            mergedBefore.push_back(walked.size() == 1 || !deviceOf(walked[walked.size() - 2]).Sensores.holdsNothing());
            next();
        };
        setMainWindowServices(std::move(services));
    }

    static const tDispositivo& deviceOf(const std::string& address) {
        for (const tDispositivo& d : gDevices)
            if (d.IP == address) return d;
        throw std::runtime_error("no device at " + address);
    }

    // Runs the loop until `count` walks have ended (answers come in real time).
    bool walksEnd(std::size_t count) { return pumpUntilReal([&] { return walked.size() >= count; }); }

    // The rows device control `index` shows (within its counts) as "name=value": sensors,
    // inputs, outputs.
    std::vector<std::string> shownRows(std::int16_t index) {
        const dravik::hwdHalcyr r = record(index);
        std::vector<std::string> rows;
        const auto add = [&](const auto& list, DISPID count) {
            const auto n = static_cast<std::size_t>(member(index, count).toInteger());
            for (std::size_t i = 0; i < n && i < list.size(); ++i)
                rows.push_back(list[i].Name + "=" + platform::CStr(list[i].Value));
        };
        add(r.Sensors, dravik::dispid::NumSensors);
        add(r.Inputs, dravik::dispid::NumInputs);
        add(r.Outputs, dravik::dispid::NumOutputs);
        return rows;
    }

    devsim::testing::DevsimProcess sim;
    std::vector<std::string> walked;  // the address of every walk that ended, in order
    std::vector<bool> mergedBefore;   // whether the device read before was merged by then
    std::vector<bool> tickingDuringCycle;  // whether the poll tick ran when each walk ended
};

TEST_F(PollScheduler, FirstTickReadsEveryDeviceLastControlFirst) {
    startWithDevices();
    platform::advanceAndPump(500ms);
    ASSERT_TRUE(walksEnd(3));
    EXPECT_EQ(tickingDuringCycle, (std::vector<bool>{false, false, false})) << "stopped for the whole cycle";

    EXPECT_EQ(walked, (std::vector<std::string>{sim.device(3).address, sim.device(2).address, sim.device(1).address}));
    EXPECT_EQ(mergedBefore, (std::vector<bool>{true, true, true}));
    for (int n = 1; n <= 3; ++n) EXPECT_FALSE(deviceOf(sim.device(n).address).Sensores.holdsNothing()) << n;
    EXPECT_EQ(deviceOf(sim.device(1).address).Sensores[1].Nome, "Temperature");
    EXPECT_TRUE(form.TimerSNMP.Enabled()) << "the end of the cycle starts the tick again";
    EXPECT_EQ(form.lblNextReading.Caption(), LegendaProximoPedido(0));
}

TEST_F(PollScheduler, UnloadedControlIsSkipped) {
    startWithDevices();
    gDevices[2].Activo = false;
    form.CarregarDispositivosNaMascara();
    ASSERT_EQ(indexes(), (std::vector<std::int16_t>{0, 1, 3}));

    platform::advanceAndPump(500ms);
    ASSERT_TRUE(walksEnd(2));
    pumpAWhile();
    EXPECT_EQ(walked, (std::vector<std::string>{sim.device(3).address, sim.device(1).address}));
    EXPECT_TRUE(gDevices[2].Sensores.holdsNothing());
}

TEST_F(PollScheduler, SilentDeviceIsLeftAfterTheFailSafe) {
    sim.command("fault 3 snmp-silent");
    startWithDevices();
    platform::advanceAndPump(500ms);
    pumpAWhile(300ms);
    EXPECT_TRUE(walked.empty()) << "the silent device holds the cycle";

    platform::advanceAndPump(15s);
    ASSERT_TRUE(walksEnd(3));
    EXPECT_EQ(walked.front(), sim.device(3).address);
    EXPECT_TRUE(deviceOf(sim.device(3).address).Sensores.holdsNothing());
    EXPECT_FALSE(deviceOf(sim.device(1).address).Sensores.holdsNothing());
}

// A name server that never answers holds neither the window nor the other devices: the walk of
// the device known by that name ends at once, cycle after cycle, the others are read, and the
// window paints.
TEST_F(PollScheduler, ADeviceWhoseNameNeverResolvesIsLeftAtOnce) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> asked{0};
    {
        const platform::net::ScopedHostResolver silentNameServer([&, released](const std::string&) {
            ++asked;
            released.wait();
            return platform::net::HostLookup{WSAHOST_NOT_FOUND, {}, {}};
        });
        startWithDevices("device3.example");
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            platform::advanceAndPump(cycle == 1 ? 500ms : 5s);
            ASSERT_TRUE(walksEnd(3 * static_cast<std::size_t>(cycle)));
            EXPECT_EQ(walked[walked.size() - 3], "device3.example");
            EXPECT_EQ(walked.back(), sim.device(1).address);
            EXPECT_TRUE(form.TimerSNMP.Enabled()) << "the cycle ended without the fail-safe";
            // The window paints while the look-up still waits for its answer.
            ASSERT_TRUE(InvalidateRect(form.hWnd(), nullptr, TRUE));
            platform::pumpUntilPainted();
            EXPECT_FALSE(GetUpdateRect(form.hWnd(), nullptr, FALSE)) << "the window did not paint";
        }
        EXPECT_TRUE(deviceOf("device3.example").Sensores.holdsNothing());
        EXPECT_FALSE(deviceOf(sim.device(2).address).Sensores.holdsNothing());
        EXPECT_FALSE(deviceOf(sim.device(1).address).Sensores.holdsNothing());
        EXPECT_EQ(asked, 1) << "one look-up, still waiting for its answer";
        release.set_value();
        EXPECT_TRUE(platform::net::waitForHostLookUps());
    }
}

TEST_F(PollScheduler, PauseOfTheSearchDialogAndTheCycleAfterIt) {
    startWithDevices();
    form.TimerSNMP.setTag("1");  // the dialog opened
    platform::advanceAndPump(500ms);
    EXPECT_FALSE(form.TimerSNMP.Enabled());
    EXPECT_EQ(form.TimerSNMP.Tag(), "");
    EXPECT_FALSE(form.lblNextReading.Visible());
    EXPECT_EQ(form.lblNextReading.Caption(), "");
    platform::advanceAndPump(10s);
    pumpAWhile();
    EXPECT_TRUE(walked.empty());

    // The dialog closes.
    gdatUltimoPedidoSNMP = platform::addYears(platform::Now(), -1);
    AlterarEstadogblnFuncaoTimerSNMPactiva(false);
    form.CarregarDispositivosNaMascara();
    EXPECT_TRUE(form.lblNextReading.Visible());
    platform::advanceAndPump(500ms);
    EXPECT_TRUE(walksEnd(3));
}

TEST_F(PollScheduler, NextCycleAtTheFirstTickAfterTheIntervalAndNotBeforeAClockSetBackPassed) {
    startWithDevices();
    ASSERT_EQ(platform::toMilliseconds(gdatIntervaloSNMP), 5000);
    platform::advanceAndPump(500ms);
    ASSERT_TRUE(walksEnd(3));
    const platform::OleDate firstStart = gdatUltimoPedidoSNMP;

    // The tick runs again from the end of the cycle, 20 ms after its start (the virtual clock
    // stands still while devsim answers): the ticks come 520, 1020 ... 5020 ms after the start.
    platform::advanceAndPump(3000ms);
    EXPECT_EQ(form.lblNextReading.Caption(), LegendaProximoPedido(platform::fromMilliseconds(5000 - 3020)));
    platform::advanceAndPump(1500ms);
    pumpAWhile();
    EXPECT_EQ(walked.size(), 3u) << "4.52 s after the start: still counting";
    platform::advanceAndPump(500ms);
    ASSERT_TRUE(walksEnd(6)) << "the first tick at least 5 s after the start";
    EXPECT_EQ(platform::toMilliseconds(gdatUltimoPedidoSNMP - firstStart), 5020);

    // The clock set back an hour: nothing is read until it passes the last start plus 5 s.
    clock.setWallTime(platform::wallNow() - 1h);
    platform::advanceAndPump(10s);
    pumpAWhile();
    EXPECT_EQ(walked.size(), 6u);
    EXPECT_EQ(form.lblNextReading.Caption(), LegendaProximoPedido(platform::fromMilliseconds(3600000 - 5000)));
}

TEST_F(PollScheduler, TheSimulatorsDevicesShowEveryItem) {
    startWithDevices();
    platform::advanceAndPump(500ms);
    ASSERT_TRUE(walksEnd(3));
    for (std::int16_t n = 1; n <= 3; ++n) {
        const auto rows = shownRows(n);
        EXPECT_GE(rows.size(), 3u) << n;
        for (const std::string& row : rows) {
            EXPECT_NE(row.front(), '=') << "device " << n << ": a row without a name";
            EXPECT_EQ(row.find("-999.9"), std::string::npos) << "device " << n << ": " << row;
        }
    }
    EXPECT_EQ(member(1, dravik::dispid::NumOutputs).toInteger(), 3) << "outputs to switch";
    EXPECT_EQ(member(2, dravik::dispid::NumOutputs).toInteger(), 2);
}

class PollSchedulerWithGaps : public PollScheduler {
protected:
    PollSchedulerWithGaps() : PollScheduler(devsim::testing::gapDevicesConfig()) {}
};

TEST_F(PollSchedulerWithGaps, ANamedRowAfterAGapKeepsTheControlsRecord) {
    startWithDevices();
    platform::advanceAndPump(500ms);
    ASSERT_TRUE(walksEnd(3));
    // The model holds every row the walk read, the gap as a blank row.
    const tDispositivo& halcyr = deviceOf(sim.device(1).address);
    ASSERT_EQ(halcyr.Sensores.upperBound(), 4u);
    EXPECT_EQ(halcyr.Sensores[3].Nome, "");
    EXPECT_EQ(halcyr.Sensores[4].Nome, "Supply voltage");
    EXPECT_EQ(deviceOf(sim.device(2).address).Entradas[3].Nome, "Door");
    // The display pass of the Halcyr and the Tarvos ended at the gap: their controls show the
    // counts without the names; the Vessik shows its items.
    for (std::int16_t n : {1, 2}) {
        bool nameless = false;
        for (const std::string& row : shownRows(n)) nameless = nameless || row.front() == '=';
        EXPECT_TRUE(nameless) << n;
    }
    for (const std::string& row : shownRows(3)) EXPECT_NE(row.front(), '=') << row;
}

}  // namespace
}  // namespace lantrix
