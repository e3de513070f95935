// The main window with devices, end to end: the device simulator plays one device of each
// family on loopback, the window places their controls on the canvas, each device is read by
// one SNMP walk of the window's own SNMP control and merged into the device model, whose merge
// refills the device's control; then the window is rendered headless.
//
// The render is compared with the reviewed picture tests/data/frmMain-devices.png: outside the
// texts every pixel must match; where texts are, the amount of ink must match tile by tile
// within a third. That survives another rasterisation of the fonts, but not a missing caption,
// a moved or missing item, a different picture or alarm colour; the values of the readings
// themselves are checked in the records the controls hold.
// LANTRIX_UPDATE_GOLDEN=1 rewrites the picture after an intended change (look at it first).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/GraphList.h"
#include "core/MainWindowServices.h"
#include "core/SnmpMerge.h"
#include "core/SnmpWalk.h"
#include "core/tests/SnmpWalkSupport.h"
#include "mainwindow/tests/CanvasTestSupport.h"
#include "mainwindow/tests/RenderCompare.h"
#include "platform/display/TestDriver.h"
#include "platform/net/testing/LoopbackOnly.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace lantrix {
namespace {

namespace driver = platform::display;
using testing::CanvasTest;
using testing::expectLooksAsReviewed;

// One device per family, with readings, alarms, a pulse sensor and a locked output.
constexpr const char* kDevices = R"json({ "devices": [
  { "family": "Halcyr", "model": 10, "mac": "02:4F:53:00:00:02", "name": "Server room", "address": "127.0.0.2",
    "sensors": [
      { "row": 1, "id": 1, "name": "Temperature", "unit": "celsius", "value": 22.5, "min": 15, "max": 30 },
      { "row": 2, "id": 2, "name": "Humidity", "unit": "percent", "value": 45, "min": 20, "max": 70 },
      { "row": 3, "id": 3, "name": "Supply", "unit": "volt", "value": 230, "min": 207, "max": 253 },
      { "row": 4, "id": 7, "name": "Water", "unit": "pulse", "value": 12, "min": 0, "max": 100 } ],
    "inputs": [ { "row": 1, "name": "Door", "state": "off", "alarm": "when-on" },
                { "row": 2, "name": "Smoke", "state": "on", "alarm": "when-off" } ],
    "outputs": [ { "row": 1, "name": "Siren", "state": "off" },
                 { "row": 2, "name": "Door lock", "state": "on", "locked": true } ] },
  { "family": "Tarvos", "model": 2, "mac": "02:4F:53:00:00:03", "name": "Cold store", "address": "127.0.0.3",
    "sensors": [
      { "row": 1, "id": 1, "name": "Freezer", "unit": "celsius", "value": -18.5, "min": -25, "max": -15 },
      { "row": 2, "id": 2, "name": "Room", "unit": "celsius", "value": 4, "min": 0, "max": 8 } ],
    "inputs": [ { "row": 1, "name": "Compressor", "state": "off", "alarm": "when-on" },
                { "row": 2, "name": "Power", "state": "on", "alarm": "none" } ],
    "outputs": [ { "row": 1, "name": "Defrost", "state": "on" } ] },
  { "family": "Vessik", "model": 33, "mac": "02:4F:53:00:00:04", "name": "Greenhouse", "address": "127.0.0.4",
    "sensors": [
      { "row": 1, "id": 1, "name": "Air", "unit": "celsius", "value": 21.5, "min": 10, "max": 35 },
      { "row": 2, "id": 2, "name": "Humidity", "unit": "percent", "value": 60, "min": 30, "max": 90 } ] }
] })json";

// Names and stored places (twips) as the device list would hold them.
struct Placed {
    const char* name;
    std::int32_t top;
    std::int32_t left;
};
constexpr Placed kPlaces[] = {{"Server room", 300, 0}, {"Cold store", 300, 7200}, {"Greenhouse", 5100, 3600}};

class CanvasRenderTest : public CanvasTest {
protected:
    platform::testing::LoopbackOnly loopbackOnly;

    // What the poll scheduler does for one device: the walk of its family, then its merge.
    void readDevice(const devsim::testing::DevsimDevice& d) {
        int ended = 0;
        MainWindowServices services = mainWindowServices();
        services.IniciarLeituraProximoDispositivo = [&ended] { ++ended; };
        MainWindowServices window = setMainWindowServices(services);
        const std::int16_t control = indexOf(d.mac);
        if (d.family == "Halcyr") EfectuarLeiturasSNMP_Halcyr(d.address);
        if (d.family == "Tarvos") EfectuarLeiturasSNMP_Tarvos(d.address);
        if (d.family == "Vessik") EfectuarLeiturasSNMP_Vessik(d.address);
        EXPECT_TRUE(testing::pumpUntilReal([&] { return ended > 0; })) << d.family << " walk did not end";
        if (d.family == "Halcyr") ActualizarGDevices_Halcyr(control);
        if (d.family == "Tarvos") ActualizarGDevices_Tarvos(control);
        if (d.family == "Vessik") ActualizarGDevices_Vessik(control);
        setMainWindowServices(std::move(window));
    }

