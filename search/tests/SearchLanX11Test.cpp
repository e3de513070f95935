// The device search dialog with simulated devices on a real X server, as the operator uses it:
// xdotool clicks the main window's configuration button, the dialog's search finds the devices of
// the loopback network, the operator adds one by its URL, moves one to a new address, ticks the
// new device and closes the dialog, and the main window polls it. A binary of its own, since the display is chosen before the first
// window; skipped when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/testing/LoopbackOnly.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/MessageLoop.h"
#include "search/tests/SearchX11Support.h"
#include "search/tests/SearchLanSupport.h"

namespace lantrix {
namespace {

using namespace std::chrono_literals;

using testing::pumpUntil;

class SearchLanOnX11 : public testing::MainWindowOnX11 {
protected:
    platform::testing::LoopbackOnly loopbackOnly;
    devsim::testing::DevsimProcess sim{testing::kLanDevices};
    testing::ClockFollowingRealTime running;
    platform::net::ScopedHostResolver online{platform::net::fixedHostResolver({"127.0.0.1", "192.0.2.10"}), "workstation"};
};

TEST_F(SearchLanOnX11, TheOperatorFindsAddsMovesAndMonitorsDevices) {
    platform::testing::writeFile(folder.file("Lorvik.ini"), testing::lorvikSettings(sim));
    writeSettingsFile(testing::knownDeviceSettings(sim));
    ASSERT_NO_FATAL_FAILURE(startShown());
    const auto middle = testing::middleOf;

    // The configuration button opens the dialog, whose opening searches the network.
    ASSERT_NO_FATAL_FAILURE(clickConfigurationButton());
    frmPesquisaDispositivos& dialog = formularioPesquisa();
    ASSERT_TRUE(pumpUntil([&] { return dialog.isLoaded() && x11->isMapped(dialog.hWnd()); }));
    ASSERT_TRUE(pumpUntil([&] { return dialog.TimerAntenaBlink.Tag().empty() && dialog.Enabled(); }))
        << "the search ends";

    auto& grid = static_cast<platform::Grid&>(dialog.grdDispositivos.control());
    const auto rowOf = [&](const std::string& mac) {
        for (std::int32_t row = 1; row <= grid.RowCount(); ++row)
            if (grid.CellText(row, 4) == mac) return row;
        return 0;
    };
    ASSERT_NE(rowOf(testing::kKnown), 0);
    EXPECT_EQ(grid.CellText(rowOf(testing::kKnown), 2), "") << "found by the search: no longer remote";
    EXPECT_EQ(rowOf(testing::kNoSnmp), 0) << "no SNMP access: refused";
    ASSERT_NE(rowOf(testing::kNew), 0) << "the new healthy device is added";

    const auto key = [&](std::initializer_list<std::string> keys) {
        std::vector<std::string> command{"xdotool", "key", "--clearmodifiers"};
        command.insert(command.end(), keys.begin(), keys.end());
        return xtest::run(command, server->display()) == 0;
    };
    const auto type = [&](const std::string& text) {
        return xtest::run({"xdotool", "type", "--delay", "20", text}, server->display()) == 0;
    };
    const auto textOf = [](platform::forms::HostedControl& box) {
        return platform::getProperty(box.object(), tessary::textid::Text).toString();
    };
    // Clicks into a box, empties it and types `text`.
    const auto retype = [&](platform::forms::HostedControl& box, HWND container, const std::string& text) {
        return click(container, middle(box.pixelRect())) && key({"End"}) &&
               key({"--repeat", "24", "BackSpace"}) && pumpUntil([&] { return textOf(box).empty(); }) &&
               type(text) && pumpUntil([&] { return textOf(box) == text; });
    };
    const auto idle = [&] { return dialog.TimerAntenaBlink.Tag().empty() && dialog.Enabled(); };

    // Adding by URL a device the search cannot see (it answers on another simulator's port).
    devsim::testing::DevsimProcess elsewhere(R"json({ "devices": [
      { "family": "Tarvos", "model": 2, "mac": "02:4F:53:00:00:26", "name": "Far", "address": "127.0.0.26" } ] })json");
    ASSERT_TRUE(retype(dialog.txtURL, dialog.hWnd(), "127.0.0.26:" + std::to_string(elsewhere.device(1).httpPort)));
    ASSERT_TRUE(click(dialog.hWnd(), middle(dialog.cmdConectar.pixelRect())));
    ASSERT_TRUE(pumpUntil([&] { return rowOf("02:4F:53:00:00:26") != 0 && idle(); }));
    EXPECT_EQ(grid.CellText(rowOf("02:4F:53:00:00:26"), 2), "R") << "added by URL: remote";
    EXPECT_EQ(textOf(dialog.txtURL), "");

