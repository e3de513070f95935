// The library Dravik: loading it makes the classes of the type library BorvaneHwDevices
// creatable by their names, the device control "BorvaneHwDevices.hwDevice" and the empty class
// "BorvaneHwDevices.clsMain".
#include "devicecontrol/DravikTypeLibrary.h"
#include "devicecontrol/HwDevice.h"
#include "platform/com/ComModule.h"

namespace dravik {
namespace {

// A public class without members.
class IclsMain : public platform::IDispatch {
public:
    static constexpr platform::IID iid = kClsMainIid;
    using Base = platform::IDispatch;
};

class clsMain final : public platform::DispatchObject<clsMain, IclsMain> {
public:
    static const platform::DispatchTable<clsMain>& dispatchTable() {
        static const platform::DispatchTable<clsMain> table{std::string(kClsMainProgId)};  // no members
        return table;
    }
};

platform::ComModule module({{kHwDeviceClsid, std::string(kHwDeviceProgId), "hwDevice Control", "Apartment",
                             [] { return platform::unknownOf(platform::makeObject<hwDevice>()); }},
                            {kClsMainClsid, std::string(kClsMainProgId), "clsMain Object", "Apartment",
                             [] { return platform::unknownOf(platform::makeObject<clsMain>()); }}},
                           "1.0", std::string(kTypeLibraryId), &typeLibrary);

}  // namespace
}  // namespace dravik
