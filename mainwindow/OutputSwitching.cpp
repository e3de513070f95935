// Output switching (see OutputSwitching.h).
#include "mainwindow/OutputSwitching.h"

#include <utility>

#include "core/DeviceModel.h"
#include "core/MainWindowServices.h"
#include "core/SnmpWalk.h"
#include "core/modHalcyrs.h"
#include "httpclient/BQsockInterface.h"
#include "mainwindow/DeviceFamily.h"
#include "platform/com/Dispatch.h"
#include "platform/controls/XmlDocument.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"
#include "platform/win/MessageLoop.h"

namespace lantrix {

// Set once a post has been handed to the HTTP client, and emptied by its answer or its error,
// whichever comes. While it holds a MAC, EnviarPostAlteracao turns down another switch of that
// device.
std::string gstrMacEmComutacao;

namespace {

// Added when a document is written and subtracted when an answer is read, so both directions must
// use the same number: output 1 travels as 151 and comes back as 1.
constexpr std::int32_t kDesvioIdSaida = 150;
constexpr std::int32_t kTempoLimitePost = 3000;  // ms

// A number of a device document or of the device model, read whatever the workstation's
// locale; raises 13 when the text is no number.
double numero(std::string_view text) { return platform::CDbl(text, platform::Locale::invariant()); }
bool eNumero(std::string_view text) { return platform::IsNumeric(text, platform::Locale::invariant()); }

}  // namespace

std::string EnderecoSetupXml(std::string_view deviceIP) {
    std::string address(deviceIP);
    // The test for empty text comes first because back() on an empty string is undefined.
    if (address.empty() || address.back() != '/') address += '/';
    if (!TemPrefixoHTTP(address)) address.insert(0, "http://");
    return address + "setup.xml";
}

std::string DocumentoComutacao(std::string_view outputId, double valorMostrado) {
    // The 16-bit limit applies to the ID before the offset is added. The sum is made in 32 bits,
    // so ID 32767 passes and is written as 32917.
    const std::int32_t numeroSaida = platform::CInt(numero(outputId)) + kDesvioIdSaida;
    // Asks for the opposite of the shown state. Only exactly 1 gives "0"; a shown 0 or 2 gives
    // "1".
    const char* estado = valorMostrado == 1 ? "0" : "1";
    return "<Root><BinaryOutSet><Entry><ID>" + std::to_string(numeroSaida) + "</ID><Value>" + estado +
           "</Value></Entry></BinaryOutSet></Root>";
}

void EnviarPostAlteracao(platform::IDispatch& bqsock, const std::string& deviceIP, std::int32_t devicePort,
                         const std::string& deviceMAC, std::string_view outputId, double valorMostrado) {
    // Empty means no switch is under way, so a device whose own MAC is empty must not be taken for
    // a match.
    if (!gstrMacEmComutacao.empty() && gstrMacEmComutacao == deviceMAC) return;
    const std::string url = EnderecoSetupXml(deviceIP);
    const std::string documento = DocumentoComutacao(outputId, valorMostrado);
    // Checked before the call so that a bad port raises with nothing posted and no device marked
    // as switching.
    if (devicePort < 1 || devicePort > 65535) platform::raiseError(platform::vberr::Overflow);
    platform::callMethod(bqsock, nerith::dispid::SendPost,
                         {url, devicePort, kTempoLimitePost, true, false, documento, std::int32_t{0}});
    // Marked only after SendPost has returned. If the call raises, the device stays free and a
    // later click can try again.
    gstrMacEmComutacao = deviceMAC;
}

void RespostaComutacaoRecebida(const std::string& sData) {
    // Emptied before the answer is applied, because the refresh runs DoEvents: a click handled
    // there already finds this switch ended.
    const std::string macPedido = std::exchange(gstrMacEmComutacao, {});
    TratarRespostaPOST(sData, macPedido);
}

void ComutacaoFalhou() { gstrMacEmComutacao.clear(); }

// Works in two stages. The entries first change the model and feed the graphs, while two flags
// note which families were touched; then the control is refilled once per family, however many
// entries the answer held.
void TratarRespostaPOST(const std::string& resposta, const std::string& macPedido) {
    bool halcyr = false;
    bool tarvos = false;
    std::string mac;
    try {
        platform::XmlDocument documento;
        if (documento.loadXML(resposta)) {
            for (const platform::XmlNode& filho : documento.selectNodes("//Agent").item(0).childNodes())
                if (filho.nodeName() == "MAC") mac = filho.text();
            // Only the device that was posted to.
            if (MesmoMAC(mac, macPedido)) {
                for (const platform::XmlNode& lista : documento.selectNodes("//BinaryOutSet")) {
                    for (const platform::XmlNode& entrada : lista.childNodes()) {
                        std::string id;
                        std::string estado;
                        for (const platform::XmlNode& campo : entrada.childNodes()) {
                            if (campo.nodeName() == "ID") id = campo.text();
                            else if (campo.nodeName() == "Value") estado = campo.text();
                        }
                        // An entry without a readable ID or Value is passed over here, since
                        // numero would raise and the entries after it would be lost.
                        if (!eNumero(id) || !eNumero(estado)) continue;
                        const std::int32_t idSaida = platform::CInt(numero(id)) - kDesvioIdSaida;
                        // The value is rounded before the test, so 0.4 counts as off and 2 as on;
                        // negative numbers are off.
                        const std::int16_t novoEstado = platform::CInt(numero(estado)) > 0 ? 1 : 0;
                        const std::int16_t familia = ActualizarOutputDoDispositivo(mac, idSaida, novoEstado);
                        if (familia == hwHalcyr) halcyr = true;
                        if (familia == hwTarvos) tarvos = true;
                    }
                }
            }
        }
    } catch (...) {
        // The entries applied so far are refreshed below.
    }
    // A try block of its own, so that a failure among the entries still leads to the refresh. A
    // failure in here skips what remains, the redraw included.
    try {
        if (halcyr) {
            CarregarIdevicesPOST(mac, hwHalcyr);
            DoEvents();
        }
        if (tarvos) {
            CarregarIdevicesPOST(mac, hwTarvos);
            DoEvents();
        }
        if (const auto& redraw = mainWindowServices().RedrawGraficos) redraw();
    } catch (...) {
    }
}

std::int16_t ActualizarOutputDoDispositivo(const std::string& mac, std::int32_t idSaida, std::int16_t novoEstado) {
    try {
        for (tDispositivo& device : gDevices) {
            // A device with this MAC but without the output does not end the search; a later one
            // with the same MAC is tried too.
            if (device.MAC != mac) continue;
            for (tEntradaSaida& saida : device.Saidas) {
                // Compared as numbers, so an ID written "01" matches 1. A text that is no number
                // raises and ends the search with 0.
                if (numero(saida.ID) != idSaida) continue;
                saida.Valor = novoEstado == 1 ? 1 : 0;
                // Fed after the model has changed, with the stored 1 or 0. Kind 2 marks an output,
                // and the two zeros stand in for limits it does not have.
                if (const auto& feed = mainWindowServices().ActualizarGraficoComDados)
                    feed(device.MAC, saida.ID, saida.Nome, device.Nome, 2, 0, 0, static_cast<double>(saida.Valor));
                const std::int16_t familia = VerificarTipoDispositivo(device.TipoDispositivo);
                return familia == hwHalcyr || familia == hwTarvos ? familia : std::int16_t{0};
            }
        }
    } catch (...) {
        // An output ID in the model that is no number.
    }
    return 0;
}

void CarregarIdevicesPOST(const std::string& mac, std::int16_t familia) {
    try {
        if (familia != hwHalcyr && familia != hwTarvos) return;
        const MainWindowServices& services = mainWindowServices();
        const std::int16_t controlo = services.IndiceDoControlo ? services.IndiceDoControlo(mac) : std::int16_t{0};
        const std::int16_t posicao = VerificarSeJaExisteNaLista(mac);
        // The display assembly needs both positions, so nothing is refilled unless both are above
        // zero. A missing look-up service counts as 0.
        if (controlo <= 0 || posicao <= 0) return;
        const DisplayAssembly& recarregar =
            familia == hwHalcyr ? services.CarregarComponente_Halcyr : services.CarregarComponente_Tarvos;
        if (recarregar) recarregar(controlo, posicao, mac);
    } catch (...) {
    }
}

}  // namespace lantrix
