// The main window's life and layout (see frmMain.h).
#include "mainwindow/frmMain.h"

#include <cmath>
#include <utility>

#include "core/FormEstaActivo.h"
#include "core/MainWindowServices.h"
#include "core/DeviceModel.h"
#include "core/PollScheduler.h"
#include "core/SettingsSaveReport.h"
#include "core/SnmpSettings.h"
#include "core/SnmpWalk.h"
#include "core/TrafficCounters.h"
#include "core/Traps.h"
#include "core/modAlphaIcon.h"
#include "core/modINI.h"
#include "core/modTraducoes.h"
#include "buttoncontrol/PlexelInterface.h"
#include "devicecontrol/HwDevice.h"
#include "httpclient/BQsockInterface.h"
#include "mainwindow/DeviceControlLookup.h"
#include "mainwindow/GraphFeed.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/PanelLayout.h"
#include "mainwindow/StartupSettings.h"
#include "platform/com/ClassRegistry.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/Forms.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Conversions.h"
#include "platform/win/MessageLoop.h"

namespace lantrix {
namespace designs {
// Runs the main window from loading to unloading. The constructor only wires events; Form_Load
// then prepares skin, language, images, command bars, the HTTP client and the SNMP control, in
// that order, and a one-shot timer finishes what needs the window's real size. Layout follows one
// shared value, gintPosicaoSeparador: dragging or the stored setting changes it, and
// RedimensionarPaineis places the panels from it. Closing asks the operator and saves the settings
// in Form_QueryUnload, and libertarComponentes then takes the connections apart, callbacks first.
extern const char frmMain[];
}

namespace {

namespace forms = platform::forms;

constexpr std::int16_t kTeclaEsc = 27;
// The three bytes are equal, so this grey reads the same whether a colour is taken as RGB or as
// BGR.
constexpr OLE_COLOR kCorSeparador = 0xCECECE;
constexpr OLE_COLOR kCorSeparadorArrastado = RGB(128, 128, 128);
constexpr const char* kPerguntaFecho = "Do you want to exit Borvane SNMP?";

std::string programa() { return platform::App::EXEName(); }

// "To the nearest whole number" as the runtime rounds, for positions in twips.
std::int32_t inteiro(double value) { return static_cast<std::int32_t>(platform::roundHalfEven(value)); }

void moverPara(forms::Control& control, const Retangulo& r) {
    control.Move(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.width),
                 static_cast<float>(r.height));
}

}  // namespace

// Device controls are hosted on the background canvas and graphs in the side panel, so each group
// is placed in the coordinates of its own container.
frmMain::frmMain()
    : Form("frmMain"),
      cmdDropDown(*this, "cmdDropDown", std::string(plexor::kPlexelProgId)),
      iDevice(imgImagemFundo, "iDevice", std::string(dravik::kHwDeviceProgId)),
      GraphCtl(picLateral, "GraphCtl", std::string(platform::kGraphCtlProgId),
               forms::HostedControl::Factory([] { return platform::unknownOf(platform::makeObject<platform::GraphCtl>()); })) {
    forms::registerDesign("frmMain", designs::frmMain);
    ligarCanvas();
    ligarGraficos();
    // The handlers from here on capture the bare window pointer, so they may only fire while the
    // form object exists.
    cmdDropDown.on(plexor::Click, [this](auto) { cmdDropDown_Click(); });
    cmdBar.on(&platform::CommandBar::onButtonClick,
              [this](std::int16_t Index, platform::Ref<platform::IDispatch>& Control) { cmdBar_ButtonClick(Index, Control); });
    TimerFormLoad.onTimer = [this] { TimerFormLoad_Timer(); };
    TimerSNMP.onTimer = [this] { TimerSNMP_Timer(); };
    picResize.onMouseDown = [this](std::int16_t b, std::int16_t s, float x, float y) { picResize_MouseDown(b, s, x, y); };
    picResize.onMouseMove = [this](std::int16_t b, std::int16_t s, float x, float y) { picResize_MouseMove(b, s, x, y); };
    picResize.onMouseUp = [this](std::int16_t b, std::int16_t s, float x, float y) { picResize_MouseUp(b, s, x, y); };
}

