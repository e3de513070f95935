// Output switching: a left click on an unlocked output of a device control switches that relay
// on the device. The main window posts a BinaryOutSet document to the device's "setup.xml"
// through its HTTP client (Nerith's BQsock), asking for the opposite of the output's shown
// state; the device answers with a document that names itself by the MAC of its Agent element
// and lists the output entries it holds. Each entry updates the output in gDevices and feeds
// the graph that shows it; then the device's control is refilled and the graphs redrawn.
//
//   switching document: <Root><BinaryOutSet><Entry><ID>151</ID><Value>1</Value></Entry>
//                       </BinaryOutSet></Root>  (one line; the output's ID plus 150; 1 on, 0 off)
//   answer, as read:    //Agent/MAC is the device's MAC; every child of every //BinaryOutSet is
//                       an entry with children ID (again plus 150) and Value (> 0 on, else off)
//
// One switch per device at a time: a click on a device whose switch is still under way is
// ignored, and an answer updates only the device that was posted to (entries of an answer whose
// Agent MAC is another device's are ignored). A failed POST (time-out, refused, 404) changes
// nothing and shows nothing. The graph feed, the control look-up, the display assembly and the
// redraw are the main window's (core/MainWindowServices.h).
//
// Everything runs on the user-interface thread and ends silently at a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class IDispatch;
}

namespace lantrix {

// The MAC of the device whose switch is under way (empty: none).
extern std::string gstrMacEmComutacao;

// "http://" (unless the address begins with it in any letter case) + the address + "/" (unless
// it ends with one) + "setup.xml".
std::string EnderecoSetupXml(std::string_view deviceIP);

// The document that switches the output with this ID on, or off when its shown value is exactly
// 1. Raises 13 when the ID is no number, 6 when it does not fit 16 bits.
std::string DocumentoComutacao(std::string_view outputId, double valorMostrado);

// Posts the switch of one output of the device at `deviceIP` (HTTP port `devicePort`, 1..65535)
// through `bqsock`, unless a switch of that device is under way. Raises on a failure (nothing is
// posted then).
void EnviarPostAlteracao(platform::IDispatch& bqsock, const std::string& deviceIP, std::int32_t devicePort,
                         const std::string& deviceMAC, std::string_view outputId, double valorMostrado);

// The HTTP client's answers: PostResponse with the answer's text, ErrorR. Either ends the
// switch under way.
void RespostaComutacaoRecebida(const std::string& sData);
void ComutacaoFalhou();

// Applies an answer of the device whose MAC is `macPedido`; always ends with the refresh of the
// updated controls and RedrawGraficos.
void TratarRespostaPOST(const std::string& resposta, const std::string& macPedido);

// Sets the output whose ID reads as `idSaida` of the first device with this MAC that has one
// to on (`novoEstado` 1) or off, and feeds its graph. The device's family (1 Halcyr, 2 Tarvos)
// when an output was updated, else 0 (also for a Vessik device).
std::int16_t ActualizarOutputDoDispositivo(const std::string& mac, std::int32_t idSaida, std::int16_t novoEstado);

// Refills the control of the device with this MAC (family 1 Halcyr, 2 Tarvos; others nothing).
void CarregarIdevicesPOST(const std::string& mac, std::int16_t familia);

}  // namespace lantrix
