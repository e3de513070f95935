// The poll scheduler's state: when devices are read and in which order.
//
// A 500 ms tick of the main window's timer TimerSNMP counts the request interval down in the
// line lblNextReading; when the interval has passed since the last cycle started, a polling
// cycle puts every device control of the canvas into the poll queue and has the devices read
// one after another by the SNMP walk (core/SnmpWalk.h), the last control first. After each
// walk the device's readings are merged (core/SnmpMerge.h), the graphs redrawn and the next
// device read; with the queue empty the tick starts again. The main window holds the timer,
// the line and the controls (mainwindow/frmMainPollScheduler.cpp); what they share lives here.
//
// The main window's load sets both times (the last poll a year back, so the first tick starts
// a cycle at once; the interval from "SNMPrequest"); the device search dialog sets them when it
// closes, and every cycle sets the time of its start. Dates and spans are OLE dates
// (platform/runtime/OleDate.h). User-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/OleDate.h"

namespace lantrix {

extern platform::OleDate gdatIntervaloSNMP;     // time from the start of one cycle to the next
extern platform::OleDate gdatUltimoPedidoSNMP;  // when the last cycle started
extern bool gblnFuncaoTimerSNMPactiva;          // a cycle's set-up is running

// One entry of the poll queue: entry k describes the device control with index k.
struct tFilaLeitura {
    std::int16_t Index = 0;       // the control's index in iDevice (0: no control there)
    std::int32_t DeviceType = 0;  // 1 Halcyr, 2 Tarvos, 3 Vessik; 0 for an index without a device
};

// The poll queue of the running cycle, from index 0 (the hidden template, never read); the
// device on top (the highest index) is read first.
extern std::vector<tFilaLeitura> gFilaLeituras;

// The device search dialog clears the set-up flag with it when it closes.
void AlterarEstadogblnFuncaoTimerSNMPactiva(bool blnEstado);

// The queue for the device controls given as (index, DeviceType) in ascending index, the
// template included: one entry per index from 0 to the highest, the family kept only when it
// is 1, 2 or 3; indexes without a control get Index 0 and DeviceType 0.
std::vector<tFilaLeitura> ConstruirFilaLeituras(const std::vector<std::pair<std::int16_t, std::int32_t>>& controlos);

// What a tick does, from the time since the last cycle started, the interval, whether a
// cycle's set-up is running and whether the countdown line is visible.
struct DecisaoTick {
    bool iniciarCiclo = false;
    bool mostrarRestante = false;  // the line shows the remaining time (`restante`)
    platform::OleDate restante = 0;
};
DecisaoTick DecidirTick(platform::OleDate decorrido, platform::OleDate intervalo, bool cicloActivo,
                        bool linhaVisivel);

// "Next SNMP request: " followed by the span as the workstation writes a time of day.
std::string LegendaProximoPedido(platform::OleDate restante);

}  // namespace lantrix
