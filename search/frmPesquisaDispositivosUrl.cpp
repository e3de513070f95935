// The search dialog's adding of devices by URL and the test of a device over HTTP (see
// frmPesquisaDispositivos.h).
//
// A device enters the device list only after its documents were read: values.xml always, and for
// devices outside the Vessik family setup.xml as well, which must show SNMP access. The operator's
// Add tests the URL typed (a remote device), a LAN search tests each new device it found (a local
// one). Vessik devices bring the limits of their sensors (values.xml's SenSet), which go into
// gMaxMinVessik. Documents are read with the platform's XML object: no network, no DTD, no
// entities, a size cap (platform/controls/XmlDocument.h).
#include "core/DeviceDocuments.h"
#include "core/DeviceModel.h"
#include "core/ErrorReport.h"
#include "core/modDoubleTratamento.h"
#include "core/modHalcyrs.h"
#include "core/modNetworkStatus.h"
#include "core/modTraducoes.h"
#include "httpclient/BQsockInterface.h"
#include "mainwindow/frmMain.h"
#include "platform/com/ClassRegistry.h"
#include "platform/controls/Grid.h"
#include "platform/controls/XmlDocument.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Conversions.h"
#include "platform/win/MessageLoop.h"
#include "search/frmPesquisaDispositivos.h"
#include "unicodecontrols/BVtext.h"

