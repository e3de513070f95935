// The graph panel of the main window: the fit test, the stacking of the graph controls, adding and
// removing graphs, and the menu on a right click of a device control's item, driven as the
// operator drives it (pointer and keys through the test driver).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/GraphList.h"
#include "core/MainWindowServices.h"
#include "core/Traps.h"
#include "devicecontrol/ArmLayout.h"
#include "mainwindow/GraphInterval.h"
#include "mainwindow/tests/CanvasTestSupport.h"
#include "platform/display/TestDriver.h"
#include "platform/controls/GraphCtl.h"
#include "platform/forms/Menu.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

namespace driver = platform::display;
using testing::CanvasTest;

constexpr const char* kMac = "02:4F:53:00:00:02";

// Item icons of the device control (twips, where it lays them out): the first two sensors, the
// second input, the first output.
POINT icon(dravik::Arm arm, int index) {
    const dravik::TwipRect r = dravik::itemIconRect(arm, index);
    return POINT{r.left, r.top};
}
const POINT kSensor1 = icon(dravik::Arm::Sensors, 0);
const POINT kSensor2 = icon(dravik::Arm::Sensors, 1);
const POINT kInput2 = icon(dravik::Arm::Inputs, 1);
const POINT kOutput1 = icon(dravik::Arm::Outputs, 0);

class GraphPanelTest : public CanvasTest {
protected:
    void TearDown() override {
        CanvasTest::TearDown();
        Graficos.clear();
    }

    // A started window with one Halcyr device: sensors 1 "Temperature" (Celsius), 2 "Humidity"
    // (percent) and 7 "Water" (pulse, shown on the input arm), input 1 "Door", outputs 1 "Siren"
    // (unlocked, on) and 2 "Lock" (locked).
    void startWithDevice() {
        startWithSensors({{"1", "Temperature", "1", 30, 10, "0", 22.5},
                          {"2", "Humidity", "1", 70, 20, "3", 45},
                          {"7", "Water", "1", 100, 0, "7", 12}},
                         [](tDispositivo& d) {
                             d.Entradas.resize(1);
                             d.Entradas[1] = {"1", "Door", 0, 0, 0};
                             d.Saidas.resize(2);
                             d.Saidas[1] = {"1", "Siren", 0, 0, 1};
                             d.Saidas[2] = {"2", "Lock", 1, 0, 0};
                         });
    }
    // A started window with the device "Server room" holding these sensors (from position 1) and
    // what `more` adds, its control filled by one display pass.
    void startWithSensors(const std::vector<tSensor>& sensors, const std::function<void(tDispositivo&)>& more = {}) {
        start();
        const std::size_t p = addDevice({.ip = "127.0.0.2", .mac = kMac, .name = "Server room", .top = 300, .left = 300});
        tDispositivo& d = gDevices[p];
        d.Sensores.resize(sensors.size());
        for (std::size_t k = 0; k < sensors.size(); ++k) d.Sensores[k + 1] = sensors[k];
        if (more) more(d);
        form.CarregarDispositivosNaMascara();
        position = static_cast<std::int32_t>(p);
        form.CarregarComponente_Halcyr(1, position, kMac);
    }

    std::vector<float> tops() {
        std::vector<float> out;
        for (std::int16_t i = 1; i < form.GraphCtl.Count(); ++i) out.push_back(form.GraphCtl(i).Top());
        return out;
    }
    std::vector<std::string> graphs() {
        std::vector<std::string> out;
        for (const tGrafico& g : Graficos) out.push_back(g.SensorID + "/" + std::to_string(g.Type));
        return out;
    }

    // A right click on an item's icon of device control 1 (its top-left corner in twips, where the
    // device control draws it); the menu it opens takes `keys`.
    void rightClickItem(POINT iconTwips, std::initializer_list<UINT> keys) {
        const POINT at{(iconTwips.x + 120) / 15, (iconTwips.y + 120) / 15};
        clock.advance(std::chrono::seconds(2));  // no double click with the last one
        driver::moveMouse(device(1).hWnd(), at);
        driver::pressButton(driver::MouseButton::Right);
        driver::queueButton(driver::MouseButton::Right, false);
        for (const UINT key : keys) {
            driver::queueKeyDown(key);
            driver::queueKeyUp(key);
        }
        platform::pumpUntilIdle();
    }

    std::int32_t position = 0;
};

