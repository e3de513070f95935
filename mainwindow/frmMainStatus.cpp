// The main window's side of the network status panel (frmStatus.h): the " Status" drop-down
// button that opens and closes it, where it is placed, and the unit texts of its totals.
#include "buttoncontrol/PlexelInterface.h"
#include "core/ErrorReport.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmStatus.h"
#include "platform/forms/Screen.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/Format.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

constexpr double kKilo = 1024;
constexpr double kMega = 1048576;

// The button is a hosted control, so its picture is set by dispatch id on the object behind it,
// with the image's picture passed as an interface pointer in a Variant.
void mostrarSeta(platform::forms::HostedControl& button, platform::forms::Image& seta) {
    platform::setProperty(button.object(), plexor::dispid::Picture,
                          platform::Variant(platform::unknownOf(seta.Picture())));
}

}  // namespace

// The figure is scaled by its size: 512 stays a plain "512 b/s", while 1572864 is divided by
// 1048576 and gives 1.5 in Mb/s, with two decimals.
std::string frmMain::TratarComUnidades(double number) {
    if (number < kKilo) return platform::CStr(number) + " b/s";
    if (number > kMega) return platform::Format(number / kMega, "###,###,##0.00") + " Mb/s";
    // 1024 itself is shown as 1.00 Kb/s.
    return platform::Format(number / kKilo, "0.00") + " Kb/s";
}

void frmMain::PositionDropDown(platform::forms::Form& form, const platform::forms::HostedControl& control) {
    RECT rect{};
    GetWindowRect(control.hWnd(), &rect);
    // GetWindowRect gives screen pixels and Move takes twips, so each axis is scaled by its own
    // factor. At 15 twips per pixel, a button with left 20 and bottom 99 puts the panel at 300,
    // 1490.
    form.Move(static_cast<float>(rect.left) * platform::forms::Screen::TwipsPerPixelX(),
              static_cast<float>(rect.bottom + 1) * platform::forms::Screen::TwipsPerPixelY() - 10);
}

void frmMain::cmdDropDown_Click() {
    try {
        // The Tag holds the open state: "1" while the panel is open; any other text, an empty one
        // included, counts as closed.
        if (cmdDropDown.Tag() != "1") {
            frmStatus& painel = formularioEstado();
            // Set before the panel is shown, because its Esc and unload handlers reach this window
            // through the pointer.
            painel.janelaPrincipal = this;
            painel.Load();
            PositionDropDown(painel, cmdDropDown);
            painel.Show(platform::forms::vbModeless, this);
            cmdDropDown.setTag("1");
            mostrarSeta(cmdDropDown, imgSeta(1));
            SetFocus();
        } else {
            formularioEstado().Unload();
            mostrarPainelFechado();
        }
    } catch (...) {
        ReportarErro("frmMain.cmdDropDown_Click", "");
    }
}

// Also called from the panel's own unload, so closing it with Esc resets the button too. It only
// sets fixed values, so a second call changes nothing.
void frmMain::mostrarPainelFechado() {
    cmdDropDown.setTag("0");
    mostrarSeta(cmdDropDown, imgSeta(0));
}

}  // namespace lantrix
