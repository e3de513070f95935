// Merging walk buffers into the device model: the conversions per family, what a gap or an
// early end of the walk leaves, the graph feed and the display refill.
#include "core/SnmpMerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DeviceModel.h"
#include "core/MainWindowServices.h"
#include "core/SnmpWalk.h"

namespace lantrix {
namespace {

// Tests the merge without a network: each test fills the walk buffers by hand, sets
// gstrIPEmLeitura to choose the device and runs one family's merge. The results are read from
// gDevices and from two recordings, the graph feeds and the control refills, which the fixture
// collects by replacing the main window's services. Devices, limits and buffers are globals shared
// by all tests, so SetUp clears them before each one.
struct FeedCall {
    std::string devMac, itemId, itemName, devName;
    std::int32_t kind = 0;
    double max = 0, min = 0, value = 0;
};

// The procedure name is recorded because it is the only sign of which control type was refilled;
// Vessik uses the Halcyr one.
struct DisplayCall {
    std::string procedure;
    std::int16_t controlIndex = 0;
    std::int16_t position = 0;
    std::string mac;
};

// Builds a sensor as the walk leaves it in the buffer, so for Halcyr and Tarvos valor, max and min
// are in tenths. The id is copied, not moved, because the name is made from it as well.
tSensor sensor(std::string id, std::string estado, double valor, std::string unidade = "0", double max = 0,
               double min = 0) {
    tSensor s;
    s.ID = id;
    s.Nome = "Sensor " + id;
    s.Estado = std::move(estado);
    s.Valor = valor;
    s.Unidade = std::move(unidade);
    s.Max = max;
    s.Min = min;
    return s;
}

tEntradaSaida item(std::string id, std::int32_t valor, std::int32_t alarme = 0, std::int16_t bloqueado = 0) {
    tEntradaSaida e;
    e.ID = id;
    e.Nome = "Item " + id;
    e.Valor = valor;
    e.Alarme = alarme;
    e.Bloqueado = bloqueado;
    return e;
}

class SnmpMergeTest : public ::testing::Test {
protected:
    // The lists are cleared here as well as in TearDown, so a test does not depend on what ran
    // before it in the same process.
    void SetUp() override {
        gDevices.clear();
        gMaxMinVessik.clear();
        gLeituraSensores.clear();
        gLeituraEntradas.clear();
        gLeituraSaidas.clear();
        MainWindowServices services;
        services.ActualizarGraficoComDados = [this](const std::string& devMac, const std::string& itemId,
                                                    const std::string& itemName, const std::string& devName,
                                                    std::int32_t kind, double max, double min, double value) {
            feeds.push_back({devMac, itemId, itemName, devName, kind, max, min, value});
            return std::int16_t{0};
        };
        services.CarregarComponente_Halcyr = [this](std::int16_t c, std::int16_t p, const std::string& mac) {
            displays.push_back({"CarregarComponente_Halcyr", c, p, mac});
        };
        services.CarregarComponente_Tarvos = [this](std::int16_t c, std::int16_t p, const std::string& mac) {
            displays.push_back({"CarregarComponente_Tarvos", c, p, mac});
        };
        // The recorders capture this fixture, so the previous services are kept and put back in
        // TearDown; otherwise the global would go on calling into a destroyed object.
        previous_ = setMainWindowServices(std::move(services));
    }
    void TearDown() override {
        setMainWindowServices(std::move(previous_));
        gDevices.clear();
        gMaxMinVessik.clear();
    }

    // A device at the next position of gDevices, with old readings the merge must replace.
    std::size_t addDevice(const std::string& ip, const std::string& mac, const std::string& name = "Lab") {
        AdicionarNovoDispositivo(ip, mac, 80, "", "", 10, name, "", false, true, 0, 0, false, true);
        // A new device goes to the end of the list, so the upper bound is its position.
        tDispositivo& device = gDevices[gDevices.upperBound()];
        // The ID "old" marks what the merge has not touched: a list that still shows it was never
        // replaced.
        device.Sensores.grow() = sensor("old", "1", 1);
        device.Entradas.grow() = item("old", 1);
        device.Saidas.grow() = item("old", 1);
        return gDevices.upperBound();
    }

