// The device and graph lists in the settings file: a save read back by crudini and python3,
// the load of what was saved, malformed entries that are skipped, stale entries that a save
// removes, and a failing write that keeps the stored file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/DeviceModel.h"
#include "core/GraphList.h"
#include "core/MainWindowServices.h"
#include "core/StoredLists.h"
#include "core/modINI.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/tests/RunProgram.h"

namespace lantrix {
namespace {

using platform::testing::runProgram;

// The stored fields of one device entry as raw text, so that a test can store what no device would
// hold, such as a port of "80a". The defaults form a sound entry that loads as it stands.
struct StoredDevice {
    std::string IP = "127.0.0.2";
    std::string MAC = "02:4F:53:00:00:02";
    std::string Port = "8080";
    std::string Gateway = "127.0.0.1";
    std::string IPmask = "255.0.0.0";
    std::string DevType = "10";
    std::string Name = "Sala 1";
    std::string Firmware = "3.4";
    std::string Arms = "True";
    std::string Aut = "False";
    std::string Top = "300";
    std::string Left = "-45";
};

// Runs the load and save routines on a settings file and the two global lists, gDevices and
// Graficos. Both lists are emptied before and after a test, since rows left behind would shift the
// positions and numbers that the next test expects.
class StoredLists : public testing::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        gDevices.clear();
        Graficos.clear();
        MainWindowServices services;
        // The hook notes the request as text and then makes the real append, so a test can check
        // both what the load asked for and the row that ends up in Graficos.
        services.AdicionarGraficoDaLista = [this](std::int32_t d, std::int32_t type, std::int32_t unit,
                                                  const std::string& id, const std::string& name) {
            graphsAdded.push_back(std::to_string(d) + " " + std::to_string(type) + " " + std::to_string(unit) + " " +
                                  id + " " + name);
            AcrescentarRegistoGraficoDaLista(d, type, unit, id, name);
        };
        services.RedrawGraficos = [this] { ++redraws; };
        // The previous services are kept for TearDown. Both hooks hold a pointer to this fixture,
        // so they have to be taken out again before it is destroyed.
        previous_ = setMainWindowServices(std::move(services));
    }
    void TearDown() override {
        setMainWindowServices(std::move(previous_));
        gDevices.clear();
        Graficos.clear();
        ProgramFolderTest::TearDown();
    }

    // Stored entries are collected and written as one file by writeStored (one write is faster
    // than a key at a time).
    void store(int n, const StoredDevice& d) {
        const std::string k = "D" + std::to_string(n);
        const std::vector<std::pair<std::string, std::string>> fields{
            {"_IP", d.IP},           {"_MAC", d.MAC},   {"_Port", d.Port},         {"_Gateway", d.Gateway},
            {"_IPmask", d.IPmask},   {"_DevType", d.DevType}, {"_Name", d.Name}, {"_Firmware", d.Firmware},
            {"_Arms", d.Arms},       {"_Aut", d.Aut},   {"_Top", d.Top},           {"_Left", d.Left}};
        for (const auto& [suffix, value] : fields) devicesText_ += k + suffix + "=" + value + "\r\n";
    }
    void storeGraph(int n, const std::string& id, const std::string& desc, const std::string& mac,
                    const std::string& type, const std::string& unit) {
        const std::string k = "G" + std::to_string(n);
        graphsText_ += k + "_SensorID=" + id + "\r\n" + k + "_SensorDesc=" + desc + "\r\n" + k + "_DevMac=" + mac +
                       "\r\n" + k + "_Type=" + type + "\r\n" + k + "_Unit=" + unit + "\r\n";
    }
    void writeStored(const std::string& nd, const std::string& ng) {
        // The counts are given as text apart from the entries, so that they can be empty, no
        // number or out of range while the entries themselves are sound.
        writeSettingsFile("[DEVICES]\r\n" + devicesText_ + "ND=" + nd + "\r\n[GRAPHS]\r\n" + graphsText_ + "NG=" + ng +
                          "\r\n");
    }
    static void addDevice(const std::string& mac, const std::string& name, bool aut, bool activo) {
        AdicionarNovoDispositivo("127.0.0." + std::to_string(gDevices.upperBound() + 2), mac, 80, "127.0.0.1",
                                 "255.0.0.0", 2, name, "1.9", aut, activo, 150, 600, true, true);
    }