frmMain::~frmMain() { libertarComponentes(); }

// ---- Start-up ---------------------------------------------------------------------------------

void frmMain::Form_Load() {
    // The form object outlives an unload (see formularioPrincipal), so a second load must not find
    // these flags still set from the first.
    imagemInicialPintada_ = janelaTomada_ = false;
    DefinirIconesDaJanela(hWnd(), "MICO", true);
    setCaption(TituloJanelaPrincipal());

    // The stored splitter position itself is applied by the deferred start-up, once the
    // window has its size.
    gintPosicaoSeparador = posicaoInicialSeparador(GetSetting(programa(), kSeccaoDefinicoes, "SeparatorPos", ""),
                                                   inteiro(forms::Screen::Width()));

    aplicarSkin();
    gstrLingua = readLanguageCode();

    // Images come before the buttons and bars, whose icons are taken from the image list.
    createImages();
    // Redraw goes off before the bars are filled, so that they need not repaint at each added
    // button.
    platform::letProperty(cmdBar(0).object(), platform::cmdbar::Redraw, false);
    platform::letProperty(cmdBar(1).object(), platform::cmdbar::Redraw, false);
    createButtons();
    createCommandBars();
    terminarBarrasDeComandos();

    // A year back, so that the first tick of the poll timer starts a cycle at once.
    gdatUltimoPedidoSNMP = platform::addYears(platform::Now(), -1);
    criarClienteHttp();

    // Graphs, devices and byte totals live outside the form and can hold entries of an earlier
    // load; they are emptied before CarregarDispositivosDoINI and the deferred start-up fill them
    // again.
    esvaziarGraficos();
    gDevices.clear();
    gMaxMinVessik.clear();
    gdblBytesRecebidos = gdblBytesEnviados = gdblBytesTraps = 0;

    gdatIntervaloSNMP = LerIntervaloSNMP();
    gdatIntervaloGrafico = LerIntervaloGrafico();
    criarControloSnmp();

    CarregarDispositivosDoINI();
    // Pending messages are handled first and the timer is started last, so TimerFormLoad_Timer
    // cannot run before the steps above are done.
    DoEvents();
    TimerFormLoad.setEnabled(true);
}

void frmMain::aplicarSkin() {
    SkinFramework = platform::makeObject<platform::SkinFramework>();
    platform::IDispatch& skin = *SkinFramework;
    platform::callMethod(skin, platform::SkinFramework::DispId::LoadSkin,
                         {programFilePath("Default.msstyles"), std::string()});
    platform::letProperty(skin, platform::SkinFramework::DispId::ApplyOptions, std::int32_t{7});
    platform::callMethod(skin, platform::SkinFramework::DispId::AddWindowClass, {std::string("TreeView20WndClass")});
    // A window handle has at most 32 significant bits, even in a 64-bit process, so the narrowing
    // loses nothing.
    platform::callMethod(skin, platform::SkinFramework::DispId::ApplyWindow,
                         {static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(hWnd()))});
}

void frmMain::criarClienteHttp() {
    // The window is the HTTP client's callback object: output switching answers through it.
    bqsockCallback_ = platform::makeObject<platform::EventSink>(nerith::iidBQsockEvents);
    // The handlers are attached before the sink is handed to the client below; an event raised
    // straight after that already finds them.
    bqsockCallback_->on(nerith::dispid::ErrorR, [this](std::span<platform::Variant> a) { BQsock_ErrorR(a); });
    bqsockCallback_->on(nerith::dispid::Downloaded, [this](std::span<platform::Variant> a) { BQsock_Downloaded(a); });
    bqsockCallback_->on(nerith::dispid::PostResponse,
                        [this](std::span<platform::Variant> a) { BQsock_PostResponse(a); });
    gobjBQsock = platform::CreateObject(nerith::progIdBQsock);
    platform::setProperty(*gobjBQsock, nerith::dispid::Callback, platform::Variant(platform::unknownOf(bqsockCallback_)));
}