    // Any family other than Halcyr and Tarvos goes to the Vessik merge.
    static void merge(std::int32_t family, std::int16_t control = 4) {
        switch (family) {
            case hwHalcyr:
                ActualizarGDevices_Halcyr(control);
                break;
            case hwTarvos:
                ActualizarGDevices_Tarvos(control);
                break;
            default:
                ActualizarGDevices_Vessik(control);
                break;
        }
    }

    std::vector<FeedCall> feeds;
    std::vector<DisplayCall> displays;

private:
    MainWindowServices previous_;
};

TEST_F(SnmpMergeTest, AWalkThatReturnedNothingEmptiesTheReadings) {
    const std::size_t p = addDevice("127.0.0.2", "02:4F:53:00:00:02");
    gstrIPEmLeitura = "127.0.0.2";
    // Control index 3 differs from the device's position 1, so a refill call with the two swapped
    // would fail below.
    merge(hwHalcyr, 3);
    const tDispositivo& device = gDevices[p];
    // The empty buffers replace the old readings; they do not leave them standing.
    EXPECT_TRUE(device.Sensores.holdsNothing());
    EXPECT_TRUE(device.Entradas.holdsNothing());
    EXPECT_TRUE(device.Saidas.holdsNothing());
    EXPECT_TRUE(feeds.empty());
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].procedure, "CarregarComponente_Halcyr");
    EXPECT_EQ(displays[0].controlIndex, 3);
    EXPECT_EQ(displays[0].position, static_cast<std::int16_t>(p));
    EXPECT_EQ(displays[0].mac, "02:4F:53:00:00:02");
}

TEST_F(SnmpMergeTest, AHalcyrGapIsMergedBlankAndFed) {
    const std::size_t p = addDevice("127.0.0.2", "MAC-H", "Server room");
    gstrIPEmLeitura = "127.0.0.2";
    // Only positions 1, 2 and 4 are filled, so 3 is the gap that a missing table row leaves.
    gLeituraSensores.resize(4);
    gLeituraSensores[1] = sensor("1", "1", 215, "0", 300, -100);
    gLeituraSensores[2] = sensor("2", "1", 450, "3");
    gLeituraSensores[4] = sensor("4", "1", 2300, "4");
    gLeituraEntradas.resize(1);
    gLeituraEntradas[1] = item("1", 1, 2);
    gLeituraSaidas.resize(2);
    gLeituraSaidas[2] = item("2", 0, 0, 1);
    merge(hwHalcyr);

    const tDispositivo& device = gDevices[p];
    ASSERT_EQ(device.Sensores.upperBound(), 4u);
    // Value and limits are all divided by ten: 215, 300 and -100 become 21.5, 30 and -10.
    EXPECT_DOUBLE_EQ(device.Sensores[1].Valor, 21.5);
    EXPECT_DOUBLE_EQ(device.Sensores[1].Max, 30);
    EXPECT_DOUBLE_EQ(device.Sensores[1].Min, -10);
    const tSensor& gap = device.Sensores[3];
    EXPECT_EQ(gap.ID, "");
    EXPECT_EQ(gap.Nome, "");
    EXPECT_EQ(gap.Valor, 0);  // the empty state is not "0"
    EXPECT_EQ(gap.Max, 0);
    EXPECT_EQ(gap.Min, 0);
    EXPECT_DOUBLE_EQ(device.Sensores[4].Valor, 230);
    ASSERT_EQ(device.Entradas.upperBound(), 1u);
    EXPECT_EQ(device.Entradas[1].Alarme, 2);
    ASSERT_EQ(device.Saidas.upperBound(), 2u);
    EXPECT_EQ(device.Saidas[1].ID, "");
    EXPECT_EQ(device.Saidas[2].Bloqueado, 1);

    // Seven feeds in list order: indexes 0 to 3 are the sensors, 4 the input, 5 and 6 the outputs.
    // Index 2 is therefore the gap at sensor 3, and index 5 the blank first output.
    ASSERT_EQ(feeds.size(), 4u + 1u + 2u);
    EXPECT_EQ(feeds[0].devMac, gDevices[p].MAC) << "the MAC as the list keeps it";
    EXPECT_EQ(feeds[0].itemId, "1");
    EXPECT_EQ(feeds[0].itemName, "Sensor 1");
    EXPECT_EQ(feeds[0].devName, "Server room");
    EXPECT_EQ(feeds[0].kind, 0);
    EXPECT_DOUBLE_EQ(feeds[0].max, 30);
    EXPECT_DOUBLE_EQ(feeds[0].min, -10);
    EXPECT_DOUBLE_EQ(feeds[0].value, 21.5);
    EXPECT_EQ(feeds[2].itemId, "") << "a blank position is fed too";
    EXPECT_EQ(feeds[4].kind, 1);
    // Inputs have no limits, so Max is fed as 0.
    EXPECT_EQ(feeds[4].max, 0);
    EXPECT_EQ(feeds[4].value, 1);
    EXPECT_EQ(feeds[6].kind, 2);
    EXPECT_EQ(displays.size(), 1u);
}