TEST_F(GraphPanelTest, TheFirstGraphFitsAPanelOf3170Twips) {
    start();
    const struct {
        float height;
        bool fits;
    } cases[] = {{3170, true}, {3169, false}, {7605, true}, {0, false}};
    for (const auto& c : cases) {
        form.picLateral.setHeight(c.height);
        EXPECT_EQ(form.VerificarSePodeAdicionarDispositivo(), c.fits) << c.height;
        EXPECT_EQ(form.VerificarSePodeAdicionarNovoGrafico(static_cast<std::int32_t>(c.height), 99), c.fits) << c.height;
    }
    EXPECT_EQ(frmMain::CalcularAlturaDeCadaGrafico(1, 2), 1900);
}

TEST_F(GraphPanelTest, GraphsStackWithTheirOverlapUntilThePanelIsFull) {
    startWithDevice();
    form.picLateral.setHeight(7605);
    const float width = form.picLateral.Width();
    for (int k = 0; k < 5; ++k) form.AdicionarGrafico(position, 1 + k % 2, kGraficoSensor, 0);
    EXPECT_EQ(tops(), (std::vector<float>{0, 1670, 3340, 5010})) << "the fifth does not fit";
    EXPECT_EQ(Graficos.upperBound(), 4u);
    for (std::int16_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(form.GraphCtl(i).Height(), 1900);
        EXPECT_EQ(form.GraphCtl(i).Width(), width);
        EXPECT_TRUE(form.GraphCtl(i).Visible());
        EXPECT_FALSE(form.GraphCtl(i).Enabled());
        EXPECT_EQ(Graficos[static_cast<std::size_t>(i)].Indice, i);
    }
    EXPECT_FALSE(form.VerificarSePodeAdicionarDispositivo());

    // A new sensor graph starts with one sample and is drawn at once.
    const tGrafico& g = Graficos[1];
    EXPECT_EQ(g.DevMac, kMac);
    EXPECT_EQ(g.SensorDesc, "Temperature");
    EXPECT_EQ(g.NomeDispositivo, "Server room");
    EXPECT_EQ(g.Unit, "0");
    EXPECT_FALSE(g.GraficoIO);
    ASSERT_EQ(g.Amostras.upperBound(), 2u) << "the third graph of the sensor fed the first graph of it";
    EXPECT_EQ(g.Amostras.front().Valor, 22.5);
    EXPECT_EQ(form.GraphCtl(1).get("Caption").toString(), "Temperature - \"Server room\" (\u00BAC)");
}

// Each graph lies over the lowest 230 twips of the one above; that band holds nothing, so every
// graph of a stack shows its lower value label and the times of its axis.
TEST_F(GraphPanelTest, EveryStackedGraphShowsItsAxisLabels) {
    startWithDevice();
    form.picLateral.setHeight(7605);
    for (int k = 0; k < 3; ++k) form.AdicionarGrafico(position, 1 + k % 2, kGraficoSensor, 0);
    platform::pumpUntilIdle();
    const driver::WindowPicture shown = driver::renderWindow(form.hWnd());
    RECT window{};
    GetWindowRect(form.hWnd(), &window);
    const auto inkIn = [&](const RECT& r) {
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = shown.at(x - window.left, y - window.top);
                ink += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
            }
        return ink;
    };
    for (std::int16_t i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        RECT graph{}, next{};
        GetWindowRect(form.GraphCtl(i).hWnd(), &graph);
        GetWindowRect(form.GraphCtl(static_cast<std::int16_t>(i + 1)).hWnd(), &next);
        ASSERT_LT(next.top, graph.bottom) << "the next graph lies over this one";
        // What stays in sight of this graph under its plot: the row of the axis' times, and the
        // lowest value label left of the plot.
        const RECT times{graph.left + 30, next.top - 12, graph.right - 6, next.top};
        const RECT lowestLabel{graph.left + 2, next.top - 20, graph.left + 28, next.top - 10};
        EXPECT_GT(inkIn(times), 20) << "the times of the axis";
        EXPECT_GT(inkIn(lowestLabel), 10) << "the lowest value label";
    }
}

