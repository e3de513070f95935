// The graph list (see GraphList.h).
#include "core/GraphList.h"

#include "core/DeviceModel.h"
#include "platform/runtime/VbError.h"

namespace lantrix {

// Keeps the shown graphs in one shared list and rebuilds a stored graph's record from its device's
// entry in gDevices. Both checks come before the list grows, so a refused call leaves Graficos
// unchanged.
OneBasedList<tGrafico> Graficos;

void AcrescentarRegistoGraficoDaLista(std::int32_t posicaoDispositivo, std::int32_t tipo, std::int32_t unidade,
                                      const std::string& id, const std::string& nome) {
    // Position 0 exists in the list, so indexing alone would not refuse it.
    if (posicaoDispositivo < 1 || static_cast<std::size_t>(posicaoDispositivo) > gDevices.upperBound())
        platform::raiseError(platform::vberr::SubscriptOutOfRange);
    // Indice has 16 bits: after 32767 graphs the next position, 32768, would not fit.
    if (Graficos.upperBound() >= 32767) platform::raiseError(platform::vberr::Overflow);
    const tDispositivo& device = gDevices[static_cast<std::size_t>(posicaoDispositivo)];
    tGrafico& grafico = Graficos.grow();
    grafico.Indice = static_cast<std::int16_t>(Graficos.upperBound());
    grafico.DevMac = device.MAC;
    grafico.Type = tipo;
    grafico.NomeDispositivo = device.Nome;
    grafico.SensorID = id;
    grafico.SensorDesc = nome;
    if (tipo == kGraficoEntrada || tipo == kGraficoSaida) {
        grafico.GraficoIO = true;
    } else {
        grafico.Unit = std::to_string(unidade);
        grafico.GraficoIO = false;
    }
}

}  // namespace lantrix
