// The search dialog's LAN search and network setup of a device (see frmPesquisaDispositivos.h).
//
// A search clears the found-by-search flag of every device, and the discovery object's OnSearch
// merges what it found: a known MAC updates its entry (and loses its "R"), and its device control
// takes the address the entry now has; a known Vessik device has its limits read again; a new one
// is tested over HTTP before it is added (frmPesquisaDispositivosUrl.cpp). A search that fails
// gives the flags back, so an error drops no device that the last good search found.
//
// Update sends the details of the boxes to the device as a setup; OnSetup searches again. The
// entry takes the device's new address, and the main window's device control with it, only from
// that search, once the device reports itself there: a setup that was lost leaves the device
// where it was. While an update is pending, an error starts another search; at most
// kPesquisasAposErro of them, then the busy state ends as after any error.
#include "core/DeviceModel.h"
#include "core/ErrorReport.h"
#include "core/modHalcyrs.h"
#include "core/modNetworkStatus.h"
#include "core/SnmpWalk.h"
#include "core/modTraducoes.h"
#include "devicecontrol/HwDevice.h"
#include "lansetup/UdpsInterface.h"
#include "mainwindow/DeviceFamily.h"
#include "mainwindow/frmMain.h"
#include "platform/controls/Grid.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Conversions.h"
#include "platform/win/MessageLoop.h"
#include "search/SearchSettings.h"
#include "search/frmPesquisaDispositivos.h"
#include "unicodecontrols/BVtext.h"