TEST_F(GraphPanelTest, InputAndOutputGraphsStartWithTheirStateAndStoredOnesWithNothing) {
    startWithDevice();
    form.AdicionarGrafico(position, 1, kGraficoSaida, 0);
    form.AdicionarGrafico(position, 1, kGraficoEntrada, 0);
    form.AdicionarGrafico(position, 3, kGraficoEntrada, 7);  // the pulse sensor, as an input
    form.AdicionarGraficoDaLista(position, kGraficoSensor, 3, "2", "Humidity");
    ASSERT_EQ(graphs(), (std::vector<std::string>{"1/2", "1/1", "7/1", "2/0"}));
    EXPECT_TRUE(Graficos[1].GraficoIO);
    EXPECT_EQ(Graficos[1].Amostras.front().Valor, 1) << "output on: state code 1";
    EXPECT_EQ(Graficos[2].Amostras.front().Valor, 2) << "input off: state code 2";
    EXPECT_EQ(Graficos[3].SensorDesc, "Water");
    EXPECT_TRUE(Graficos[3].GraficoIO);
    EXPECT_EQ(Graficos[3].Unit, "");
    EXPECT_EQ(Graficos[4].Unit, "3");
    EXPECT_TRUE(Graficos[4].Amostras.holdsNothing());
    EXPECT_EQ(form.GraphCtl(4).get("Caption").toString(), "Humidity - \"Server room\"");
    EXPECT_EQ(tops(), (std::vector<float>{0, 1670, 3340, 5010}));

    // Removing the second keeps the controls in place and redraws them from the compacted list.
    form.RemoverGrafico(position, 1, kGraficoEntrada, 0);
    EXPECT_EQ(graphs(), (std::vector<std::string>{"1/2", "7/1", "2/0"}));
    EXPECT_EQ(tops(), (std::vector<float>{0, 1670, 3340}));
    EXPECT_EQ(form.GraphCtl(2).get("Caption").toString(), "Water - \"Server room\"");
    EXPECT_EQ(form.GraphCtl(3).get("Caption").toString(), "Humidity - \"Server room\" (%Rh)");
    EXPECT_EQ(Graficos[3].Indice, 3);
}

TEST_F(GraphPanelTest, TheItemMenuShowsAndRemovesGraphs) {
    startWithDevice();
    EXPECT_FALSE(form.mnuGraph.Visible());

    // Temperature: "Show Graph", chosen.
    rightClickItem(kSensor1, {VK_DOWN, VK_RETURN});
    EXPECT_FALSE(platform::forms::shownPopup());
    EXPECT_EQ(form.mnuAddRemGrafico.Caption(), "Show Graph");
    EXPECT_EQ(form.mnuAddRemGrafico.Tag(), "1");
    EXPECT_EQ(form.glngGraficoDispositivo, position);
    EXPECT_EQ(form.glngGraficoPosicao, 1);
    EXPECT_EQ(form.glngGraficoTipo, kGraficoSensor);
    EXPECT_EQ(graphs(), (std::vector<std::string>{"1/0"}));
    EXPECT_EQ(form.GraphCtl.Count(), 2);

    // The pulse sensor's input row targets the sensor's place in Sensores.
    rightClickItem(kInput2, {VK_DOWN, VK_RETURN});
    EXPECT_EQ(form.glngGraficoUnidade, 7);
    EXPECT_EQ(form.glngGraficoPosicao, 3);
    EXPECT_EQ(form.glngGraficoTipo, kGraficoEntrada);
    EXPECT_EQ(graphs(), (std::vector<std::string>{"1/0", "7/1"}));

    // Esc closes the menu and changes nothing.
    rightClickItem(kOutput1, {VK_ESCAPE});
    EXPECT_EQ(form.mnuAddRemGrafico.Caption(), "Show Graph");
    EXPECT_EQ(graphs(), (std::vector<std::string>{"1/0", "7/1"}));

    // Temperature again: "Remove Graph", chosen; its control goes.
    rightClickItem(kSensor1, {VK_DOWN, VK_RETURN});
    EXPECT_EQ(form.mnuAddRemGrafico.Caption(), "Remove Graph");
    EXPECT_EQ(form.mnuAddRemGrafico.Tag(), "0");
    EXPECT_EQ(graphs(), (std::vector<std::string>{"7/1"}));
    EXPECT_EQ(form.GraphCtl.Count(), 2);
    EXPECT_EQ(form.iDevice.Count(), 2) << "the canvas is brought in line, the device stays";
}

// A device whose sensor row 3 never answered: its display pass ends at the gap, so the control
// shows three sensors without names or readings. "Show Graph" on the one whose place in the
// device names nothing makes no graph (nothing that could be drawn, stored or read back).
TEST_F(GraphPanelTest, AnItemThatNamesNothingGetsNoGraph) {
    startWithSensors({{"1", "Temperature", "1", 30, 10, "0", 22.5},
                      {"2", "Humidity", "1", 70, 20, "3", 45},
                      {},  // row 3 never answered
                      {"4", "Supply", "1", 253, 207, "4", 230}});
    ASSERT_EQ(member(1, dravik::dispid::NumSensors).toInteger(), 3);
    ASSERT_EQ(record(1).Sensors[2].ID, "") << "the pass ended at the gap";

    rightClickItem(icon(dravik::Arm::Sensors, 2), {VK_DOWN, VK_RETURN});
    EXPECT_EQ(form.mnuAddRemGrafico.Caption(), "Show Graph");
    EXPECT_EQ(form.glngGraficoPosicao, 3);
    EXPECT_TRUE(graphs().empty());
    EXPECT_EQ(form.GraphCtl.Count(), 1) << "no graph control was loaded";

    // Called directly, as for an item position past the device's items: nothing either.
    form.AdicionarGrafico(position, 9, kGraficoSensor, 0);
    EXPECT_TRUE(graphs().empty());
    EXPECT_EQ(form.GraphCtl.Count(), 1);
}

