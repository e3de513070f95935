// The device list: slots, positions, re-use of freed slots, look-ups, and the Vessik limits.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/DeviceModel.h"
#include "core/modOstrel.h"

namespace lantrix {
namespace {

// Fixture around two globals, the device list gDevices and the limits table gMaxMinVessik, which
// the functions under test read and change directly. Devices go in through
// AdicionarNovoDispositivo, with its last argument telling a device of the settings file from one
// the search found, and are looked up by MAC with VerificarSeJaExisteNaLista. Positions start at
// 1, so 0 as an answer means "not in the list". An empty MAC marks a slot as free.
class DeviceList : public ::testing::Test {
protected:
    void SetUp() override {
        gDevices.clear();
        gMaxMinVessik.clear();
    }
    // Clears the same globals again, so that nothing stays behind for other tests run in the same
    // process.
    void TearDown() override { SetUp(); }

    // A device as the search dialog adds it (not from the settings file).
    static void addFound(const std::string& mac, bool aut = true) {
        // The last two arguments are the arms (true) and "from the settings file" (false). Top is
        // 100 and Left 200, the values the position test later expects on entries it did not move.
        AdicionarNovoDispositivo("10.0.0.9", mac, 80, "10.0.0.1", "255.255.255.0", 3, "Dev " + mac, "3.2", aut,
                                 true, 100, 200, true, false);
    }
    static void addFromSettings(const std::string& mac, bool arms) {
        AdicionarNovoDispositivo("10.0.0.8", mac, 8080, "", "", 2, "Stored", "1.0", false, true, 10, 20, arms, true);
    }
    // What the search dialog does to a device that is not selected when it closes.
    static void freeSlot(std::size_t position) {
        // Only these five fields are emptied. The others, Arms among them, stay as they were,
        // which ArmsComeOnlyFromTheSettingsFile depends on.
        tDispositivo& device = gDevices[position];
        device.MAC.clear();
        device.IP.clear();
        device.Sensores.clear();
        device.Entradas.clear();
        device.Saidas.clear();
    }

