// The LAN search and the adding of devices by URL, as far as the dialog's window needs them
// until their own work exists: a search still runs (the opening's and Find devices'), and its
// end refreshes the grid and ends the busy state.
//
//   | procedure                             | what it will do                                  |
//   |---------------------------------------|--------------------------------------------------|
//   | UdpSetupC_OnSearch                    | merge the devices found, test the new ones       |
//   | UdpSetupC_OnSetup, EditarNovoDispositivo, cmdUpdate_Click | a device's network setup |
//   | cmdConectar_Click, TimerURLnotValid_Timer | adding a device by its URL                   |
#include "core/DeviceModel.h"
#include "core/ErrorReport.h"
#include "lansetup/UdpsInterface.h"
#include "mainwindow/frmMain.h"
#include "platform/win/MessageLoop.h"
#include "search/frmPesquisaDispositivos.h"

namespace lantrix {

namespace {
constexpr OLE_COLOR kAzulEstado = 0x85561F;
}

void frmPesquisaDispositivos::LimparUDPSETUP() {
    for (tDispositivo& d : gDevices) d.Aut = false;
}

void frmPesquisaDispositivos::IniciarPesquisa() {
    LimparUDPSETUP();
    if (lblEstado.Caption() != "Searching Devices...") MostrarEstado("Searching Devices...", kAzulEstado);
    DoEvents();
    platform::Variant retVal[] = {platform::Variant(std::int32_t{0})};
    platform::invoke(*UdpSetupC, lorvik::dispid::Search, DISPATCH_METHOD, retVal);
}

void frmPesquisaDispositivos::cmdPesquisar_Click() {}

void frmPesquisaDispositivos::UdpSetupC_OnSearch() {
    TratarListaDispositivosExistente();
    TerminarOcupado();
}

void frmPesquisaDispositivos::UdpSetupC_OnSetup() {}

void frmPesquisaDispositivos::UdpSetupC_OnError(std::int32_t) {
    TratarListaDispositivosExistente();
    TerminarOcupado();
}

void frmPesquisaDispositivos::EditarNovoDispositivo(const std::string&, const std::string&, std::int32_t,
                                                    const std::string&, const std::string&, std::int16_t,
                                                    const std::string&, const std::string&, bool, std::int32_t) {}

void frmPesquisaDispositivos::cmdUpdate_Click() {}

void frmPesquisaDispositivos::cmdConectar_Click() {}

void frmPesquisaDispositivos::TimerURLnotValid_Timer() {
    TimerURLnotValid.setEnabled(false);
    lblURLnotValid.setVisible(false);
}

}  // namespace lantrix