    // The keys of a section in file order, as python3's INI reader sees them.
    std::string keysByPython(const std::string& section) const {
        // The strict reader refuses a repeated section or key, so an entry written twice makes the
        // exit status differ from 0. Key names keep their letter case through optionxform. The
        // result ends with the line break of print, which the expected texts include.
        const auto run = runProgram(
            {"python3", "-c",
             "import configparser,sys\n"
             "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
             "c.optionxform=str\n"
             "c.read(sys.argv[1],encoding='cp1252')\n"
             "print(' '.join(c[sys.argv[2]].keys()) if c.has_section(sys.argv[2]) else '-')",
             settingsFile(), section});
        EXPECT_EQ(run.status, 0);
        return run.output;
    }
    std::string crudini(const std::string& section, const std::string& key) const {
        return runProgram({"crudini", "--get", settingsFile(), section, key}).output;
    }

    std::vector<std::string> graphsAdded;  // "<position> <type> <unit> <ID> <name>"
    int redraws = 0;

private:
    MainWindowServices previous_;
    std::string devicesText_;
    std::string graphsText_;
};

// Saves three devices of which the second is not selected, so list positions 1 and 3 become stored
// entries 1 and 2. The file is checked through other programs, loaded into emptied lists, compared
// with a copy of the original and saved once more.
TEST_F(StoredLists, SavedListsAreWhatPeerToolsReadAndComeBackOnLoad) {
    addDevice("02:4F:53:00:00:02", "Sala 1", true, true);
    addDevice("02:4F:53:00:00:03", "Not selected", false, false);
    addDevice("02:4F:53:00:00:04", "Cave \"B\"", false, true);
    gDevices[3].Arms = false;
    gDevices[3].TipoDispositivo = 33;
    gDevices[3].Left = -120;
    AcrescentarRegistoGraficoDaLista(1, kGraficoSensor, 0, "3", "Temp");
    AcrescentarRegistoGraficoDaLista(3, kGraficoSaida, 0, "2", "Relay");

    GuardarDispositivosNoINI();
    GuardarGraficosNoINI();

    EXPECT_EQ(keysByPython("DEVICES"),
              "D1_IP D1_MAC D1_Port D1_Gateway D1_IPmask D1_DevType D1_Name D1_Firmware D1_Arms D1_Aut D1_Top D1_Left "
              "D2_IP D2_MAC D2_Port D2_Gateway D2_IPmask D2_DevType D2_Name D2_Firmware D2_Arms D2_Aut D2_Top D2_Left "
              "ND\n");
    EXPECT_EQ(crudini("DEVICES", "ND"), "2\n");
    EXPECT_EQ(crudini("DEVICES", "D2_MAC"), "02:4F:53:00:00:04\n") << "numbers are dense over the selected devices";
    EXPECT_EQ(crudini("DEVICES", "D1_Aut"), "True\n");
    EXPECT_EQ(crudini("DEVICES", "D2_Aut"), "False\n");
    EXPECT_EQ(crudini("DEVICES", "D2_Arms"), "False\n");
    EXPECT_EQ(crudini("DEVICES", "D2_DevType"), "33\n");
    EXPECT_EQ(crudini("DEVICES", "D2_Left"), "-120\n");
    EXPECT_EQ(crudini("DEVICES", "D1_Port"), "80\n");
    EXPECT_EQ(keysByPython("GRAPHS"),
              "G1_SensorID G1_SensorDesc G1_DevMac G1_Type G1_Unit G2_SensorID G2_SensorDesc G2_DevMac G2_Type "
              "G2_Unit NG\n");
    EXPECT_EQ(crudini("GRAPHS", "G2_DevMac"), "02:4F:53:00:00:04\n");
    EXPECT_EQ(crudini("GRAPHS", "G2_Type"), "2\n");
    // The output graph was appended with unit 0 but is stored with an empty unit, which the load
    // passes on as -1.
    EXPECT_EQ(crudini("GRAPHS", "G2_Unit"), "\n");

    const OneBasedList<tDispositivo> saved = gDevices;
    gDevices.clear();
    Graficos.clear();
    // Devices come first: a graph is loaded only if the MAC address it names is found in gDevices.
    CarregarDispositivosDoINI();
    CarregarGraficosDoINI();

    ASSERT_EQ(gDevices.upperBound(), 2u);
    for (const auto& [loaded, original] : {std::pair{1, 1}, std::pair{2, 3}}) {
        SCOPED_TRACE(loaded);
        const tDispositivo& d = gDevices[static_cast<std::size_t>(loaded)];
        const tDispositivo& o = saved[static_cast<std::size_t>(original)];
        EXPECT_EQ(d.IP, o.IP);
        EXPECT_EQ(d.MAC, o.MAC);
        EXPECT_EQ(d.Porta, o.Porta);
        EXPECT_EQ(d.Gateway, o.Gateway);
        EXPECT_EQ(d.IPmask, o.IPmask);
        EXPECT_EQ(d.TipoDispositivo, o.TipoDispositivo);
        EXPECT_EQ(d.Nome, o.Nome);
        EXPECT_EQ(d.Firmware, o.Firmware);
        EXPECT_EQ(d.Arms, o.Arms);
        EXPECT_EQ(d.Aut, o.Aut);
        EXPECT_EQ(d.Remoto, o.Remoto);
        EXPECT_EQ(d.Top, o.Top);
        EXPECT_EQ(d.Left, o.Left);
        EXPECT_TRUE(d.Activo) << "every device read back is selected";
    }
    // The second text reads position 2, type 2, unit -1, ID 2, name Relay. Position 2 is the new
    // place of the device that was third when the graph was appended.
    EXPECT_EQ(graphsAdded, (std::vector<std::string>{"1 0 0 3 Temp", "2 2 -1 2 Relay"}));
    // Two graphs were added for one redraw, so the redraw belongs to the load and not to a single
    // graph.
    EXPECT_EQ(redraws, 1);
    ASSERT_EQ(Graficos.upperBound(), 2u);
    EXPECT_EQ(Graficos[2].DevMac, "02:4F:53:00:00:04");
    EXPECT_TRUE(Graficos[2].GraficoIO);
    EXPECT_EQ(Graficos[1].Unit, "0");
    EXPECT_EQ(Graficos[1].NomeDispositivo, "Sala 1");

    // A second save of what was loaded writes the same file.
    const std::string first = readSettingsFile();
    GuardarDispositivosNoINI();
    GuardarGraficosNoINI();
    EXPECT_EQ(readSettingsFile(), first);
}