TEST_F(GraphPanelTest, AFullPanelStillOffersRemovalButNotAddition) {
    startWithDevice();
    form.picLateral.setHeight(3170);
    // The test looks at the last graph's top: with one graph at 0 a second one still fits.
    form.AdicionarGrafico(position, 1, kGraficoSensor, 0);
    form.AdicionarGrafico(position, 1, kGraficoSaida, 0);
    form.AdicionarGrafico(position, 1, kGraficoEntrada, 0);
    ASSERT_EQ(graphs(), (std::vector<std::string>{"1/0", "1/2"}));

    rightClickItem(kSensor2, {VK_ESCAPE});
    EXPECT_EQ(form.mnuAddRemGrafico.Caption(), "Show Graph");
    EXPECT_FALSE(form.mnuAddRemGrafico.Enabled());

    rightClickItem(kSensor1, {VK_ESCAPE});
    EXPECT_EQ(form.mnuAddRemGrafico.Caption(), "Remove Graph");
    EXPECT_TRUE(form.mnuAddRemGrafico.Enabled());
}

TEST_F(GraphPanelTest, TheWindowFeedsAndRedrawsItsGraphsForTheCore) {
    startWithDevice();
    form.AdicionarGrafico(position, 1, kGraficoSensor, 0);
    ASSERT_TRUE(mainWindowServices().ActualizarGraficoComDados);
    clock.advance(std::chrono::seconds(5));
    mainWindowServices().ActualizarGraficoComDados(kMac, "1", "Temperature", "Server room", kGraficoSensor, 30, 10, 23);
    EXPECT_EQ(Graficos[1].Amostras.upperBound(), 2u);
    ASSERT_TRUE(mainWindowServices().RedrawGraficos);
    mainWindowServices().RedrawGraficos();
    auto& control = static_cast<platform::GraphCtl&>(form.GraphCtl(1).control());
    ASSERT_EQ(control.series().size(), 3u);
    EXPECT_EQ(control.series()[1].points.size(), 2u);
    EXPECT_EQ(control.series()[1].points[1].y, 23);

    // The stored graph list adds its graphs through the window.
    ASSERT_TRUE(mainWindowServices().AdicionarGraficoDaLista);
    mainWindowServices().AdicionarGraficoDaLista(position, kGraficoSaida, 0, "2", "Lock");
    EXPECT_EQ(graphs(), (std::vector<std::string>{"1/0", "2/2"}));
}

