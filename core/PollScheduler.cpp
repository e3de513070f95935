// The poll scheduler's state and decisions (see PollScheduler.h).
#include "core/PollScheduler.h"

#include <cmath>

namespace lantrix {

// Holds the poll timer's shared state, builds the reading queue and decides what a timer tick
// does. DecidirTick reads none of these globals: the caller passes in the times and flags and acts
// on the result.
platform::OleDate gdatIntervaloSNMP = 0;
platform::OleDate gdatUltimoPedidoSNMP = 0;
bool gblnFuncaoTimerSNMPactiva = false;
std::vector<tFilaLeitura> gFilaLeituras;

void AlterarEstadogblnFuncaoTimerSNMPactiva(bool blnEstado) { gblnFuncaoTimerSNMPactiva = blnEstado; }

std::vector<tFilaLeitura> ConstruirFilaLeituras(const std::vector<std::pair<std::int16_t, std::int32_t>>& controlos) {
    std::vector<tFilaLeitura> fila(1);
    for (const auto& [index, deviceType] : controlos) {
        if (index < 0) continue;
        const auto posicao = static_cast<std::size_t>(index);
        // Entries sit at their control's index: 2 then 5 gives six entries, with 3 and 4 left at
        // defaults. A repeated index overwrites the earlier entry.
        if (posicao >= fila.size()) fila.resize(posicao + 1);
        fila[posicao].Index = index;
        fila[posicao].DeviceType = deviceType >= 1 && deviceType <= 3 ? deviceType : 0;
    }
    return fila;
}

DecisaoTick DecidirTick(platform::OleDate decorrido, platform::OleDate intervalo, bool cicloActivo,
                        bool linhaVisivel) {
    // Compared in whole milliseconds, so that an elapsed time equal to the interval is equal
    // whatever the rounding of the dates.
    const std::int64_t decorridoMs = platform::toMilliseconds(decorrido);
    const std::int64_t intervaloMs = platform::toMilliseconds(intervalo);
    const platform::OleDate restante = platform::fromMilliseconds(intervaloMs - decorridoMs);
    DecisaoTick decisao;
    // With 45000 of 60000 ms elapsed, a visible line shows 15000 left. At exactly 60000 this test
    // fails, and a cycle starts unless one is active.
    if (decorridoMs < intervaloMs && linhaVisivel) {
        decisao.mostrarRestante = true;
        decisao.restante = restante;
    } else if (cicloActivo) {
        // With the line visible, the interval has run out here, so the remainder is zero or
        // negative.
        decisao.mostrarRestante = linhaVisivel;
        decisao.restante = restante;
    } else {
        decisao.iniciarCiclo = true;
    }
    return decisao;
}

std::string LegendaProximoPedido(platform::OleDate restante) {
    return "Next SNMP request: " + platform::formatTime(restante);
}

}  // namespace lantrix
