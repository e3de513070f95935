// The main window's graph panel: the graph controls stacked in picLateral, the menu on a right
// click of a device control's item ("Show Graph" / "Remove Graph"), adding and removing graphs,
// and redrawing them from Graficos.
//
// Graphs are 1900 twips high and each covers the lowest 230 twips of the one above (a step of
// 1670); a graph is added only while the last control's top plus 3570 is at most the panel's
// height plus 400. Adding lays every control out again; removing keeps the controls where they
// are and redraws their contents from the compacted list. Every procedure leaves silently on a
// failure; what it did before stays. User-interface thread.
#include <cmath>
#include <span>

#include "core/DeviceModel.h"
#include "core/GraphList.h"
#include "core/MainWindowServices.h"
#include "devicecontrol/HwDevice.h"
#include "devicecontrol/HwdRecords.h"
#include "devicecontrol/PointerEvents.h"
#include "mainwindow/GraphFeed.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/GraphSamples.h"
#include "mainwindow/frmMain.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"
#include "platform/win/MessageLoop.h"

namespace lantrix {
namespace {

namespace forms = platform::forms;
namespace graphid = platform::graphid;
using dravik::HwDeviceEvent;
using platform::Variant;

constexpr double kAlturaGrafico = 1900;
constexpr double kSobreposicao = 230;
constexpr double kAlturaComProximo = 3800;
constexpr double kFolgaPainel = 400;
constexpr std::int16_t kBotaoEsquerdo = 1;
constexpr std::int16_t kBotaoDireito = 2;
constexpr std::int32_t kUnidadePulso = 7;  // pTypeUnits Pulse: a pulse or switch sensor on the input arm

constexpr const char* kMostrar = "Show Graph";
constexpr const char* kRemover = "Remove Graph";

std::int32_t inteiro(double value) { return static_cast<std::int32_t>(platform::roundHalfEven(value)); }

DISPID evento(HwDeviceEvent e) { return static_cast<DISPID>(e); }

bool semTexto(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The item of a device a graph is made for, as the graph kind and unit pick it.
struct Item {
    std::string ID, Nome, Unidade;
    double Max = 0, Min = 0, Valor = 0;
};

Item itemDoGrafico(const tDispositivo& d, std::int32_t posicao, std::int32_t tipo, std::int32_t unidade) {
    const auto p = static_cast<std::size_t>(posicao);
    if (tipo == kGraficoSaida) {
        const tEntradaSaida& s = d.Saidas[p];
        return {s.ID, s.Nome, {}, 0, 0, static_cast<double>(s.Valor)};
    }
    if (tipo == kGraficoEntrada && unidade != kUnidadePulso) {
        const tEntradaSaida& e = d.Entradas[p];
        return {e.ID, e.Nome, {}, 0, 0, static_cast<double>(e.Valor)};
    }
    const tSensor& s = d.Sensores[p];
    return {s.ID, s.Nome, s.Unidade, s.Max, s.Min, s.Valor};
}

tDispositivo& dispositivo(std::int32_t posicao) {
    if (posicao < 1 || static_cast<std::size_t>(posicao) > gDevices.upperBound())
        platform::raiseError(platform::vberr::SubscriptOutOfRange);
    return gDevices[static_cast<std::size_t>(posicao)];
}

}  // namespace

void frmMain::ligarGraficos() {
    // ClickSensors and ClickInputs (IndexS, Button, Shift, X, Y); ClickOutputs (IndexS, Button,
    // Shift, Locked, X, Y).
    iDevice.on(evento(HwDeviceEvent::ClickSensors), [this](std::int16_t Index, std::span<Variant> a) {
        if (a.size() >= 2) iDevice_ClickItem(Index, kGraficoSensor, a[0].toInteger(), a[1].toInteger(), false);
    });
    iDevice.on(evento(HwDeviceEvent::ClickInputs), [this](std::int16_t Index, std::span<Variant> a) {
        if (a.size() >= 2) iDevice_ClickItem(Index, kGraficoEntrada, a[0].toInteger(), a[1].toInteger(), false);
    });
    iDevice.on(evento(HwDeviceEvent::ClickOutputs), [this](std::int16_t Index, std::span<Variant> a) {
        if (a.size() >= 4)
            iDevice_ClickItem(Index, kGraficoSaida, a[0].toInteger(), a[1].toInteger(), a[3].toBool());
    });
    mnuAddRemGrafico.onClick = [this] { mnuAddRemGrafico_Click(); };
}

void frmMain::iDevice_ClickItem(std::int16_t Index, std::int32_t tipo, std::int16_t IndexS, std::int16_t Button,
                                bool Locked) {
    try {
        if (tipo == kGraficoSaida && Button == kBotaoEsquerdo) {
            if (!Locked) EnviarPostAlteracaoEstadoSensor(Index, IndexS);
            return;
        }
        if (Button != kBotaoDireito) return;

        glngGraficoDispositivo = 0;
        glngGraficoPosicao = 0;
        glngGraficoTipo = tipo;
        platform::IDispatch& controlo = iDevice(Index).object();
        const dravik::hwdHalcyr registo =
            platform::getProperty(controlo, dravik::dispid::Values).toRecord<dravik::hwdHalcyr>();
        const auto linha = static_cast<std::size_t>(IndexS);
        std::string id;
        if (tipo == kGraficoSensor) {
            glngGraficoUnidade = registo.Sensors.at(linha).UnitID;
            id = registo.Sensors.at(linha).ID;
        } else if (tipo == kGraficoEntrada) {
            glngGraficoUnidade = registo.Inputs.at(linha).UnitID;
            id = registo.Inputs.at(linha).ID;
        } else {
            glngGraficoUnidade = registo.Outputs.at(linha).UnitID;
            id = registo.Outputs.at(linha).ID;
        }
        const std::string mac = platform::getProperty(controlo, dravik::dispid::DeviceMAC).toString();
        const bool existe = VerificarSeOGraficoJaExiste(mac, id, tipo);

        glngGraficoDispositivo = VerificarSeJaExisteNaLista(mac);
        glngGraficoPosicao = IndexS + 1;
        if (tipo == kGraficoEntrada && glngGraficoUnidade == kUnidadePulso) {
            const std::int32_t posicaoDispositivo = platform::getProperty(controlo, dravik::dispid::GDevicesPos).toLong();
            glngGraficoPosicao = BuscarPosGSensoresSpider(posicaoDispositivo, id);
        }
        glngGraficoTipo = tipo;

        if (existe) {
            mnuAddRemGrafico.setCaption(kRemover);
            mnuAddRemGrafico.setTag("0");
            mnuAddRemGrafico.setEnabled(true);
        } else {
            mnuAddRemGrafico.setCaption(kMostrar);
            mnuAddRemGrafico.setTag("1");
            mnuAddRemGrafico.setEnabled(VerificarSePodeAdicionarDispositivo());
        }
        PopupMenu(mnuGraph, forms::vbPopupMenuRightButton);
    } catch (...) {
        // No menu.
    }
}

void frmMain::mnuAddRemGrafico_Click() {
    try {
        if (mnuAddRemGrafico.Tag() == "1")
            AdicionarGrafico(glngGraficoDispositivo, glngGraficoPosicao, glngGraficoTipo, glngGraficoUnidade);
        else if (mnuAddRemGrafico.Tag() == "0")
            RemoverGrafico(glngGraficoDispositivo, glngGraficoPosicao, glngGraficoTipo, glngGraficoUnidade);
    } catch (...) {
    }
}

// ---- Fit test and layout -----------------------------------------------------------------------

double frmMain::CalcularAlturaDeCadaGrafico(std::int32_t, std::int32_t) { return kAlturaGrafico; }

bool frmMain::VerificarSePodeAdicionarNovoGrafico(std::int32_t alturaPainel, std::int32_t) {
    try {
        const std::int16_t n = GraphCtl.Count();
        const double topo = GraphCtl(static_cast<std::int16_t>(n - 1)).Top();
        return topo + kAlturaComProximo - kSobreposicao <= alturaPainel + kFolgaPainel;
    } catch (...) {
        return false;
    }
}

bool frmMain::VerificarSePodeAdicionarDispositivo() {
    try {
        return VerificarSePodeAdicionarNovoGrafico(inteiro(picLateral.Height()), GraphCtl.Count());
    } catch (...) {
        return false;
    }
}

bool frmMain::VerificarSeDispositivoExiste(std::int16_t indice) {
    try {
        for (const auto& controlo : iDevice)
            if (controlo.Index() == indice && indice != 0) return true;
    } catch (...) {
    }
    return false;
}

void frmMain::disporGrafico(std::int16_t indice, double altura) {
    forms::HostedControl& g = GraphCtl(indice);
    const double topo = std::max(0, inteiro((altura - kSobreposicao) * (indice - 1)));
    g.Move(0, static_cast<float>(topo), picLateral.Width(), static_cast<float>(altura));
    g.setVisible(true);
    g.ZOrder(0);
}

void frmMain::ajustarLarguraGraficos(float width) {
    try {
        for (auto& g : GraphCtl)
            if (g.Index() != 0) g.setWidth(width);
    } catch (...) {
    }
}

// ---- Adding and removing ------------------------------------------------------------------------

platform::IDispatch& frmMain::carregarNovoGrafico(std::int16_t n, double altura) {
    // Every graph is laid out again, the new one last, on top; it takes no pointer input.
    for (std::int16_t i = 1; i < n; ++i) disporGrafico(i, altura);
    GraphCtl.Load(n);
    disporGrafico(n, altura);
    platform::IDispatch& controlo = GraphCtl(n).object();
    platform::letProperty(controlo, graphid::YTicks, Variant(std::int16_t{2}));
    platform::letProperty(controlo, graphid::ShowGrid, Variant(std::int16_t{1}));
    platform::letProperty(controlo, graphid::BorderStyle, Variant(std::int32_t{0}));
    GraphCtl(n).setEnabled(false);
    return controlo;
}

void frmMain::AdicionarGrafico(std::int32_t d, std::int32_t p, std::int32_t tipo, std::int32_t unidade) {
    try {
        const std::int16_t n = GraphCtl.Count();
        const std::int32_t altura = inteiro(picLateral.Height());
        if (VerificarSePodeAdicionarNovoGrafico(altura, n)) {
            // An item that names nothing (a row the device never filled: no identifier, no name)
            // gets no graph: it could show nothing and could not be stored and read back.
            const tDispositivo& device = dispositivo(d);
            const Item item = itemDoGrafico(device, p, tipo, unidade);
            if (semTexto(item.ID) || semTexto(item.Nome)) platform::raiseError(platform::vberr::SubscriptOutOfRange);
            platform::IDispatch& controlo = carregarNovoGrafico(n, CalcularAlturaDeCadaGrafico(altura, n));
            tGrafico& g = Graficos.grow();
            g.Indice = static_cast<std::int16_t>(Graficos.upperBound());
            g.DevMac = device.MAC;
            g.Type = tipo;
            g.NomeDispositivo = device.Nome;
            g.SensorID = item.ID;
            g.SensorDesc = item.Nome;
            const bool io = tipo == kGraficoSaida || tipo == kGraficoEntrada;
            g.Unit = io ? std::string() : item.Unidade;
            g.GraficoIO = io;
            // Inputs and outputs pass no limits, unless a pulse or switch sensor is graphed as an input.
            const bool comLimites = !io || unidade == kUnidadePulso;
            ActualizarGraficoComDados(device.MAC, item.ID, item.Nome, device.Nome, io ? tipo : kGraficoSensor,
                                      comLimites ? item.Max : 0, comLimites ? item.Min : 0, item.Valor);
            platform::letProperty(controlo, graphid::Caption,
                                  Variant(item.Nome + " - \"" + device.Nome + "\""));
        }
        DoEvents();
        RedrawGraficos();
    } catch (...) {
        // Nothing is made for an item that names nothing; a later failure keeps what was made.
        // No redraw either way.
    }
}

void frmMain::AdicionarGraficoDaLista(std::int32_t d, std::int32_t tipo, std::int32_t unidade, const std::string& id,
                                      const std::string& nome) {
    try {
        const std::int16_t n = GraphCtl.Count();
        const std::int32_t altura = inteiro(picLateral.Height());
        if (!VerificarSePodeAdicionarNovoGrafico(altura, n)) return;
        platform::IDispatch& controlo = carregarNovoGrafico(n, CalcularAlturaDeCadaGrafico(altura, n));
        AcrescentarRegistoGraficoDaLista(d, tipo, unidade, id, nome);
        const tGrafico& g = Graficos[Graficos.upperBound()];
        platform::letProperty(controlo, graphid::Caption, Variant(g.SensorDesc + " - \"" + g.NomeDispositivo + "\""));
    } catch (...) {
    }
}

void frmMain::RemoverGrafico(std::int32_t d, std::int32_t p, std::int32_t tipo, std::int32_t unidade) {
    try {
        const tDispositivo& device = dispositivo(d);
        const Item item = itemDoGrafico(device, p, tipo, unidade);
        LimparArrayGraficosPasso1_Sensor(device.MAC, item.ID, tipo);
        ReordenarGraficos();
        DoEvents();
        CarregarDispositivosNaMascara();
    } catch (...) {
    }
}

void frmMain::ReordenarGraficos() {
    try {
        const std::size_t kept = CompactarGraficos();
        for (std::int16_t i = GraphCtl.UBound(); i > 0 && static_cast<std::size_t>(i) > kept; --i)
            if (GraphCtl.exists(i)) descarregarGrafico(i);
        RedrawGraficos();
    } catch (...) {
    }
}

void frmMain::esvaziarGraficos() {
    Graficos.clear();
    for (std::int16_t i = GraphCtl.UBound(); i > 0; --i)
        if (GraphCtl.exists(i)) descarregarGrafico(i);
}

void frmMain::descarregarGrafico(std::int16_t indice) {
    esquecerGrafico(GraphCtl(indice));
    GraphCtl.Unload(indice);
}

void frmMain::esquecerGrafico(const forms::HostedControl& controlo) {
    if (controlo.isCreated()) EsquecerControloDoGrafico(controlo.object());
}

// ---- Drawing ------------------------------------------------------------------------------------

void frmMain::RedrawGraficos() {
    try {
        const std::int16_t n = GraphCtl.Count();
        for (std::int16_t i = 1; i < n; ++i) ActualizarGrafico(i);
    } catch (...) {
    }
}

void frmMain::ActualizarGrafico(std::int16_t indice) {
    try {
        if (indice < 1 || static_cast<std::size_t>(indice) > Graficos.upperBound()) return;
        PlotarGrafico(Graficos[static_cast<std::size_t>(indice)], GraphCtl(indice).object(), gdatIntervaloGrafico);
    } catch (...) {
    }
}

}  // namespace lantrix