TEST_F(StoredLists, SaveOverLongerListsRemovesTheStaleEntries) {
    // The file gets five devices and five graphs that are not loaded, while the lists in memory
    // hold two devices and one graph. The save has to remove D3 to D5 and G2 to G5.
    for (int n = 1; n <= 5; ++n) {
        StoredDevice d;
        d.MAC = "02:4F:53:00:00:0" + std::to_string(n);
        store(n, d);
        storeGraph(n, "1", "T", d.MAC, "0", "0");
    }
    writeStored("5", "5");
    // Comes after writeStored, whose text holds just the DEVICES and GRAPHS sections, so that the
    // save meets a section that is not its own.
    ASSERT_TRUE(SaveSetting("Lantrix", "DEF", "SNMPport", "161"));
    addDevice("02:4F:53:00:00:09", "A", true, true);
    addDevice("02:4F:53:00:00:0A", "B", true, true);
    AcrescentarRegistoGraficoDaLista(2, kGraficoEntrada, 0, "4", "Door");

    GuardarDispositivosNoINI();
    GuardarGraficosNoINI();

    EXPECT_EQ(crudini("DEVICES", "ND"), "2\n");
    EXPECT_EQ(keysByPython("DEVICES"),
              "D1_IP D1_MAC D1_Port D1_Gateway D1_IPmask D1_DevType D1_Name D1_Firmware D1_Arms D1_Aut D1_Top D1_Left "
              "D2_IP D2_MAC D2_Port D2_Gateway D2_IPmask D2_DevType D2_Name D2_Firmware D2_Arms D2_Aut D2_Top D2_Left "
              "ND\n");
    EXPECT_EQ(keysByPython("GRAPHS"), "G1_SensorID G1_SensorDesc G1_DevMac G1_Type G1_Unit NG\n");
    EXPECT_EQ(crudini("GRAPHS", "G1_DevMac"), "02:4F:53:00:00:0A\n");
    EXPECT_EQ(crudini("DEF", "SNMPport"), "161\n") << "other sections are kept";
}

