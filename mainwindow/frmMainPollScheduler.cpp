// The main window's poll scheduler: the 500 ms tick of TimerSNMP with its countdown line, the
// polling cycle over the device controls of the canvas, and the end of each device's walk
// (core/PollScheduler.h says when and in which order; core/SnmpWalk.h reads one device,
// core/SnmpMerge.h merges what was read).
//
// TimerSNMP is stopped for the whole of a cycle, so a tick never starts a second cycle while
// one runs; the canvas starts it when it holds a device control, and the end of a cycle starts
// it again. Its Tag "1" (the device search dialog) pauses the scheduler at the next tick. Every
// procedure here leaves silently on a failure: a failed cycle start leaves TimerSNMP stopped, a
// failed walk end starts it.
#include "core/PollScheduler.h"
#include "core/SnmpMerge.h"
#include "core/SnmpWalk.h"
#include "core/TrafficCounters.h"
#include "devicecontrol/HwDevice.h"
#include "mainwindow/frmMain.h"
#include "platform/runtime/OleDate.h"

namespace lantrix {
namespace {

namespace dispid = dravik::dispid;

constexpr const char* kPausa = "1";

}  // namespace

void frmMain::TimerSNMP_Timer() {
    try {
        if (TimerSNMP.Tag() == kPausa) {
            TimerSNMP.setEnabled(false);
            TimerSNMP.setTag("");
            lblNextReading.setVisible(false);
            lblNextReading.setCaption("");
            gblnFuncaoTimerSNMPactiva = false;
            return;
        }
        const DecisaoTick decisao = DecidirTick(platform::Now() - gdatUltimoPedidoSNMP, gdatIntervaloSNMP,
                                                gblnFuncaoTimerSNMPactiva, lblNextReading.Visible());
        if (decisao.mostrarRestante) lblNextReading.setCaption(LegendaProximoPedido(decisao.restante));
        if (!decisao.iniciarCiclo) return;
        lblNextReading.setCaption(LegendaProximoPedido(0));
        TimerSNMP.setEnabled(false);
        FuncaoTimerSNMP();
    } catch (...) {
        // A failed tick simply ends.
    }
}

void frmMain::FuncaoTimerSNMP() {
    try {
        gblnFuncaoTimerSNMPactiva = true;
        CalcularDadosRecebidosEnviados(false, true, false);
        std::vector<std::pair<std::int16_t, std::int32_t>> controlos;
        for (const platform::forms::HostedControl& device : iDevice)
            controlos.emplace_back(device.Index(), platform::getProperty(device.object(), dispid::DeviceType).toLong());
        gFilaLeituras = ConstruirFilaLeituras(controlos);
        if (gFilaLeituras.size() > 1) lerDispositivoDoTopo();
    } catch (...) {
        // TimerSNMP stays stopped.
    }
    gdatUltimoPedidoSNMP = platform::Now();
    gblnFuncaoTimerSNMPactiva = false;
}

void frmMain::lerDispositivoDoTopo() {
    while (gFilaLeituras.size() > 1 && gFilaLeituras.back().DeviceType == 0) gFilaLeituras.pop_back();
    if (gFilaLeituras.size() <= 1) {
        TimerSNMP.setEnabled(true);  // the cycle has ended
        return;
    }
    const tFilaLeitura topo = gFilaLeituras.back();
    EfectuarLeiturasSNMP(topo.DeviceType, platform::getProperty(iDevice(topo.Index).object(), dispid::DeviceIP).toString());
}

void frmMain::IniciarLeituraProximoDispositivo() {
    try {
        if (!gFilaLeituras.empty()) {
            const tFilaLeitura lido = gFilaLeituras.back();
            if (lido.DeviceType != 0) {
                if (lido.DeviceType == hwHalcyr) ActualizarGDevices_Halcyr(lido.Index);
                else if (lido.DeviceType == hwTarvos) ActualizarGDevices_Tarvos(lido.Index);
                else ActualizarGDevices_Vessik(lido.Index);
                RedrawGraficos();
            }
            gFilaLeituras.pop_back();
        }
        if (gFilaLeituras.size() > 1) lerDispositivoDoTopo();
        else TimerSNMP.setEnabled(true);
    } catch (...) {
        // A failure ends the cycle.
        try {
            TimerSNMP.setEnabled(true);
        } catch (...) {
        }
    }
}

}  // namespace lantrix
