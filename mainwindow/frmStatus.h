// frmStatus, the network status panel: a small borderless panel that the main window's
// " Status" button drops down under itself. It lists the computer's network interfaces and
// shows, every 200 ms, the download and upload speeds summed over all interfaces (bytes per
// second over the last five seconds, TrafficRate.h; the interface chosen in the list changes no
// figure) and the byte totals of the program's own SNMP traffic.
//
// The main window opens it (frmMain::cmdDropDown_Click) and closes it; whichever way it closes,
// its unload turns the button back to closed. The readings of the last five seconds live as long
// as the program, so a panel reopened at once goes on measuring.
// User-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "mainwindow/CIpHelper.h"
#include "mainwindow/TrafficRate.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/Shape.h"
#include "platform/forms/Timer.h"

namespace lantrix {

class frmMain;

class frmStatus : public platform::forms::Form {
public:
    frmStatus();

    platform::forms::Shape ShapeMoldura{*this, "ShapeMoldura"};
    platform::forms::Shape ShapeTotais{*this, "ShapeTotais"};
    platform::forms::ComboBox cboConnectionType{*this, "cboConnectionType"};
    platform::forms::Label lblDownloadCaption{*this, "lblDownloadCaption"};
    platform::forms::Label lblDownloadSpeed{*this, "lblDownloadSpeed"};
    platform::forms::Label lblUploadCaption{*this, "lblUploadCaption"};
    platform::forms::Label lblUploadSpeed{*this, "lblUploadSpeed"};
    platform::forms::Label lblReceivedCaption{*this, "lblReceivedCaption"};
    platform::forms::Label lblReceived{*this, "lblReceived"};
    platform::forms::Label lblSendedCaption{*this, "lblSendedCaption"};
    platform::forms::Label lblSended{*this, "lblSended"};
    platform::forms::Label lblReceivedTrapsCaption{*this, "lblReceivedTrapsCaption"};
    platform::forms::Label lblReceivedTraps{*this, "lblReceivedTraps"};
    platform::forms::Timer TimerUpdate{*this, "TimerUpdate"};

    // The main window whose " Status" button opened the panel; its button shows closed again
    // when the panel unloads.
    frmMain* janelaPrincipal = nullptr;

    void TimerUpdate_Timer();

protected:
    void Form_Load() override;
    void Form_KeyPress(std::int16_t& KeyAscii) override;
    void Form_Unload(std::int16_t& Cancel) override;

private:
    void preencherLista(const CInterfaces& interfaces);
    void escolherLigacaoGuardada();
    void mostrarTotais();

    std::unique_ptr<CIpHelper> objIpHelper;
    // The interface totals of the last five seconds, kept for the program's run.
    TrafficRate trafego;
};

// The text of one speed figure in bytes per second, in Kb/s from 1024 on.
std::string textoVelocidade(std::int64_t bytes);

// The network status panel (made on first use, kept for the program's run).
frmStatus& formularioEstado();

}  // namespace lantrix