// Each row stores three devices where the middle one is changed as the row says.
struct DeviceCase {
    const char* name;
    void (*change)(StoredDevice&);
    bool loaded;
};

class StoredDeviceRead : public StoredLists, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(StoredDeviceRead, MalformedEntryIsSkippedAndTheNextOneRead) {
    for (int n = 1; n <= 3; ++n) {
        StoredDevice d;
        d.MAC = "02:4F:53:00:00:0" + std::to_string(n);
        // Entry 2 sits between two sound ones, so the result tells a skipped entry from a load
        // that stops at the first bad one.
        if (n == 2) GetParam().change(d);
        store(n, d);
    }
    writeStored("3", "0");

    CarregarDispositivosDoINI();

    std::vector<std::string> macs;
    // The MAC addresses show which entries came through and in which order. After a skip, stored
    // entry 3 takes list position 2.
    for (const tDispositivo& d : gDevices) macs.push_back(d.MAC);
    const std::vector<std::string> expected =
        GetParam().loaded ? std::vector<std::string>{"02:4F:53:00:00:01", "02:4F:53:00:00:02", "02:4F:53:00:00:03"}
                          : std::vector<std::string>{"02:4F:53:00:00:01", "02:4F:53:00:00:03"};
    EXPECT_EQ(macs, expected);
}

