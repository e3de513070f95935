// The main window's output switching: a left click on an unlocked output of a device control
// (taken with the other item clicks in frmMainGraphs.cpp) posts the switch
// (EnviarPostAlteracaoEstadoSensor), and the HTTP client's answers come back
// here (BQsock_PostResponse, BQsock_ErrorR, BQsock_Downloaded). What is posted and how an
// answer updates the device list is OutputSwitching.h's.
#include <span>

#include "devicecontrol/HwDevice.h"
#include "devicecontrol/HwdRecords.h"
#include "devicecontrol/PointerEvents.h"
#include "mainwindow/OutputSwitching.h"
#include "mainwindow/frmMain.h"

namespace lantrix {
namespace {

namespace dispid = dravik::dispid;
using platform::Variant;

}  // namespace

void frmMain::EnviarPostAlteracaoEstadoSensor(std::int16_t indiceControlo, std::int16_t posicaoSaida) {
    try {
        platform::IDispatch& device = iDevice(indiceControlo).object();
        const std::string address = platform::getProperty(device, dispid::DeviceIP).toString();
        const dravik::hwdHalcyr record = platform::getProperty(device, dispid::Values).toRecord<dravik::hwdHalcyr>();
        const dravik::hwdOutputs& output = record.Outputs.at(static_cast<std::size_t>(posicaoSaida));
        const std::int32_t port = platform::getProperty(device, dispid::DevicePort).toLong();
        const std::string mac = platform::getProperty(device, dispid::DeviceMAC).toString();
        if (gobjBQsock) EnviarPostAlteracao(*gobjBQsock, address, port, mac, output.ID, output.Value);
    } catch (...) {
        // Nothing is posted.
    }
}

void frmMain::BQsock_PostResponse(std::span<Variant> args) {
    try {
        RespostaComutacaoRecebida(args.empty() ? std::string() : args[0].toString());
    } catch (...) {
    }
}

void frmMain::BQsock_ErrorR(std::span<Variant>) { ComutacaoFalhou(); }

void frmMain::BQsock_Downloaded(std::span<Variant>) {}

}  // namespace lantrix
