// Ventrel's type information as a late-bound caller reads it from the loaded library: the
// library's name, identity and help text, the three classes with their interfaces and event
// interfaces, each interface's members in slot order with their DISPIDs, kinds of access and
// parameters, the enumerations with their published names, and the item record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deviceaccess/HalLogInterface.h"
#include "deviceaccess/IoXmlInterface.h"
#include "deviceaccess/SnmpTraps.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/tests/PublishedMembers.h"

namespace ventrel::testing {
namespace {

// An interface's members in slot order.
using Member = platform::testing::PublishedMember;

// Each row gives the name, the DISPID, the kind of access and the type; "m" marks a method and
// "gl" a property that can be read and set. The rows follow the slots and not the DISPIDs: MibsDir
// has DISPID 1 but stands third. Both are fixed for callers, so a new member must not disturb the
// existing rows.
constexpr Member kSnmpTraps[] = {
    {"Start", 2, "m", ""}, {"Stop", 3, "m", ""}, {"MibsDir", 1, "gl", "String"}, {"IP", 4, "gl", "String"},
    {"Port", 5, "gl", "Long"}, {"GetStatus", 7, "m", "SnmpTrapsStatusT"},
};

// Order and DISPIDs differ widely here: GetValuesSensor, number 8, follows GetValuesCount, number
// 22. The 25 members reach up to 26 because 25 is not used. The methods show no type of their own,
// since they hand their result back through a RetVal parameter passed by reference, as the
// parameter lists further down show for some of them.
constexpr Member kIoXml[] = {
    {"Open", 1, "m", ""},          {"Close", 2, "m", ""},
    {"GetValuesXml", 3, "m", ""},  {"GetSetupXml", 4, "m", ""},
    {"SetOutput", 5, "m", ""},     {"SetRange", 6, "m", ""},
    {"SetSensName", 7, "m", ""},   {"GetLastError", 9, "m", ""},
    {"IsBinaryInput", 10, "m", ""}, {"IsBinaryOutput", 11, "m", ""},
    {"IsAnalogInput", 12, "m", ""}, {"IP", 14, "gl", "String"},
    {"Port", 18, "gl", "Long"},    {"Username", 19, "gl", "String"},
    {"Password", 20, "gl", "String"}, {"OldVerSupport", 21, "gl", "Long"},
    {"GetValuesCount", 22, "m", ""}, {"GetValuesSensor", 8, "m", ""},
    {"XmlSensorEnumToStr", 15, "m", ""}, {"GetSetupCount", 17, "m", ""},
    {"GetSetupSensor", 23, "m", ""}, {"GetSensor", 16, "m", ""},
    {"GetCount", 24, "m", ""},     {"GetStatus", 26, "m", ""},
    {"SetCalib", 13, "m", ""},
};

// In this interface the slots and the DISPIDs run in step, from 1 to 23.
constexpr Member kHalLog[] = {
    {"Open", 1, "m", ""},         {"Close", 2, "m", ""},           {"Delete", 3, "m", ""},
    {"DeleteAll", 4, "m", ""},    {"GetLogFile", 5, "m", ""},      {"GetLastError", 6, "m", ""},
    {"GetStatus", 7, "m", ""},    {"IP", 8, "gl", "String"},       {"Port", 9, "gl", "Long"},
    {"Csv", 10, "gl", "Long"},    {"Username", 11, "gl", "String"}, {"Password", 12, "gl", "String"},
    {"RecGroup", 13, "gl", "HalLogGroupT"}, {"RecType", 14, "gl", "HalLogTypeT"}, {"WriteToFile", 15, "m", ""},
    {"ReadLnArray", 16, "m", ""}, {"ConvertBin2Csv", 17, "m", ""}, {"ResetLn", 18, "m", ""},
    {"ReadLn", 19, "m", ""},      {"ReadLnStr", 20, "m", ""},      {"ReadRecArray", 21, "m", ""},
    {"LoadFromCsvFile", 22, "m", ""}, {"LoadFromBinFile", 23, "m", ""},
};

// Writes a parameter list as one line of text so that a whole signature can be compared at once. A
// long AId followed by a long RetVal passed by reference becomes "AId Long, RetVal Long&"; a
// member without parameters gives an empty string.
std::string parameters(const platform::FuncDesc& f) {
    std::string text;
    // The text is empty only before the first parameter, so the separator goes in front of each
    // later one and none is left at the end.
    for (const platform::ParamDesc& p : f.params) text += (text.empty() ? "" : ", ") + p.name + " " + p.type + (p.byRef() ? "&" : "");
    return text;
}

class VentrelTypeLibrary : public ::testing::Test {
protected:
    VentrelTypeLibrary() {
        // One class is enough: its object leads to the type library, which describes the other two
        // as well.
        platform::ClassRegistry::process().registerServer(
            {.clsid = clsidHalLog, .progId = progIdHalLog, .description = "HalLog Object", .file = VENTREL_LIBRARY_FILE});
    }
    ~VentrelTypeLibrary() override { platform::ClassRegistry::process().unregisterServer(clsidHalLog); }
};

TEST_F(VentrelTypeLibrary, ALateBoundCallerListsTheClassesAndTheirMembers) {
    // Kept for the whole test. The type information below is reached through plain pointers that
    // own nothing, and the live object is what holds the library they come from.
    const auto log = platform::CreateObject(progIdHalLog);
    const platform::TypeInfo* iface = platform::typeInfoOf(*log);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->name(), "IHalLog");
    EXPECT_EQ(iface->guid(), iidIHalLog);
    EXPECT_EQ(iface->help(), "Dispatch interface for HalLog Object");
    // A dual interface can be called through its slots as well as through Invoke, which is why the
    // slot order is checked along with the DISPIDs.
    EXPECT_NE(iface->flags() & TYPEFLAG_FDUAL, 0);

