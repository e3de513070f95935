// The device canvas of the main window: the device controls (hwDevice, from the library Dravik)
// in the control array iDevice on imgImagemFundo, one per selected device of gDevices.
//
// - CarregarDispositivosNaMascara keeps the set of controls in line with the device list. The
//   device list loader, the graph removal and the device search dialog call it; a control's
//   index is its own, unrelated to the device's position (its DeviceMAC names the device).
// - The operator drags a control by its device picture with the left button; the pointer stays
//   on the canvas meanwhile, and the release stores the control's place in the device model.
// - A double click folds or unfolds the control's arms (kept in the device's Arms).
// - Releasing the right button on the device picture opens the menu "Open in the Web Browser",
//   which shows the device's web page through ExecLink.
// What a control shows is the display record assembly's work (DisplayAssembly.h); where a new
// control goes is CanvasPlacement.h's. Every procedure here leaves silently on a failure.
#include <span>

#include "core/DeviceModel.h"
#include "core/SnmpWalk.h"
#include "core/modHalcyrs.h"
#include "devicecontrol/HwDevice.h"
#include "devicecontrol/HwdRecords.h"
#include "mainwindow/CanvasPlacement.h"
#include "mainwindow/DeviceFamily.h"
#include "mainwindow/DisplayAssembly.h"
#include "mainwindow/frmMain.h"
#include "platform/controls/WebBrowser.h"
#include "platform/runtime/Conversions.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

namespace forms = platform::forms;
namespace dispid = dravik::dispid;
using dravik::HwDeviceEvent;
using platform::Variant;

DISPID evento(HwDeviceEvent event) {
    return static_cast<DISPID>(event);
}

// A member of a device control, through its dispatch interface.
Variant membro(const forms::HostedControl& device, DISPID member) {
    return platform::getProperty(device.object(), member);
}

// A pointer event's Button, Shift, X and Y (the device picture's MouseDownMove, MouseMoveMove
// and MouseUpMove pass them in this order).
struct EventoPonteiro {
    std::int16_t Button;
    std::int16_t Shift;
    float X;
    float Y;
};
EventoPonteiro eventoPonteiro(std::span<Variant> args) {
    return {args[0].toInteger(), args[1].toInteger(), args[2].toSingle(), args[3].toSingle()};
}

// What a device control shows, in canvas twips: its place and its arms as it shows them.
dravik::TwipRect areaNoCanvas(const forms::HostedControl& device) {
    const dravik::TwipRect area = areaOcupada(membro(device, dispid::stretchedArms).toBool(),
                                              membro(device, dispid::NumSensors).toInteger(),
                                              membro(device, dispid::NumInputs).toInteger(),
                                              membro(device, dispid::NumOutputs).toInteger());
    return {static_cast<int>(device.Left()) + area.left, static_cast<int>(device.Top()) + area.top, area.width,
            area.height};
}

}  // namespace

void frmMain::ligarCanvas() {
    iDevice.on(evento(HwDeviceEvent::MouseDoubleClick),
               [this](std::int16_t Index, std::span<Variant>) { iDevice_MouseDoubleClick(Index); });
    iDevice.on(evento(HwDeviceEvent::MouseDownMove), [this](std::int16_t Index, std::span<Variant> args) {
        const EventoPonteiro e = eventoPonteiro(args);
        iDevice_MouseDownMove(Index, e.Button, e.Shift, e.X, e.Y);
    });
    iDevice.on(evento(HwDeviceEvent::MouseMoveMove), [this](std::int16_t Index, std::span<Variant> args) {
        const EventoPonteiro e = eventoPonteiro(args);
        iDevice_MouseMoveMove(Index, e.Button, e.Shift, e.X, e.Y);
    });
    iDevice.on(evento(HwDeviceEvent::MouseUpMove), [this](std::int16_t Index, std::span<Variant> args) {
        const EventoPonteiro e = eventoPonteiro(args);
        iDevice_MouseUpMove(Index, e.Button, e.Shift, e.X, e.Y);
    });
    mnuOpenIE_Func.onClick = [this] { mnuOpenIE_Func_Click(); };
}

// ---- The set of controls ----------------------------------------------------------------------