    // Catches the failures that AdicionarNovoDispositivo reports rather than throws.
    testing::ReportRecorder recorder;
};

TEST_F(DeviceList, StartsWithPositionZeroOnly) {
    EXPECT_EQ(gDevices.upperBound(), 0u);
    EXPECT_EQ(VerificarSeJaExisteNaLista("00:0A:59:00:00:01"), 0);
}

TEST_F(DeviceList, FirstDeviceGoesToPositionOneWithEveryField) {
    // There is no argument for Remoto: it comes out true below because Aut is given as false. The
    // next "true" is Activo, then come Top and Left, where a negative value such as -15 is kept as
    // it is.
    AdicionarNovoDispositivo("192.168.1.20", "00:0A:59:00:00:01", 81, "192.168.1.1", "255.255.255.0", 33,
                             "Cold room", "4.1", false, true, -15, 30, true, true);
    ASSERT_EQ(gDevices.upperBound(), 1u);
    const tDispositivo& d = gDevices[1];
    EXPECT_EQ(d.IP, "192.168.1.20");
    EXPECT_EQ(d.MAC, "00:0A:59:00:00:01");
    EXPECT_EQ(d.Porta, 81);
    EXPECT_EQ(d.Gateway, "192.168.1.1");
    EXPECT_EQ(d.IPmask, "255.255.255.0");
    EXPECT_EQ(d.TipoDispositivo, 33);
    EXPECT_EQ(d.Nome, "Cold room");
    EXPECT_EQ(d.Firmware, "4.1");
    EXPECT_FALSE(d.Aut);
    EXPECT_TRUE(d.Remoto);
    EXPECT_TRUE(d.Activo);
    EXPECT_EQ(d.Top, -15);
    EXPECT_EQ(d.Left, 30);
    EXPECT_TRUE(d.Arms);
    EXPECT_TRUE(d.Sensores.holdsNothing());
    EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(DeviceList, FreedSlotIsReusedAndTheListKeepsItsLength) {
    addFound("A");
    addFound("B");
    addFound("C");
    // resize takes the highest position and not a count from zero, so after resize(3) position 3
    // can be used.
    gDevices[2].Sensores.resize(3);
    gDevices[2].Sensores[3].Valor = 21.5;
    gDevices[2].Entradas.resize(1);
    freeSlot(2);
    gDevices[2].Sensores.resize(2);  // leftovers that the new occupant must not see

    // "D" takes the free position 2 instead of growing the list, so the upper bound stays 3 and
    // "A" and "C" keep their places.
    addFound("D");
    EXPECT_EQ(gDevices.upperBound(), 3u);
    EXPECT_EQ(VerificarSeJaExisteNaLista("D"), 2);
    EXPECT_TRUE(gDevices[2].Sensores.holdsNothing());
    EXPECT_TRUE(gDevices[2].Entradas.holdsNothing());
    EXPECT_EQ(VerificarSeJaExisteNaLista("A"), 1);
    EXPECT_EQ(VerificarSeJaExisteNaLista("C"), 3);

    // No slot is free any more, so this one grows the list to 4.
    addFound("E");
    EXPECT_EQ(VerificarSeJaExisteNaLista("E"), 4);
}

TEST_F(DeviceList, ArmsComeOnlyFromTheSettingsFile) {
    addFromSettings("A", true);
    EXPECT_TRUE(gDevices[1].Arms);
    freeSlot(1);
    // Slot 1 still holds Arms = true from "A". The arms argument (false) is ignored because the
    // last argument says that the device does not come from the settings file.
    AdicionarNovoDispositivo("10.0.0.9", "B", 80, "", "", 3, "B", "1", true, true, 0, 0, false, false);
    EXPECT_TRUE(gDevices[1].Arms) << "a device from the search keeps what the slot held";
    freeSlot(1);
    addFromSettings("C", false);
    EXPECT_FALSE(gDevices[1].Arms);

    // Slot 1 is taken by "C", so "D" gets a new slot 2, and its arms argument (true) is ignored in
    // the same way.
    AdicionarNovoDispositivo("10.0.0.9", "D", 80, "", "", 3, "D", "1", true, true, 0, 0, true, false);
    EXPECT_FALSE(gDevices[2].Arms) << "a new slot starts without arms";
}

TEST_F(DeviceList, RemotoIsTheOppositeOfAut) {
    addFound("A", true);
    addFound("B", false);
    EXPECT_TRUE(gDevices[1].Aut);
    EXPECT_FALSE(gDevices[1].Remoto);
    EXPECT_FALSE(gDevices[2].Aut);
    EXPECT_TRUE(gDevices[2].Remoto);
}

TEST_F(DeviceList, AddingDoesNotLookForTheSameMac) {
    // Duplicates are the caller's concern: who wants one entry for each MAC has to look it up
    // before adding. With two entries the lookup gives the lower position.
    addFound("A");
    addFound("A");
    EXPECT_EQ(gDevices.upperBound(), 2u);
    EXPECT_EQ(VerificarSeJaExisteNaLista("A"), 1);
}

// One device, however its MAC is written; blanks are not trimmed.
TEST_F(DeviceList, LookupIgnoresLetterCaseAndTheSeparatorButNotBlanks) {
    addFound("00:0a:59:00:00:01");
    addFound("B");
    // Leaves an entry with an empty MAC in the list, so the "empty" and blank cases below would
    // give 2 if the lookup compared them with a free slot.
    freeSlot(2);
    EXPECT_EQ(gDevices[1].MAC, "00:0A:59:00:00:01") << "the list keeps upper case and \":\"";
    const struct {
        const char* name;
        const char* mac;
        std::int16_t position;
    } cases[] = {
        {"as stored", "00:0A:59:00:00:01", 1},
        {"lower case", "00:0a:59:00:00:01", 1},
        {"dashes", "00-0A-59-00-00-01", 1},
        {"mixed", "00-0a:59-00:00-01", 1},
        {"another device", "00:0A:59:00:00:02", 0},
        {"a leading blank", " 00:0a:59:00:00:01", 0},
        {"a shorter text", "00:0A:59:00:00", 0},
        {"blanks: not the free slot", "   ", 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VerificarSeJaExisteNaLista(c.mac), c.position) << c.name;
    EXPECT_TRUE(MesmoMAC("aa-bb", "AA:BB"));
    EXPECT_FALSE(MesmoMAC("AA:BB", "AA.BB")) << "only \":\" and \"-\" are the same separator";
}

TEST_F(DeviceList, PositionIsStoredInTheFirstEntryWithTheMac) {
    addFound("A");
    addFound("B");
    addFound("B");
    // "B" stands at positions 2 and 3, and only 2 moves; 3 keeps the Top of 100 from addFound. An
    // unknown MAC such as "Z" changes nothing and raises no error.
    GuardarPosicaoDispositivo("B", 450, -30);
    EXPECT_EQ(gDevices[2].Top, 450);
    EXPECT_EQ(gDevices[2].Left, -30);
    EXPECT_EQ(gDevices[3].Top, 100);
    GuardarPosicaoDispositivo("Z", 1, 1);
    EXPECT_EQ(gDevices[1].Top, 100);
}

TEST_F(DeviceList, FullListReportsTheFailure) {
    gDevices.resize(kMaxDevices);
    // Each slot needs some MAC, or the add below would take a free one and not fail.
    for (tDispositivo& d : gDevices) d.MAC = "x";
    addFound("one too many");
    EXPECT_EQ(gDevices.upperBound(), kMaxDevices);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].operation, "frmMain.AdicionarNovoDispositivo");
    EXPECT_EQ(recorder.reports[0].number, platform::vberr::Overflow);

    // A full list accepts a device again once a slot is freed, here the very last position.
    gDevices[kMaxDevices].MAC.clear();
    addFound("last");
    EXPECT_EQ(VerificarSeJaExisteNaLista("last"), static_cast<std::int16_t>(kMaxDevices));
}

TEST_F(DeviceList, VessikLimitsComeFromTheTableOrTheDefaults) {
    // grow() adds an entry at the end and returns it; the values are MAC, sensor, maximum and
    // minimum. The third entry repeats the first one's MAC and sensor, and the first match wins:
    // the answer is 30.5 and not 99.
    gMaxMinVessik.grow() = {"M1", "2", 30.5, -5.0};
    gMaxMinVessik.grow() = {"M2", "2", 80.0, 10.0};
    gMaxMinVessik.grow() = {"M1", "2", 99.0, 99.0};
    EXPECT_EQ(BuscarMaxMinSensorVessik("M1", "2", true), 30.5);
    EXPECT_EQ(BuscarMaxMinSensorVessik("M1", "2", false), -5.0);
    EXPECT_EQ(BuscarMaxMinSensorVessik("M2", "2", false), 10.0);
    // Without an entry for the sensor the defaults are 999.9 and -999.9, a range wide enough to
    // stand for "no limit set".
    EXPECT_EQ(BuscarMaxMinSensorVessik("M1", "3", true), 999.9);
    EXPECT_EQ(BuscarMaxMinSensorVessik("M1", "3", false), -999.9);
    EXPECT_EQ(BuscarMaxMinSensorVessik("m1", "2", true), 30.5) << "the MAC's letter case does not matter";
}

// A second reading of a Vessik device replaces its limits; a device never has more entries
// than its 42 sensors, and its MAC is kept in the list's form.
TEST_F(DeviceList, VessikLimitsAreReplacedAndBounded) {
    AdicionarMaxMinVessik("02:4f:53:00:00:25", "1", 25, 10);
    AdicionarMaxMinVessik("02:4F:53:00:00:26", "1", 50, 0);
    // The same device as in the first call, written with dashes: its entry at position 1 goes from
    // 25 and 10 to 26 and 11, and no third entry appears.
    AdicionarMaxMinVessik("02-4F-53-00-00-25", "1", 26, 11);
    ASSERT_EQ(gMaxMinVessik.upperBound(), 2u);
    EXPECT_EQ(gMaxMinVessik[1].MAC, "02:4F:53:00:00:25");
    EXPECT_EQ(gMaxMinVessik[1].Max, 26);
    EXPECT_EQ(gMaxMinVessik[1].Min, 11);

    // Sensor "1" is already there, so these 59 calls would bring the device to 60 entries; those
    // beyond the bound are dropped without an error. The other device's entry is not counted.
    for (int id = 2; id <= 60; ++id) AdicionarMaxMinVessik("02:4F:53:00:00:25", std::to_string(id), 1, 0);
    std::size_t entries = 0;
    for (const tMaxMinVessik& limits : gMaxMinVessik)
        if (limits.MAC == "02:4F:53:00:00:25") ++entries;
    EXPECT_EQ(entries, kMaximoSensoresVessik);
    AdicionarMaxMinVessik("02:4F:53:00:00:25", "1", 27, 12);
    EXPECT_EQ(gMaxMinVessik[1].Max, 27) << "a known sensor is still replaced";
}

TEST_F(DeviceList, ClosedGapsKeepTheOrderOfTheRest) {
    for (const char* mac : {"A", "B", "C", "D"}) gMaxMinVessik.grow().MAC = mac;
    // Positions close up at once: after "B" goes, "C" is at 2 and "D" at 3, so the second erase
    // removes "D".
    gMaxMinVessik.erase(2);
    gMaxMinVessik.erase(3);
    ASSERT_EQ(gMaxMinVessik.upperBound(), 2u);
    EXPECT_EQ(gMaxMinVessik[1].MAC, "A");
    EXPECT_EQ(gMaxMinVessik[2].MAC, "C");
    // Position 0 cannot be erased, and reading beyond the upper bound throws instead of growing
    // the table.
    EXPECT_THROW(gMaxMinVessik.erase(0), std::out_of_range);
    EXPECT_THROW(gMaxMinVessik[3], std::out_of_range);
}

struct ModelNameCase {
    std::int16_t code;
    const char* name;
};

// The vendor's model codes and names written out by hand: an independent check of the table the
// code holds, so that a mistyped name or code there shows here.
TEST(ModelNames, TableAndCodesWithoutAName) {
    const ModelNameCase cases[] = {
        {2, "Tarvos"},          {3, "Halcyr 6823"},  {4, "Halcyr 7816"},  {10, "Halcyr 6934"},
        {11, "Halcyr 8417"},    {12, "Halcyr 8439"}, {13, "Halcyr 8451"}, {14, "Halcyr 8473"},
        {15, "Tarvos Pocket"},  {24, "Halcyr 8620"}, {26, "Halcyr 9318"}, {33, "Zerak-Vessik"},
        {52, ""},               {0, ""},             {1, ""},             {5, ""},
        {-1, ""},               {32767, ""},
    };
    // A code without a name, the negative one and the largest 16-bit value included, gives an
    // empty text and not an error.
    for (const ModelNameCase& c : cases) EXPECT_EQ(BuscaDescricaoDeDispositivoPorCodigo(c.code), c.name) << c.code;
}

}  // namespace
}  // namespace lantrix
