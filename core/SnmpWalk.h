// The SNMP table walk: reads one device's sensor, input and output tables with get-next
// requests through the main window's SNMP control, one column at a time and one row per
// request, into the three walk buffers that the merge (core/SnmpMerge.h) copies into the device
// model.
//
// The poll scheduler starts a walk with EfectuarLeiturasSNMP(family, address), which is the
// family's EfectuarLeiturasSNMP_Halcyr, _Tarvos or _Vessik, and is called back through its
// IniciarLeituraProximoDispositivo (core/MainWindowServices.h) when the walk has
// ended: all columns read, a failure, or the fail-safe. Columns are walked from the last of a
// list to the first, sensor list first, then inputs, then outputs; each answer that carries the
// outstanding request number and an identifier inside the column being walked stores its value
// under the row index (the identifier's last arc) and asks for the object after it; an answer
// with an error status or an identifier outside the column moves on to the next column. So a
// column of n rows costs n + 1 requests.
//
// The fail-safe: every request arms TimerSNMP_FailSafe for 15 s and every answer with the
// current number stops it; when it fires, the walk ends with what was read.
//
// What the control guarantees (platform/controls/SnmpC.h) keeps a walk finite: an answer whose
// identifier does not come after the one asked for, or whose value is an exception (end of the
// view, no such object), carries a non-zero error status and so ends its column.
//
// Beyond the plain procedure: row indexes outside 1..32767 are not stored (the walk goes on past
// them), so a device can never make a buffer huge; and when a walk has ended, however it ended,
// the fail-safe is stopped and no request number is outstanding any more, so a late answer of an
// ended walk is ignored and a stale fail-safe never cuts the next walk short.
//
// Everything runs on the user-interface thread; each answer is handled to its end, the next
// request included, before the next event is taken. Every procedure leaves silently on a
// failure.
#pragma once

#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "core/DeviceModel.h"
#include "core/OneBasedList.h"

namespace platform {
class CallbackTimer;
}

namespace lantrix {

// The device families (the device control's DeviceType).
enum pHwDevType : std::int32_t { hwHalcyr = 1, hwTarvos = 2, hwVessik = 3 };

// The walk in progress.
extern std::int32_t gintFamiliaEmLeitura;  // 1 Halcyr, 2 Tarvos, 3 Vessik
extern std::string gstrIPEmLeitura;        // the merge finds the device by it
extern std::int32_t glngIdPedidoSNMP;      // number of the outstanding request, 1..999 (0: none)
extern std::string gstrOIDEmLeitura;       // the column being walked
// The columns still to walk, from position 1; the last one is walked first.
extern OneBasedList<std::string> gOIDsSensores;
extern OneBasedList<std::string> gOIDsEntradas;
extern OneBasedList<std::string> gOIDsSaidas;
// The walk buffers: position k holds table row k; rows that never answered stay blank. They keep
// what was read until the next walk starts.
extern OneBasedList<tSensor> gLeituraSensores;
extern OneBasedList<tEntradaSaida> gLeituraEntradas;
extern OneBasedList<tEntradaSaida> gLeituraSaidas;

// The row indexes a walk stores.
constexpr std::int32_t kMaiorIndiceLinha = 32767;
constexpr std::chrono::milliseconds kIntervaloFailSafe{15000};

// Start a walk of the device at `strIP`.
void EfectuarLeiturasSNMP_Halcyr(const std::string& strIP);
void EfectuarLeiturasSNMP_Tarvos(const std::string& strIP);
void EfectuarLeiturasSNMP_Vessik(const std::string& strIP);
// The walk start of the family `familia` (1, 2 or 3; any other ends the walk at once).
void EfectuarLeiturasSNMP(std::int32_t familia, const std::string& strIP);

// The row index of an object identifier (an answer's or a trap's): its last arc when that is a
// number from 1 to 32767, nothing for any other number. Raises 13 when the text after the last
// "." is no number.
std::optional<std::int32_t> IndiceDaLinha(const std::string& identificador);

// The handler of the SNMP control's ReceivedSNMP event (the control's arguments in order).
void SnmpC_ReceivedSNMP(const std::string& senderIP, std::int32_t senderPort, std::int32_t requestNumber,
                        std::int32_t errorIndex, std::uint8_t errorStatus, const std::vector<std::string>& oids,
                        const std::vector<std::uint8_t>& valueTypes, const std::vector<std::string>& values);

// Store one answer and ask for the next object (the event's third to eighth arguments).
void GuardarDadosSNMPGet_Halcyr(std::int32_t requestNumber, std::int32_t errorIndex, std::uint8_t errorStatus,
                                const std::vector<std::string>& oids, const std::vector<std::uint8_t>& valueTypes,
                                const std::vector<std::string>& values);
void GuardarDadosSNMPGet_Tarvos(std::int32_t requestNumber, std::int32_t errorIndex, std::uint8_t errorStatus,
                                const std::vector<std::string>& oids, const std::vector<std::uint8_t>& valueTypes,
                                const std::vector<std::string>& values);
void GuardarDadosSNMPGet_Vessik(std::int32_t requestNumber, std::int32_t errorIndex, std::uint8_t errorStatus,
                                const std::vector<std::string>& oids, const std::vector<std::uint8_t>& valueTypes,
                                const std::vector<std::string>& values);

// Drops the finished column and asks for the first row of the next one: True when it did,
// False when no column is left (or on a failure).
bool PassarAoProximoOID();

// The fail-safe timer (window-less, on the user-interface thread) and its handler: stops the
// timer and ends the walk with what was read.
platform::CallbackTimer& TimerSNMP_FailSafe();
void TimerSNMP_FailSafe_Timer();

}  // namespace lantrix
