// The display record assembly (see DisplayAssembly.h).
#include "mainwindow/DisplayAssembly.h"

#include <limits>

#include "core/DeviceModel.h"
#include "devicecontrol/HwDevice.h"
#include "devicecontrol/HwdRecords.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"

namespace lantrix {
namespace {

using dravik::hwdHalcyr;
using platform::Variant;

// Copies a device's entry into the record that its control on the canvas shows. The entry is
// counted first, the counts go to the control, and only then is the record fetched, filled in and
// handed back. Counting and filling use the same tests, sensorTomado, sensorDeImpulsos and
// itemTomado, so a change to one of them moves both together. Errors raised in the helpers travel
// up to CarregarComponente, which catches them and ends the pass.
bool sensorTomado(const tSensor& sensor) {
    return !sensor.ID.empty() && !sensor.Nome.empty() && !sensor.Estado.empty() && !sensor.Unidade.empty();
}

// Pulse and switch sensors are shown on the input arm.
bool sensorDeImpulsos(const tSensor& sensor) {
    // The code is compared as text, so "07" would count as an ordinary sensor.
    return sensor.Unidade == "7" || sensor.Unidade == "8";
}

bool itemTomado(const tEntradaSaida& item) {
    return !item.Nome.empty();
}

// A count as the control takes it (16-bit); 6 (overflow) above that.
std::int16_t contagem(std::int64_t count) {
    // Only the upper limit needs a test, because the tallies passed in start at zero and only
    // grow.
    if (count > std::numeric_limits<std::int16_t>::max()) platform::raiseError(platform::vberr::Overflow);
    return static_cast<std::int16_t>(count);
}

struct Contagens {
    std::int16_t sensores = 0;
    std::int16_t entradas = 0;  // the device's named inputs and its pulse and switch sensors
    std::int16_t saidas = 0;
    std::int16_t entradasProprias = 0;  // n: the named inputs alone
};

Contagens contar(const tDispositivo& device) {
    std::int64_t sensores = 0, impulsos = 0, entradas = 0, saidas = 0;
    for (const tSensor& sensor : device.Sensores) {
        // An incomplete sensor is left out before its unit is looked at, so it adds to neither
        // tally.
        if (!sensorTomado(sensor)) continue;
        if (sensorDeImpulsos(sensor))
            ++impulsos;
        else
            ++sensores;
    }
    for (const tEntradaSaida& entrada : device.Entradas) entradas += itemTomado(entrada) ? 1 : 0;
    for (const tEntradaSaida& saida : device.Saidas) saidas += itemTomado(saida) ? 1 : 0;
    // Inputs and pulse sensors are added in 64 bits before the check: 20000 of each give 40000,
    // which raises error 6 although either part alone would fit.
    return {contagem(sensores), contagem(entradas + impulsos), contagem(saidas), contagem(entradas)};
}

// "7" and "8" have no case here because preencherRegisto passes over pulse and switch sensors
// before it asks for a unit.
dravik::pTypeUnits unidade(const std::string& text) {
    if (text == "0") return dravik::Celsius;
    if (text == "1") return dravik::Fahrenheit;
    if (text == "2") return dravik::Kelvin;
    if (text == "3") return dravik::Percent;
    if (text == "4") return dravik::Volt;
    if (text == "5") return dravik::Miliamper;
    if (text == "9") return dravik::DewPoint;
    if (text == "11") return dravik::Pressure;
    return dravik::Nounit;
}

// -999.9 for a sensor whose state reads as the number 0; 13 when it is no number.
double valorDoSensor(const tSensor& sensor) {
    // The state is converted before the comparison, so "0" and "00" both replace Valor with
    // kNoReading.
    return platform::CDbl(sensor.Estado) == 0 ? dravik::kNoReading : sensor.Valor;
}

dravik::pTypeAlarms alarmeDaEntradaSaida(std::int32_t alarme) {
    return alarme == 2 ? dravik::AlarmOn : alarme == 1 ? dravik::AlarmOff : dravik::NoAlarm;
}

// A pulse or switch sensor's two-state alarm mode from its limits.
dravik::pTypeAlarms alarmeDoSensorDeImpulsos(const tSensor& sensor) {
    // Limits of 0 and 0 give AlarmOn, and 1 and 1 give AlarmOff. A mixed pair such as Max 1 and
    // Min 0 meets neither test and gives NoAlarm.
    if (sensor.Max <= 0 && sensor.Min <= 0) return dravik::AlarmOn;
    if (sensor.Max >= 1 && sensor.Min >= 1) return dravik::AlarmOff;
    return dravik::NoAlarm;
}

// The record's name and rows from the entry. The slot of list position j is j - 1; a slot past
// the end of the record's array ends the pass (at() throws: error 9).
void preencherRegisto(hwdHalcyr& record, const tDispositivo& device, std::size_t entradasProprias) {
    if (record.DeviceName != device.Nome) record.DeviceName = device.Nome;

    // Rows belonging to skipped positions are not cleared; they keep what the record held when it
    // came from the control.
    for (std::size_t j = 1; j <= device.Sensores.upperBound(); ++j) {
        const tSensor& sensor = device.Sensores[j];
        if (!sensorTomado(sensor) || sensorDeImpulsos(sensor)) continue;
        dravik::hwdSensors& row = record.Sensors.at(j - 1);
        row.ID = sensor.ID;
        row.Name = sensor.Nome;
        row.Max = sensor.Max;
        row.Min = sensor.Min;
        row.Value = valorDoSensor(sensor);
        row.UnitID = unidade(sensor.Unidade);
    }

    for (std::size_t j = 1; j <= device.Entradas.upperBound(); ++j) {
        const tEntradaSaida& entrada = device.Entradas[j];
        if (!itemTomado(entrada)) continue;
        dravik::hwdInputs& row = record.Inputs.at(j - 1);
        row.ID = entrada.ID;
        row.AlarmOnIN = alarmeDaEntradaSaida(entrada.Alarme);
        row.Name = entrada.Nome;
        row.Value = entrada.Valor;
        row.UnitID = dravik::Nounit;
    }

    // Pulse sensors share the input rows and start behind the named inputs. With two named inputs
    // at positions 1 and 2, the first pulse sensor takes slot 2 and the next slot 3, wherever they
    // stand in the sensor list.
    std::size_t slot = entradasProprias;
    for (const tSensor& sensor : device.Sensores) {
        if (!sensorTomado(sensor) || !sensorDeImpulsos(sensor)) continue;
        // The slot advances only for a sensor that is taken, which keeps these rows packed, unlike
        // the loops that use j - 1.
        dravik::hwdInputs& row = record.Inputs.at(slot++);
        row.ID = sensor.ID;
        row.AlarmOnIN = alarmeDoSensorDeImpulsos(sensor);
        row.Name = sensor.Nome;
        row.Value = valorDoSensor(sensor);
        row.UnitID = dravik::Pulse;
    }

    for (std::size_t j = 1; j <= device.Saidas.upperBound(); ++j) {
        const tEntradaSaida& saida = device.Saidas[j];
        if (!itemTomado(saida)) continue;
        dravik::hwdOutputs& row = record.Outputs.at(j - 1);
        row.ID = saida.ID;
        row.AlarmOnIN = alarmeDaEntradaSaida(saida.Alarme);
        // Any non-zero Bloqueado counts as locked.
        row.Lock = saida.Bloqueado != 0;
        row.Name = saida.Nome;
        row.Value = saida.Valor;
        row.UnitID = dravik::Nounit;
    }
}

// Writes a count only when the control holds another one.
void acertarContagem(platform::IDispatch& control, DISPID member, std::int16_t count) {
    if (platform::getProperty(control, member).toInteger() != count)
        platform::letProperty(control, member, count);
}

}  // namespace

void CarregarComponente(const platform::forms::ControlArray<platform::forms::HostedControl>& iDevice,
                        std::int32_t indiceControlo, std::int32_t posicaoDispositivo,
                        const std::string& mac) {
    namespace dispid = dravik::dispid;
    try {
        // The range is checked before the cast to 16 bits; without it, 65536 would narrow to 0 and
        // address the template control.
        if (indiceControlo < 0 || indiceControlo > std::numeric_limits<std::int16_t>::max())
            platform::raiseError(platform::vberr::Overflow);
        platform::IDispatch& control = iDevice(static_cast<std::int16_t>(indiceControlo)).object();
        // This comes before the first write, so a control that belongs to another device is left
        // exactly as it was.
        if (platform::getProperty(control, dispid::DeviceMAC).toString() != mac) return;
        platform::letProperty(control, dispid::GDevicesPos, posicaoDispositivo);

        // A negative position must be stopped here, since the cast below would turn it into a huge
        // unsigned index.
        if (posicaoDispositivo < 0) platform::raiseError(platform::vberr::SubscriptOutOfRange);
        const tDispositivo& device = gDevices[static_cast<std::size_t>(posicaoDispositivo)];
        const Contagens counts = contar(device);
        // The counts have to be written before Values is read, because the control sizes the
        // record's arrays from them and preencherRegisto only fills rows that exist.
        acertarContagem(control, dispid::NumSensors, counts.sensores);
        acertarContagem(control, dispid::NumInputs, counts.entradas);
        acertarContagem(control, dispid::NumOutputs, counts.saidas);

        // The record is a local object, so the changes made to it reach the control only through
        // ValueSet. That is why an error halfway through the filling never shows a half-written
        // record.
        hwdHalcyr record = platform::getProperty(control, dispid::Values).toRecord<hwdHalcyr>();
        // The named inputs alone are passed, not the NumInputs figure, which already includes the
        // pulse sensors and would start them too far along.
        preencherRegisto(record, device, static_cast<std::size_t>(counts.entradasProprias));

        if (!platform::getProperty(control, dispid::InactiveSensorAlarm).toBool())
            platform::letProperty(control, dispid::InactiveSensorAlarm, true);
        platform::letProperty(control, dispid::ValueSet, Variant::record(std::move(record)));
    } catch (...) {
        // The pass ends silently; the control keeps the record it holds.
    }
}

}  // namespace lantrix
