// The SNMP table walk (SnmpWalk.h).
#include "core/SnmpWalk.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <random>
#include <stdexcept>

#include "core/MainWindowServices.h"
#include "core/TrafficCounters.h"
#include "core/modDoubleTratamento.h"
#include "platform/controls/SnmpC.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Timers.h"

namespace lantrix {

// Runs a table walk as a chain of events: the start fills the column lists and sends one request,
// and each matching answer stores its value and sends the next. PassarAoProximoOID moves on when a
// column ends; when it returns false, or a step throws, terminarLeitura closes the walk and calls
// the scheduler. The globals below carry the state between events: the request number decides
// whether an answer counts, and the current column whether it is stored.
std::int32_t gintFamiliaEmLeitura = 0;
std::string gstrIPEmLeitura;
std::int32_t glngIdPedidoSNMP = 0;
std::string gstrOIDEmLeitura;
OneBasedList<std::string> gOIDsSensores;
OneBasedList<std::string> gOIDsEntradas;
OneBasedList<std::string> gOIDsSaidas;
OneBasedList<tSensor> gLeituraSensores;
OneBasedList<tEntradaSaida> gLeituraEntradas;
OneBasedList<tEntradaSaida> gLeituraSaidas;

namespace {

// What a column's answer fills.
enum class Campo {
    SensorID,
    SensorNome,
    SensorEstado,
    SensorUnidade,
    SensorValor,
    SensorMin,
    SensorMax,
    EntradaValor,  // and the input's ID
    EntradaNome,
    EntradaAlarme,
    SaidaValor,  // and the output's ID
    SaidaNome,
    SaidaBloqueado,
};

// The oid has a leading dot and no row index. It is compared as plain text with the front part of
// an answer's identifier, so the two must be spelled alike, dot included.
struct Coluna {
    std::string oid;
    Campo campo;
};

// The three column lists of a family, element 0 first (the walk takes them from the end).
struct ColunasFamilia {
    std::vector<Coluna> sensores;
    std::vector<Coluna> entradas;
    std::vector<Coluna> saidas;
};

// Halcyr (.3.3) and Tarvos (.3.4) share one layout; only the output lock column differs.
ColunasFamilia colunasHalcyrTarvos(const std::string& raiz, const std::string& colunaBloqueio) {
    // The order matters, because lists are consumed from the end: a sensor walk reads ID, Nome,
    // Estado, Unidade, Valor, Min and then Max. The first Halcyr request therefore asks for what
    // follows .1.3.6.1.4.1.21796.3.3.3.1.8, and a walk cut short has names and states before it
    // has values.
    return {{{raiz + "99.1.2.1.7", Campo::SensorMax},
             {raiz + "99.1.2.1.6", Campo::SensorMin},
             {raiz + "3.1.6", Campo::SensorValor},
             {raiz + "3.1.9", Campo::SensorUnidade},
             {raiz + "3.1.4", Campo::SensorEstado},
             {raiz + "3.1.2", Campo::SensorNome},
             {raiz + "3.1.8", Campo::SensorID}},
            {{raiz + "1.1.2", Campo::EntradaValor}, {raiz + "1.1.3", Campo::EntradaNome}, {raiz + "1.1.4", Campo::EntradaAlarme}},
            {{raiz + "2.1.2", Campo::SaidaValor}, {raiz + "2.1.3", Campo::SaidaNome}, {raiz + colunaBloqueio, Campo::SaidaBloqueado}}};
}

// Each table is built once, at the first call, and lives until the program ends, so the returned
// reference stays valid. An unknown family throws, which iniciarLeitura turns into the end of the
// walk.
const ColunasFamilia& colunasDaFamilia(std::int32_t familia) {
    static const ColunasFamilia halcyr = colunasHalcyrTarvos(".1.3.6.1.4.1.21796.3.3.", "2.1.5");
    static const ColunasFamilia tarvos = colunasHalcyrTarvos(".1.3.6.1.4.1.21796.3.4.", "2.1.6");
    // With no input or output columns, a Vessik walk ends after its fifth sensor column.
    static const ColunasFamilia vessik{{{".1.3.6.1.4.1.21796.4.1.3.1.4", Campo::SensorValor},
                                        {".1.3.6.1.4.1.21796.4.1.3.1.7", Campo::SensorUnidade},
                                        {".1.3.6.1.4.1.21796.4.1.3.1.3", Campo::SensorEstado},
                                        {".1.3.6.1.4.1.21796.4.1.3.1.2", Campo::SensorNome},
                                        {".1.3.6.1.4.1.21796.4.1.3.1.8", Campo::SensorID}},
                                       {},
                                       {}};
    switch (familia) {
        case hwHalcyr:
            return halcyr;
        case hwTarvos:
            return tarvos;
        case hwVessik:
            return vessik;
        default:
            throw std::invalid_argument("no such device family");
    }
}

// Keeps the order of the table: element 0 lands at position 1 and the last element at
// upperBound(), where the walk begins.
void definirLista(OneBasedList<std::string>& lista, const std::vector<Coluna>& colunas) {
    lista.clear();
    for (const Coluna& coluna : colunas) lista.grow() = coluna.oid;
}

// The field that the column being walked fills.
Campo campoDaColuna(std::int32_t familia, const std::string& coluna) {
    const ColunasFamilia& colunas = colunasDaFamilia(familia);
    for (const auto* lista : {&colunas.sensores, &colunas.entradas, &colunas.saidas}) {
        for (const Coluna& candidata : *lista)
            if (candidata.oid == coluna) return candidata.campo;
    }
    // Not reached while the current column comes from the lists of the same family; if the two
    // disagree, the exception ends the walk in guardarResposta.
    throw std::invalid_argument("not a column of the family");
}

// The program's request numbers: 1 to 999, drawn as Int(Rnd * 999) + 1 from a generator the
// program never seeds.
std::int32_t novoNumeroPedido() {
    // 0 lies outside the range drawn, so it can stand for "no request outstanding" in
    // glngIdPedidoSNMP.
    static std::mt19937 generator;
    return std::uniform_int_distribution<std::int32_t>(1, 999)(generator);
}

// The callback goes through the handler rather than straight to terminarLeitura because the
// handler catches whatever the scheduler's callback throws.
void armarFailSafe() { TimerSNMP_FailSafe().start(kIntervaloFailSafe, [] { TimerSNMP_FailSafe_Timer(); }); }

// Arms the fail-safe, draws a new request number and asks for the object after `oid` (a column
// asks for its first row, a row for the next one).
void pedirSeguinte(const std::string& oid) {
    // The number is stored before the request goes out, so the answer can be matched whenever it
    // arrives. If sending throws, the timer is already armed and the number set; the callers
    // respond by ending the walk, which undoes both.
    armarFailSafe();
    glngIdPedidoSNMP = novoNumeroPedido();
    frmMainSnmpC().SNMPGetNext(glngIdPedidoSNMP, oid);
}

// The walk has ended: nothing is outstanding any more, and the poll scheduler takes over.
void terminarLeitura() {
    // Timer and number are reset before the scheduler is called, since it may start the next walk
    // from inside that call. Resetting them afterwards would stop the new walk's fail-safe and
    // make its answers look stale.
    TimerSNMP_FailSafe().stop();
    glngIdPedidoSNMP = 0;
    if (auto next = mainWindowServices().IniciarLeituraProximoDispositivo) next();
}

void iniciarLeitura(std::int32_t familia, const std::string& strIP) {
    // The failure is only noted inside the catch and acted on after it, so a walk that the
    // scheduler starts from terminarLeitura does not run inside this handler, and its exceptions
    // are not swallowed here.
    bool falhou = false;
    try {
        gintFamiliaEmLeitura = familia;
        gstrIPEmLeitura = strIP;
        // The buffers are emptied before the family is looked up, so even a start that fails
        // leaves no rows of the previous device for the merge.
        gLeituraSensores.clear();
        gLeituraEntradas.clear();
        gLeituraSaidas.clear();
        const ColunasFamilia& colunas = colunasDaFamilia(familia);
        definirLista(gOIDsSensores, colunas.sensores);
        definirLista(gOIDsEntradas, colunas.entradas);
        definirLista(gOIDsSaidas, colunas.saidas);
        frmMainSnmpC().setTargetIP(strIP);
        // Every family's table has sensor columns, so this list is not empty here and position
        // upperBound() exists.
        gstrOIDEmLeitura = gOIDsSensores[gOIDsSensores.upperBound()];
        pedirSeguinte(gstrOIDEmLeitura);
    } catch (...) {
        falhou = true;
    }
    if (falhou) terminarLeitura();
}

// Grows the buffer just far enough to hold the row. With 2 rows present and linha 5, it is resized
// to 5, and rows 3 and 4 stay blank unless answers fill them. linha must be at least 1, which
// IndiceDaLinha ensures; the reference is meant for immediate use, as a later resize may move the
// rows.
template <typename T>
T& linhaDoBuffer(OneBasedList<T>& buffer, std::int32_t linha) {
    if (static_cast<std::size_t>(linha) > buffer.upperBound()) buffer.resize(static_cast<std::size_t>(linha));
    return buffer[static_cast<std::size_t>(linha)];
}

// An input's or output's state: 1 on, 0 off, -1 for any other text.
std::int32_t estadoBinario(const std::string& valor) {
    if (valor == "1") return 1;
    if (valor == "0") return 0;
    return -1;
}

// Tarvos reports 0 and 1 the other way round: its "0" gives mode 1 and its "1" gives 0, while for
// the other families "1" gives 1 and "0" gives 0. "2" is mode 2 for all, and any other text gives
// 0.
std::int32_t modoAlarme(std::int32_t familia, const std::string& valor) {
    if (valor == "2") return 2;
    if (familia == hwTarvos) return valor == "0" ? 1 : 0;
    return valor == "1" ? 1 : 0;
}

// Text that is no number counts as 1; a number keeps its own value and is not reduced to 0 or 1.
// An exception from CInt would end the walk, as guardarResposta catches it.
std::int16_t bloqueio(const std::string& valor) { return platform::IsNumeric(valor) ? platform::CInt(valor) : 1; }

// Stores one value of a row by the field its column fills.
void guardarValor(std::int32_t familia, Campo campo, std::int32_t linha, const std::string& valor) {
    switch (campo) {
        case Campo::SensorID:
            linhaDoBuffer(gLeituraSensores, linha).ID = valor;
            break;
        case Campo::SensorNome:
            linhaDoBuffer(gLeituraSensores, linha).Nome = valor;
            break;
        case Campo::SensorEstado:
            linhaDoBuffer(gLeituraSensores, linha).Estado = valor;
            break;
        case Campo::SensorUnidade:
            linhaDoBuffer(gLeituraSensores, linha).Unidade = valor;
            break;
        case Campo::SensorValor:
            linhaDoBuffer(gLeituraSensores, linha).Valor = FormatarNumeroMaisMenos(valor);
            break;
        case Campo::SensorMin:
            linhaDoBuffer(gLeituraSensores, linha).Min = FormatarNumeroMaisMenos(valor);
            break;
        case Campo::SensorMax:
            linhaDoBuffer(gLeituraSensores, linha).Max = FormatarNumeroMaisMenos(valor);
            break;
        case Campo::EntradaValor: {
            tEntradaSaida& entrada = linhaDoBuffer(gLeituraEntradas, linha);
            entrada.Valor = estadoBinario(valor);
            // No column supplies an input's ID, so the row number serves: row 3 gets "3". The
            // value column is the last input column walked, so a walk cut short before it leaves
            // names without IDs.
            entrada.ID = std::to_string(linha);
            break;
        }
        case Campo::EntradaNome:
            linhaDoBuffer(gLeituraEntradas, linha).Nome = valor;
            break;
        case Campo::EntradaAlarme:
            linhaDoBuffer(gLeituraEntradas, linha).Alarme = modoAlarme(familia, valor);
            break;
        case Campo::SaidaValor: {
            tEntradaSaida& saida = linhaDoBuffer(gLeituraSaidas, linha);
            saida.Valor = estadoBinario(valor);
            // As with inputs, the ID is the row number and arrives only with the value column,
            // after the lock and name columns.
            saida.ID = std::to_string(linha);
            break;
        }
        case Campo::SaidaNome:
            linhaDoBuffer(gLeituraSaidas, linha).Nome = valor;
            break;
        case Campo::SaidaBloqueado:
            linhaDoBuffer(gLeituraSaidas, linha).Bloqueado = bloqueio(valor);
            break;
    }
}

// GuardarDadosSNMPGet_ of every family.
void guardarResposta(std::int32_t familia, std::uint8_t errorStatus, const std::vector<std::string>& oids,
                     const std::vector<std::string>& values) {
    bool terminou = false;
    try {
        // Only the first identifier and the first value of an answer are used. at() throws when a
        // list is empty, and the catch below then ends the walk.
        const std::string& identificador = oids.at(0);
        const std::size_t ultimoPonto = identificador.rfind('.');
        if (ultimoPonto == std::string::npos) platform::raiseError(platform::vberr::InvalidProcedureCall);
        // Cuts off the last arc: .1.3.6.1.4.1.21796.3.3.3.1.8.2 gives column
        // .1.3.6.1.4.1.21796.3.3.3.1.8, row 2. The match that follows is for equality, not for a
        // common beginning, so an identifier with two arcs below the column also counts as outside
        // it.
        const std::string coluna = identificador.substr(0, ultimoPonto);
        if (errorStatus == 0 && coluna == gstrOIDEmLeitura) {
            if (const auto linha = IndiceDaLinha(identificador))
                guardarValor(familia, campoDaColuna(familia, coluna), *linha, values.at(0));
            // Continues from the identifier just received, not from a counted row, so gaps in the
            // table cost no requests: after row 2 the device may answer with row 5 directly.
            pedirSeguinte(identificador);
        } else {
            terminou = !PassarAoProximoOID();
        }
    } catch (...) {
        terminou = true;
    }
    if (terminou) terminarLeitura();
}

}  // namespace

void EfectuarLeiturasSNMP_Halcyr(const std::string& strIP) { iniciarLeitura(hwHalcyr, strIP); }
void EfectuarLeiturasSNMP_Tarvos(const std::string& strIP) { iniciarLeitura(hwTarvos, strIP); }
void EfectuarLeiturasSNMP_Vessik(const std::string& strIP) { iniciarLeitura(hwVessik, strIP); }
void EfectuarLeiturasSNMP(std::int32_t familia, const std::string& strIP) { iniciarLeitura(familia, strIP); }

// Without any "." the whole text is taken, because rfind gives npos and npos + 1 wraps to 0; "17"
// gives 17. Leading zeros are accepted, so "007" gives 7.
std::optional<std::int32_t> IndiceDaLinha(const std::string& identificador) {
    const std::string texto = identificador.substr(identificador.rfind('.') + 1);
    // The empty test is needed because all_of is true for an empty text, which is what an
    // identifier ending in "." leaves.
    if (texto.empty() || !std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; }))
        platform::raiseError(platform::vberr::TypeMismatch);
    std::uint64_t valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // A number too long even for 64 bits sets erro and gives nothing, just like 0 or 32768. It
    // does not raise, so the walk can go on past it.
    if (erro != std::errc() || fim != texto.data() + texto.size() || valor < 1 || valor > kMaiorIndiceLinha)
        return std::nullopt;
    return static_cast<std::int32_t>(valor);
}


