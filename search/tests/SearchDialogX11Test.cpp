// The device search dialog on a real X server, as the operator uses it: xdotool clicks the main
// window's configuration button, ticks a device in the grid, types an SNMP port and closes the
// dialog with its close button. A binary of its own, since the display is chosen before the
// first window; skipped when Xvfb or xdotool is missing.
#include <gtest/gtest.h>


#include "platform/win/MessageLoop.h"
#include "search/tests/SearchX11Support.h"

namespace lantrix {
namespace {

using testing::pumpUntil;

class SearchDialogOnX11 : public testing::MainWindowOnX11 {};

TEST_F(SearchDialogOnX11, TheOperatorTicksADeviceTypesAPortAndCloses) {
    platform::net::ScopedHostResolver offline(platform::net::fixedHostResolver({"127.0.0.1"}), "workstation");
    writeSettingsFile(testing::kStoredDevices);
    ASSERT_NO_FATAL_FAILURE(startShown());
    const auto middle = testing::middleOf;

    // The configuration button opens the dialog.
    ASSERT_NO_FATAL_FAILURE(clickConfigurationButton());
    frmPesquisaDispositivos& dialog = formularioPesquisa();
    platform::pumpUntilIdle();

    // Off the network nothing was searched: the stored devices are listed for the test. The
    // second one is unticked first, then ticked again by the operator.
    gDevices[2].Activo = false;
    dialog.TratarListaDispositivosExistente();
    platform::pumpUntilIdle();
    auto& grid = static_cast<platform::Grid&>(dialog.grdDispositivos.control());
    ASSERT_EQ(grid.CellText(2, 1), "NAO");
    ASSERT_TRUE(click(dialog.grdDispositivos.hWnd(), middle(grid.cellRect(2, 1))));
    ASSERT_TRUE(pumpUntil([&] { return grid.CellText(2, 1) == "SIM"; }));
    EXPECT_TRUE(gDevices[2].Activo);

    // The port box: its text erased and a new port typed (letters do not get in).
    ASSERT_TRUE(click(dialog.txtPort.hWnd(), POINT{5, 5}));
    ASSERT_EQ(xtest::run({"xdotool", "key", "--clearmodifiers", "End", "BackSpace", "BackSpace", "BackSpace"},
                         server->display()),
              0);
    ASSERT_EQ(xtest::run({"xdotool", "type", "--delay", "20", "16x500"}, server->display()), 0);
    ASSERT_TRUE(pumpUntil([&] {
        return platform::getProperty(dialog.txtPort.object(), tessary::textid::Text).toString() == "16500";
    })) << "the box holds " << platform::getProperty(dialog.txtPort.object(), tessary::textid::Text).toString();

    // The close button runs the closing steps.
    ASSERT_TRUE(click(dialog.hWnd(), middle(dialog.cmdClose.pixelRect())));
    ASSERT_TRUE(pumpUntil([&] { return !dialog.isLoaded(); }));
    EXPECT_EQ(readIni("DEF", "SNMPport"), "16500");
    EXPECT_EQ(form.SnmpC->RequestPort(), "16500");
    EXPECT_EQ(form.TimerSNMP.Tag(), "");
    EXPECT_EQ(gDevices[2].MAC, "02:4F:53:00:00:03") << "ticked again: kept";
}

}  // namespace
}  // namespace lantrix
