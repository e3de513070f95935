// The device search dialog's window: opening, closing, the busy state, the three settings, the
// port box, Esc and the logo (see frmPesquisaDispositivos.h).
#include "search/frmPesquisaDispositivos.h"

#include <algorithm>

#include "buttoncontrol/PlexelInterface.h"
#include "core/DeviceModel.h"
#include "core/ErrorReport.h"
#include "core/PollScheduler.h"
#include "core/SettingsSaveReport.h"
#include "core/modHalcyrs.h"
#include "core/modINI.h"
#include "core/modNetworkStatus.h"
#include "imaging/control/AlphaImageInterface.h"
#include "lansetup/UdpsInterface.h"
#include "mainwindow/GraphFeed.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/StartupSettings.h"
#include "mainwindow/frmMain.h"
#include "platform/controls/Grid.h"
#include "platform/controls/ImageListControl.h"
#include "platform/controls/TimePicker.h"
#include "platform/com/ClassRegistry.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Screen.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/OleDate.h"
#include "platform/win/MessageLoop.h"
#include "search/SearchSettings.h"
#include "unicodecontrols/BVtext.h"

namespace lantrix {
namespace designs {
// The extern is needed: a const object at namespace scope is otherwise private to its source file.
// The array has no size here, so it can be passed on by address but not measured.
extern const char frmPesquisaDispositivos[];
}

namespace {

namespace forms = platform::forms;
using platform::Variant;

constexpr std::int16_t kTeclaEsc = 27;
// The shortest request and graph interval (one second).
constexpr double kIntervaloMinimo = 1.0 / 86400.0;

// An interval as the picker shows it: a time of day, or the default.
platform::OleDate intervaloMostrado(platform::OleDate intervalo, platform::OleDate omissao) {
    return eHoraDoDia(intervalo) ? intervalo : omissao;
}

// An interval the picker gives back, at least a second: a shorter one would poll without pause.
platform::OleDate intervaloDoSeletor(forms::HostedControl& seletor) {
    const platform::OleDate intervalo = platform::getProperty(seletor.object(), platform::dtpid::Value).toDate();
    // A value that is no time of day raises an error instead of being corrected. Form_QueryUnload
    // catches it and skips its remaining steps, the saving included.
    if (!eHoraDoDia(intervalo)) platform::raiseError(platform::vberr::InvalidPropertyValue);
    // Dates count in days, so one second is 1/86400. A picker left at 00:00:00 gives 0 and comes
    // back as one second.
    return std::max(intervalo, kIntervaloMinimo);
}

// Turns a function that makes a concrete control into the factory a HostedControl takes. make is
// captured by value, because the factory may be run after the lambda passed in here has gone.
forms::HostedControl::Factory fabricaDe(auto make) {
    return forms::HostedControl::Factory([make] { return platform::unknownOf(make()); });
}

}  // namespace

// The Form base is built before the controls, which are members that receive *this and their name.
// The time pickers, the grid and the image list also bring a factory that makes their object; the
// others are given by ProgId alone.
frmPesquisaDispositivos::frmPesquisaDispositivos()
    : Form("frmPesquisaDispositivos"),
      cmdClose(*this, "cmdClose", std::string(plexor::kPlexelProgId)),
      P_BVAntena(*this, "P_BVAntena", std::string(kAlphaImageProgId)),
      cmdPesquisar(*this, "cmdPesquisar", std::string(plexor::kPlexelProgId)),
      txtURL(*this, "txtURL", std::string(tessary::kBVtextProgId)),
      cmdConectar(*this, "cmdConectar", std::string(plexor::kPlexelProgId)),
      DTPSnmp(*this, "DTPSnmp", std::string(platform::kTimePickerProgId),
              fabricaDe([] { return platform::makeObject<platform::TimePicker>(); })),
      DTPGraphs(*this, "DTPGraphs", std::string(platform::kTimePickerProgId),
                fabricaDe([] { return platform::makeObject<platform::TimePicker>(); })),
      txtPort(*this, "txtPort", std::string(tessary::kBVtextProgId)),
      grdDispositivos(*this, "grdDispositivos", std::string(platform::kGridProgId),
                      fabricaDe([] { return platform::makeObject<platform::Grid>(); })),
      txtDevName(*this, "txtDevName", std::string(tessary::kBVtextProgId)),
      txtDevIP(*this, "txtDevIP", std::string(tessary::kBVtextProgId)),
      txtDevIPMask(*this, "txtDevIPMask", std::string(tessary::kBVtextProgId)),
      txtDevGateway(*this, "txtDevGateway", std::string(tessary::kBVtextProgId)),
      txtDevPort(*this, "txtDevPort", std::string(tessary::kBVtextProgId)),
      cmdOpenInBrowser(*this, "cmdOpenInBrowser", std::string(plexor::kPlexelProgId)),
      cmdRemove(*this, "cmdRemove", std::string(plexor::kPlexelProgId)),
      cmdUpdate(*this, "cmdUpdate", std::string(plexor::kPlexelProgId)),
      ilsIcons(*this, "ilsIcons", std::string(platform::kImageListProgId),
               fabricaDe([] { return platform::makeObject<platform::ImageListControl>(); })) {
    forms::registerDesign("frmPesquisaDispositivos", designs::frmPesquisaDispositivos);
    // Comes last because it attaches handlers to the controls built above. The handlers capture
    // this, so they are valid only as long as the form exists.
    ligarEventos();
}

// Does the release of Form_Unload again for a form that is destroyed without having been unloaded.
// The event connection is cut before the members go, so no search event can reach a form that is
// half destroyed.
frmPesquisaDispositivos::~frmPesquisaDispositivos() {
    libertarPesquisaLan();
    http_ = {};
}

// For steps that cannot do without the main window. registerSearchDialog sets the pointer before
// showing the dialog; if it is null, the error raised here ends the calling step. Form_QueryUnload
// reads the pointer directly instead, so that closing also works without a main window.
frmMain& frmPesquisaDispositivos::principal() const {
    if (janelaPrincipal == nullptr) platform::raiseError(platform::vberr::ObjectVariableNotSet);
    return *janelaPrincipal;
}

void frmPesquisaDispositivos::ligarEventos() {
    cmdClose.on(plexor::Click, [this](auto) { cmdClose_Click(); });
    cmdPesquisar.on(plexor::Click, [this](auto) { cmdPesquisar_Click(); });
    cmdConectar.on(plexor::Click, [this](auto) { cmdConectar_Click(); });
    cmdRemove.on(plexor::Click, [this](auto) { cmdRemove_Click(); });
    cmdOpenInBrowser.on(plexor::Click, [this](auto) { cmdOpenInBrowser_Click(); });
    cmdUpdate.on(plexor::Click, [this](auto) { cmdUpdate_Click(); });
    // The key code travels in a[0] in both directions. txtPort_KeyPress changes it by reference,
    // so it is copied out first and written back afterwards; without the write-back the filter
    // would have no effect.
    txtPort.on(tessary::BVtextKeyPress, [this](std::span<Variant> a) {
        std::int16_t key = a[0].toInteger();
        txtPort_KeyPress(key);
        a[0] = Variant(key);
    });
    txtPort.onLostFocus = [this] { txtPort_LostFocus(); };
    // The address boxes take digits, "." and Backspace; the port box digits and Backspace.
    const auto filtro = [](forms::HostedControl& box, std::int16_t (*filter)(std::int16_t)) {
        // The filter is captured by value, as the parameter no longer exists when a key event
        // arrives. Its result replaces the key code in the event's own argument.
        box.on(tessary::BVtextKeyPress, [filter](std::span<Variant> a) { a[0] = Variant(filter(a[0].toInteger())); });
    };
    filtro(txtDevIP, FiltrarTeclaIP);
    filtro(txtDevIPMask, FiltrarTeclaIP);
    filtro(txtDevGateway, FiltrarTeclaIP);
    filtro(txtDevPort, FiltrarTeclaNumerica);
    grdDispositivos.on(platform::GridRequestEdit, [this](std::span<Variant> a) {
        // The fourth argument is the grid's cancel flag. It starts from the value the grid passed
        // and is written back, so a handler that leaves it alone changes nothing.
        bool cancel = a[3].toBool();
        grdDispositivos_RequestEdit(a[0].toLong(), a[1].toLong(), a[2].toInteger(), cancel);
        a[3] = Variant(cancel);
    });
    grdDispositivos.on(platform::GridSelectionChange,
                       [this](std::span<Variant> a) { grdDispositivos_SelectionChange(a[0].toLong(), a[1].toLong()); });
    imgBorvane.onMouseMove = [this](std::int16_t, std::int16_t, float, float) { imgBorvane_MouseMove(); };
    imgBorvane.onClick = [this] { imgBorvane_Click(); };
    TimerBorvane.onTimer = [this] { TimerBorvane_Timer(); };
    TimerAntenaBlink.onTimer = [this] { TimerAntenaBlink_Timer(); };
    TimerURLnotValid.onTimer = [this] { TimerURLnotValid_Timer(); };
}

// ---- Opening ----------------------------------------------------------------------------------

void frmPesquisaDispositivos::Form_Load() {
    // Each flag turns true only after its control has been filled, and Form_QueryUnload saves only
    // what is flagged. If filling DTPGraphs fails, for example, the SNMP interval is still saved
    // on closing while the graph interval and the port are left alone.
    intervaloSNMPMostrado_ = intervaloGraficoMostrado_ = portaMostrada_ = false;
    try {
        frmMain& janela = principal();
        // Centres the dialog over the main window: with the main window at 1000 and 9000 wide, a
        // dialog 5000 wide goes to 1000 + (9000 - 5000) / 2 = 3000.
        Move(janela.Left() + (janela.Width() - Width()) / 2, janela.Top() + (janela.Height() - Height()) / 2);
        // Creates the search object and connects its events before any search can start. If that
        // fails, the catch below is reached with all three flags still false, so closing saves
        // none of the settings.
        criarPesquisaLan();
        // Polling stops at the poll timer's next tick; a cycle under way runs to its end.
        janela.TimerSNMP.setTag("1");
        ConfigurarGrelha();
        // When the current interval is not a time of day the picker shows the default, and closing
        // the dialog then stores that default in its place.
        platform::letProperty(DTPSnmp.object(), platform::dtpid::Value,
                              Variant::date(intervaloMostrado(gdatIntervaloSNMP, intervaloSNMPPorOmissao())));
        intervaloSNMPMostrado_ = true;
        platform::letProperty(DTPGraphs.object(), platform::dtpid::Value,
                              Variant::date(intervaloMostrado(gdatIntervaloGrafico, intervaloGraficoPorOmissao())));
        intervaloGraficoMostrado_ = true;
        platform::letProperty(txtPort.object(), tessary::textid::Text, Variant(janela.SnmpC->RequestPort()));
        portaMostrada_ = true;
        imgBorvane.setToolTipText(EnderecoDoFabricante());
        if (NetworkIsAlive()) {
            // The busy state is entered before the search begins, so both windows are already
            // disabled when its first event can arrive.
            EntrarEmOcupado();
            mostrarQuadroLogotipo();
            IniciarPesquisa();
        } else {
            forms::Screen::setMousePointer(forms::vbDefault);
        }
    } catch (...) {
        // A failing step ends the opening there, without a message; a search that could not
        // start leaves the dialog usable.
        abandonarOperacao();
    }
}

void frmPesquisaDispositivos::criarPesquisaLan() {
    // Drops the object and the connection of an earlier opening; on the first opening there is
    // nothing to drop yet.
    libertarPesquisaLan();
    UdpSetupC = platform::CreateObject(lorvik::progIdUdps);
    eventosPesquisa_ = platform::makeObject<platform::EventSink>(lorvik::iidIUdpsEvents);
    eventosPesquisa_->on(lorvik::dispid::OnSearch, [this](auto) { UdpSetupC_OnSearch(); });
    eventosPesquisa_->on(lorvik::dispid::OnSetup, [this](auto) { UdpSetupC_OnSetup(); });
    // The error event may come without arguments, in which case code 0 is passed on.
    eventosPesquisa_->on(lorvik::dispid::OnError,
                         [this](std::span<Variant> a) { UdpSetupC_OnError(a.empty() ? 0 : a[0].toLong()); });
    // The connection is made last, when all three handlers are in place, so no event can arrive
    // that nobody handles.
    ligacaoPesquisa_ = platform::EventConnection(UdpSetupC.get(), lorvik::iidIUdpsEvents, eventosPesquisa_->identity());
}

void frmPesquisaDispositivos::libertarPesquisaLan() {
    // Disconnecting comes first, while the sink and the search object both still exist.
    ligacaoPesquisa_.disconnect();
    eventosPesquisa_ = {};
    UdpSetupC = {};
}

// ---- Closing ----------------------------------------------------------------------------------

void frmPesquisaDispositivos::Form_QueryUnload(std::int16_t&, std::int16_t) {
    // Neither parameter is used, so this handler never refuses the closing. The work is split over
    // two try blocks: the first tidies up and saves and may stop halfway, the second restarts
    // polling whatever happened in the first.
    frmMain* janela = janelaPrincipal;
    try {
        // The port box's lost-focus check runs before the port is read.
        cmdPesquisar.SetFocus();
        TratarValoresMaxMinVessik();
        // The device table counts from 1. Slots of devices that are not active are emptied rather
        // than removed, so the other devices keep their positions.
        for (std::size_t i = 1; i <= gDevices.upperBound(); ++i) {
            tDispositivo& d = gDevices[i];
            if (d.Activo) continue;
            // Must come before d.MAC is cleared, as the graph data is looked up by that address.
            if (!d.MAC.empty()) LimparArrayGraficosPasso1(d.MAC);
            d.MAC.clear();
            d.IP.clear();
            d.Sensores.clear();
            d.Entradas.clear();
            d.Saidas.clear();
        }
        // Puts the last request further back than any interval, since an interval is less than a
        // day, so the next poll counts as overdue.
        gdatUltimoPedidoSNMP = platform::addYears(platform::Now(), -1);
        // Only what the opening showed, and a port that passes the checks: a box the opening
        // never filled holds nothing to keep.
        if (intervaloSNMPMostrado_) gdatIntervaloSNMP = intervaloDoSeletor(DTPSnmp);
        if (intervaloGraficoMostrado_) gdatIntervaloGrafico = intervaloDoSeletor(DTPGraphs);
        std::string porta;
        if (portaMostrada_) porta = platform::getProperty(txtPort.object(), tessary::textid::Text).toString();
        // The text is checked again although the lost-focus handler normally replaces a bad port:
        // that handler swallows its errors and may have left the text as it was.
        const bool portaUtilizavel = portaMostrada_ && portaValida(porta);
        {
            // The three land in one replacement of the file, or none does; a file that cannot be
            // written loses them, and the operator is told before the dialog goes.
            const std::string programa = platform::App::EXEName();
            // The SaveSetting calls below do not mention the batch; they belong to it by running
            // between its construction and commit(), and must stay there to be written together.
            SettingsBatch gravacao(programa);
            if (intervaloSNMPMostrado_)
                SaveSetting(programa, kSeccaoDefinicoes, "SNMPrequest", textoDeIntervalo(gdatIntervaloSNMP));
            if (portaUtilizavel) SaveSetting(programa, kSeccaoDefinicoes, "SNMPport", porta);
            if (intervaloGraficoMostrado_)
                SaveSetting(programa, kSeccaoDefinicoes, "GraphInterval",
                            textoDeIntervalo(gdatIntervaloGrafico));
            // A failed save does not stop the closing. The new intervals are already in force in
            // memory, and the new port is still applied below.
            if (!gravacao.commit())
                ReportarGravacaoFalhada("frmPesquisaDispositivos.Form_QueryUnload", gravacao);
        }
        // The port is compared as text, and SnmpC is switched off and on again only when it
        // differs, so closing the dialog without a change does not interrupt it.
        if (portaUtilizavel && janela && janela->SnmpC && porta != janela->SnmpC->RequestPort()) {
            janela->SnmpC->setActive(false);
            janela->SnmpC->setRequestPort(porta);
            janela->SnmpC->setActive(true);
        }
        DoEvents();
        if (janela) janela->ReordenarGraficos();
        DoEvents();
    } catch (...) {
        // The remaining steps are skipped; polling resumes below in every case.
    }
    // Undoes what Form_Load did to the poll timer's tag. It has a try block of its own so that an
    // error while saving cannot leave polling stopped.
    try {
        AlterarEstadogblnFuncaoTimerSNMPactiva(false);
        if (janela) {
            janela->TimerSNMP.setTag("");
            janela->CarregarDispositivosNaMascara();
        }
    } catch (...) {
    }
}

void frmPesquisaDispositivos::Form_Unload(std::int16_t&) {
    // The form object outlives its window and is shown again later, so whatever could still call
    // into it is stopped here: the blink timer first, then the search events. The next Form_Load
    // creates the search object anew.
    TimerAntenaBlink.setEnabled(false);
    libertarPesquisaLan();
    // The HTTP object goes with the dialog.
    http_ = {};
    chamadasHttp_ = {};
}

// Keeps only the limits whose device is still listed and active, in two passes: the first clears
// the MAC of the entries to drop, the second closes the gaps. Errors are swallowed so that the
// closing can go on.
void frmPesquisaDispositivos::TratarValoresMaxMinVessik() {
    try {
        for (std::size_t i = 1; i <= gMaxMinVessik.upperBound(); ++i) {
            tMaxMinVessik& limite = gMaxMinVessik[i];
            if (limite.MAC.empty()) continue;
            const std::int16_t posicao = VerificarSeJaExisteNaLista(limite.MAC);
            // Position 0 means that the device is not in the list. It is tested first, so the
            // table is never read at that position.
            if (posicao == 0 || !gDevices[static_cast<std::size_t>(posicao)].Activo) limite.MAC.clear();
        }
        // The entries with a MAC move to the front, in their order; the table ends after them.
        std::size_t kept = 0;
        // For A, empty, empty, C the loop keeps A in slot 1 and moves C from slot 4 to slot 2;
        // kept ends at 2 and the table is cut to two entries.
        for (std::size_t i = 1; i <= gMaxMinVessik.upperBound(); ++i) {
            if (gMaxMinVessik[i].MAC.empty()) continue;
            ++kept;
            // Without this test an entry already in its place would be copied onto itself and then
            // have its MAC cleared, which would lose it.
            if (kept != i) {
                gMaxMinVessik[kept] = gMaxMinVessik[i];
                gMaxMinVessik[i].MAC.clear();
            }
        }
        gMaxMinVessik.resize(kept);
    } catch (...) {
    }
}

// ---- The busy state ---------------------------------------------------------------------------

void frmPesquisaDispositivos::EntrarEmOcupado(const std::string& estado) {
    // Runs first because principal() raises an error without a main window, and nothing has been
    // changed by then. The disabled main window also serves as the busy mark that Form_KeyDown
    // looks at.
    principal().setEnabled(false);
    setEnabled(false);
    // Tag "0" makes the next tick start with the first frame, and also cancels an end of the busy
    // state that was requested but not yet carried out.
    TimerAntenaBlink.setTag("0");
    TimerAntenaBlink.setEnabled(true);
    if (!estado.empty() && lblEstado.Caption() != estado) MostrarEstado(estado, kAzulEstado);
}

// Only asks for the end: both windows stay disabled until the next tick of TimerAntenaBlink finds
// "-1" and restores them.
void frmPesquisaDispositivos::TerminarOcupado() { TimerAntenaBlink.setTag("-1"); }

void frmPesquisaDispositivos::MostrarEstado(const std::string& texto, OLE_COLOR cor) {
    // Colour and text are set while the label may still be hidden, so it does not appear with its
    // previous contents.
    lblEstado.setForeColor(cor);
    lblEstado.setCaption(texto);
    lblEstado.setVisible(true);
}

void frmPesquisaDispositivos::EsconderEstado() {
    // The caption has to be emptied as well as hidden: EntrarEmOcupado shows a text only if it
    // differs from the caption, so an old text left here would stay hidden when the same state
    // comes again.
    lblEstado.setCaption("");
    lblEstado.setVisible(false);
}

void frmPesquisaDispositivos::mostrarFotograma(std::int16_t fotograma) {
    // The frame's picture as the bytes of its stored file, loaded into the shown image.
    Variant args[] = {Variant(), Variant(std::int32_t{0}), Variant(false), Variant(true), Variant(false),
                      Variant(false), Variant(true)};
    // args[0] goes in empty and comes back with the picture's bytes, which the next call loads
    // into element 0, the image on show.
    platform::invoke(P_BVAntena(fotograma).object(), alphaimage::dispid::GetImageBytes, DISPATCH_METHOD, args);
    platform::callMethod(P_BVAntena(0).object(), alphaimage::dispid::LoadImage_FromArray, {args[0]});
}

// Runs the busy animation as a small state machine whose state is the timer's tag. Each tick shows
// one frame and stores the tag of the next: "0", "1", "2", "3" show frames 1 to 4, and "3" leads
// back to "0". Tag "-1" ends the busy state; an empty tag does nothing.
void frmPesquisaDispositivos::TimerAntenaBlink_Timer() {
    try {
        const std::string tag = TimerAntenaBlink.Tag();
        const auto fotograma = [&](std::int16_t k, const char* seguinte, bool estadoVisivel) {
            mostrarFotograma(k);
            // The antenna takes the place of the close button only once its first frame is loaded,
            // so no old picture shows.
            if (k == 1 && !P_BVAntena(0).Visible()) {
                cmdClose.setVisible(false);
                P_BVAntena(0).setVisible(true);
            }
            // Set before the DoEvents at the end of the tick: if an event handled there calls
            // TerminarOcupado, its "-1" is not overwritten.
            TimerAntenaBlink.setTag(seguinte);
            // The status line blinks with the antenna.
            if (lblEstado.Visible() != estadoVisivel) lblEstado.setVisible(estadoVisivel);
        };
        if (tag == "0") fotograma(1, "1", true);
        else if (tag == "1") fotograma(2, "2", false);
        else if (tag == "2") fotograma(3, "3", true);
        else if (tag == "3") fotograma(4, "0", false);
        else if (tag == "-1") {
            // The timer stops first, so no further frame can follow. The status is cleared and the
            // main window enabled before the dialog itself accepts input again.
            TimerAntenaBlink.setEnabled(false);
            P_BVAntena(0).setVisible(false);
            cmdClose.setVisible(true);
            EsconderEstado();
            principal().setEnabled(true);
            setEnabled(true);
            TimerAntenaBlink.setTag("");
        }
        DoEvents();
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.TimerAntenaBlink_Timer", "");
    }
}

// ---- Keys, close button, port box ------------------------------------------------------------

void frmPesquisaDispositivos::Form_KeyDown(std::int16_t& KeyCode, std::int16_t) {
    try {
        // Only while idle: a busy dialog has disabled the main window.
        if (KeyCode == kTeclaEsc && principal().Enabled()) Unload();
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.Form_KeyDown", "");
    }
    // Stands outside the try block, so the pointer is reset after every key, including when
    // closing raised an error.
    forms::Screen::setMousePointer(forms::vbDefault);
}

void frmPesquisaDispositivos::cmdClose_Click() {
    try {
        Unload();
    } catch (...) {
        ReportarErro("frmPesquisaDispositivos.cmdClose_Click", "");
    }
}

void frmPesquisaDispositivos::txtPort_KeyPress(std::int16_t& KeyAscii) { KeyAscii = FiltrarTeclaNumerica(KeyAscii); }

void frmPesquisaDispositivos::txtPort_LostFocus() {
    try {
        const std::string texto = platform::getProperty(txtPort.object(), tessary::textid::Text).toString();
        // An accepted text stays as typed. Anything else, such as an empty box or "70000", is
        // replaced by the port SnmpC is using now.
        if (portaValida(texto)) return;
        platform::letProperty(txtPort.object(), tessary::textid::Text, Variant(principal().SnmpC->RequestPort()));
    } catch (...) {
    }
}

// ---- The logo -------------------------------------------------------------------------------------

void frmPesquisaDispositivos::imgBorvane_MouseMove() {
    try {
        // Tag "0" means the grey picture is showing and "1" the coloured one, so the picture is
        // swapped once and not on every move.
        if (imgBorvane.Tag() == "0") {
            imgBorvane.setPicture(imgBorvaneColor.Picture());
            imgBorvane.setTag("1");
        } else {
            // Turning the timer off and then on again starts its wait afresh, so the logo stays
            // coloured while the mouse keeps moving over it.
            TimerBorvane.setEnabled(false);
        }
        // The grey logo comes back 2 s after the last move.
        TimerBorvane.setEnabled(true);
    } catch (...) {
    }
}

void frmPesquisaDispositivos::TimerBorvane_Timer() {
    try {
        // The timer fires once for each visit of the mouse; the next move switches it on again.
        TimerBorvane.setEnabled(false);
        imgBorvane.setPicture(imgBorvaneGrey.Picture());
        imgBorvane.setTag("0");
    } catch (...) {
    }
}

void frmPesquisaDispositivos::imgBorvane_Click() {
    try {
        // The address is read again at the click, while the tooltip shows the one read when the
        // dialog opened.
        principal().ExecLink(EnderecoDoFabricante());
    } catch (...) {
    }
}

void frmPesquisaDispositivos::mostrarQuadroLogotipo() {
    // One frame is shown before the other is hidden, so the area is not empty in between;
    // mostrarQuadroDetalhes does the same the other way round.
    FrameDetails(0).setVisible(true);
    FrameDetails(1).setVisible(false);
}

void frmPesquisaDispositivos::mostrarQuadroDetalhes() {
    FrameDetails(1).setVisible(true);
    FrameDetails(0).setVisible(false);
}

// ---- The dialog of the program ----------------------------------------------------------------

frmPesquisaDispositivos& formularioPesquisa() {
    // Kept for the program's run, as the runtime keeps a form's default instance.
    static frmPesquisaDispositivos* const form = new frmPesquisaDispositivos();
    // The form is made on the first call and not deleted, so its destructor does not run at
    // program end. Anything that must be released on closing therefore belongs in Form_Unload.
    return *form;
}

// Gives the main window the function that opens this dialog, so it has to run before the dialog is
// first asked for.
void registerSearchDialog() {
    frmMain::setSearchDialogEntry([](frmMain& janela) {
        frmPesquisaDispositivos& dialogo = formularioPesquisa();
        // Set before Show, because Form_Load already needs the main window to place the dialog and
        // to pause polling.
        dialogo.janelaPrincipal = &janela;
        // Modeless, so Show does not wait for the dialog to close; during a search it is
        // EntrarEmOcupado that keeps the main window from taking input.
        dialogo.Show(forms::vbModeless, &janela);
    });
}

}  // namespace lantrix
