// frmPesquisaDispositivos, the device search dialog: where the operator finds the devices of the
// local network, adds devices by URL, chooses (ticks) the monitored devices, changes a device's
// network settings and sets the SNMP request interval, the graph interval and the SNMP port.
//
// The main window shows it modeless ("TOOLBAR:Conf", frmMain::mostrarPesquisaDeDispositivos)
// and closes it on Esc. While it is open, polling is paused (the poll timer's Tag "1"); when it
// closes, the device list keeps only the ticked devices (the others go with their graphs and
// limits), the three settings are stored in one replacement of the settings file (those the
// opening showed: an opening that failed half way leaves the others as they were; a file that
// cannot be written is left whole and the operator is told, SettingsSaveReport.h), the SNMP
// control takes a changed port, the main window rebuilds its device controls and polling starts
// again at once.
//
// Files: the window's life, settings, busy state, port box and logo here
// (frmPesquisaDispositivos.cpp); the device grid, selection and details
// (frmPesquisaDispositivosGrid.cpp); the LAN search and network setup
// (frmPesquisaDispositivosLan.cpp); adding devices by URL (frmPesquisaDispositivosUrl.cpp).
//
// The busy state (every long operation: the opening search, Find devices, Add, Update) disables
// both windows and turns the antenna: the Tag of TimerAntenaBlink is "" when idle, "0" to "3"
// (the next antenna frame) while busy and "-1" when the operation asks the busy state to end,
// which the next 150 ms tick does. User-interface thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/DeviceDocuments.h"
#include "core/DeviceModel.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Timer.h"

namespace lantrix {

class frmMain;

class frmPesquisaDispositivos : public platform::forms::Form {
public:
    frmPesquisaDispositivos();
    ~frmPesquisaDispositivos() override;

    // The main window the dialog belongs to; set before it loads.
    frmMain* janelaPrincipal = nullptr;

    // --- Controls (positions and looks in resources/forms/frmPesquisaDispositivos.json) -----------
    platform::forms::HostedControl cmdClose;
    // (0) shows the busy animation in place of the close button; (1) to (4) hold its frames.
    platform::forms::ControlArray<platform::forms::HostedControl> P_BVAntena;
    platform::forms::HostedControl cmdPesquisar;  // "Find devices"
    platform::forms::HostedControl txtURL;
    platform::forms::HostedControl cmdConectar;  // "Add"
    platform::forms::Label lblURLnotValid{*this, "lblURLnotValid"};
    platform::forms::HostedControl DTPSnmp;    // the SNMP request interval
    platform::forms::HostedControl DTPGraphs;  // the graph interval
    platform::forms::HostedControl txtPort;    // the SNMP port
    platform::forms::HostedControl grdDispositivos;
    platform::forms::Label lblEstado{*this, "lblEstado"};  // the status line
    // (0) the logo frame, (1) the device details; one shows at a time.
    platform::forms::ControlArray<platform::forms::Frame> FrameDetails{*this, "FrameDetails"};
    platform::forms::Image imgBorvane{*this, "imgBorvane"};
    platform::forms::Image imgBorvaneColor{*this, "imgBorvaneColor"};
    platform::forms::Image imgBorvaneGrey{*this, "imgBorvaneGrey"};
    platform::forms::Timer TimerBorvane{*this, "TimerBorvane"};
    platform::forms::Label lblIPMask{*this, "lblIPMask"};
    platform::forms::Label lblGateway{*this, "lblGateway"};
    platform::forms::Label lblPort{*this, "lblPort"};
    platform::forms::HostedControl txtDevName;
    platform::forms::HostedControl txtDevIP;
    platform::forms::HostedControl txtDevIPMask;
    platform::forms::HostedControl txtDevGateway;
    platform::forms::HostedControl txtDevPort;
    platform::forms::HostedControl cmdOpenInBrowser;
    platform::forms::HostedControl cmdRemove;
    platform::forms::HostedControl cmdUpdate;
    platform::forms::Timer TimerAntenaBlink{*this, "TimerAntenaBlink"};
    platform::forms::Timer TimerURLnotValid{*this, "TimerURLnotValid"};
    platform::forms::HostedControl ilsIcons;

    // --- State ------------------------------------------------------------------------------------
    platform::Ref<platform::IDispatch> UdpSetupC;  // the LAN discovery object ("Lorvik.Udps")
    // MAC of the device whose network setup is under way; empty when none.
    std::string strMacActualizacaoPendente;

    // --- The busy state -----------------------------------------------------------------------
    // Disables both windows and starts the antenna (Tag "0"); `estado`, when given, goes on the
    // status line in blue unless it shows it already.
    void EntrarEmOcupado(const std::string& estado = {});
    // The next antenna tick ends the busy state.
    void TerminarOcupado();
    void TimerAntenaBlink_Timer();
    // The status line in a colour (shown), or emptied and hidden.
    void MostrarEstado(const std::string& texto, OLE_COLOR cor);
    // The blue of the status line's progress texts (RGB 31, 86, 133).
    static constexpr OLE_COLOR kAzulEstado = 0x85561F;
    void EsconderEstado();

    // --- Closing ----------------------------------------------------------------------------------
    // Empties the limits of devices that are not selected (or gone) and closes the gaps.
    static void TratarValoresMaxMinVessik();

