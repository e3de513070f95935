// frmMain, the program's one main window: the device canvas on the left, the graph panel on the
// right, the splitter between them, and the outside components the window holds (the SNMP
// control, the skin framework, the HTTP client).
//
// Life: the start-up routine (app/main.cpp) shows it; Form_Load runs the start-up sequence
// (icons, caption, splitter start, skin, language, command bars, the time of the last poll, the
// HTTP client, the lists, the intervals and the SNMP port, the device list) and starts the
// one-shot 10 ms timer TimerFormLoad, whose tick applies the stored splitter position, lays the
// panels out and loads the graph list. Resizing lays the panels out again (the background
// picture that the tick paints on a maximised window is painted again only when a window manager
// first takes the window, to fit the size it gives; see desktopTookWindow); the splitter is
// dragged with the left button; Esc closes the device search dialog or the network status
// panel; closing asks "Do you want to exit Borvane SNMP?" and, on Yes, saves the splitter
// position (SeparatorPos), the device list and the graph list.
//
// The device canvas (frmMainCanvas.cpp) keeps one device control per selected device in the
// control array iDevice on imgImagemFundo, places and drags them, folds their arms and opens a
// device's web page; the display record assembly (DisplayAssembly.h) fills them with readings.
// The SNMP control's traps go to core/Traps.h; the device and graph lists are read and written
// in frmMainStoredLists.cpp, outputs switched in frmMainOutputSwitching.cpp, and the devices
// polled by frmMainPollScheduler.cpp.
//
// The graph panel (frmMainGraphs.cpp) stacks one graph control per shown graph in picLateral,
// offers "Show Graph" and "Remove Graph" on a right click of an item, and redraws the graphs
// from Graficos; the feed and the list's upkeep are GraphFeed.h's, samples and plots
// GraphSamples.h's.
//
// The command bars (frmMainCommandBars.cpp): the toolbar cmdBar(0) along the top edge with the
// " Status" drop-down and the configuration button, the status bar cmdBar(1) along the bottom
// edge with "Exit" and the countdown line; the toolbar's icon comes from the icon library
// "Resources.dll" beside the program (App::LibraryPath) through the image list gImageList.
//
// The layout's arithmetic is PanelLayout.h's and the settings' checks StartupSettings.h's.
// User-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/cLibrary.h"
#include "mainwindow/VessikLimitsReader.h"
#include "mainwindow/cImageList.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/GraphCtl.h"
#include "platform/controls/SkinFramework.h"
#include "platform/controls/SnmpC.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Menu.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Timer.h"

namespace lantrix {

class frmMain : public platform::forms::Form {
public:
    frmMain();
    ~frmMain() override;

    // --- Controls ---------------------------------------------------------------------------
    platform::forms::Frame FramePrincipal{*this, "FramePrincipal"};
    platform::forms::PictureBox imgImagemFundo{FramePrincipal, "imgImagemFundo"};  // the device canvas
    platform::forms::PictureBox imgImagemTemp{FramePrincipal, "imgImagemTemp"};    // the background picture
    platform::forms::PictureBox picLateral{*this, "picLateral"};                    // the graph panel
    platform::forms::PictureBox picResize{*this, "picResize"};                      // the splitter
    platform::forms::Timer TimerFormLoad{*this, "TimerFormLoad"};
    // The toolbar (0) and the status bar (1); the design puts cmdDropDown and the arrows on the
    // toolbar, the countdown line lblNextReading and its clock Image1 on the status bar.
    platform::forms::ControlArray<platform::CommandBar> cmdBar{*this, "cmdBar"};
    platform::forms::ControlArray<platform::forms::Image> imgSeta{*this, "imgSeta"};  // closed and open arrows
    platform::forms::HostedControl cmdDropDown;  // opens the network status panel
    // The device controls on the canvas; element 0 is the design's hidden template.
    platform::forms::ControlArray<platform::forms::HostedControl> iDevice;
    platform::forms::Menu mnuOpenIE{*this, "mnuOpenIE"};                // hidden, only a context menu