// Traps that arrive within one display frame are all plotted, in the order they came, by one
// redraw of the graphs when the frame is due.
TEST_F(GraphPanelTest, TrapsWithinAFrameArePlottedByOneRedrawInTheirOrder) {
    startWithDevice();
    form.AdicionarGrafico(position, 1, kGraficoSensor, 0);
    platform::AdvanceWhileIdle advance;  // a wait with nothing to do moves the clock on
    const auto waitFor = [](std::chrono::milliseconds span) {
        platform::MessageLoop::pumpUntil([] { return false; }, span);
    };
    int redraws = 0;
    const MainWindowServices original = mainWindowServices();
    MainWindowServices services = original;
    const auto redraw = services.RedrawGraficos;
    services.RedrawGraficos = [&redraws, redraw] {
        ++redraws;
        redraw();
    };
    setMainWindowServices(services);
    waitFor(std::chrono::milliseconds(40));  // a frame shows what there is
    auto& control = static_cast<platform::GraphCtl&>(form.GraphCtl(1).control());
    const HWND graphWindow = form.GraphCtl(1).hWnd();
    // A frame is shown now: what comes next waits for the next one.
    const RECT corner{0, 0, 1, 1};
    InvalidateRect(form.hWnd(), &corner, FALSE);
    waitFor(std::chrono::milliseconds(1));
    redraws = 0;
    const std::size_t before = control.series()[1].points.size();

    for (const char* value : {"231", "187", "254", "199"}) {
        ActualizarGDevices_HalcyrTrap(0, 1, value, static_cast<std::int16_t>(position));
        waitFor(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(redraws, 0) << "the frame is not due yet";
    EXPECT_EQ(control.series()[1].points.size(), before);
    EXPECT_TRUE(GetUpdateRect(graphWindow, nullptr, FALSE) == FALSE);

    waitFor(std::chrono::milliseconds(20));
    EXPECT_EQ(redraws, 1);
    const auto& points = control.series()[1].points;
    ASSERT_EQ(points.size(), before + 4);
    const std::vector<double> plotted{points[before].y, points[before + 1].y, points[before + 2].y, points[before + 3].y};
    EXPECT_EQ(plotted, (std::vector<double>{23.1, 18.7, 25.4, 19.9}));
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LE(points[i - 1].x, points[i].x) << "in time order";
    EXPECT_FALSE(GetUpdateRect(graphWindow, nullptr, FALSE)) << "painted";
    setMainWindowServices(original);
}

// A graph redrawn sample by sample over minutes looks as the same graph plotted anew: the points
// its control keeps from before the window lie outside the plot and draw nothing.
TEST_F(GraphPanelTest, AGraphRedrawnSampleBySampleLooksAsOnePlottedAnew) {
    startWithDevice();
    form.AdicionarGrafico(position, 1, kGraficoSensor, 0);
    const HWND graphWindow = form.GraphCtl(1).hWnd();
    for (int k = 0; k < 60; ++k) {
        clock.advance(std::chrono::seconds(3));
        ActualizarGDevices_HalcyrTrap(0, 1, std::to_string(150 + (k * 37) % 120), static_cast<std::int16_t>(position));
        mainWindowServices().RedrawGraficos();
    }
    auto& control = static_cast<platform::GraphCtl&>(form.GraphCtl(1).control());
    ASSERT_GT(control.series()[1].points.size(), Graficos[1].Amostras.upperBound()) << "old points are kept";
    const driver::WindowPicture redrawn = driver::renderWindow(graphWindow);
    platform::callMethod(form.GraphCtl(1).object(), platform::graphid::ResetPlot);
    mainWindowServices().RedrawGraficos();
    ASSERT_EQ(control.series()[1].points.size(), Graficos[1].Amostras.upperBound());
    const driver::WindowPicture anew = driver::renderWindow(graphWindow);
    ASSERT_EQ(redrawn.width, anew.width);
    EXPECT_TRUE(redrawn.pixels == anew.pixels);
}

// A graph control that goes takes along what the plotting kept of it: a control made after it,
// perhaps at the same address, holding as many points of its own as that one held, for a graph
// with the same samples, is plotted anew.
TEST_F(GraphPanelTest, AGraphControlMadeAfterOneUnloadedStartsFromNothingKept) {
    startWithDevice();
    form.AdicionarGrafico(position, 1, kGraficoSensor, 0);
    for (const char* value : {"231", "187"}) {
        clock.advance(std::chrono::seconds(3));
        ActualizarGDevices_HalcyrTrap(0, 1, value, static_cast<std::int16_t>(position));
    }
    mainWindowServices().RedrawGraficos();
    const platform::IDispatch* before = &form.GraphCtl(1).object();
    const auto held = static_cast<platform::GraphCtl&>(form.GraphCtl(1).control()).series()[1].points.size();
    ASSERT_EQ(held, 3u);
    const SampleWindow samples = Graficos[1].Amostras;

    form.RemoverGrafico(position, 1, kGraficoSensor, 0);
    ASSERT_FALSE(form.GraphCtl.exists(1));
    form.AdicionarGraficoDaLista(position, kGraficoSensor, 0, "1", "Temperature");
    Graficos[1].Amostras = samples;
    platform::IDispatch& controlo = form.GraphCtl(1).object();
    for (std::int16_t series = 0; series < 3; ++series) {
        if (series > 0) platform::callMethod(controlo, platform::graphid::AddSeries);
        for (std::size_t k = 0; k < held; ++k)
            platform::callMethod(controlo, platform::graphid::AddPoint,
                                 {platform::Variant(samples.front().Momento), platform::Variant(99.0), platform::Variant(series)});
    }
    mainWindowServices().RedrawGraficos();
    std::vector<double> values;
    for (const auto& p : static_cast<platform::GraphCtl&>(form.GraphCtl(1).control()).series()[1].points)
        values.push_back(p.y);
    EXPECT_EQ(values, (std::vector<double>{22.5, 23.1, 18.7}))
        << (&controlo == before ? "made at the same address" : "made elsewhere");
}

}  // namespace
}  // namespace lantrix
