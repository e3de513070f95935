// The device list and the Vessik limits table (see DeviceModel.h).
#include "core/DeviceModel.h"

#include <algorithm>

#include "core/ErrorReport.h"
#include "platform/runtime/VbError.h"

namespace lantrix {

// Holds the device list and the table of Vessik limits, and adds, finds and updates their entries
// by walking them from the start. The MAC text is the key to both: it is stored through
// NormalizarMAC and compared through MesmoMAC. Because an empty MAC marks a free device slot,
// searches in the device list must keep empty texts from matching.
OneBasedList<tDispositivo> gDevices;
OneBasedList<tMaxMinVessik> gMaxMinVessik;

namespace {

// The first free slot, or a new position at the end.
std::size_t slotForNewDevice() {
    for (std::size_t position = 1; position <= gDevices.upperBound(); ++position)
        if (gDevices[position].MAC.empty()) return position;
    // Checked before growing, so no position exceeds 32,767 and the 16-bit cast in
    // VerificarSeJaExisteNaLista keeps its value.
    if (gDevices.upperBound() >= kMaxDevices) platform::raiseError(platform::vberr::Overflow);
    gDevices.grow();
    return gDevices.upperBound();
}

}  // namespace

void AdicionarNovoDispositivo(std::string_view strIP, std::string_view strMac, std::int32_t lngPorta,
                              std::string_view strGateway, std::string_view strIPmask,
                              std::int16_t intTipoDispositivo, std::string_view strNome,
                              std::string_view strFirmware, bool blnAut, bool blnActivo, std::int32_t lngTop,
                              std::int32_t lngLeft, bool blnArms, bool blnOnLoad) {
    try {
        tDispositivo& device = gDevices[slotForNewDevice()];
        // A reused slot still holds the readings of the device that had it before.
        device.Entradas.clear();
        device.Saidas.clear();
        device.Sensores.clear();
        device.IP = strIP;
        // An empty strMac leaves the slot free, so the next device added would take it again.
        device.MAC = NormalizarMAC(strMac);
        device.Porta = lngPorta;
        device.Gateway = strGateway;
        device.IPmask = strIPmask;
        device.Nome = strNome;
        device.TipoDispositivo = intTipoDispositivo;
        device.Firmware = strFirmware;
        device.Remoto = !blnAut;
        device.Aut = blnAut;
        device.Activo = blnActivo;
        device.Top = lngTop;
        device.Left = lngLeft;
        if (blnOnLoad) device.Arms = blnArms;
    } catch (...) {
        ReportarErro("frmMain.AdicionarNovoDispositivo", "");
    }
}

bool MesmoMAC(std::string_view a, std::string_view b) {
    // Equal lengths keep b[i] within range below. Two empty texts count as equal, which is why
    // callers searching gDevices exclude them.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The same mapping as in NormalizarMAC; the two must change together, or stored texts and
        // comparisons would disagree.
        const auto folded = [](char c) {
            if (c == '-') return ':';
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (folded(a[i]) != folded(b[i])) return false;
    }
    return true;
}

std::string NormalizarMAC(std::string_view mac) {
    std::string normal(mac);
    for (char& c : normal) {
        if (c == '-') c = ':';
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return normal;
}

std::int16_t VerificarSeJaExisteNaLista(std::string_view strMac) {
    try {
        // all_of is true for an empty range, so this also covers empty text, which would otherwise
        // match the first free slot.
        if (std::all_of(strMac.begin(), strMac.end(), [](char c) { return c == ' '; })) return 0;
        for (std::size_t position = 1; position <= gDevices.upperBound(); ++position)
            if (MesmoMAC(gDevices[position].MAC, strMac)) return static_cast<std::int16_t>(position);
        return 0;
    } catch (...) {
        return 0;
    }
}

void GuardarPosicaoDispositivo(std::string_view mac, std::int32_t top, std::int32_t left) {
    for (tDispositivo& device : gDevices) {
        if (!device.MAC.empty() && MesmoMAC(device.MAC, mac)) {
            device.Top = top;
            device.Left = left;
            return;
        }
    }
}

double BuscarMaxMinSensorVessik(std::string_view mac, std::string_view sensorId, bool blnMax) {
    for (const tMaxMinVessik& limits : gMaxMinVessik)
        if (MesmoMAC(limits.MAC, mac) && limits.ID == sensorId) return blnMax ? limits.Max : limits.Min;
    return blnMax ? 999.9 : -999.9;
}

void AdicionarMaxMinVessik(std::string_view mac, std::string_view sensorId, double max, double min) {
    AdicionarMaxMinVessik(gMaxMinVessik, mac, sensorId, max, min);
}

void AdicionarMaxMinVessik(OneBasedList<tMaxMinVessik>& tabela, std::string_view mac, std::string_view sensorId,
                           double max, double min) {
    // Counts this device's entries that have another ID; other devices' entries do not use up its
    // limit.
    std::size_t doDispositivo = 0;
    for (tMaxMinVessik& limits : tabela) {
        if (!MesmoMAC(limits.MAC, mac)) continue;
        // An update returns before the limit is tested, so a device with 42 entries can still have
        // each of them changed; only a 43rd ID is dropped.
        if (limits.ID == sensorId) {
            limits.Max = max;
            limits.Min = min;
            return;
        }
        ++doDispositivo;
    }
    // A document with more entries than the device has sensors does not grow the table further.
    if (doDispositivo >= kMaximoSensoresVessik) return;
    tabela.grow() = tMaxMinVessik{NormalizarMAC(mac), std::string(sensorId), max, min};
}

}  // namespace lantrix