    // --- The network status panel (frmMainStatus.cpp) ----------------------------------------
    // A byte count as a short text with its unit: "512 b/s", "1.46 Kb/s", "1.91 Mb/s".
    static std::string TratarComUnidades(double number);
    // Places `form` under `control`: left edges aligned, its top just below the control.
    static void PositionDropDown(platform::forms::Form& form, const platform::forms::HostedControl& control);
    // Opens the panel under cmdDropDown, or closes it when it is open.
    void cmdDropDown_Click();
    // Shows cmdDropDown closed: Tag "0" and the closed arrow.
    void mostrarPainelFechado();
    platform::forms::Menu mnuOpenIE_Func{mnuOpenIE, "mnuOpenIE_Func"};  // "Open in the Web Browser"
    platform::forms::Label lblNextReading{*this, "lblNextReading"};     // the poll countdown line
    platform::forms::Timer TimerSNMP{*this, "TimerSNMP"};               // the poll scheduler's tick

    // Outside components, made when the window loads.
    platform::Ref<platform::SnmpC> SnmpC;
    platform::Ref<platform::SkinFramework> SkinFramework;
    platform::Ref<platform::IDispatch> gobjBQsock;  // the HTTP client ("Nerith.BQsock")

    // --- The graph panel (frmMainGraphs.cpp) -------------------------------------------------
    // Graph i is drawn by GraphCtl(i); element 0 is the design's hidden template.
    platform::forms::ControlArray<platform::forms::HostedControl> GraphCtl;
    platform::forms::Menu mnuGraph{*this, "mnuGraph"};                  // hidden, only a context menu
    platform::forms::Menu mnuAddRemGrafico{mnuGraph, "mnuAddRemGrafico"};  // Tag "1" add, "0" remove
    // The item the graph menu was opened on: its device's position in gDevices, its position in
    // the device's Sensores, Entradas or Saidas, its kind (0 sensor, 1 input, 2 output) and the
    // unit the device control shows for it.
    std::int32_t glngGraficoDispositivo = 0;
    std::int32_t glngGraficoPosicao = 0;
    std::int32_t glngGraficoTipo = 0;
    std::int32_t glngGraficoUnidade = 0;

    // The height of one graph in twips (always 1900).
    static double CalcularAlturaDeCadaGrafico(std::int32_t alturaPainel, std::int32_t graficos);
    // Whether one more graph fits in a panel of this height: the top of the last graph control
    // plus 3570 twips is at most the height plus 400. The controls are counted, not `graficos`.
    bool VerificarSePodeAdicionarNovoGrafico(std::int32_t alturaPainel, std::int32_t graficos);
    // The fit test for the panel as it is now (False on failure).
    bool VerificarSePodeAdicionarDispositivo();
    // Whether a device control with this index is loaded.
    bool VerificarSeDispositivoExiste(std::int16_t indice);
    // Adds a graph for an item of the device at position `dispositivo` of gDevices, with its first
    // sample, then redraws; nothing is added when the panel is full.
    void AdicionarGrafico(std::int32_t dispositivo, std::int32_t posicao, std::int32_t tipo, std::int32_t unidade);
    // Adds a stored graph (no sample, no redraw) when it fits.
    void AdicionarGraficoDaLista(std::int32_t dispositivo, std::int32_t tipo, std::int32_t unidade,
                                 const std::string& id, const std::string& nome);
    // Removes the graph of an item, closes the gap and brings the canvas in line.
    void RemoverGrafico(std::int32_t dispositivo, std::int32_t posicao, std::int32_t tipo, std::int32_t unidade);
    // Drops the freed graphs, unloads the graph controls above the new count and redraws.
    void ReordenarGraficos();
    // Redraws every graph, or graph `indice`, from Graficos.
    void RedrawGraficos();
    void ActualizarGrafico(std::int16_t indice);

