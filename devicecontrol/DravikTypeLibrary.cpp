// The type library BorvaneHwDevices, as late-bound hosts and property browsers read it: the
// control class hwDevice with _hwDevice (the members of its dispatch table) and __hwDevice, the
// empty class clsMain, the enumerations and the display records that cross the interface.
#include "devicecontrol/DravikTypeLibrary.h"

#include "devicecontrol/HwDevice.h"

namespace dravik {

namespace {

using platform::byRef;
using platform::byVal;

// The enumeration values are themselves the dispatch ids. hwDevice::raise makes the same cast when
// it fires an event, so the described id and the fired id agree.
DISPID id(HwDeviceEvent event) { return static_cast<DISPID>(event); }

// The parameter list shared by the six plain mouse events. The two press events pass their
// arguments by value, the move and release events by reference. The order is the one in which the
// default branch of hwDevice::raise fills its arguments, so a change here needs the same change
// there.
std::vector<platform::ParamDesc> pointer(bool byReference) {
    // Chosen once for the whole list, so the four parameters cannot differ in how they are passed.
    const auto arg = byReference ? byRef : byVal;
    // Integer is the 16-bit type and Single the 32-bit float, matching the std::int16_t and float
    // that the control's mouse handlers receive.
    return {arg("Button", "Integer"), arg("Shift", "Integer"), arg("X", "Single"), arg("Y", "Single")};
}

// The fields an input and an output share, in their order.
std::vector<platform::RecordField> itemFields(bool output) {
    // The order describes the layout of the record and has to follow the structure that crosses
    // the interface. Sensors have a list of their own further down, since they carry Max, Min and
    // Hysteresis where these records have AlarmOnIN.
    std::vector<platform::RecordField> fields{{"ID", "String"},         {"BorvaneID", "String"},
                                              {"Name", "String"},       {"Value", "Double"},
                                              {"UnitID", "pTypeUnits"}, {"AlarmOnIN", "pTypeAlarms"},
                                              {"OIDpos", "Integer"}};
    // Appended last, so the seven shared fields keep the same positions in both records: an input
    // has seven fields, an output eight.
    if (output) fields.push_back({"Lock", "Boolean"});
    return fields;
}

}  // namespace

// Builds the description on the first call and returns that same object afterwards. Building it
// calls hwDevice::dispatchTable(), which in turn refers to this function by address. The table has
// to be given the address and not the result: calling typeLibrary() from there would re-enter the
// initialization of the static below while it is still running.
const platform::TypeLibrary& typeLibrary() {
    // The members of _hwDevice come from the dispatch table, so a property added there is
    // described here too. The events are written out by hand, and their parameters must keep the
    // order in which hwDevice::raise and raiseError fill them; in ClickOutputs, for example,
    // Locked stands between Shift and X. Types are referred to by name, so a string such as
    // "pTypeUnits" has to match the enumeration declared later in the chain. The parse result is
    // dereferenced directly, which requires kTypeLibraryId to be a well-formed GUID.
    static const platform::TypeLibrary library(
        platform::TypeLibraryBuilder("BorvaneHwDevices", *platform::Guid::parse(kTypeLibraryId), 1, 0, {})
            .coclass("hwDevice", kHwDeviceClsid, {},
                     {{"_hwDevice"}, {"__hwDevice", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}},
                     TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL)
            .dispatchInterface("_hwDevice", _hwDevice::iid, {}, hwDevice::dispatchTable(),
                               TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE)
            .eventInterface("__hwDevice", __hwDevice::iid, {},
                            {{"Error", id(HwDeviceEvent::Error), {byRef("sErrMsg", "String")}},
                             {"DblSensors", id(HwDeviceEvent::DblSensors), {byRef("IndexTemp", "Integer")}},
                             {"DblOutputs", id(HwDeviceEvent::DblOutputs),
                              {byRef("IndexOutput", "Integer"), byRef("Locked", "Boolean")}},
                             {"DblInputs", id(HwDeviceEvent::DblInputs), {byRef("IndexInput", "Integer")}},
                             {"ClickSensors", id(HwDeviceEvent::ClickSensors),
                              {byRef("IndexS", "Integer"), byRef("Button", "Integer"), byRef("Shift", "Integer"),
                               byRef("X", "Single"), byRef("Y", "Single")}},
                             {"ClickOutputs", id(HwDeviceEvent::ClickOutputs),
                              {byRef("IndexS", "Integer"), byRef("Button", "Integer"), byRef("Shift", "Integer"),
                               byRef("Locked", "Boolean"), byRef("X", "Single"), byRef("Y", "Single")}},
                             {"ClickInputs", id(HwDeviceEvent::ClickInputs),
                              {byRef("IndexS", "Integer"), byRef("Button", "Integer"), byRef("Shift", "Integer"),
                               byRef("X", "Single"), byRef("Y", "Single")}},
                             {"MouseDown", id(HwDeviceEvent::MouseDown), pointer(false)},
                             {"MouseMove", id(HwDeviceEvent::MouseMove), pointer(true)},
                             {"MouseUp", id(HwDeviceEvent::MouseUp), pointer(true)},
                             {"MouseDownMove", id(HwDeviceEvent::MouseDownMove), pointer(false)},
                             {"MouseMoveMove", id(HwDeviceEvent::MouseMoveMove), pointer(true)},
                             {"MouseUpMove", id(HwDeviceEvent::MouseUpMove), pointer(true)},
                             {"MouseDoubleClick", id(HwDeviceEvent::MouseDoubleClick)}},
                            TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE)
            // A public class without members.
            .coclass("clsMain", kClsMainClsid, {}, {{"_clsMain"}})
            .dispatchInterface("_clsMain", kClsMainIid, {}, std::vector<platform::FuncDesc>{},
                               TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE)
            .enumeration("pTypeUnits", {{"Celsius", Celsius},
                                        {"Fahrenheit", Fahrenheit},
                                        {"Kelvin", Kelvin},
                                        {"Percent", Percent},
                                        {"Volt", Volt},
                                        {"Miliamper", Miliamper},
                                        {"Nounit", Nounit},
                                        {"Pulse", Pulse},
                                        {"Switch", Switch},
                                        {"DewPoint", DewPoint},
                                        {"Pressure", Pressure}})
            .enumeration("pTypeAlarms", {{"NoAlarm", NoAlarm}, {"AlarmOff", AlarmOff}, {"AlarmOn", AlarmOn}})
            .enumeration("pHwDevType", {{"hwHalcyr", hwHalcyr}, {"hwTarvos", hwTarvos}, {"hwVessik", hwVessik}})
            .record("hwdSensors", std::nullopt, {},
                    {{"ID", "String"},
                     {"BorvaneID", "String"},
                     {"Name", "String"},
                     {"Value", "Double"},
                     {"UnitID", "pTypeUnits"},
                     {"Max", "Double"},
                     {"Min", "Double"},
                     {"Hysteresis", "Double"},
                     {"OIDpos", "Integer"}})
            .record("hwdInputs", std::nullopt, {}, itemFields(false))
            .record("hwdOutputs", std::nullopt, {}, itemFields(true))
            .record("hwdHalcyr", std::nullopt, {},
                    {{"DeviceIP", "String"},
                     {"Mac", "String"},
                     {"DeviceName", "String"},
                     {"Sensors", "hwdSensors()"},
                     {"Inputs", "hwdInputs()"},
                     {"Outputs", "hwdOutputs()"}}));
    // The static lives until the program ends, so callers may keep the reference and do not own
    // it.
    return library;
}

}  // namespace dravik
