// What the program reads from a device's own documents (values.xml and setup.xml, served by its
// web server): the identity in the first "//Agent" node, and the alarm limits of a Vessik
// device's sensors in "//SenSet". The search dialog reads them when it tests a device before
// adding it; the main window reads the limits of the Vessik devices it monitors
// (mainwindow/VessikLimitsReader.h). Documents come from outside: they are loaded with the
// platform's XML object (no network, no DTD, no entities, a size cap), and the texts kept from
// them are bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/controls/XmlDocument.h"

namespace lantrix {

// The widths of a device's name and firmware version in its own setup record (the LAN setup
// protocol's 100-byte name and 12-byte firmware fields, each with its terminating byte), in
// the record's one-byte characters. Longer texts in a document are cut to them.
inline constexpr std::size_t kMaximoNomeDoDispositivo = 99;
inline constexpr std::size_t kMaximoVersaoDoDispositivo = 11;

// The identity a document's Agent gives.
struct AgenteDoDocumento {
    std::int16_t modelo = 0;  // "Model"
    std::string mac;          // "MAC"
    std::string nome;         // "DeviceName", at most kMaximoNomeDoDispositivo characters
    std::string versao;       // "Version", at most kMaximoVersaoDoDispositivo characters
};

// Walks the child nodes of the first "//Agent" node in order and takes "Model", "MAC",
// "DeviceName" and "Version" by node name into `agente` (a later node of a name overrides an
// earlier one). Raises (the runtime's errors) for a document without an Agent and for a model
// text that is no 16-bit number; what was taken before stays in `agente`.
void LerAgente(const platform::XmlDocument& documento, AgenteDoDocumento& agente);

// The Vessik family: model codes 33 and 52.
bool eModeloVessik(std::int16_t modelo);

// One sensor entry of a SenSet: its ID, and its limits (999.9 and -999.9 where the entry gives
// none).
struct LimiteDeSensor {
    std::string id;
    double maximo = 999.9;
    double minimo = -999.9;
};

// Hands every sensor entry of every "//SenSet" node that has a non-empty ID to `guardar`, in
// document order ("Min" and "Max" read with either decimal separator). A limit text that is no
// number raises and ends the reading: the entries before it have been handed over.
void LerLimitesDosSensores(const platform::XmlDocument& documento,
                           const std::function<void(const LimiteDeSensor&)>& guardar);

}  // namespace lantrix