void frmMain::criarControloSnmp() {
    SnmpC = platform::makeObject<platform::SnmpC>();
    // Handlers, settings and port are all in place before setActive(true), so the control never
    // starts with defaults or without a receiver.
    SnmpC->onReceivedSNMP = SnmpC_ReceivedSNMP;
    SnmpC->onReceivedSNMPTrap = SnmpC_ReceivedSNMPTrap;
    AplicarDefinicoesSNMP(*SnmpC);
    SnmpC->setRequestPort(std::to_string(LerPortaSNMP()));
    SnmpC->setActive(true);
    MainWindowServices services;
    // A borrowed pointer: SnmpC stays owned by the window, so libertarComponentes has to withdraw
    // the services before it lets the control go.
    services.SnmpC = SnmpC.get();
    services.IniciarLeituraProximoDispositivo = [this] { IniciarLeituraProximoDispositivo(); };
    services.CarregarComponente_Halcyr = [this](std::int16_t c, std::int16_t p, const std::string& mac) {
        CarregarComponente_Halcyr(c, p, mac);
    };
    services.CarregarComponente_Tarvos = [this](std::int16_t c, std::int16_t p, const std::string& mac) {
        CarregarComponente_Tarvos(c, p, mac);
    };
    services.ActualizarGraficoComDados = ActualizarGraficoComDados;
    services.RedrawGraficos = [this] { RedrawGraficos(); };
    services.IndiceDoControlo = [this](const std::string& mac) { return IndiceDoControlo(iDevice, mac); };
    services.AdicionarGraficoDaLista = [this](std::int32_t posicao, std::int32_t tipo, std::int32_t unidade,
                                              const std::string& id, const std::string& nome) {
        AdicionarGraficoDaLista(posicao, tipo, unidade, id, nome);
    };
    setMainWindowServices(std::move(services));
}

void frmMain::TimerFormLoad_Timer() {
    try {
        // Stopped before anything else: the DoEvents calls below handle messages, and a timer
        // still running could enter this method a second time.
        TimerFormLoad.setInterval(0);
        TimerFormLoad.setEnabled(false);
        // Only a maximized window gets the image here, and the flag records it; desktopTookWindow
        // repaints only when this has happened.
        if (WindowState() == forms::vbMaximized) {
            CentrarImagem(true);
            imagemInicialPintada_ = true;
        }

        const std::string stored = GetSetting(programa(), kSeccaoDefinicoes, "SeparatorPos", "");
        // No value means that the stored text is not applied; the splitter then keeps the starting
        // position worked out in Form_Load.
        if (const auto n = posicaoGuardadaAplicavel(stored, ScaleWidth(), glngArrastoSeparador)) {
            moverSeparador(*n);
            glngArrastoSeparador = inteiro(*n);
        }
        // Laid out even when no stored position applied, so that the side panel has its width
        // before the graphs are loaded.
        RedimensionarPaineis();
        DoEvents();
        CarregarGraficosDoINI();
        DoEvents();
    } catch (...) {
        // The deferred start-up reports nothing.
    }
}

// ---- Layout -----------------------------------------------------------------------------------

void frmMain::Form_Resize() {
    try {
        if (WindowState() != forms::vbMinimized) RedimensionarPaineis();
    } catch (...) {
    }
}

void frmMain::desktopTookWindow() {
    try {
        // Only the first call after a load gets past this line. The flag is set even when the
        // image is not due yet; in that case the painting by the start-up timer stands.
        if (std::exchange(janelaTomada_, true)) return;
        if (imagemInicialPintada_ && WindowState() == forms::vbMaximized) CentrarImagem(true);
    } catch (...) {
    }
}