namespace lantrix {
namespace {

namespace forms = platform::forms;
using platform::Variant;

constexpr const char* kProcurando = "Searching Devices...";
constexpr const char* kActualizando = "Updating Device...";
constexpr std::int32_t kColRemoto = 2;
constexpr std::int32_t kColMac = 4;
// How many searches errors may start while an update is pending.
constexpr int kPesquisasAposErro = 3;

// A method of the discovery object with its result in RetVal (the last argument).
std::int32_t chamar(platform::IDispatch& udps, DISPID id, std::initializer_list<Variant> args = {}) {
    std::vector<Variant> all(args);
    all.emplace_back(std::int32_t{0});
    platform::invoke(udps, id, DISPATCH_METHOD, all);
    return all.back().toLong();
}

std::string textoDe(platform::IDispatch& udps, DISPID id) { return platform::getProperty(udps, id).toString(); }

std::string textoDaCaixa(forms::HostedControl& box) {
    return platform::getProperty(box.object(), tessary::textid::Text).toString();
}

void erroDeActualizacao(int codigo) {
    forms::MsgBox("Error updating device\r\nCode " + std::to_string(codigo), forms::vbCritical | forms::vbOKOnly,
                  platform::App::Title());
}

}  // namespace

void frmPesquisaDispositivos::LimparUDPSETUP() {
    for (tDispositivo& d : gDevices) d.Aut = false;
}

void frmPesquisaDispositivos::guardarEncontrados() {
    std::vector<std::string> encontrados;
    for (const tDispositivo& d : gDevices)
        if (d.Aut && !d.MAC.empty()) encontrados.push_back(d.MAC);
    // A search after a failed one (the flags are cleared already) keeps what the last good one found.
    if (!encontrados.empty()) encontradosAntes_ = std::move(encontrados);
}

void frmPesquisaDispositivos::reporEncontrados() {
    for (const std::string& mac : encontradosAntes_)
        if (const std::int16_t i = VerificarSeJaExisteNaLista(mac)) gDevices[static_cast<std::size_t>(i)].Aut = true;
    encontradosAntes_.clear();
}

void frmPesquisaDispositivos::actualizarControloDoDispositivo(const tDispositivo& d) {
    // Wherever it stands among the loaded controls, the template excepted.
    for (forms::HostedControl& controlo : principal().iDevice) {
        if (controlo.Index() == 0) continue;
        if (!MesmoMAC(platform::getProperty(controlo.object(), dravik::dispid::DeviceMAC).toString(), d.MAC)) continue;
        platform::letProperty(controlo.object(), dravik::dispid::DeviceIP, Variant(d.IP));
        platform::letProperty(controlo.object(), dravik::dispid::DevicePort, Variant(d.Porta));
        return;
    }
}

void frmPesquisaDispositivos::IniciarPesquisa() {
    // Without a discovery object (the LAN library could not be loaded) nothing changes.
    platform::IDispatch& udps = *UdpSetupC;
    guardarEncontrados();
    LimparUDPSETUP();
    if (lblEstado.Caption() != kProcurando) MostrarEstado(kProcurando, kAzulEstado);
    DoEvents();
    chamar(udps, lorvik::dispid::Search);
}

void frmPesquisaDispositivos::abandonarOperacao() {
    try {
        reporEncontrados();
        if (!strMacActualizacaoPendente.empty()) {
            pesquisasAposErro_ = 0;
            TratarListaDispositivosExistente();  // selects the device's row and ends the update
            strMacActualizacaoPendente.clear();
        }
    } catch (...) {
    }
    if (!TimerAntenaBlink.Tag().empty()) TerminarOcupado();
}

void frmPesquisaDispositivos::lerLimitesSeVessik(const tDispositivo& d) {
    try {
        if (VerificarTipoDispositivo(d.TipoDispositivo) == hwVessik) principal().LerLimitesVessik(d.MAC, d.IP, d.Porta);
    } catch (...) {
        // As a read that failed: the next search or start asks again; the merge goes on.
    }
}

void frmPesquisaDispositivos::cmdPesquisar_Click() {
    try {
        if (!NetworkIsAlive()) {
            forms::Screen::setMousePointer(forms::vbDefault);
            forms::MsgBox(CarregarLingua("NetWorkInac", "frmMain", "Network error", gstrLingua),
                          forms::vbInformation | forms::vbOKOnly, platform::App::Title());
            return;
        }
        EsconderEstado();
        pesquisasAposErro_ = 0;
        EntrarEmOcupado();
        mostrarQuadroLogotipo();
        IniciarPesquisa();
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.cmdPesquisar_Click", "");
        abandonarOperacao();
    }
}

void frmPesquisaDispositivos::UdpSetupC_OnSearch() {
    try {
        platform::IDispatch& udps = *UdpSetupC;
        const std::int32_t quantos = chamar(udps, lorvik::dispid::GetCount);
        for (std::int32_t i = 0; i < quantos; ++i) {
            if (chamar(udps, lorvik::dispid::GetDevice, {Variant(i)}) != 0) continue;
            const std::string ip = textoDe(udps, lorvik::dispid::IP);
            const std::string mac = textoDe(udps, lorvik::dispid::MAC);
            const std::int32_t porta = platform::getProperty(udps, lorvik::dispid::Port).toLong();
            const std::string gateway = textoDe(udps, lorvik::dispid::Gateway);
            const std::string mascara = textoDe(udps, lorvik::dispid::Mask);
            const auto tipo = static_cast<std::int16_t>(platform::getProperty(udps, lorvik::dispid::DevTypeNum).toLong());
            const std::string nome = textoDe(udps, lorvik::dispid::Name);
            const std::string firmware = textoDe(udps, lorvik::dispid::Firmware);
            if (const std::int16_t indice = VerificarSeJaExisteNaLista(mac)) {
                EditarNovoDispositivo(ip, mac, porta, gateway, mascara, tipo, nome, firmware, true, indice);
                // The device control polls where the entry now says the device is.
                const tDispositivo& d = gDevices[static_cast<std::size_t>(indice)];
                actualizarControloDoDispositivo(d);
                lerLimitesSeVessik(d);
            } else {
                ConnectarA_URL_Local(TratarEndereco(ip, true) + ":" + std::to_string(porta), gateway, mascara);
            }
        }
        pesquisasAposErro_ = 0;
        encontradosAntes_.clear();
        TratarListaDispositivosExistente();
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.UdpSetupC_OnSearch", "");
    }
    TerminarOcupado();
}

void frmPesquisaDispositivos::EditarNovoDispositivo(const std::string& strIP, const std::string& strMac,
                                                    std::int32_t lngPorta, const std::string& strGateway,
                                                    const std::string& strMascara, std::int16_t intTipo,
                                                    const std::string& strNome, const std::string& strFirmware,
                                                    bool blnAut, std::int32_t lngIndice) {
    try {
        tDispositivo& d = gDevices[static_cast<std::size_t>(lngIndice)];
        d.IP = strIP;
        d.MAC = NormalizarMAC(strMac);
        d.Porta = lngPorta;
        d.Gateway = strGateway;
        d.IPmask = strMascara;
        // A device keeps its family when the search reports a type number of another family
        // (the search's type numbers are not the documents' model codes).
        if (d.TipoDispositivo == 0 || VerificarTipoDispositivo(d.TipoDispositivo) == VerificarTipoDispositivo(intTipo))
            d.TipoDispositivo = intTipo;
        // A search that brings no name keeps the stored one.
        if (!strNome.empty()) d.Nome = strNome;
        d.Firmware = strFirmware;
        d.Remoto = !blnAut;
        d.Aut = blnAut;
        platform::IDispatch& grid = grdDispositivos.object();
        platform::letProperty(grid, platform::gridid::Redraw, false);
        if (const std::int32_t row = linhaDoMac(strMac)) {
            Variant args[] = {Variant(row), Variant(kColRemoto), Variant("")};
            platform::invoke(grid, platform::gridid::CellText, DISPATCH_PROPERTYPUT, args);
        }
        platform::letProperty(grid, platform::gridid::Redraw, true);
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.EditarNovoDispositivo", "");
    }
}

void frmPesquisaDispositivos::UdpSetupC_OnSetup() {
    try {
        IniciarPesquisa();
    } catch (...) {
        // The search after the setup could not start: the update ends here.
        abandonarOperacao();
    }
}

void frmPesquisaDispositivos::UdpSetupC_OnError(std::int32_t) {
    try {
        // The search after a setup: a few more attempts while the update is pending.
        if (!strMacActualizacaoPendente.empty() && pesquisasAposErro_ < kPesquisasAposErro) {
            ++pesquisasAposErro_;
            IniciarPesquisa();
            return;
        }
        pesquisasAposErro_ = 0;
        strMacActualizacaoPendente.clear();
        reporEncontrados();
        TratarListaDispositivosExistente();
    } catch (...) {
    }
    TerminarOcupado();
}

void frmPesquisaDispositivos::cmdUpdate_Click() {
    try {
        platform::IDispatch& grid = grdDispositivos.object();
        const std::int32_t linha = platform::getProperty(grid, platform::gridid::SelectedRow).toLong();
        const std::string mac = platform::getProperty(grid, platform::gridid::CellText, {Variant(linha), Variant(kColMac)}).toString();

        // The boxes in order; the first that fails says so and takes the focus with its text selected.
        struct Verificacao {
            forms::HostedControl* caixa;
            bool valido;
            const char* mensagem;
        };
        const std::string porta = textoDaCaixa(txtDevPort);
        const Verificacao verificacoes[] = {
            {&txtDevIP, ValidarEnderecoIP(textoDaCaixa(txtDevIP)), "Device IP not valid"},
            {&txtDevIPMask, ValidarEnderecoIP(textoDaCaixa(txtDevIPMask)), "Device Mask IP not valid"},
            {&txtDevGateway, ValidarEnderecoIP(textoDaCaixa(txtDevGateway)), "Device gateway IP not valid"},
            {&txtDevPort, portaValida(porta), "Device Port not valid"},
        };
        for (const Verificacao& v : verificacoes) {
            if (v.valido) continue;
            forms::MsgBox(v.mensagem, forms::vbCritical | forms::vbOKOnly, platform::App::Title());
            const auto length = static_cast<std::int32_t>(textoDaCaixa(*v.caixa).size());
            platform::callMethod(v.caixa->object(), tessary::textid::SetSel, {Variant(std::int32_t{0}), Variant(length)});
            v.caixa->SetFocus();
            return;
        }

        const std::int16_t indice = VerificarSeJaExisteNaLista(mac);
        if (indice == 0) {
            erroDeActualizacao(1);
            return;
        }
        tDispositivo& d = gDevices[static_cast<std::size_t>(indice)];
        // The new address and port go to the device; the entry and its control take them from
        // the search that finds the device there.
        const std::string novoIP = textoDaCaixa(txtDevIP);
        const auto novaPorta = static_cast<std::int32_t>(platform::Val(porta));
        d.Nome = textoDaCaixa(txtDevName);
        d.IPmask = textoDaCaixa(txtDevIPMask);
        d.Gateway = textoDaCaixa(txtDevGateway);

        platform::IDispatch& udps = *UdpSetupC;
        const std::int32_t quantos = chamar(udps, lorvik::dispid::GetCount);
        for (std::int32_t k = 0; k < quantos; ++k) {
            if (chamar(udps, lorvik::dispid::GetDevice, {Variant(k)}) != 0) continue;
            if (!MesmoMAC(textoDe(udps, lorvik::dispid::MAC), d.MAC)) continue;
            platform::letProperty(udps, lorvik::dispid::IP, Variant(novoIP));
            platform::letProperty(udps, lorvik::dispid::Name, Variant(d.Nome));
            platform::letProperty(udps, lorvik::dispid::Mask, Variant(d.IPmask));
            platform::letProperty(udps, lorvik::dispid::Gateway, Variant(d.Gateway));
            platform::letProperty(udps, lorvik::dispid::Port, Variant(novaPorta));
            platform::callMethod(grid, platform::gridid::Clear);
            EntrarEmOcupado();
            mostrarQuadroLogotipo();
            strMacActualizacaoPendente = d.MAC;
            pesquisasAposErro_ = 0;
            if (lblEstado.Caption() != kActualizando) MostrarEstado(kActualizando, kAzulEstado);
            DoEvents();
            chamar(udps, lorvik::dispid::Setup, {Variant(k)});
            return;
        }
        erroDeActualizacao(2);
    } catch (...) {
        erroDeActualizacao(3);
        // A failure after the dialog turned busy must not leave both windows disabled.
        abandonarOperacao();
    }
}

}  // namespace lantrix