// The same gap that Halcyr merges as a blank ends the whole Tarvos merge, because its empty state
// cannot be read as a number. What was merged before it stays.
TEST_F(SnmpMergeTest, ATarvosGapEndsTheMergeAtTheBlankSensor) {
    const std::size_t p = addDevice("127.0.0.3", "MAC-T");
    gstrIPEmLeitura = "127.0.0.3";
    gLeituraSensores.resize(4);
    gLeituraSensores[1] = sensor("1", "1", 215);
    gLeituraSensores[2] = sensor("2", "1", 40);
    gLeituraSensores[4] = sensor("4", "1", 2300);
    gLeituraEntradas.resize(1);
    gLeituraEntradas[1] = item("1", 1);
    merge(hwTarvos);

    const tDispositivo& device = gDevices[p];
    // The list already has its full length when the merge stops at position 3, so position 4
    // exists but is blank although the buffer holds a reading for it.
    ASSERT_EQ(device.Sensores.upperBound(), 4u);
    EXPECT_DOUBLE_EQ(device.Sensores[2].Valor, 4);
    EXPECT_EQ(device.Sensores[4].ID, "") << "left blank";
    ASSERT_EQ(device.Entradas.upperBound(), 1u);
    EXPECT_EQ(device.Entradas[1].ID, "old") << "inputs keep their previous list";
    EXPECT_EQ(device.Saidas[1].ID, "old");
    // Each sensor is fed as soon as it is merged, so the two before the gap have reached the
    // graphs.
    EXPECT_EQ(feeds.size(), 2u);
    EXPECT_TRUE(displays.empty()) << "the control is not refreshed";
}