void frmMain::RedimensionarPaineis() {
    try {
        // Checked here as well as in Form_Resize, because the start-up timer and the release of
        // the splitter call this method directly.
        if (WindowState() == forms::vbMinimized) return;
        // The layout only reads the splitter position. A narrow window may hold the splitter back
        // on screen, yet the chosen position survives and returns when there is room.
        const DisposicaoPaineis layout = calcularDisposicao(gintPosicaoSeparador, ScaleWidth(), ScaleHeight());
        moverPara(FramePrincipal, layout.FramePrincipal);
        // Without a rectangle the side panel keeps its former place and size, and the graphs below
        // are fitted to that width.
        if (layout.picLateral) moverPara(picLateral, *layout.picLateral);
        ajustarLarguraGraficos(picLateral.Width());
        moverPara(picResize, layout.picResize);
        // Must follow the move of FramePrincipal, whose new size it reads.
        imgImagemFundo.Move(0, 0, FramePrincipal.Width(), FramePrincipal.Height());
    } catch (...) {
        // A failure (a window too small for the panels) ends the layout.
    }
}

// Paints the picture held by imgImagemTemp on the background canvas at the place
// posicaoImagemFundo works out. With false it changes nothing.
bool frmMain::CentrarImagem(bool blnImgFundo) {
    try {
        const double pictureWidth = imgImagemTemp.Width();
        const double canvasWidth = imgImagemFundo.Width();
        const double canvasHeight = imgImagemFundo.Height();
        if (blnImgFundo) {
            // The old background goes first, so nothing of it remains around the new drawing, and
            // the canvas stays empty when there is no picture to paint.
            imgImagemFundo.setPicture({});
            imgImagemTemp.setAutoRedraw(true);
            const platform::Ref<platform::IPictureDisp>& picture = imgImagemTemp.Picture();
            if (picture && picture->Handle() != nullptr) {
                const Ponto at = posicaoImagemFundo(canvasWidth, canvasHeight, pictureWidth);
                imgImagemFundo.PaintPicture(picture, static_cast<float>(at.x), static_cast<float>(at.y));
                // Turns what was just drawn into the canvas's own picture, so it is kept as
                // content and not only as a drawing.
                imgImagemFundo.setPicture(imgImagemFundo.PersistentImage());
            }
        }
    } catch (...) {
    }
    // Also true after a failure or when nothing was drawn, so callers cannot tell from it whether
    // the image is there.
    return true;
}

void frmMain::moverSeparador(double left) {
    moverPara(picResize, separadorEm(left, ScaleHeight()));
    // Read back from the control, so the shared position is where the splitter really ended up, in
    // whole twips, and not the value asked for.
    gintPosicaoSeparador = inteiro(picResize.Left());
}

void frmMain::picResize_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    try {
        if (Button == forms::vbLeftButton) {
            picResize.setBackColor(kCorSeparadorArrastado);
            // Where the splitter was gripped; MouseMove measures against it. Halves round to even:
            // 30.5 gives 30 and 31.5 gives 32.
            glngArrastoSeparador = inteiro(X);
            return;
        }
        // Another button ends a drag as a release would. MouseUp leaves the reference set, so this
        // can also run after a finished drag, where it merely lays the panels out again.
        if (glngArrastoSeparador != kSemArrasto) picResize_MouseUp(Button, Shift, X, Y);
        glngArrastoSeparador = kSemArrasto;
    } catch (...) {
    }
}

void frmMain::picResize_MouseMove(std::int16_t Button, std::int16_t, float X, float) {
    try {
        picResize.setMousePointer(forms::vbSizeWE);
        // During a move Button is a set of bits, unlike in MouseDown, where it names one button.
        // With left (1) and right (2) held it is 3, and 3 & 1 still finds the left one.
        if ((Button & forms::vbLeftButton) == 0) return;
        // Only the splitter moves while it is dragged; the panels follow when it is released.
        if (const auto step = lantrix::moverSeparador(picResize.Left(), X, ScaleWidth(), glngArrastoSeparador)) {
            moverSeparador(step->left);
            // The splitter has moved under the pointer, so the next move must be measured against
            // the reference returned with this step.
            glngArrastoSeparador = step->dragReference;
        }
    } catch (...) {
    }
}

void frmMain::picResize_MouseUp(std::int16_t, std::int16_t, float, float) {
    try {
        picResize.setBackColor(kCorSeparador);
        // The panels take up the position that the drag left in gintPosicaoSeparador.
        RedimensionarPaineis();
    } catch (...) {
    }
}