    // The simulator's devices in the device list, at their stored places, with their controls.
    void placeDevices() {
        form.SnmpC->setRequestPort(std::to_string(sim.snmpPort()));
        for (std::size_t i = 0; i < sim.devices().size(); ++i) {
            const auto& d = sim.devices()[i];
            addDevice({.ip = d.address,
                       .mac = d.mac,
                       .model = static_cast<std::int16_t>(d.model),
                       .name = kPlaces[i].name,
                       .top = kPlaces[i].top,
                       .left = kPlaces[i].left,
                       .arms = true,
                       .port = d.httpPort});
        }
        form.CarregarDispositivosNaMascara();
    }

    // The render against the reviewed picture `name` in tests/data.
    void compareWithReference(const std::string& name) {
        expectLooksAsReviewed(driver::renderWindow(form.hWnd()), std::string(LANTRIX_TEST_DATA) + "/" + name);
    }

    devsim::testing::DevsimProcess sim{kDevices};
};

TEST_F(CanvasRenderTest, DevicesReadByOneWalkShowTheirReadings) {
    start();
    placeDevices();
    ASSERT_EQ(indexes(), (std::vector<std::int16_t>{0, 1, 2, 3}));
    for (const auto& d : sim.devices()) readDevice(d);

    // The readings reached the controls.
    EXPECT_EQ(member(1, dravik::dispid::NumSensors).toInteger(), 3);
    EXPECT_EQ(member(1, dravik::dispid::NumInputs).toInteger(), 3) << "two inputs and the pulse sensor";
    EXPECT_EQ(member(1, dravik::dispid::NumOutputs).toInteger(), 2);
    EXPECT_EQ(record(1).Sensors[0].Value, 22.5);
    EXPECT_EQ(record(1).Inputs[2].Name, "Water");
    EXPECT_EQ(record(2).Sensors[0].Value, -18.5);
    EXPECT_EQ(record(3).Sensors[1].Value, 60);
    for (const std::int16_t index : {1, 2, 3})
        EXPECT_TRUE(member(index, dravik::dispid::InactiveSensorAlarm).toBool()) << index;

    compareWithReference("frmMain-devices.png");
}

// The graph panel fed by the walks: graphs of a sensor, an input, an output and a second
// device's sensor take every reading their walk merges, and the panel is drawn with them
// (tests/data/frmMain-graphs.png).
TEST_F(CanvasRenderTest, GraphsTakeTheReadingsOfEachWalk) {
    start();
    placeDevices();
    // The test reads the devices itself as the clock moves on: the poll timer stays off.
    form.TimerSNMP.setEnabled(false);
    for (const auto& d : sim.devices()) readDevice(d);
    const std::int32_t halcyr = VerificarSeJaExisteNaLista("02:4F:53:00:00:02");
    const std::int32_t tarvos = VerificarSeJaExisteNaLista("02:4F:53:00:00:03");
    form.AdicionarGrafico(halcyr, 1, kGraficoSensor, 0);
    form.AdicionarGrafico(halcyr, 1, kGraficoEntrada, 0);
    form.AdicionarGrafico(halcyr, 1, kGraficoSaida, 0);
    form.AdicionarGrafico(tarvos, 1, kGraficoSensor, 0);
    ASSERT_EQ(Graficos.upperBound(), 4u);
    EXPECT_EQ(Graficos[1].SensorDesc, "Temperature");
    EXPECT_EQ(Graficos[2].SensorDesc, "Door");
    EXPECT_EQ(Graficos[3].SensorDesc, "Siren");
    EXPECT_EQ(Graficos[4].SensorDesc, "Freezer");

    // Every 5 s the devices change and are read again.
    const double temperatures[] = {23.5, 25, 24, 27.5, 26};
    for (int k = 0; k < 5; ++k) {
        clock.advance(std::chrono::seconds(5));
        sim.command("set 1 sensor 1 value=" + std::to_string(temperatures[k]));
        sim.command(std::string("set 1 input 1 state=") + (k >= 2 ? "on" : "off"));
        sim.command(std::string("set 1 output 1 state=") + (k % 2 ? "on" : "off"));
        sim.command("set 2 sensor 1 value=" + std::to_string(-18.5 + k));
        for (const auto& d : sim.devices()) readDevice(d);
    }
    form.RedrawGraficos();

    std::vector<double> readings, doors, sirens, freezer;
    for (const tAmostraGrafico& s : Graficos[1].Amostras) readings.push_back(s.Valor);
    for (const tAmostraGrafico& s : Graficos[2].Amostras) doors.push_back(s.Valor);
    for (const tAmostraGrafico& s : Graficos[3].Amostras) sirens.push_back(s.Valor);
    for (const tAmostraGrafico& s : Graficos[4].Amostras) freezer.push_back(s.Valor);
    EXPECT_EQ(readings, (std::vector<double>{22.5, 23.5, 25, 24, 27.5, 26}));
    EXPECT_EQ(doors, (std::vector<double>{2, 2, 2, 1, 1, 1})) << "off, then on";
    EXPECT_EQ(sirens, (std::vector<double>{2, 2, 1, 2, 1, 2}));
    EXPECT_EQ(freezer, (std::vector<double>{-18.5, -18.5, -17.5, -16.5, -15.5, -14.5}));
    EXPECT_DOUBLE_EQ(Graficos[1].EscalaMax, 37.5);
    EXPECT_DOUBLE_EQ(Graficos[1].EscalaMin, 15 - 37.5 / 4);

    compareWithReference("frmMain-graphs.png");
}

}  // namespace
}  // namespace lantrix