    // --- The device grid and details (frmPesquisaDispositivosGrid.cpp) ---------------------------
    void ConfigurarGrelha();
    void AdicionarNovoDispositivoNaLista(const std::string& strIP, const std::string& strMac,
                                         std::int16_t intTipo, const std::string& strNome, bool blnLocal,
                                         bool blnSeleccionado, std::int32_t lngIndice);
    bool VerificarSeJaExisteNaListaGrdDispositivos(const std::string& strMac);
    void TratarListaDispositivosExistente();
    void EliminarDispositivosLocaisNaoSelectSemComunicacao();
    std::int16_t VerificarSeDispositivoEstaNoSetup(const std::string& strMac);
    void grdDispositivos_RequestEdit(std::int32_t lRow, std::int32_t lCol, std::int16_t iKeyAscii, bool& bCancel);
    void grdDispositivos_SelectionChange(std::int32_t lRow, std::int32_t lCol);
    void cmdRemove_Click();
    void cmdOpenInBrowser_Click();

    // --- The LAN search and network setup (frmPesquisaDispositivosLan.cpp) ----------------------
    void cmdPesquisar_Click();
    // Clears the found-by-search flag of every device.
    static void LimparUDPSETUP();
    // Starts a search on the discovery object ("Searching Devices..." on the status line).
    void IniciarPesquisa();
    void UdpSetupC_OnSearch();
    void UdpSetupC_OnSetup();
    void UdpSetupC_OnError(std::int32_t Code);
    void EditarNovoDispositivo(const std::string& strIP, const std::string& strMac, std::int32_t lngPorta,
                               const std::string& strGateway, const std::string& strMascara, std::int16_t intTipo,
                               const std::string& strNome, const std::string& strFirmware, bool blnAut,
                               std::int32_t lngIndice);
    void cmdUpdate_Click();

    // --- Adding devices by URL (frmPesquisaDispositivosUrl.cpp) ----------------------------------
    // The device being examined before it is added.
    // Model code, MAC, name and version as the device's document gives them, then where it is.
    struct Candidato : AgenteDoDocumento {
        std::string ip;
        std::string gateway;
        std::string mascara;
        std::int32_t porta = 0;
    };
    void cmdConectar_Click();
    // Tests and adds the device of a URL the operator typed (a remote device).
    void ConnectarA_URL(const std::string& url);
    // Tests and adds a device a search found (a local device), with its gateway and mask.
    void ConnectarA_URL_Local(const std::string& url, const std::string& gateway, const std::string& mascara);
    // Reads setup.xml into the candidate.
    void ConnectarA_URL2(const std::string& url, bool manual, const std::string& gateway, const std::string& mascara);
    // One HTTP GET; the body, or an empty text.
    std::string LerXML(const std::string& url, std::int32_t porta);
    void ProcessarValuesXML(const std::string& documento, const std::string& host, std::int32_t porta, bool manual,
                            const std::string& gateway, const std::string& mascara, const std::string& url);
    void ProcessarSetupXML(const std::string& documento, const std::string& host, std::int32_t porta, bool manual,
                           const std::string& gateway, const std::string& mascara);
    void TimerURLnotValid_Timer();
    const Candidato& candidato() const { return candidato_; }
    // The HTTP object of the most recent download; none once the dialog has unloaded.
    const platform::Ref<platform::IDispatch>& objectoHttp() const { return http_; }

protected:
    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
    void Form_Unload(std::int16_t& Cancel) override;

private:
    frmMain& principal() const;
    void ligarEventos();
    void criarPesquisaLan();
    void libertarPesquisaLan();
    void mostrarQuadroLogotipo();
    void mostrarQuadroDetalhes();
    void carregarDetalhes(std::int32_t linha);
    void cmdClose_Click();
    void txtPort_KeyPress(std::int16_t& KeyAscii);
    void txtPort_LostFocus();
    void imgBorvane_MouseMove();
    void imgBorvane_Click();
    void TimerBorvane_Timer();
    void mostrarFotograma(std::int16_t fotograma);
    // The grid's icon index of an image of ilsIcons by key (from 0), -1 when none.
    std::int32_t iconeDaChave(const std::string& chave);
    std::int32_t linhaDoMac(const std::string& strMac);

    void mostrarUrlInvalido(const std::string& texto);
    // Ends an operation that failed half way: a search that could not start gives back the
    // found flags it cleared, a pending update ends with the grid shown again, and the busy
    // state ends when it was entered.
    void abandonarOperacao();
    // The limits of a known Vessik device the search found again (read by the main window).
    void lerLimitesSeVessik(const tDispositivo& d);
    // The search's found-by-search flags, kept while it runs: a failed search gives them back.
    void guardarEncontrados();
    void reporEncontrados();
    // The device control of the device the pending update is for takes its reported address.
    void actualizarControloDoDispositivo(const tDispositivo& d);

    platform::Ref<platform::EventSink> eventosPesquisa_;
    platform::EventConnection ligacaoPesquisa_;
    Candidato candidato_;
    platform::Ref<platform::IDispatch> http_;  // the object of the most recent download
    platform::Ref<platform::EventSink> chamadasHttp_;
    // What the opening showed: the closing writes and applies only these.
    bool intervaloSNMPMostrado_ = false;
    bool intervaloGraficoMostrado_ = false;
    bool portaMostrada_ = false;
    // Searches started after errors while an update is pending (at most kPesquisasAposErro).
    int pesquisasAposErro_ = 0;
    std::vector<std::string> encontradosAntes_;
};

// The dialog (made on first use, kept for the program's run), and the entry the main window
// shows it through: the program and the tests call registerSearchDialog once.
frmPesquisaDispositivos& formularioPesquisa();
void registerSearchDialog();

}  // namespace lantrix