    const platform::TypeLibrary& library = iface->containingLibrary();
    EXPECT_EQ(library.name(), "Ventrel");
    EXPECT_EQ(library.libid().toString(), "{7A30EBA0-3A78-457D-91AB-1597CA9024A0}");
    EXPECT_EQ(library.majorVersion(), 1);
    EXPECT_EQ(library.minorVersion(), 0);
    // 0x409 is the Windows locale identifier for English (United States).
    EXPECT_EQ(library.lcid(), 0x409u);
    EXPECT_EQ(library.help(), "Ostrel Halcyr and Tarvos ActiveX Library");
    const platform::TypeLibrary* registered = nullptr;
    ASSERT_EQ(LoadRegTypeLib(library.libid(), 1, 0, 0, &registered), S_OK);
    // Compares addresses and not contents: looking the library up by its identifier and version
    // 1.0 has to lead to the same instance that the object's own type information belongs to.
    EXPECT_EQ(registered, &library);

    // One row per class. The members are the tables above turned into text, in the form that
    // listedFunctions gives for the real interface, so a difference in name, number, access, type
    // or order shows up in a single comparison.
    struct Class {
        const char* name;
        platform::CLSID clsid;
        const char* help;
        const char* iface;
        const char* events;
        std::vector<std::string> members;
    } classes[] = {
        {"SnmpTraps", clsidSnmpTraps, "SnmpTraps Object", "ISnmpTraps", "ISnmpTrapsEvents", platform::testing::publishedFunctions(kSnmpTraps)},
        {"IoXml", clsidIoXml, "IoXml Object", "IIoXml", "IIoXmlEvents", platform::testing::publishedFunctions(kIoXml)},
        {"HalLog", clsidHalLog, "HalLog Object", "IHalLog", "IHalLogEvents", platform::testing::publishedFunctions(kHalLog)},
    };
    const auto coclasses = library.typesOfKind(TKIND_COCLASS);
    // An ASSERT, because the loop below indexes three entries. It pairs them with the rows by
    // position, so the order of the classes is tested too.
    ASSERT_EQ(coclasses.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Class& c = classes[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coclasses[i]->name(), c.name) << "the object map's order";
        EXPECT_EQ(coclasses[i]->guid(), c.clsid);
        EXPECT_EQ(coclasses[i]->help(), c.help);
        const platform::TypeInfo* dispatch = coclasses[i]->defaultInterface();
        ASSERT_NE(dispatch, nullptr);
        EXPECT_EQ(dispatch->name(), c.iface);
        // The help text is built from the class's own: "IoXml Object" gives "Dispatch interface
        // for IoXml Object".
        EXPECT_EQ(dispatch->help(), std::string("Dispatch interface for ") + c.help);
        EXPECT_EQ(platform::testing::listedFunctions(*dispatch), c.members);
        // With true the call asks for the default event interface, the one a sink connects to, in
        // place of the one that is called.
        const platform::TypeInfo* events = coclasses[i]->defaultInterface(true);
        ASSERT_NE(events, nullptr);
        EXPECT_EQ(events->name(), c.events);
        EXPECT_EQ(events->help(), std::string("Events interface for ") + c.help);
    }