void frmMain::CarregarDispositivosNaMascara() {
    try {
        // Controls of devices that are gone or no longer selected.
        std::vector<std::int16_t> dropped;
        for (const forms::HostedControl& device : iDevice) {
            if (device.Index() <= 0) continue;
            const std::int16_t position =
                VerificarSeJaExisteNaLista(membro(device, dispid::DeviceMAC).toString());
            if (position <= 0 || !gDevices[static_cast<std::size_t>(position)].Activo)
                dropped.push_back(device.Index());
        }
        for (const std::int16_t index : dropped) iDevice.Unload(index);

        // A control for every selected device without one.
        std::int16_t colocadosAutomaticamente = 0;
        for (std::size_t p = 1; p <= gDevices.upperBound(); ++p) {
            if (gDevices[p].Activo && !VerificarSeDispositivoJaTemComponente(gDevices[p].MAC))
                criarComponente(p, colocadosAutomaticamente);
        }
    } catch (...) {
        // A failure here skips to the countdown line; controls already made stay.
    }
    try {
        if (iDevice.Count() > 1) {
            if (!lblNextReading.Visible()) lblNextReading.setVisible(true);
            TimerSNMP.setEnabled(true);
        } else if (lblNextReading.Visible()) {
            lblNextReading.setVisible(false);
        }
    } catch (...) {
    }
}

void frmMain::criarComponente(std::size_t p, std::int16_t& colocadosAutomaticamente) {
    const tDispositivo& entry = gDevices[p];
    const std::int16_t family = VerificarTipoDispositivo(entry.TipoDispositivo);
    if (family != hwHalcyr && family != hwTarvos && family != hwVessik) return;
    const std::int16_t index = DevolverNovaPosicaoComponenteParaDispositivo();
    if (index < 1) return;

    forms::HostedControl& device = iDevice.Load(index);
    platform::IDispatch& control = device.object();
    platform::letProperty(control, dispid::DeviceType, std::int32_t{family});
    platform::letProperty(control, dispid::DeviceMAC, entry.MAC);
    platform::letProperty(control, dispid::DevicePort, entry.Porta);
    platform::letProperty(control, dispid::DeviceIP, entry.IP);
    // Its walk brings no limits: they come from its document.
    if (family == hwVessik) LerLimitesVessik(entry.MAC, entry.IP, entry.Porta);
    platform::letProperty(control, dispid::DisabledIconWhenNoSensors, true);
    platform::letProperty(control, dispid::stretchedArms, entry.Arms);
    platform::letProperty(control, dispid::NumInputs, std::int16_t{0});
    platform::letProperty(control, dispid::NumOutputs, std::int16_t{0});
    platform::letProperty(control, dispid::NumSensors, std::int16_t{0});

    // The name shows at once; the readings come with the device's first update.
    dravik::hwdHalcyr record = platform::getProperty(control, dispid::Values).toRecord<dravik::hwdHalcyr>();
    record.DeviceName = entry.Nome;
    platform::letProperty(control, dispid::InactiveSensorAlarm, false);
    platform::letProperty(control, dispid::ValueSet, Variant::record(std::move(record)));

    if (posicaoGuardadaConta(family, entry.Top, entry.Left)) {
        device.setTop(static_cast<float>(entry.Top));
        device.setLeft(static_cast<float>(entry.Left));
    } else {
        // What the other controls on the canvas show, so the new one shows nothing over them.
        std::vector<dravik::TwipRect> taken;
        for (const forms::HostedControl& other : iDevice)
            if (other.Index() > 0 && other.Index() != index) taken.push_back(areaNoCanvas(other));
        const PosicaoNoCanvas place =
            primeiraPosicaoLivre(colocadosAutomaticamente, imgImagemFundo.Width(), imgImagemFundo.Height(),
                                 areaOcupada(entry.Arms, 0, 0, 0), taken);
        device.setTop(static_cast<float>(place.top));
        device.setLeft(static_cast<float>(place.left));
    }
    device.setVisible(true);
}

bool frmMain::VerificarSeDispositivoJaTemComponente(const std::string& strMac) const {
    try {
        for (const forms::HostedControl& device : iDevice)
            if (MesmoMAC(membro(device, dispid::DeviceMAC).toString(), strMac)) return true;
    } catch (...) {
    }
    return false;
}