void SnmpC_ReceivedSNMP(const std::string& /*senderIP*/, std::int32_t /*senderPort*/, std::int32_t requestNumber,
                        std::int32_t errorIndex, std::uint8_t errorStatus, const std::vector<std::string>& oids,
                        const std::vector<std::uint8_t>& valueTypes, const std::vector<std::string>& values) {
    try {
        // Called before the number check, so late answers that are then ignored are passed to it
        // too.
        CalcularDadosRecebidosEnviados(true, false, false);
        if (requestNumber != glngIdPedidoSNMP) return;
        switch (gintFamiliaEmLeitura) {
            case hwHalcyr:
                // Must come before the storing call, which arms the timer again for the next
                // request; stopping it afterwards would leave that request without a fail-safe.
                TimerSNMP_FailSafe().stop();
                GuardarDadosSNMPGet_Halcyr(requestNumber, errorIndex, errorStatus, oids, valueTypes, values);
                break;
            case hwTarvos:
                TimerSNMP_FailSafe().stop();
                GuardarDadosSNMPGet_Tarvos(requestNumber, errorIndex, errorStatus, oids, valueTypes, values);
                break;
            case hwVessik:
                TimerSNMP_FailSafe().stop();
                GuardarDadosSNMPGet_Vessik(requestNumber, errorIndex, errorStatus, oids, valueTypes, values);
                break;
            default:
                break;
        }
    } catch (...) {
        // Leaves silently.
    }
}