    // --- Window state -----------------------------------------------------------------------
    // Left edge of the splitter in twips: the canvas is this wide and the graph panel starts here.
    std::int32_t gintPosicaoSeparador = 0;
    // While the left button drags the splitter: the pointer's x inside it at the last move;
    // kSemArrasto after a press of another button; 0 before the first press.
    std::int32_t glngArrastoSeparador = 0;

    // --- Device canvas state (twips unless noted) ----------------------------------------------
    std::int32_t glngIndiceArrasto = 0;  // index of the control being dragged; 0: no drag
    std::int32_t glngArrastoX = 0;       // where the drag took the device picture
    std::int32_t glngArrastoY = 0;
    RECT grectAreaArrasto{};             // the canvas on the screen (pixels): the pointer stays inside
    std::int32_t glngIndiceWeb = 0;      // index of the control whose web-page menu opened last

    // --- The command bars (frmMainCommandBars.cpp) ---------------------------------------------
    // How "TOOLBAR:Conf" shows the device search dialog (search/ sets it: registerSearchDialog).
    using EntradaPesquisa = std::function<void(frmMain& janela)>;
    static void setSearchDialogEntry(EntradaPesquisa entrada);
    // Adds the icon resource 1001 of the loaded icon library to `lista` under the key "CONFIG".
    static void LoadIcons(cImageList& lista, const cLibrary& biblioteca);
    // The index (from 0) of the image with that key in gImageList; -1 when there is none.
    static std::int32_t IconFromIndex(const std::string& key);
    // Builds the bar `chave` of the direct children of that key in the shared button set, as the
    // sub-bar of `botaoPai` when one is given, and the bars of their children in turn.
    void createCommandBarsFromKeys(platform::CommandBar& barra, const std::string& chave,
                                   const platform::Ref<platform::IDispatch>& botaoPai);
    // The parts of a key between its ":" separators, empty parts included; none on failure.
    static std::optional<std::vector<std::string>> parseKey(const std::string& chave);

    // --- Procedures -------------------------------------------------------------------------
    void RedimensionarPaineis();
    // Paints the background picture on the canvas when blnImgFundo is True.
    bool CentrarImagem(bool blnImgFundo);

    // The device canvas (frmMainCanvas.cpp).
    // Unloads the controls of devices that are gone or not selected, makes one for every
    // selected device without one, then shows the countdown line and starts TimerSNMP when a
    // device control exists (hides the line otherwise).
    void CarregarDispositivosNaMascara();
    // Whether a control (the template included) carries exactly this DeviceMAC.
    bool VerificarSeDispositivoJaTemComponente(const std::string& strMac) const;
    // The lowest free index of iDevice from 1 up; -1 on failure.
    std::int16_t DevolverNovaPosicaoComponenteParaDispositivo() const;
    // Opens the address in a new visible web browser window; failures end silently.
    void ExecLink(const std::string& strURL);
    // The display record assembly (DisplayAssembly.h) for Halcyr and Vessik devices, and for
    // Tarvos devices.
    void CarregarComponente_Halcyr(std::int32_t indiceControlo, std::int32_t posicao, const std::string& mac);
    void CarregarComponente_Tarvos(std::int32_t indiceControlo, std::int32_t posicao, const std::string& mac);

    // The limits of a Vessik device, read from its values.xml in the background into
    // gMaxMinVessik (VessikLimitsReader.h): when its control is made, and when a search finds it.
    void LerLimitesVessik(const std::string& mac, const std::string& ip, std::int32_t porta);
    // The reader, made at the first request; tests follow its reads.
    LeitorDeLimitesVessik* leitorDeLimitesVessik() const { return leitorLimitesVessik_.get(); }

    // Output switching (frmMainOutputSwitching.cpp): posts the switch of the output at
    // `posicaoSaida` of the control's Outputs to the opposite of its shown state.
    void EnviarPostAlteracaoEstadoSensor(std::int16_t indiceControlo, std::int16_t posicaoSaida);