std::int16_t frmMain::DevolverNovaPosicaoComponenteParaDispositivo() const {
    try {
        return menorIndiceLivre(iDevice.indexes());
    } catch (...) {
        return -1;
    }
}

// ---- Filling a control ------------------------------------------------------------------------

void frmMain::CarregarComponente_Halcyr(std::int32_t indiceControlo, std::int32_t posicao,
                                        const std::string& mac) {
    CarregarComponente(iDevice, indiceControlo, posicao, mac);
}

void frmMain::CarregarComponente_Tarvos(std::int32_t indiceControlo, std::int32_t posicao,
                                        const std::string& mac) {
    CarregarComponente(iDevice, indiceControlo, posicao, mac);
}

// ---- Arms and dragging ------------------------------------------------------------------------

void frmMain::iDevice_MouseDoubleClick(std::int16_t Index) {
    try {
        platform::IDispatch& control = iDevice(Index).object();
        const bool arms = !platform::getProperty(control, dispid::stretchedArms).toBool();
        platform::letProperty(control, dispid::stretchedArms, arms);
        const std::int32_t position = platform::getProperty(control, dispid::GDevicesPos).toLong();
        // A control not yet filled names no entry: only the control changes.
        if (position >= 1 && static_cast<std::size_t>(position) <= gDevices.upperBound())
            gDevices[static_cast<std::size_t>(position)].Arms = arms;
    } catch (...) {
    }
}

void frmMain::iDevice_MouseDownMove(std::int16_t Index, std::int16_t Button, std::int16_t, float X, float Y) {
    try {
        if (Button != forms::vbLeftButton) return;
        glngIndiceArrasto = Index;
        glngArrastoY = platform::CLng(Y);
        glngArrastoX = platform::CLng(X);
        GetWindowRect(imgImagemFundo.hWnd(), &grectAreaArrasto);
        ClipCursor(&grectAreaArrasto);
    } catch (...) {
    }
}

void frmMain::iDevice_MouseMoveMove(std::int16_t, std::int16_t, std::int16_t, float X, float Y) {
    try {
        if (glngIndiceArrasto <= 0) return;
        // The dragged control, whichever control the pointer is over now.
        forms::HostedControl& device = iDevice(static_cast<std::int16_t>(glngIndiceArrasto));
        device.setLeft(device.Left() + X - static_cast<float>(glngArrastoX));
        device.setTop(device.Top() + Y - static_cast<float>(glngArrastoY));
    } catch (...) {
        // The control stays where this step left it; the drag goes on until the release.
    }
}

void frmMain::iDevice_MouseUpMove(std::int16_t Index, std::int16_t Button, std::int16_t, float, float) {
    try {
        if (Button == forms::vbLeftButton) {
            glngIndiceArrasto = 0;
            ClipCursor(nullptr);
            const forms::HostedControl& device = iDevice(Index);
            GuardarPosicaoDispositivo(membro(device, dispid::DeviceMAC).toString(),
                                      platform::CLng(device.Top()), platform::CLng(device.Left()));
        } else if (Button == forms::vbRightButton) {
            glngIndiceWeb = Index;
            PopupMenu(mnuOpenIE, forms::vbPopupMenuRightButton);
        }
    } catch (...) {
    }
}

// ---- The device's web page --------------------------------------------------------------------

void frmMain::mnuOpenIE_Func_Click() {
    try {
        const forms::HostedControl& device = iDevice(static_cast<std::int16_t>(glngIndiceWeb));
        const std::string url = TratarEndereco(membro(device, dispid::DeviceIP).toString(), true) + ":" +
                                std::to_string(membro(device, dispid::DevicePort).toLong());
        ExecLink(url);
    } catch (...) {
    }
}

void frmMain::ExecLink(const std::string& strURL) {
    try {
        const platform::Ref<platform::WebBrowser> browser = platform::makeObject<platform::WebBrowser>();
        platform::IDispatch& late = *browser;
        platform::callMethod(late, platform::WebBrowser::DispId::Navigate2, {strURL});
        platform::letProperty(late, platform::WebBrowser::DispId::Visible, true);
    } catch (...) {
        // No browser, or an address it refuses: nothing happens and nothing is shown.
    }
}

}  // namespace lantrix