// ---- Keys and closing -------------------------------------------------------------------------

void frmMain::Form_KeyDown(std::int16_t& KeyCode, std::int16_t) {
    try {
        if (KeyCode == kTeclaEsc) {
            // One key press closes one window at most, the search before the status window.
            if (FormEstaActivo("frmPesquisaDispositivos")) {
                // While the main window is disabled the search stays open, and the key does not
                // pass on to the status window either.
                if (Enabled()) forms::Forms::find("frmPesquisaDispositivos")->Unload();
            } else if (FormEstaActivo("frmStatus")) {
                forms::Forms::find("frmStatus")->Unload();
                mostrarPainelFechado();
            }
        }
    } catch (...) {
    }
    // A block of its own, so the pointer is reset for every key, even when closing a window above
    // failed.
    try {
        forms::Screen::setMousePointer(forms::vbDefault);
    } catch (...) {
    }
}

void frmMain::Form_QueryUnload(std::int16_t& Cancel, std::int16_t) {
    DoEvents();
    // Any answer but Yes keeps the window open, and nothing has been saved by then.
    if (forms::MsgBox(kPerguntaFecho, forms::vbYesNo | forms::vbQuestion, programa()) != forms::vbYes) {
        Cancel = 1;
        return;
    }
    // The splitter and both lists land in one replacement of the file, or none does.
    SettingsBatch gravacao(programa());
    try {
        // The splitter's own place: in a window too narrow for it the layout holds it back, and
        // that does not overwrite the operator's choice.
        SaveSetting(programa(), kSeccaoDefinicoes, "SeparatorPos",
                    platform::CStr(static_cast<double>(static_cast<float>(gintPosicaoSeparador)), platform::Locale::invariant()));
        GuardarDispositivosNoINI();
        GuardarGraficosNoINI();
    } catch (...) {
        // A failure ends the saving; the window still closes.
    }
    // A file that cannot be written loses the run's changes: the operator is told before the
    // window goes.
    if (!gravacao.commit()) ReportarGravacaoFalhada("frmMain.Form_QueryUnload", gravacao);
}

// The usual point of release, since the form object itself is not deleted when its window closes.
void frmMain::Form_Unload(std::int16_t&) { libertarComponentes(); }

frmMain& formularioPrincipal() {
    // Kept for the program's run, as the runtime keeps a form's default instance.
    static frmMain* const form = new frmMain();
    // Nothing here deletes the object, so its destructor does not run at program exit, when other
    // static objects may already be gone.
    return *form;
}

void frmMain::libertarComponentes() {
    // Withdraws the services only if they still refer to this window's control; those published
    // for another control stay. A second run compares null with null and just empties them again.
    if (mainWindowServices().SnmpC == SnmpC.get()) setMainWindowServices({});
    if (gobjBQsock) {
        try {
            // Makes the client let go of the sink, whose handlers point into this window, in case
            // something else keeps the client alive. A failure here must not stop the rest of the
            // release.
            platform::setProperty(*gobjBQsock, nerith::dispid::Callback, platform::Variant(platform::Ref<platform::IUnknown>()));
        } catch (...) {
        }
    }
    gobjBQsock = {};
    bqsockCallback_ = {};
    // Switched off explicitly, because dropping this reference ends the control only if it is the
    // last one.
    if (SnmpC) SnmpC->setActive(false);
    SnmpC = {};
    SkinFramework = {};
    gImageList.reset();
    leitorLimitesVessik_.reset();
    // The graph controls go with the form.
    for (const auto& grafico : GraphCtl) esquecerGrafico(grafico);
}

void frmMain::LerLimitesVessik(const std::string& mac, const std::string& ip, std::int32_t porta) {
    try {
        // Made at the first request and then reused; after libertarComponentes has dropped it, the
        // next request makes a new one.
        if (!leitorLimitesVessik_) leitorLimitesVessik_ = std::make_unique<LeitorDeLimitesVessik>();
        leitorLimitesVessik_->pedir(mac, ip, porta);
    } catch (...) {
        // No thread now: as a read that failed, the next search or start asks again.
    }
}

}  // namespace lantrix
