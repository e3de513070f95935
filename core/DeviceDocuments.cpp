// Reading a device's documents (see DeviceDocuments.h).
#include "core/DeviceDocuments.h"

#include "core/modDoubleTratamento.h"
#include "platform/runtime/Conversions.h"
#include "platform/text/CodePage.h"

namespace lantrix {

// Turns the nodes of a device's XML document into plain values, either in a record the caller owns
// or one entry at a time through a callback. Child nodes are recognised by exact, case-sensitive
// name and others are ignored.
void LerAgente(const platform::XmlDocument& documento, AgenteDoDocumento& agente) {
    const platform::XmlNodeList agentes = documento.selectNodes("//Agent");
    for (const platform::XmlNode& filho : agentes.item(0).childNodes()) {
        const std::string nome = filho.nodeName();
        if (nome == "Model") agente.modelo = platform::CInt(filho.text());
        else if (nome == "MAC") agente.mac = filho.text();
        else if (nome == "DeviceName") agente.nome = platform::utf8Prefix(filho.text(), kMaximoNomeDoDispositivo);
        else if (nome == "Version") agente.versao = platform::utf8Prefix(filho.text(), kMaximoVersaoDoDispositivo);
    }
}

bool eModeloVessik(std::int16_t modelo) { return modelo == 33 || modelo == 52; }

void LerLimitesDosSensores(const platform::XmlDocument& documento,
                           const std::function<void(const LimiteDeSensor&)>& guardar) {
    for (const platform::XmlNode& conjunto : documento.selectNodes("//SenSet")) {
        for (const platform::XmlNode& entrada : conjunto.childNodes()) {
            // A fresh object for each entry brings the default limits back; one shared by the loop
            // would carry the previous sensor's limits into an entry without its own.
            LimiteDeSensor limite;
            for (const platform::XmlNode& campo : entrada.childNodes()) {
                const std::string nome = campo.nodeName();
                if (nome == "ID") limite.id = campo.text();
                else if (nome == "Min") limite.minimo = FormatarNumeroMaisMenos(campo.text());
                else if (nome == "Max") limite.maximo = FormatarNumeroMaisMenos(campo.text());
            }
            // Decided only after all fields are read, because "ID" may follow "Min" and "Max".
            if (!limite.id.empty()) guardar(limite);
        }
    }
}

}  // namespace lantrix
