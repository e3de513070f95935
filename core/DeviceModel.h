// The device model: the program's memory of the devices it knows.
//
// gDevices holds one tDispositivo per device, from position 1 (OneBasedList.h). The settings
// loader and the device search dialog add devices with AdicionarNovoDispositivo; the SNMP walk
// merge, traps and output switching replace readings; the canvas and the display record
// assembly read it. An entry whose MAC is empty is a free slot: the search dialog frees the
// entries of devices that are not selected, and the next device added fills the first free slot
// before the list grows. The list never shrinks and entries never move, so a position (the
// device control's GDevicesPos) stays valid for the whole run. Positions are 16-bit: at most
// 32,767 entries.
//
// gMaxMinVessik holds the alarm limits of Vessik sensors, read from the devices' documents by the
// search dialog and by the main window's reader (mainwindow/VessikLimitsReader.h); the Vessik walk
// merge looks them up with BuscarMaxMinSensorVessik.
//
// Everything here runs on the user-interface thread; nothing is locked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/OneBasedList.h"

namespace lantrix {

// The value of a sensor, input or output without a valid reading.
constexpr double kSemLeitura = -999.9;

// One sensor reading.
struct tSensor {
    std::string ID;       // the sensor's identifier on the device; a sensor without one is not shown
    std::string Nome;     // a sensor without a name is not shown
    std::string Estado;   // the state as reported; "0" (or a number equal to 0): no valid reading
    double Max = 0;       // upper alarm limit in the sensor's unit
    double Min = 0;       // lower alarm limit
    std::string Unidade;  // unit code as decimal text ("0".."11"); "7" pulse and "8" switch
    double Valor = 0;     // the reading in the sensor's unit; kSemLeitura when there is none
};

// One binary input or relay output.
struct tEntradaSaida {
    std::string ID;               // the identifier on the device (the table index as text)
    std::string Nome;             // an entry without a name is not shown
    std::int16_t Bloqueado = 0;   // outputs: non-zero locks the output against switching
    std::int32_t Alarme = 0;      // 2 alarm when on, 1 alarm when off, 0 no alarm
    std::int32_t Valor = 0;       // 1 on, 0 off, -1 no valid state
};

// One monitored or known device.
struct tDispositivo {
    std::string IP;       // dotted IPv4 or host name by which the program reaches the device
    std::string MAC;      // the device's identity; empty marks a free slot
    std::string IPmask;
    std::string Gateway;
    std::string Nome;
    std::int32_t Porta = 0;            // HTTP port (web page, output switching)
    std::int16_t TipoDispositivo = 0;  // the vendor's model code; the family follows from it
    std::string Firmware;
    bool Remoto = false;  // added by address, not found by the LAN search (always not Aut when filled)
    bool Activo = false;  // selected: has a device control on the canvas and is polled
    bool Aut = false;     // found by the last LAN search
    std::int32_t Left = 0;  // canvas position in twips; see the canvas for unplaced values
    std::int32_t Top = 0;
    bool Arms = false;  // the device control shows its arms of items
    OneBasedList<tSensor> Sensores;
    OneBasedList<tEntradaSaida> Entradas;
    OneBasedList<tEntradaSaida> Saidas;
};

// Alarm limits of one Vessik sensor.
struct tMaxMinVessik {
    std::string MAC;
    std::string ID;
    double Max = 0;
    double Min = 0;
};

extern OneBasedList<tDispositivo> gDevices;
extern OneBasedList<tMaxMinVessik> gMaxMinVessik;

// The most entries gDevices can hold (positions are 16-bit).
constexpr std::size_t kMaxDevices = 32767;

// Fills the first free slot (or a new last position) with one device and empties its readings.
// `Arms` is taken only when `blnOnLoad` (a device from the settings file); otherwise the slot
// keeps the value it holds. It does not look for the MAC first: callers use
// VerificarSeJaExisteNaLista. A failure (the list is full) is reported as
// "frmMain.AdicionarNovoDispositivo"; fields stored before it stay.
void AdicionarNovoDispositivo(std::string_view strIP, std::string_view strMac, std::int32_t lngPorta,
                              std::string_view strGateway, std::string_view strIPmask,
                              std::int16_t intTipoDispositivo, std::string_view strNome,
                              std::string_view strFirmware, bool blnAut, bool blnActivo, std::int32_t lngTop,
                              std::int32_t lngLeft, bool blnArms, bool blnOnLoad);

// MAC texts: the list keeps them in one form, upper-case hex pairs joined by ":", and every
// look-up compares them as MesmoMAC does, so a device written in lower case or with "-" (by
// hand in the settings file, by a device's document) is found and never added twice.
// Whether two MAC texts name the same device: hex digits compared without regard to letter
// case, ":" and "-" taken as the same separator ("02:4f:53:00:00:02" is "02-4F-53-00-00-02").
bool MesmoMAC(std::string_view a, std::string_view b);
// The list's form of a MAC text: letters in upper case, "-" written ":".
std::string NormalizarMAC(std::string_view mac);

// The position of the first entry with this MAC (MesmoMAC); 0 when there is none or `strMac`
// is empty or blanks only.
std::int16_t VerificarSeJaExisteNaLista(std::string_view strMac);

// Stores the canvas position in the first entry with that MAC; nothing happens without one.
void GuardarPosicaoDispositivo(std::string_view mac, std::int32_t top, std::int32_t left);

// The stored limit of a Vessik sensor (its Max when `blnMax`, else its Min); 999.9 and -999.9
// when the table holds no entry with that MAC and ID.
double BuscarMaxMinSensorVessik(std::string_view mac, std::string_view sensorId, bool blnMax);

// The limits of one Vessik sensor, as the device's document gives them: the entry with that MAC
// and ID takes the new Max and Min, or a new entry is appended. A device has at most
// kMaximoSensoresVessik entries; limits beyond them are not stored.
void AdicionarMaxMinVessik(std::string_view mac, std::string_view sensorId, double max, double min);
inline constexpr std::size_t kMaximoSensoresVessik = 42;
// The same rule on another table (one a reader fills before it hands the limits over).
void AdicionarMaxMinVessik(OneBasedList<tMaxMinVessik>& tabela, std::string_view mac, std::string_view sensorId,
                           double max, double min);

}  // namespace lantrix