// The last three rows break a range, not the number format: 40000 is above the 16-bit limit of
// 32767, 3000000000 above the 32-bit limit of 2147483647, and -1E12 below -2147483648. Gateway and
// mask may be empty, whereas an empty address, MAC, name or firmware costs the entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDeviceRead,
    ::testing::Values(
        DeviceCase{"Complete", [](StoredDevice&) {}, true},
        DeviceCase{"EmptyGatewayAndMaskAreAllowed", [](StoredDevice& d) { d.Gateway = d.IPmask = ""; }, true},
        DeviceCase{"FlagsInAnyLetterCase", [](StoredDevice& d) { d.Aut = "true"; d.Arms = "fALSE"; }, true},
        DeviceCase{"EmptyFirmware", [](StoredDevice& d) { d.Firmware = ""; }, false},
        DeviceCase{"EmptyMac", [](StoredDevice& d) { d.MAC = ""; }, false},
        DeviceCase{"EmptyName", [](StoredDevice& d) { d.Name = ""; }, false},
        DeviceCase{"EmptyAddress", [](StoredDevice& d) { d.IP = ""; }, false},
        DeviceCase{"PortWithLetters", [](StoredDevice& d) { d.Port = "80a"; }, false},
        DeviceCase{"ArmsYes", [](StoredDevice& d) { d.Arms = "yes"; }, false},
        DeviceCase{"AutMissing", [](StoredDevice& d) { d.Aut = ""; }, false},
        DeviceCase{"TopNoNumber", [](StoredDevice& d) { d.Top = "x"; }, false},
        DeviceCase{"DeviceTypeBeyond16Bits", [](StoredDevice& d) { d.DevType = "40000"; }, false},
        DeviceCase{"PortBeyond32Bits", [](StoredDevice& d) { d.Port = "3000000000"; }, false},
        DeviceCase{"LeftBeyond32Bits", [](StoredDevice& d) { d.Left = "-1E12"; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredLists, FlagsAndNumbersAreReadAsStored) {
    StoredDevice d;
    d.Aut = "true";
    d.Arms = "FALSE";
    d.Port = "8080";
    d.Top = "-15";
    store(1, d);
    writeStored("1", "0");

    CarregarDispositivosDoINI();

    ASSERT_EQ(gDevices.upperBound(), 1u);
    EXPECT_TRUE(gDevices[1].Aut);
    // Nothing named Remoto is stored; with Aut true the load leaves it false.
    EXPECT_FALSE(gDevices[1].Remoto);
    EXPECT_FALSE(gDevices[1].Arms);
    EXPECT_EQ(gDevices[1].Porta, 8080);
    EXPECT_EQ(gDevices[1].Top, -15);
    EXPECT_EQ(gDevices[1].TipoDispositivo, 10);
}

TEST_F(StoredLists, CountThatIsNoNumberLoadsNothing) {
    store(1, StoredDevice{});
    // Each round writes the same sound entry under another count, so the empty list follows from
    // the count alone. The load does not fall back to looking for D1.
    for (const char* count : {"", "abc"}) {
        SCOPED_TRACE(count);
        writeStored(count, "0");
        CarregarDispositivosDoINI();
        EXPECT_TRUE(gDevices.holdsNothing());
    }
}

// A count of 40000 does not fit in 16 signed bits. The load then gives no devices, and the save
// must not take that empty start for the truth: the new device is not written and the stored
// entries stay.
TEST_F(StoredLists, CountBeyond16BitsLoadsNothingAndTheSaveKeepsTheFile) {
    store(1, StoredDevice{});
    writeStored("40000", "0");
    const std::string before = readSettingsFile();

    CarregarDispositivosDoINI();
    EXPECT_TRUE(gDevices.holdsNothing());
    addDevice("02:4F:53:00:00:09", "New", true, true);
    GuardarDispositivosNoINI();

    EXPECT_EQ(readSettingsFile(), before);
}

TEST_F(StoredLists, FailingWriteEndsTheSaveBeforeTheCount) {
    StoredDevice old;
    old.Name = "Old";
    store(1, old);
    writeStored("1", "0");
    addDevice("02:4F:53:00:00:09", "New", true, true);
    addDevice("02:4F:53:00:00:0A", "Newer", true, true);

    // Set only after writeStored, so that the fault falls on the save and not on the preparation.
    platform::failNextFileReplace(platform::FileReplaceFault::PartialWrite);
    GuardarDispositivosNoINI();

    // A save that went on after the failed write would show ND as 2 and the name New.
    EXPECT_EQ(crudini("DEVICES", "ND"), "1\n");
    EXPECT_EQ(crudini("DEVICES", "D1_Name"), "Old\n");
    EXPECT_EQ(keysByPython("DEVICES").find("D2_"), std::string::npos);
}

TEST_F(StoredLists, GraphsAreReadWhenSoundAndTheirDeviceIsListed) {
    // The device exists in memory alone, as ND is written as 0 below: the graph load looks for a
    // graph's device in gDevices and not in the DEVICES section.
    addDevice("02:4F:53:00:00:02", "Sala", true, true);
    storeGraph(1, "1", "Temp", "02:4F:53:00:00:02", "0", "");           // unit -1
    storeGraph(2, "2", "Gone", "02:4F:53:00:00:99", "0", "0");          // device not loaded
    storeGraph(3, "", "No ID", "02:4F:53:00:00:02", "0", "0");
    storeGraph(4, "3", "Type", "02:4F:53:00:00:02", "sensor", "0");
    storeGraph(5, "4", "", "02:4F:53:00:00:02", "1", "0");
    storeGraph(6, "5", "Door", "02:4F:53:00:00:02", "1", "kg");         // unit -1
    storeGraph(7, "6", "Hum", "02:4F:53:00:00:02", "0", "3");
    writeStored("0", "7");

    CarregarGraficosDoINI();

    // Graphs 1, 6 and 7 remain. Graph 2 names an unlisted device, 3 has no ID, 4 a type that is no
    // number and 5 no description. A unit that is empty or no number does not cost the entry but
    // becomes -1.
    EXPECT_EQ(graphsAdded, (std::vector<std::string>{"1 0 -1 1 Temp", "1 1 -1 5 Door", "1 0 3 6 Hum"}));
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(Graficos[1].Unit, "-1");

    // The dropped graphs disappear from the file at the next save.
    GuardarGraficosNoINI();
    EXPECT_EQ(crudini("GRAPHS", "NG"), "3\n");
    EXPECT_EQ(crudini("GRAPHS", "G3_SensorDesc"), "Hum\n");
    EXPECT_EQ(keysByPython("GRAPHS").find("G4_"), std::string::npos);
}

// A graph whose entry the reader would skip (no identifier, no name, no device) is not stored;
// the others are stored one after another and all come back.
TEST_F(StoredLists, GraphsThatCannotComeBackAreNotStored) {
    addDevice("02:4F:53:00:00:02", "Sala", true, true);
    storeGraph(1, "9", "Old", "02:4F:53:00:00:02", "0", "0");
    storeGraph(2, "9", "Old", "02:4F:53:00:00:02", "0", "0");
    storeGraph(3, "9", "Old", "02:4F:53:00:00:02", "0", "0");
    storeGraph(4, "9", "Old", "02:4F:53:00:00:02", "0", "0");
    writeStored("0", "4");
    AcrescentarRegistoGraficoDaLista(1, kGraficoSensor, 0, "1", "Temp");
    AcrescentarRegistoGraficoDaLista(1, kGraficoSensor, 0, "", "");        // a row the device never filled
    AcrescentarRegistoGraficoDaLista(1, kGraficoEntrada, 0, "2", " ");     // a name of blanks reads back empty
    AcrescentarRegistoGraficoDaLista(1, kGraficoSaida, 0, "3", "Siren");
    // Row 2 now lacks ID, name and device at once; row 3 has an ID and a device and is dropped for
    // its blank name alone.
    Graficos[2].DevMac = "";
    ASSERT_EQ(Graficos.upperBound(), 4u);

    GuardarGraficosNoINI();

    EXPECT_EQ(crudini("GRAPHS", "NG"), "2\n");
    EXPECT_EQ(keysByPython("GRAPHS"),
              "G1_SensorID G1_SensorDesc G1_DevMac G1_Type G1_Unit G2_SensorID G2_SensorDesc G2_DevMac G2_Type "
              "G2_Unit NG\n");
    EXPECT_EQ(crudini("GRAPHS", "G2_SensorDesc"), "Siren\n");
    Graficos.clear();
    CarregarGraficosDoINI();
    EXPECT_EQ(graphsAdded, (std::vector<std::string>{"1 0 0 1 Temp", "1 2 -1 3 Siren"}));
}

TEST_F(StoredLists, NoGraphAddedMeansNoRedraw) {
    // gDevices is empty here, so the one stored graph finds no device and is dropped. The redraw
    // depends on a graph having been added, not on the load having run.
    storeGraph(1, "1", "Temp", "02:4F:53:00:00:02", "0", "0");
    writeStored("0", "1");
    CarregarGraficosDoINI();
    EXPECT_TRUE(graphsAdded.empty());
    EXPECT_EQ(redraws, 0);
}

TEST_F(StoredLists, DeviceNamesWithLineBreaksStayOneValue) {
    addDevice("02:4F:53:00:00:02", "Lab\r\nND=99\n[GRAPHS]", true, true);
    GuardarDispositivosNoINI();
    EXPECT_EQ(crudini("DEVICES", "ND"), "1\n");
    // Each line break character turns into one blank: the CR LF after Lab gives two, the single LF
    // before [GRAPHS] one. Kept as they are, they would put a second ND key and a new section into
    // the file.
    EXPECT_EQ(crudini("DEVICES", "D1_Name"), "Lab  ND=99 [GRAPHS]\n");
    EXPECT_EQ(keysByPython("GRAPHS"), "-\n");
}

}  // namespace
}  // namespace lantrix