    const platform::TypeInfo& ioXml = *library.find("IIoXml");
    EXPECT_EQ(ioXml.guid(), iidIIoXml);
    // The member tables do not cover the parameters of the methods, so a few signatures are
    // spelled out. An ampersand marks an argument the caller passes by reference to receive a
    // value; only the index goes in by value here.
    EXPECT_EQ(parameters(*ioXml.findFunc("GetValuesSensor", INVOKE_FUNC)),
              "i Long, AName String&, ADevName String&, AIP String&, AMAC String&, ASensor XmlSensorT&, RetVal Long&");
    EXPECT_EQ(parameters(*ioXml.findFunc("SetRange", INVOKE_FUNC)), "AId Long, AMin Single, AMax Single, RetVal Long&");
    EXPECT_EQ(parameters(*ioXml.findFunc("XmlSensorEnumToStr", INVOKE_FUNC)),
              "ASensor XmlSensorT, AField XmlSensorEnumToStrT, RetVal String&");
    EXPECT_EQ(parameters(*library.find("IHalLog")->findFunc("ReadRecArray", INVOKE_FUNC)),
              "ATime Date&, AType HalLogRecTypeT&, AGroup HalLogRecGroupT&, RetVal Variant&");
    // The one argument passed by value, AGlobal, comes last here, after the four that bring back
    // codes and descriptions.
    EXPECT_EQ(parameters(*library.find("IHalLog")->findFunc("GetLastError", INVOKE_FUNC)),
              "ASdkCode Long&, ASysCode Long&, ASdkDesc String&, ASysDesc String&, AGlobal Long");