    // Update of the known device: an address of two dots is refused with its text selected; a
    // valid one moves the device, and the search after the setup finds it there.
    ASSERT_TRUE(click(dialog.grdDispositivos.hWnd(), middle(grid.cellRect(rowOf(testing::kKnown), 4))));
    ASSERT_TRUE(pumpUntil([&] { return textOf(dialog.txtDevIP) == "127.0.0.22"; }));
    HWND details = dialog.FrameDetails(1).hWnd();
    ASSERT_TRUE(retype(dialog.txtDevIP, details, "1.2.3"));
    {
        platform::forms::MsgBoxHook ok({platform::forms::vbOK});
        ASSERT_TRUE(click(details, middle(dialog.cmdUpdate.pixelRect())));
        ASSERT_TRUE(pumpUntil([&] { return !ok.calls().empty(); }));
        EXPECT_EQ(ok.calls()[0].prompt, "Device IP not valid");
    }
    EXPECT_EQ(platform::getProperty(dialog.txtDevIP.object(), tessary::textid::SelLength).toLong(), 5);
    ASSERT_TRUE(retype(dialog.txtDevIP, details, "127.0.0.32"));
    ASSERT_TRUE(retype(dialog.txtDevIPMask, details, "255.0.0.0"));
    ASSERT_TRUE(retype(dialog.txtDevGateway, details, "127.0.0.1"));
    ASSERT_TRUE(click(details, middle(dialog.cmdUpdate.pixelRect())));
    ASSERT_TRUE(pumpUntil([&] {
        const std::size_t known = static_cast<std::size_t>(VerificarSeJaExisteNaLista(testing::kKnown));
        return idle() && known != 0 && gDevices[known].IP == "127.0.0.32";
    })) << "the device moved";
    EXPECT_EQ(grid.CellText(grid.SelectedRow(), 4), testing::kKnown);

    // The operator ticks the new device and closes the dialog with its close button.
    const std::int32_t added = rowOf(testing::kNew);
    ASSERT_NE(added, 0);
    ASSERT_EQ(grid.CellText(added, 1), "NAO");
    ASSERT_TRUE(click(dialog.grdDispositivos.hWnd(), middle(grid.cellRect(added, 1))));
    ASSERT_TRUE(pumpUntil([&] { return grid.CellText(added, 1) == "SIM"; }));
    ASSERT_TRUE(click(dialog.hWnd(), middle(dialog.cmdClose.pixelRect())));
    ASSERT_TRUE(pumpUntil([&] { return !dialog.isLoaded(); }));

    // The main window polls it.
    const auto entry = [] { return static_cast<std::size_t>(VerificarSeJaExisteNaLista(testing::kNew)); };
    ASSERT_TRUE(pumpUntil([&] { return entry() != 0 && gDevices[entry()].Sensores.upperBound() > 0; }));
    EXPECT_DOUBLE_EQ(gDevices[entry()].Sensores[1].Valor, 4);
    EXPECT_TRUE(gDevices[entry()].Activo);
}

}  // namespace
}  // namespace lantrix
