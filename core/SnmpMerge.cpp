// Merging walk buffers into the device model (SnmpMerge.h).
//
// The three families share one procedure; they differ in how a sensor is filled (and in which
// order its fields are written, which shows only when the state text fails to read as a number)
// and in the display assembly they call.
#include "core/SnmpMerge.h"

#include <string>

#include "core/DeviceModel.h"
#include "core/MainWindowServices.h"
#include "core/SnmpWalk.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

constexpr double kDivisorDecimas = 10.0;
constexpr std::int32_t kTipoSensor = 0;
constexpr std::int32_t kTipoEntrada = 1;
constexpr std::int32_t kTipoSaida = 2;

// Positions of the program's lists are 16-bit: the loop over a list ends in an overflow after
// position 32767.
constexpr std::size_t kUltimaPosicao = 32767;

void alimentarGrafico(const tDispositivo& dispositivo, const std::string& id, const std::string& nome,
                      std::int32_t tipo, double max, double min, double valor) {
    if (auto feed = mainWindowServices().ActualizarGraficoComDados)
        feed(dispositivo.MAC, id, nome, dispositivo.Nome, tipo, max, min, valor);
}

// Pulse and switch sensors are shown, and plotted, as inputs.
std::int32_t tipoGraficoDoSensor(const std::string& unidade) {
    return unidade == "7" || unidade == "8" ? kTipoEntrada : kTipoSensor;
}

std::string unidadeVessik(const std::string& unidade) {
    if (unidade == "1") return "0";  // Celsius
    if (unidade == "2") return "1";  // Fahrenheit
    if (unidade == "3") return "2";  // Kelvin
    if (unidade == "4") return "3";  // Percent
    return "6";                      // no unit
}

// "Reads as the number 0" by the workstation's rules; a text that is no number raises 13.
bool estadoNumericoZero(const std::string& estado) { return platform::CDbl(estado) == 0; }

void fundirSensor(std::int32_t familia, tSensor& destino, const tSensor& origem, const std::string& mac) {
    destino.Nome = origem.Nome;
    destino.ID = origem.ID;
    switch (familia) {
        case hwHalcyr:
            destino.Valor = origem.Estado == "0" ? kSemLeitura : origem.Valor / kDivisorDecimas;
            destino.Unidade = origem.Unidade;
            destino.Max = origem.Max / kDivisorDecimas;
            destino.Min = origem.Min / kDivisorDecimas;
            destino.Estado = origem.Estado;
            break;
        case hwTarvos:
            destino.Valor = estadoNumericoZero(origem.Estado) ? kSemLeitura : origem.Valor / kDivisorDecimas;
            destino.Max = origem.Max / kDivisorDecimas;
            destino.Min = origem.Min / kDivisorDecimas;
            destino.Estado = origem.Estado;
            destino.Unidade = origem.Unidade;
            break;
        default:  // hwVessik
            destino.Valor = estadoNumericoZero(origem.Estado) ? kSemLeitura : origem.Valor;
            destino.Unidade = unidadeVessik(origem.Unidade);
            destino.Max = BuscarMaxMinSensorVessik(mac, origem.ID, true);
            destino.Min = BuscarMaxMinSensorVessik(mac, origem.ID, false);
            destino.Estado = origem.Estado;
            break;
    }
}

void fundirEntradaSaida(tEntradaSaida& destino, const tEntradaSaida& origem, bool saida) {
    destino.Alarme = origem.Alarme;
    destino.Nome = origem.Nome;
    destino.ID = origem.ID;
    destino.Valor = origem.Valor;
    destino.Bloqueado = saida ? origem.Bloqueado : std::int16_t{0};
}

void depoisDaPosicao(std::size_t j) {
    if (j == kUltimaPosicao) platform::raiseError(platform::vberr::Overflow);
}

void actualizarGDevices(std::int32_t familia, std::int16_t indiceControlo) {
    try {
        std::size_t p = 0;
        for (std::size_t posicao = 1; posicao <= gDevices.upperBound(); ++posicao) {
            if (gDevices[posicao].IP == gstrIPEmLeitura) {
                p = posicao;
                break;
            }
        }
        if (p == 0) return;
        const std::string mac = gDevices[p].MAC;

        gDevices[p].Sensores.clear();
        gDevices[p].Sensores.resize(gLeituraSensores.upperBound());
        for (std::size_t j = 1; j <= gLeituraSensores.upperBound(); ++j) {
            tSensor& sensor = gDevices[p].Sensores[j];
            fundirSensor(familia, sensor, gLeituraSensores[j], mac);
            alimentarGrafico(gDevices[p], sensor.ID, sensor.Nome, tipoGraficoDoSensor(sensor.Unidade), sensor.Max,
                             sensor.Min, sensor.Valor);
            depoisDaPosicao(j);
        }

        gDevices[p].Entradas.clear();
        gDevices[p].Entradas.resize(gLeituraEntradas.upperBound());
        for (std::size_t j = 1; j <= gLeituraEntradas.upperBound(); ++j) {
            tEntradaSaida& entrada = gDevices[p].Entradas[j];
            fundirEntradaSaida(entrada, gLeituraEntradas[j], false);
            alimentarGrafico(gDevices[p], entrada.ID, entrada.Nome, kTipoEntrada, 0, 0, entrada.Valor);
            depoisDaPosicao(j);
        }

        gDevices[p].Saidas.clear();
        gDevices[p].Saidas.resize(gLeituraSaidas.upperBound());
        for (std::size_t j = 1; j <= gLeituraSaidas.upperBound(); ++j) {
            tEntradaSaida& saida = gDevices[p].Saidas[j];
            fundirEntradaSaida(saida, gLeituraSaidas[j], true);
            alimentarGrafico(gDevices[p], saida.ID, saida.Nome, kTipoSaida, 0, 0, saida.Valor);
            depoisDaPosicao(j);
        }

        if (mac.empty()) return;
        const MainWindowServices& servicos = mainWindowServices();
        auto carregar = familia == hwTarvos ? servicos.CarregarComponente_Tarvos : servicos.CarregarComponente_Halcyr;
        if (carregar) carregar(indiceControlo, static_cast<std::int16_t>(p), mac);
    } catch (...) {
        // Ends silently; what was written stays.
    }
}

}  // namespace

void ActualizarGDevices_Halcyr(std::int16_t indiceControlo) { actualizarGDevices(hwHalcyr, indiceControlo); }
void ActualizarGDevices_Tarvos(std::int16_t indiceControlo) { actualizarGDevices(hwTarvos, indiceControlo); }
void ActualizarGDevices_Vessik(std::int16_t indiceControlo) { actualizarGDevices(hwVessik, indiceControlo); }

}  // namespace lantrix