TEST_F(SnmpMergeTest, SensorsAreConvertedByFamily) {
    struct Case {
        const char* name;
        std::int32_t family;
        tSensor buffer;
        double valor, max, min;
        std::string unidade;
        std::int32_t kind;
    };
    // Halcyr compares the state as text, so "00" is a valid reading there; Tarvos and Vessik take
    // "00" as 0 and give kSemLeitura. Vessik values are not divided, and its units 1, 2, 3 and 4
    // become 0, 1, 2 and 3, anything else 6. The kind follows the converted unit: 7 and 8 are fed
    // as inputs for Halcyr, while a Vessik 8 has become 6 and stays a sensor.
    const std::vector<Case> cases = {
        {"Halcyr tenths", hwHalcyr, sensor("1", "1", 215, "0", 300, -100), 21.5, 30, -10, "0", 0},
        {"Halcyr state 0", hwHalcyr, sensor("1", "0", 215, "0", 300, -100), kSemLeitura, 30, -10, "0", 0},
        {"Halcyr state 00 is no 0", hwHalcyr, sensor("1", "00", 215), 21.5, 0, 0, "0", 0},
        {"Halcyr switch fed as input", hwHalcyr, sensor("1", "1", 10, "8"), 1, 0, 0, "8", 1},
        {"Halcyr pulse fed as input", hwHalcyr, sensor("1", "1", 10, "7"), 1, 0, 0, "7", 1},
        {"Tarvos tenths", hwTarvos, sensor("1", "1", -185, "0", -150, -250), -18.5, -15, -25, "0", 0},
        {"Tarvos state 0", hwTarvos, sensor("1", "0", -185), kSemLeitura, 0, 0, "0", 0},
        {"Tarvos state 00", hwTarvos, sensor("1", "00", -185), kSemLeitura, 0, 0, "0", 0},
        {"Tarvos switch fed as input", hwTarvos, sensor("1", "1", 10, "8"), 1, 0, 0, "8", 1},
        {"Vessik in its unit", hwVessik, sensor("1", "1", 21.5, "1"), 21.5, 999.9, -999.9, "0", 0},
        {"Vessik state 00", hwVessik, sensor("1", "00", 21.5, "1"), kSemLeitura, 999.9, -999.9, "0", 0},
        {"Vessik Fahrenheit", hwVessik, sensor("1", "1", 70, "2"), 70, 999.9, -999.9, "1", 0},
        {"Vessik Kelvin", hwVessik, sensor("1", "1", 290, "3"), 290, 999.9, -999.9, "2", 0},
        {"Vessik percent", hwVessik, sensor("1", "1", 60, "4"), 60, 999.9, -999.9, "3", 0},
        {"Vessik unit 0", hwVessik, sensor("1", "1", 1, "0"), 1, 999.9, -999.9, "6", 0},
        {"Vessik unit 5", hwVessik, sensor("1", "1", 1, "5"), 1, 999.9, -999.9, "6", 0},
        {"Vessik no unit", hwVessik, sensor("1", "1", 1, ""), 1, 999.9, -999.9, "6", 0},
        {"Vessik unit 8 is no switch", hwVessik, sensor("1", "1", 1, "8"), 1, 999.9, -999.9, "6", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the devices and feeds lets every case start with its device at position 1 and
        // expect exactly one feed.
        gDevices.clear();
        feeds.clear();
        const std::size_t p = addDevice("10.0.0.1", "MAC");
        gstrIPEmLeitura = "10.0.0.1";
        gLeituraSensores.clear();
        gLeituraSensores.grow() = c.buffer;
        merge(c.family);
        const tSensor& merged = gDevices[p].Sensores[1];
        EXPECT_DOUBLE_EQ(merged.Valor, c.valor);
        EXPECT_DOUBLE_EQ(merged.Max, c.max);
        EXPECT_DOUBLE_EQ(merged.Min, c.min);
        EXPECT_EQ(merged.Unidade, c.unidade);
        // The state is kept as it was read: "00" stays "00" even where it counts as 0.
        EXPECT_EQ(merged.Estado, c.buffer.Estado);
        EXPECT_EQ(merged.ID, c.buffer.ID);
        ASSERT_EQ(feeds.size(), 1u);
        EXPECT_EQ(feeds[0].kind, c.kind);
    }
}

TEST_F(SnmpMergeTest, VessikLimitsComeFromTheLimitsTableByMacAndBufferId) {
    const std::size_t p = addDevice("127.0.0.4", "MAC-V");
    // The fields are MAC, sensor ID, Max and Min. The second entry has the ID of sensor 1 but
    // another MAC, so a search by ID alone would give that sensor the limits 1 and 1 instead of
    // the defaults.
    gMaxMinVessik.grow() = {"MAC-V", "2", 35, 10};
    gMaxMinVessik.grow() = {"OTHER", "1", 1, 1};
    gstrIPEmLeitura = "127.0.0.4";
    gLeituraSensores.resize(2);
    gLeituraSensores[1] = sensor("1", "1", 21.5, "1");
    gLeituraSensores[2] = sensor("2", "1", 18, "1");
    merge(hwVessik);
    EXPECT_DOUBLE_EQ(gDevices[p].Sensores[1].Max, 999.9);
    EXPECT_DOUBLE_EQ(gDevices[p].Sensores[1].Min, -999.9);
    EXPECT_DOUBLE_EQ(gDevices[p].Sensores[2].Max, 35);
    EXPECT_DOUBLE_EQ(gDevices[p].Sensores[2].Min, 10);
    EXPECT_TRUE(gDevices[p].Entradas.holdsNothing());
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].procedure, "CarregarComponente_Halcyr");
}

