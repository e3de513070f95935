// Traps (see Traps.h).
#include "core/Traps.h"

#include <arpa/inet.h>

#include <chrono>
#include <optional>

#include "core/DeviceModel.h"
#include "core/MainWindowServices.h"
#include "core/SnmpWalk.h"
#include "core/TrafficCounters.h"
#include "core/modDoubleTratamento.h"
#include "platform/controls/SnmpC.h"
#include "platform/net/HostNameCache.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"
#include "platform/win/PostedCall.h"

namespace lantrix {
namespace {

constexpr const char* kMacTarvos = ".1.3.6.1.4.1.21796.3.4.70.1.0";
constexpr const char* kMacHalcyr = ".1.3.6.1.4.1.21796.3.3.70.1.0";
constexpr const char* kEntradaTarvos = ".1.3.6.1.4.1.21796.3.4.1.1.2";
constexpr const char* kEntradaHalcyr = ".1.3.6.1.4.1.21796.3.3.1.1.2";
constexpr const char* kSensorTarvos = ".1.3.6.1.4.1.21796.3.4.3.1.6";
constexpr const char* kSensorHalcyr = ".1.3.6.1.4.1.21796.3.3.3.1.6";

// How long a trap waits for the first look-up of its device's name.
constexpr std::chrono::milliseconds kPrimeiraConsultaDoNome{100};

constexpr std::int16_t kTipoSensor = 0;
constexpr std::int16_t kTipoEntrada = 1;

struct TrapDescodificado {
    std::string mac;
    std::int32_t familia = 0;  // 1 Halcyr, 2 Tarvos, 0 without a MAC object
    std::int16_t tipo = 0;     // 0 sensor, 1 input
    std::int16_t indice = 0;
    std::string valor;
};

TrapDescodificado descodificar(const platform::tTrapSNMP& trap) {
    TrapDescodificado d;
    for (const platform::tVarBind& objecto : trap.VarBinds) {
        if (objecto.OID == kMacTarvos) {
            d.familia = hwTarvos;
            d.mac = objecto.Value;
            continue;
        }
        if (objecto.OID == kMacHalcyr) {
            d.familia = hwHalcyr;
            d.mac = objecto.Value;
            continue;
        }
        const std::size_t ultimoPonto = objecto.OID.rfind('.');
        if (ultimoPonto == std::string::npos) continue;
        const std::string coluna = objecto.OID.substr(0, ultimoPonto);
        std::int16_t tipo = 0;
        if (coluna == kEntradaTarvos || coluna == kEntradaHalcyr) tipo = kTipoEntrada;
        else if (coluna == kSensorTarvos || coluna == kSensorHalcyr) tipo = kTipoSensor;
        else continue;
        // A row outside 1..32767 is ignored; one that is no number makes the trap apply nothing.
        const auto linha = IndiceDaLinha(objecto.OID);
        if (!linha) continue;
        d.tipo = tipo;
        d.indice = static_cast<std::int16_t>(*linha);
        d.valor = objecto.Value;
    }
    return d;
}

// The IPv4 address of a device's address text (a dotted address without look-up); nothing when
// its name has not resolved (yet). Names are looked up off this thread and a failure is tried
// again after a while, so a device whose name failed once has its traps applied again later.
std::optional<std::uint32_t> enderecoDoDispositivo(const std::string& ip) {
    return platform::net::cachedHostAddress(ip, kPrimeiraConsultaDoNome).address;
}

bool vemDoDispositivo(const platform::tTrapSNMP& trap, const tDispositivo& device) {
    in_addr remetente{};
    if (::inet_pton(AF_INET, trap.SenderIP.c_str(), &remetente) != 1) return false;
    const auto endereco = enderecoDoDispositivo(device.IP);
    return endereco && *endereco == remetente.s_addr;
}

// The graphs are redrawn after the pending window messages have run, once for all the traps
// that arrive together: when the loop has applied every trap that is there and is about to
// paint. (Letting messages run and redrawing inside each trap painted and showed the window
// once per trap, which held a burst of traps to the speed of drawing.)
void pedirRedesenhoDosGraficos() {
    // Lives as long as the program's loop; never destroyed, so no call outlives it at exit.
    static platform::PostedCall* const redesenho = new platform::PostedCall(platform::PostedCall::When::BeforePaint);
    redesenho->post([] {
        try {
            if (const auto& redraw = mainWindowServices().RedrawGraficos) redraw();
        } catch (...) {
        }
    });
}

// A sensor's value from a trap, reported in tenths.
double valorDoSensor(const std::string& valor) {
    try {
        return FormatarNumeroMaisMenos(valor) / 10;
    } catch (const platform::VbError&) {
        return kSemLeitura;
    }
}

void actualizarComTrap(std::int16_t tipo, std::int16_t indice, const std::string& valor, std::int16_t posicao,
                       const DisplayAssembly& recarregar) {
    try {
        tDispositivo& device = gDevices[static_cast<std::size_t>(posicao)];
        const MainWindowServices& services = mainWindowServices();
        bool actualizado = false;
        if (tipo == kTipoSensor) {
            if (indice >= 1 && static_cast<std::size_t>(indice) <= device.Sensores.upperBound()) {
                tSensor& sensor = device.Sensores[static_cast<std::size_t>(indice)];
                sensor.Valor = valorDoSensor(valor);
                if (services.ActualizarGraficoComDados)
                    services.ActualizarGraficoComDados(device.MAC, sensor.ID, sensor.Nome, device.Nome, kTipoSensor,
                                                       sensor.Max, sensor.Min, sensor.Valor);
                actualizado = true;
            }
        } else if (tipo == kTipoEntrada) {
            for (tEntradaSaida& entrada : device.Entradas) {
                // An ID that is no number ends the walk here (raises 13).
                if (platform::CDbl(entrada.ID) != indice) continue;
                entrada.Valor = valor == "1" ? 1 : 0;
                if (services.ActualizarGraficoComDados)
                    services.ActualizarGraficoComDados(device.MAC, entrada.ID, entrada.Nome, device.Nome, kTipoEntrada,
                                                       0, 0, static_cast<double>(entrada.Valor));
                actualizado = true;
                break;
            }
        }
        if (actualizado && services.IndiceDoControlo) {
            const std::int16_t controlo = services.IndiceDoControlo(device.MAC);
            if (controlo > 0 && recarregar) recarregar(controlo, posicao, device.MAC);
        }
    } catch (...) {
        // A value set before the failure stays; the graphs are still redrawn.
    }
    pedirRedesenhoDosGraficos();
}

}  // namespace

void SnmpC_ReceivedSNMPTrap(platform::tTrapSNMP& trap) {
    try {
        CalcularDadosRecebidosEnviados(false, false, true);
        TratarTrap(trap);
    } catch (...) {
    }
}

void TratarTrap(platform::tTrapSNMP& trap) {
    try {
        const TrapDescodificado d = descodificar(trap);
        const std::int16_t posicao = d.mac.empty() ? std::int16_t{0} : VerificarSeJaExisteNaLista(d.mac);
        if (posicao <= 0 || d.valor.empty() || d.indice < 1) return;
        if (!vemDoDispositivo(trap, gDevices[static_cast<std::size_t>(posicao)])) return;
        if (d.familia == hwHalcyr) ActualizarGDevices_HalcyrTrap(d.tipo, d.indice, d.valor, posicao);
        else if (d.familia == hwTarvos) ActualizarGDevices_TarvosTrap(d.tipo, d.indice, d.valor, posicao);
    } catch (...) {
        // A trap that cannot be decoded applies nothing.
    }
}

void ActualizarGDevices_HalcyrTrap(std::int16_t tipo, std::int16_t indice, const std::string& valor,
                                   std::int16_t posicao) {
    actualizarComTrap(tipo, indice, valor, posicao, mainWindowServices().CarregarComponente_Halcyr);
}

void ActualizarGDevices_TarvosTrap(std::int16_t tipo, std::int16_t indice, const std::string& valor,
                                   std::int16_t posicao) {
    actualizarComTrap(tipo, indice, valor, posicao, mainWindowServices().CarregarComponente_Tarvos);
}

}  // namespace lantrix
