// The shared library Ventrel as an in-process component server: its module with the object map
// (loading the library makes "Ventrel.SnmpTraps", "Ventrel.IoXml" and "Ventrel.HalLog" creatable
// by name) with its type library, the four server entry points, and the orderly end of its
// function families when the library unloads.
#include "deviceaccess/HalLog.h"
#include "deviceaccess/IoXml.h"
#include "deviceaccess/QvPld.h"
#include "deviceaccess/QvSnmp.h"
#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/SnmpTrapReceiver.h"
#include "deviceaccess/SnmpTraps.h"
#include "deviceaccess/VentrelTypeLibrary.h"
#include "deviceaccess/common/QvThreads.h"
#include "platform/base/Export.h"
#include "platform/com/ComModule.h"

namespace ventrel {
namespace {

platform::ComModule& module() {
    static platform::ComModule instance(
        {{clsidSnmpTraps, progIdSnmpTraps, "SnmpTraps Object", "Apartment",
          [] { return platform::unknownOf(platform::makeObject<TSnmpTrapsImpl>(&module())); }},
         {clsidIoXml, progIdIoXml, "IoXml Object", "Apartment",
          [] { return platform::unknownOf(platform::makeObject<TIoXmlImpl>(&module())); }},
         {clsidHalLog, progIdHalLog, "HalLog Object", "Apartment",
          [] { return platform::unknownOf(platform::makeObject<THalLogImpl>(&module())); }}},
        "1.0", libidVentrel, &typeLibrary);
    return instance;
}

// Built when the library loads, after the module; ends before it. Its end shuts every function
// family down whatever callers still hold it, so no thread of the library runs on once its code
// is unmapped: each family's count goes to 0 and its last uninit stops and joins its threads.
struct LibraryLifetime {
    LibraryLifetime() { module(); }
    ~LibraryLifetime() {
        // The XML engine: its modules closed, their workers and the watcher joined.
        qvxml_count_ref2zero();
        qvxml_uninit();
        qvxml_free_tables();
        // The trap receiver; also a receiver that a caller started without qvsnmp_init.
        qvsnmp_count_ref2zero();
        qvsnmp_uninit();
        qvsnmp_trap_recv_destroy();
        joinStoppedReceivers(QV_THREAD_JOIN_MS);
        // The device logs: their modules closed, their workers joined.
        qvpld_count_ref2zero();
        qvpld_uninit();
    }
};
const LibraryLifetime lifetime;

}  // namespace
}  // namespace ventrel

extern "C" {

LANTRIX_EXPORT HRESULT DllCanUnloadNow() { return ventrel::module().DllCanUnloadNow(); }

LANTRIX_EXPORT HRESULT DllGetClassObject(const platform::CLSID& clsid, const platform::IID& riid, void** object) {
    return ventrel::module().DllGetClassObject(clsid, riid, object);
}

LANTRIX_EXPORT HRESULT DllRegisterServer() {
    return ventrel::module().DllRegisterServer(platform::modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

LANTRIX_EXPORT HRESULT DllUnregisterServer() { return ventrel::module().DllUnregisterServer(); }

}  // extern "C"