TEST_F(SnmpMergeTest, InputsAreNeverLockedOutputsKeepTheirLock) {
    const std::size_t p = addDevice("127.0.0.3", "MAC-T");
    gstrIPEmLeitura = "127.0.0.3";
    // The buffer marks the input as locked, and the merge must drop that mark; the same mark on
    // the output below must survive.
    gLeituraEntradas.grow() = item("1", 1, 1, 1);
    gLeituraSaidas.grow() = item("1", 0, 0, 1);
    // The sensor buffer is empty, so no blank state ends the Tarvos merge before it comes to the
    // inputs.
    merge(hwTarvos, 2);
    EXPECT_EQ(gDevices[p].Entradas[1].Bloqueado, 0);
    EXPECT_EQ(gDevices[p].Entradas[1].Alarme, 1);
    EXPECT_EQ(gDevices[p].Saidas[1].Bloqueado, 1);
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].procedure, "CarregarComponente_Tarvos");
    EXPECT_EQ(displays[0].controlIndex, 2);
}

TEST_F(SnmpMergeTest, FindsTheFirstEntryWithTheWalkedAddressExactly) {
    const std::size_t first = addDevice("lab-device", "MAC-1");
    const std::size_t second = addDevice("lab-device", "MAC-2");
    // This address differs only in case and must not be taken for the walked one.
    const std::size_t upper = addDevice("LAB-DEVICE", "MAC-3");
    gstrIPEmLeitura = "lab-device";
    gLeituraSensores.grow() = sensor("9", "1", 10);
    merge(hwHalcyr);
    EXPECT_EQ(gDevices[first].Sensores[1].ID, "9");
    // The search stops at the first match: a second entry with the same address keeps its old
    // readings.
    EXPECT_EQ(gDevices[second].Sensores[1].ID, "old");
    EXPECT_EQ(gDevices[upper].Sensores[1].ID, "old");
}

TEST_F(SnmpMergeTest, WithoutAnEntryNothingChangesAndWithoutAMacTheControlIsNotRefilled) {
    const std::size_t p = addDevice("127.0.0.2", "MAC");
    gstrIPEmLeitura = "127.0.0.9";
    gLeituraSensores.grow() = sensor("1", "1", 10);
    merge(hwHalcyr);
    EXPECT_EQ(gDevices[p].Sensores[1].ID, "old");
    EXPECT_TRUE(feeds.empty());
    EXPECT_TRUE(displays.empty());

    gDevices[p].MAC.clear();
    gstrIPEmLeitura = "127.0.0.2";
    // The first merge left the buffers as they were, so the same sensor is merged now that the
    // address matches. An empty MAC stops only the refill of the control; the graphs are still
    // fed.
    merge(hwHalcyr);
    EXPECT_EQ(gDevices[p].Sensores[1].ID, "1");
    EXPECT_EQ(feeds.size(), 1u);
    EXPECT_TRUE(displays.empty());
}

TEST_F(SnmpMergeTest, PositionsAre16Bit) {
    const std::size_t p = addDevice("127.0.0.2", "MAC");
    gstrIPEmLeitura = "127.0.0.2";
    // This is the highest row index, 32767, which is also the largest value of a 16-bit counter.
    gLeituraSensores.resize(kMaiorIndiceLinha);
    gLeituraSensores[kMaiorIndiceLinha] = sensor("last", "1", 10);
    gLeituraEntradas.grow() = item("1", 1);
    merge(hwHalcyr);
    EXPECT_EQ(gDevices[p].Sensores.upperBound(), static_cast<std::size_t>(kMaiorIndiceLinha));
    // The last position is still merged; the overflow comes only when the counter should step past
    // it, so the inputs and the refill are not reached.
    EXPECT_EQ(gDevices[p].Sensores[kMaiorIndiceLinha].ID, "last");
    EXPECT_EQ(gDevices[p].Entradas[1].ID, "old") << "the list loop ends in an overflow after position 32767";
    EXPECT_TRUE(displays.empty());
}

}  // namespace
}  // namespace lantrix
