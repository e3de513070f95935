// The network status panel (see frmStatus.h).
#include "mainwindow/frmStatus.h"

#include "core/ErrorReport.h"
#include "core/TrafficCounters.h"
#include "core/modINI.h"
#include "mainwindow/frmMain.h"
#include "platform/forms/FormDesign.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/Format.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Timers.h"

namespace lantrix {
namespace designs {
extern const char frmStatus[];
}

namespace {

constexpr std::int16_t kTeclaEsc = 27;
constexpr const char* kSemValor = "-";

// A byte total of the program's SNMP traffic; "-" until something was counted.
std::string textoTotal(double total) { return total > 0 ? frmMain::TratarComUnidades(total) : kSemValor; }

}  // namespace

std::string textoVelocidade(std::int64_t bytes) {
    const double kilobytes = static_cast<double>(bytes) / 1024;
    if (kilobytes >= 1) return platform::Format(kilobytes, "0.#0 Kb/s ");
    return platform::Format(static_cast<double>(bytes), "0 b/s ");
}

frmStatus::frmStatus() : Form("frmStatus") {
    platform::forms::registerDesign("frmStatus", designs::frmStatus);
    TimerUpdate.onTimer = [this] { TimerUpdate_Timer(); };
}

void frmStatus::Form_Load() {
    try {
        objIpHelper = std::make_unique<CIpHelper>();
        preencherLista(*objIpHelper->Interfaces());
        if (cboConnectionType.ListCount() > 0) {
            cboConnectionType.setListIndex(0);
            TimerUpdate.setEnabled(true);
        }
    } catch (...) {
        ReportarErro("frmStatus.Form_Load", "");
    }
}

void frmStatus::preencherLista(const CInterfaces& interfaces) {
    for (const auto& item : interfaces) cboConnectionType.AddItem(item->InterfaceDescription + " ");
}

void frmStatus::Form_KeyPress(std::int16_t& KeyAscii) {
    try {
        if (KeyAscii != kTeclaEsc) return;
        // While the canvas's Tag holds something, Esc only ends that: the Tag is emptied and the
        // canvas's own pointer picture removed, and the panel stays.
        if (janelaPrincipal != nullptr && !janelaPrincipal->imgImagemFundo.Tag().empty()) {
            janelaPrincipal->imgImagemFundo.setTag("");
            janelaPrincipal->imgImagemFundo.setMouseIcon(nullptr);
            return;
        }
        Unload();
    } catch (...) {
        ReportarErro("frmStatus.Form_KeyPress", "");
    }
}

void frmStatus::Form_Unload(std::int16_t&) {
    try {
        if (janelaPrincipal != nullptr) janelaPrincipal->mostrarPainelFechado();
    } catch (...) {
        // The panel closes all the same.
    }
}

void frmStatus::TimerUpdate_Timer() {
    TimerUpdate.setEnabled(false);  // ticks never overlap, though a tick yields
    try {
        if (cboConnectionType.ListCount() == 0) {
            lblDownloadSpeed.setCaption(kSemValor);
            lblUploadSpeed.setCaption(kSemValor);
        } else {
            objIpHelper->Interfaces();
            trafego.add(GetTickCount(), objIpHelper->TotalReceived(), objIpHelper->TotalSent());
            DoEvents();
            if (!isLoaded()) return;
            const std::optional<TrafficRate::Speeds> velocidades = trafego.perSecond();
            lblDownloadSpeed.setCaption(velocidades ? textoVelocidade(velocidades->received) : kSemValor);
            lblUploadSpeed.setCaption(velocidades ? textoVelocidade(velocidades->sent) : kSemValor);

            const std::shared_ptr<CInterfaces> interfaces = objIpHelper->Interfaces();
            if (interfaces->Count() != cboConnectionType.ListCount()) {
                cboConnectionType.Clear();
                preencherLista(*interfaces);
                escolherLigacaoGuardada();
            }
        }
        mostrarTotais();
    } catch (...) {
        // The rest of this tick is skipped; the next one starts afresh.
    }
    // A panel closed during the tick's yields stays closed.
    if (isLoaded()) TimerUpdate.setEnabled(true);
}

// The list entry the settings name (key Connection of section Setting), or the first.
void frmStatus::escolherLigacaoGuardada() {
    const double v = platform::Val(GetSetting(platform::App::Title(), "Setting", "Connection", "0"));
    if (v + 1 <= cboConnectionType.ListCount())
        cboConnectionType.setListIndex(platform::CInt(v));
    else
        cboConnectionType.setListIndex(0);
}

void frmStatus::mostrarTotais() {
    lblReceived.setCaption(textoTotal(gdblBytesRecebidos));
    lblSended.setCaption(textoTotal(gdblBytesEnviados));
    lblReceivedTraps.setCaption(textoTotal(gdblBytesTraps));
}

frmStatus& formularioEstado() {
    // Kept for the program's run, as the runtime keeps a form's default instance.
    static frmStatus* const form = new frmStatus();
    return *form;
}

}  // namespace lantrix