namespace lantrix {
namespace {

namespace forms = platform::forms;
using platform::Variant;

// Shown by the operator's Add when LerXML gave nothing for values.xml.
constexpr const char* kNaoAcessivel = "( Device not accessible or the URL not valid )";
// Shown by the operator's Add once values.xml was downloaded but the device did not qualify: the
// document did not load as XML, or setup.xml was not obtained or shows no SnmpAccess.
constexpr const char* kSemSnmp = "( device doesn't support SNMP )";
constexpr std::int32_t kTempoDeDownload = 3000;

}  // namespace

// ---- Add ------------------------------------------------------------------------------------------

void frmPesquisaDispositivos::cmdConectar_Click() {
    try {
        forms::Screen::setMousePointer(forms::vbHourglass);
        DoEvents();
        // A message left from an earlier attempt goes first, because ConnectarA_URL later takes a
        // visible label as the sign that this attempt failed.
        if (lblURLnotValid.Visible()) {
            TimerURLnotValid.setEnabled(false);
            lblURLnotValid.setVisible(false);
        }
        // The check comes before the busy state, so the branch without a network has none to end.
        // In the other branch ConnectarA_URL ends it.
        if (NetworkIsAlive()) {
            EntrarEmOcupado("Connecting to the device...");
            ConnectarA_URL(platform::getProperty(txtURL.object(), tessary::textid::Text).toString());
        } else {
            // The pointer goes back before the box opens; otherwise the hourglass would stay while
            // the operator has to answer.
            forms::Screen::setMousePointer(forms::vbDefault);
            forms::MsgBox(CarregarLingua("NetWorkInac", "frmMain", "Network Error", gstrLingua),
                          forms::vbCritical | forms::vbOKOnly, platform::App::Title());
        }
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.cmdConectar_Click", "");
    }
    forms::Screen::setMousePointer(forms::vbDefault);
}

// The message hides itself through TimerURLnotValid. Switching the timer off and on again starts
// its wait anew, so a second message is not cut short by the wait of the first.
void frmPesquisaDispositivos::mostrarUrlInvalido(const std::string& texto) {
    lblURLnotValid.setCaption(texto);
    lblURLnotValid.setVisible(true);
    TimerURLnotValid.setEnabled(false);
    TimerURLnotValid.setEnabled(true);
}

// Runs inside the busy state that cmdConectar_Click entered. The first try block downloads and
// tests the device, and the second brings the dialog back. Failure travels between them through
// the visibility of lblURLnotValid, not through a return value.
void frmPesquisaDispositivos::ConnectarA_URL(const std::string& url) {
    try {
        const std::string endereco(SemPrefixoHTTP(url));
        const std::int32_t porta = TratarPortaDoEndereco(endereco);
        const std::string documento = LerXML(TratarEndereco(endereco, true) + "/values.xml", porta);
        DoEvents();
        // The URL is passed on as typed because ConnectarA_URL2 strips the prefix and takes the
        // port from it again for setup.xml.
        if (!documento.empty()) ProcessarValuesXML(documento, TratarEndereco(endereco, false), porta, true, "", "", url);
        else mostrarUrlInvalido(kNaoAcessivel);
    } catch (...) {
    }
    // A try block of its own, so that an exception during the download or the test still leads to
    // the refreshed list and the end of the busy state.
    try {
        TratarListaDispositivosExistente();
        TerminarOcupado();
        platform::IDispatch& grid = grdDispositivos.object();
        const std::int32_t rows = platform::getProperty(grid, platform::gridid::RowCount).toLong();
        // Grid rows count from 1, so RowCount is also the number of the last row: with 5 rows, row
        // 5 is selected. An empty grid is left alone.
        if (rows > 0) platform::callMethod(grid, platform::gridid::SelectCell, {Variant(rows), Variant(std::int32_t{1})});
        if (lblURLnotValid.Visible()) {
            // A failed add gives the windows back at once, with the URL ready to be corrected.
            principal().setEnabled(true);
            // Both windows are enabled before the SetFocus below, since a disabled window cannot
            // take the keyboard focus.
            setEnabled(true);
            const std::string texto = platform::getProperty(txtURL.object(), tessary::textid::Text).toString();
            platform::callMethod(txtURL.object(), tessary::textid::SetSel,
                                 {Variant(std::int32_t{0}), Variant(static_cast<std::int32_t>(texto.size()))});
            txtURL.SetFocus();
        }
    } catch (...) {
    }
}

// Called by UdpSetupC_OnSearch for each unknown MAC, with the port already joined to the address.
// A device that fails is passed over without a message, and the grid and busy state are left
// alone: the search sees to both once, after its loop.
void frmPesquisaDispositivos::ConnectarA_URL_Local(const std::string& url, const std::string& gateway,
                                                   const std::string& mascara) {
    try {
        const std::int32_t porta = TratarPortaDoEndereco(url);
        const std::string documento = LerXML(TratarEndereco(url, true) + "/values.xml", porta);
        DoEvents();
        if (!documento.empty()) ProcessarValuesXML(documento, TratarEndereco(url, false), porta, false, gateway, mascara, url);
    } catch (...) {
    }
}

// The second step for a device outside the Vessik family. The outcome is left in candidato_, which
// replaces what values.xml gave; an empty MAC there tells ProcessarValuesXML that the device did
// not qualify.
void frmPesquisaDispositivos::ConnectarA_URL2(const std::string& url, bool manual, const std::string& gateway,
                                              const std::string& mascara) {
    try {
        const std::string endereco(SemPrefixoHTTP(url));
        const std::int32_t porta = TratarPortaDoEndereco(endereco);
        const std::string documento = LerXML(TratarEndereco(endereco, true) + "/setup.xml", porta);
        DoEvents();
        if (!documento.empty()) ProcessarSetupXML(documento, TratarEndereco(endereco, false), porta, manual, gateway, mascara);
        else candidato_ = {};
    } catch (...) {
        candidato_ = {};
    }
}

// Returns the document's text, or an empty string when anything throws. Callers test only for
// empty, so no exception from the HTTP object reaches them.
std::string frmPesquisaDispositivos::LerXML(const std::string& url, std::int32_t porta) {
    try {
        // A new object for every download, held until the next one or until the dialog goes.
        http_ = platform::CreateObject(nerith::progIdBQsock);
        // The event sink is made once and shared by the successive HTTP objects; each gets it as
        // its callback before Download is called.
        if (!chamadasHttp_) {
            chamadasHttp_ = platform::makeObject<platform::EventSink>(nerith::iidBQsockEvents);
        }
        platform::setProperty(*http_, nerith::dispid::Callback, Variant(platform::unknownOf(chamadasHttp_)));
        platform::letProperty(*http_, nerith::dispid::iIndex, std::int32_t{0});
        return platform::callMethod(*http_, nerith::dispid::Download, {Variant(url), Variant(porta), Variant(kTempoDeDownload)})
            .toString();
    } catch (...) {
        return {};
    }
}

// ---- The documents --------------------------------------------------------------------------------

void frmPesquisaDispositivos::ProcessarValuesXML(const std::string& documento, const std::string& host,
                                                 std::int32_t porta, bool manual, const std::string& gateway,
                                                 const std::string& mascara, const std::string& url) {
    // Stays false until the device has qualified. An exception while reading the agent or the
    // limits therefore leaves it false, and the operator's Add reports a failure.
    bool resultado = false;
    try {
        candidato_ = {};
        bool eVessik = false;
        platform::XmlDocument xml;
        if (xml.loadXML(documento)) {
            LerAgente(xml, candidato_);
            if (!eModeloVessik(candidato_.modelo)) {
                resultado = true;
            } else {
                // The agent must be read first: the limits are stored under the candidate's MAC.
                // They are stored even if the device is already listed, so adding it again
                // refreshes them.
                LerLimitesDosSensores(xml, [this](const LimiteDeSensor& limite) {
                    AdicionarMaxMinVessik(candidato_.mac, limite.id, limite.maximo, limite.minimo);
                });
                resultado = true;
                eVessik = true;
            }
        }
        if (resultado) {
            if (eVessik) {
                candidato_.porta = porta;
                candidato_.ip = host;
                candidato_.gateway = manual ? "" : gateway;
                candidato_.mascara = manual ? "" : mascara;
            } else {
                // This call empties candidato_ and fills it from setup.xml, so nothing read from
                // values.xml may be relied on afterwards.
                ConnectarA_URL2(url, manual, gateway, mascara);
                if (candidato_.mac.empty()) resultado = false;
            }
            // A MAC already in the list is not added twice, yet resultado stays true, so the
            // operator's Add ends as a success.
            if (!candidato_.mac.empty() && VerificarSeJaExisteNaLista(candidato_.mac) == 0)
                AdicionarNovoDispositivo(candidato_.ip, candidato_.mac, candidato_.porta, candidato_.gateway,
                                         candidato_.mascara, candidato_.modelo, candidato_.nome, candidato_.versao,
                                         !manual, false, 0, 0, false, false);
        }
    } catch (...) {
        // A document without an Agent, a model or a limit that is no number: nothing is added.
    }
    // Only the operator's Add has a URL box to clear or a message to show; a LAN search ends here
    // silently.
    if (!manual) return;
    try {
        if (resultado) platform::letProperty(txtURL.object(), tessary::textid::Text, Variant(std::string()));
        else mostrarUrlInvalido(kSemSnmp);
    } catch (...) {
    }
}

void frmPesquisaDispositivos::ProcessarSetupXML(const std::string& documento, const std::string& host,
                                                std::int32_t porta, bool manual, const std::string& gateway,
                                                const std::string& mascara) {
    try {
        candidato_ = {};
        platform::XmlDocument xml;
        // The candidate was emptied just above, so a document that does not load counts as a
        // device that did not qualify.
        if (!xml.loadXML(documento)) return;
        LerAgente(xml, candidato_);
        // The presence of an SnmpAccess element anywhere in the document decides; its content is
        // not looked at.
        if (xml.selectNodes("//SnmpAccess").length() > 0) {
            candidato_.porta = porta;
            candidato_.ip = host;
            candidato_.gateway = manual ? "" : gateway;
            candidato_.mascara = manual ? "" : mascara;
        } else {
            candidato_.porta = 0;
            candidato_.gateway.clear();
            candidato_.mascara.clear();
            candidato_.ip.clear();
            // The empty MAC is what the caller tests; name, model and version may stay filled
            // without effect.
            candidato_.mac.clear();
        }
    } catch (...) {
        // The reading ends with the candidate as far as it got.
    }
}

void frmPesquisaDispositivos::TimerURLnotValid_Timer() {
    // Switched off at its first tick, so it fires once for each message.
    TimerURLnotValid.setEnabled(false);
    lblURLnotValid.setVisible(false);
}

}  // namespace lantrix