    std::vector<std::string> ioEvents;
    for (const platform::FuncDesc& e : library.find("IIoXmlEvents")->funcs())
        ioEvents.push_back(e.name + " " + std::to_string(e.memid) + " (" + parameters(e) + ")");
    // Each event reads as name, DISPID and parameters. The numbers 2 and 5 are not used, and a
    // sink tells the events apart by number, so the gaps must stay. No parameter carries an
    // ampersand: these events only hand values out.
    EXPECT_EQ(ioEvents, (std::vector<std::string>{"OnStatus 1 (AStatusEvent IoXmlStatusEventT, AStatus IoXmlStatusT)",
                                                  "OnValuesXml 3 (ACount Long)",
                                                  "OnSetupXml 4 (AStatus IoXmlStatusT, ACount Long)",
                                                  "OnError 6 (ACode IoXmlErrorT)"}));
    // Index 3 is the fourth argument, the reading that the trap test receives as -18.5; an integer
    // type would lose the fraction.
    EXPECT_EQ(library.find("ISnmpTrapsEvents")->findFunc("OnSensor", INVOKE_FUNC)->params.at(3).type, "Double");
    EXPECT_EQ(library.find("IHalLogEvents")->funcs().size(), 5u);
}

TEST_F(VentrelTypeLibrary, EnumerationsAndTheItemRecordCarryTheirPublishedNames) {
    const auto log = platform::CreateObject(progIdHalLog);
    const platform::TypeLibrary& library = platform::typeInfoOf(*log)->containingLibrary();
    // Each row holds the number of values, and the name and number of the last one. With the first
    // value at 0 and the last one less than the count, a value inserted in the middle moves the
    // end and fails the check. The names in between are not compared.
    struct Enumeration {
        const char* name;
        std::size_t count;
        const char* last;
        std::int32_t lastValue;
    } enumerations[] = {
        {"SnmpTrapsStatusT", 5, "SNMPTRAPS_STATUS_ERROR", 4},
        {"SnmpTrapsCodeT", 5, "SNMPTRAPS_CODE_NONE", 4},
        {"SnmpTrapsAgentTypeT", 2, "SNMPTRAPS_AGENT_LINKUP", 1},
        {"SnmpTrapsAlarmDescT", 4, "SNMPTRAPS_DESC_UNKNOWN", 3},
        {"SnmpTrapsSensStateT", 5, "SNMPTRAPS_SENS_STATE_UNKNOWN", 4},
        {"SnmpTrapsUnitT", 10, "SNMPTRAPS_UNIT_UNKNOWN", 9},
        {"IoXmlStatusT", 9, "IOXML_STATUS_SET_CALIB", 8},
        {"IoXmlErrorT", 9, "IOXML_ERROR_SET_CALIB", 8},
        {"IoXmlStatusEventT", 4, "IOXML_STATUS_EVENT_CONNECT", 3},
        {"XmlFamilyT", 3, "FAMILY_UNKNOWN", 2},
        {"XmlVersionT", 4, "XMLVER_UNKNOWN", 3},
        {"XmlSensorUnitsT", 11, "UNITS_KPASCAL", 10},
        {"XmlSensorStateT", 6, "STATE_UNKNOWN_", 5},
        {"XmlSensorModeT", 6, "MODE_UNKNOWN", 5},
        {"XmlSensorTypeT", 9, "TYPE_UNKNOWN", 8},
        {"XmlSensorAlarmT", 7, "ALARM_UNKNOWN", 6},
        {"XmlSensorEnumToStrT", 14, "XMLE2S_CALIB", 13},
        {"HalLogGroupT", 5, "HALLOG_GROUP_OUTPUTS", 4},
        {"HalLogTypeT", 3, "HALLOG_TYPE_ALARM", 2},
        {"HalLogStatusEventT", 4, "HALLOG_STATUS_EVENT_CONNECT", 3},
        {"HalLogStatusT", 6, "HALLOG_STATUS_DELETE_ALL", 5},
        {"HalLogErrorT", 9, "HALLOG_ERROR_CONV_BIN2CSV", 8},
        {"HalLogRecTypeT", 2, "HALLOG_REC_TYPE_ALARM", 1},
        {"HalLogRecGroupT", 3, "HALLOG_REC_GROUP_OUTPUT", 2},
    };
    // Catches an enumeration that was added to the library without a row here, which the loop
    // alone would not notice.
    EXPECT_EQ(library.typesOfKind(TKIND_ENUM).size(), std::size(enumerations));
    for (const Enumeration& e : enumerations) {
        SCOPED_TRACE(e.name);
        const platform::TypeInfo* found = library.find(e.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->kind(), TKIND_ENUM);
        // Must stop the test on a mismatch, because back() and front() below are undefined for an
        // empty list.
        ASSERT_EQ(found->vars().size(), e.count);
        EXPECT_EQ(found->vars().back().name, e.last);
        EXPECT_EQ(found->vars().back().value, e.lastValue);
        EXPECT_EQ(found->vars().front().value, 0);
    }
    // Looks up by number and expects the name, a sample from the middle of an enumeration, which
    // the loop does not cover.
    EXPECT_EQ(library.find("IoXmlStatusT")->findValue(5)->name, "IOXML_STATUS_SET_OUTPUT");

    const platform::TypeInfo* record = library.find("XmlSensorT");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind(), TKIND_RECORD);
    std::vector<std::string> fields;
    for (const platform::VarDesc& v : record->vars()) fields.push_back(v.name + " " + v.type);
    // This is the record that GetValuesSensor fills through its ASensor argument. The order of the
    // fields sets the layout of the record, so moving one, or changing a Single to a Double, would
    // break callers that were built against it even if the names stayed the same.
    EXPECT_EQ(fields, (std::vector<std::string>{"Family XmlFamilyT", "Port Long", "Id Long", "Value Single",
                                                "Units XmlSensorUnitsT", "Min Single", "Max Single", "Hyst Single",
                                                "Counter Long", "SensType XmlSensorTypeT", "Alarm XmlSensorAlarmT",
                                                "State XmlSensorStateT", "Time Long", "XmlVer XmlVersionT",
                                                "Mode XmlSensorModeT", "Calib Single"}));
}

}  // namespace
}  // namespace ventrel::testing