    // The poll scheduler (frmMainPollScheduler.cpp): starts a polling cycle; ends the walk of the
    // device on top of the queue and reads the next one or ends the cycle.
    void FuncaoTimerSNMP();
    void IniciarLeituraProximoDispositivo();

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
    void Form_Unload(std::int16_t& Cancel) override;
    // The first time a window manager has taken the window: the background picture that the
    // deferred start-up painted before then is painted again, for the size the window has now
    // (a window manager that starts after the window showed gives it another).
    void desktopTookWindow() override;

private:
    void TimerFormLoad_Timer();
    void picResize_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void picResize_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void picResize_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    void aplicarSkin();
    void criarClienteHttp();
    void criarControloSnmp();
    void libertarComponentes();
    void moverSeparador(double left);

    // The device canvas's handlers (frmMainCanvas.cpp).
    void ligarCanvas();
    void criarComponente(std::size_t posicao, std::int16_t& colocadosAutomaticamente);
    void iDevice_MouseDoubleClick(std::int16_t Index);
    void iDevice_MouseDownMove(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void iDevice_MouseMoveMove(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void iDevice_MouseUpMove(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void mnuOpenIE_Func_Click();

    // The graph panel's handlers (frmMainGraphs.cpp).
    void ligarGraficos();
    void iDevice_ClickItem(std::int16_t Index, std::int32_t tipo, std::int16_t IndexS, std::int16_t Button, bool Locked);
    void mnuAddRemGrafico_Click();
    void disporGrafico(std::int16_t indice, double altura);
    // Lays the graphs 1..n-1 out again and loads graph control n below them; its members.
    platform::IDispatch& carregarNovoGrafico(std::int16_t n, double altura);
    // Graficos back to its spare element, every graph control but the template unloaded.
    void esvaziarGraficos();
    // Graph controls go through these, so that the plotting forgets what it gave them.
    void descarregarGrafico(std::int16_t indice);
    void esquecerGrafico(const platform::forms::HostedControl& controlo);
    // Every graph control as wide as the panel.
    void ajustarLarguraGraficos(float width);

    // --- The command bars (frmMainCommandBars.cpp) ---------------------------------------------
    void createImages();
    void createButtons();
    void createCommandBars();
    // The bars' finishing settings, the bar each shows, and redraw.
    void terminarBarrasDeComandos();
    void cmdBar_ButtonClick(std::int16_t Index, platform::Ref<platform::IDispatch>& Control);
    void mostrarPesquisaDeDispositivos();

    // --- Output switching (frmMainOutputSwitching.cpp) ----------------------------------------
    void BQsock_ErrorR(std::span<platform::Variant> args);
    void BQsock_Downloaded(std::span<platform::Variant> args);
    void BQsock_PostResponse(std::span<platform::Variant> args);

    // --- The poll scheduler (frmMainPollScheduler.cpp) ----------------------------------------
    void TimerSNMP_Timer();
    void lerDispositivoDoTopo();

    // --- The device and graph lists in the settings file (frmMainStoredLists.cpp) -------------
    void CarregarDispositivosDoINI();
    void CarregarGraficosDoINI();
    void GuardarDispositivosNoINI();
    void GuardarGraficosNoINI();

    platform::Ref<platform::EventSink> bqsockCallback_;
    std::unique_ptr<LeitorDeLimitesVessik> leitorLimitesVessik_;
    // Whether the deferred start-up painted the background picture, and whether a window
    // manager has taken the window since it loaded.
    bool imagemInicialPintada_ = false;
    bool janelaTomada_ = false;
};

// The program's main window (made on first use, kept for the program's run).
frmMain& formularioPrincipal();

// The toolbar's image list: 24 x 24 icons at the screen's colour depth, the configuration icon
// under the key "CONFIG". Made by createImages, released when the main window unloads.
extern std::unique_ptr<cImageList> gImageList;

}  // namespace lantrix
