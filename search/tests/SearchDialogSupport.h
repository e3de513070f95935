// The fixture of the device search dialog's tests: the main window started in a fresh program
// folder (mainwindow/tests/MainWindowTestSupport.h) with the program's components, and one
// search dialog owned by it. The workstation is off the network unless a test says otherwise
// (a loopback-only host name), so no LAN search starts by itself.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "core/DeviceModel.h"
#include "mainwindow/tests/MainWindowTestSupport.h"
#include "platform/controls/Grid.h"
#include "platform/display/TestDriver.h"
#include "platform/net/HostLookup.h"
#include "search/frmPesquisaDispositivos.h"
#include "unicodecontrols/BVtext.h"

namespace lantrix::testing {

// Stops the LAN library's engine (it runs on when its last object goes), so the next test
// starts it afresh with its own settings.
inline void stopLanEngine() {
    std::error_code error;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (void* library = ::dlopen((folder / "liblorvik.so").c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        if (auto uninit = reinterpret_cast<int (*)()>(::dlsym(library, "qvudps_uninit"))) uninit();
        ::dlclose(library);
    }
}


class SearchDialogTest : public MainWindowTest {
protected:
    ~SearchDialogTest() override {
        if (dialog.isLoaded()) dialog.Unload();
        stopLanEngine();
    }

    // Starts the main window and opens the dialog over it, as its toolbar button does.
    void open() {
        if (!form.isLoaded()) start();
        dialog.janelaPrincipal = &form;
        dialog.Show(platform::forms::vbModeless, &form);
        platform::pumpUntilIdle();
    }
    void close() {
        dialog.Unload();
        platform::pumpUntilIdle();
    }

    platform::Grid& grid() { return static_cast<platform::Grid&>(dialog.grdDispositivos.control()); }
    // No search, setup or test under way: the antenna rests and the dialog takes input.
    bool idle() { return dialog.isLoaded() && dialog.TimerAntenaBlink.Tag().empty() && dialog.Enabled(); }
    // Clicks the cell as the operator does.
    void clickCell(std::int32_t row, std::int32_t col) {
        const RECT r = grid().cellRect(row, col);
        platform::display::click(dialog.grdDispositivos.hWnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Clicks the middle of a button inside `container`.
    void clickButton(platform::forms::HostedControl& button, HWND container) {
        const RECT r = button.pixelRect();
        platform::display::click(container, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // The position of the device in the list, 0 when it is not there.
    std::size_t entryOf(const std::string& mac) { return static_cast<std::size_t>(VerificarSeJaExisteNaLista(mac)); }
    // The row that shows the device with this MAC, 0 when none does.
    std::int32_t rowOf(const std::string& mac) {
        for (std::int32_t row = 1; row <= grid().RowCount(); ++row)
            if (grid().CellText(row, 4) == mac) return row;
        return 0;
    }
    std::string text(platform::forms::HostedControl& box) {
        return platform::getProperty(box.object(), tessary::textid::Text).toString();
    }
    void setText(platform::forms::HostedControl& box, const std::string& value) {
        platform::letProperty(box.object(), tessary::textid::Text, platform::Variant(value));
    }
    // The grid's rows as "tick R IP MAC type name".
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (std::int32_t row = 1; row <= grid().RowCount(); ++row) {
            std::string line;
            for (std::int32_t col = 1; col <= 6; ++col) line += (col > 1 ? "|" : "") + grid().CellText(row, col);
            out.push_back(line);
        }
        return out;
    }

    platform::net::ScopedHostResolver offline{platform::net::fixedHostResolver({"127.0.0.1"}), "workstation"};
    frmPesquisaDispositivos dialog;
};

}  // namespace lantrix::testing