// The unnamed arguments play no part: the error status, the identifier and the value's text alone
// decide what happens, so value types are not checked.
void GuardarDadosSNMPGet_Halcyr(std::int32_t, std::int32_t, std::uint8_t errorStatus,
                                const std::vector<std::string>& oids, const std::vector<std::uint8_t>&,
                                const std::vector<std::string>& values) {
    guardarResposta(hwHalcyr, errorStatus, oids, values);
}

void GuardarDadosSNMPGet_Tarvos(std::int32_t, std::int32_t, std::uint8_t errorStatus,
                                const std::vector<std::string>& oids, const std::vector<std::uint8_t>&,
                                const std::vector<std::string>& values) {
    guardarResposta(hwTarvos, errorStatus, oids, values);
}

void GuardarDadosSNMPGet_Vessik(std::int32_t, std::int32_t, std::uint8_t errorStatus,
                                const std::vector<std::string>& oids, const std::vector<std::uint8_t>&,
                                const std::vector<std::string>& values) {
    guardarResposta(hwVessik, errorStatus, oids, values);
}

bool PassarAoProximoOID() {
    try {
        const std::array<OneBasedList<std::string>*, 3> listas{&gOIDsSensores, &gOIDsEntradas, &gOIDsSaidas};
        // Removes the column just finished. It is the last one of the first list that still holds
        // any, because the walk uses the lists in this same order; changing the order here would
        // drop a column not yet read.
        for (OneBasedList<std::string>* lista : listas) {
            if (lista->holdsNothing()) continue;
            lista->resize(lista->upperBound() - 1);
            break;
        }
        // A second search is needed because the removal may have emptied the list. After a Halcyr
        // walk's seventh sensor column, this finds the inputs and takes their alarm column; after
        // Vessik's fifth, it finds nothing.
        for (OneBasedList<std::string>* lista : listas) {
            if (lista->holdsNothing()) continue;
            gstrOIDEmLeitura = (*lista)[lista->upperBound()];
            pedirSeguinte(gstrOIDEmLeitura);
            return true;
        }
        return false;
    } catch (...) {
        // A request that could not be sent is reported like the end of the columns, so
        // guardarResposta ends the walk and stops the timer that may already be armed.
        return false;
    }
}

// The timer is created at the first call, not during static initialization, and the same one
// serves every walk.
platform::CallbackTimer& TimerSNMP_FailSafe() {
    static platform::CallbackTimer timer;
    return timer;
}

// What reaches the catch comes after the walk's state may already be reset, for example from the
// scheduler's callback; it is dropped so that nothing is thrown into the timer.
void TimerSNMP_FailSafe_Timer() {
    try {
        terminarLeitura();
    } catch (...) {
        // Leaves silently.
    }
}

}  // namespace lantrix
