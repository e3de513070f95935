// The type library of Lorvik, as late-bound callers and property browsers read it: the class
// Udps with its interface IUdps (the members of TUdpsImpl's dispatch table), its events and the
// two enumerations, with the library's help texts.
#include "lansetup/TUdpsImpl.h"

namespace lorvik {

const platform::TypeLibrary& typeLibrary() {
    static const platform::TypeLibrary library(
        platform::TypeLibraryBuilder("Lorvik", libidLorvik, typeLibraryMajor, typeLibraryMinor,
                                     "Ostrel UDP Setup ActiveX Library")
            .coclass("Udps", clsidUdps, "UdpSetup Object",
                     {{"IUdps"}, {"IUdpsEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}})
            .dispatchInterface("IUdps", iidIUdps, "Dispatch interface for UdpSetup Object", TUdpsImpl::dispatchTable(),
                               TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)
            .eventInterface("IUdpsEvents", iidIUdpsEvents, "Events interface for UdpSetup Object",
                            {{"OnSearch", dispid::OnSearch},
                             {"OnSearching", dispid::OnSearching},
                             {"OnSetupRunning", dispid::OnSetupRunning},
                             {"OnSetup", dispid::OnSetup},
                             {"OnError", dispid::OnError, {platform::byVal("Code", "UdpsErrorT")}}})
            .enumeration("UdpsErrorT", guidUdpsErrorT, {},
                         {{"UDPS_ERROR_SEARCH", UDPS_ERROR_SEARCH}, {"UDPS_ERROR_SETUP", UDPS_ERROR_SETUP}})
            .enumeration("UdpsStatusT", guidUdpsStatusT, {},
                         {{"UDPS_STATUS_READY", UDPS_STATUS_READY},
                          {"UDPS_STATUS_SEARCH", UDPS_STATUS_SEARCH},
                          {"UDPS_STATUS_SETUP", UDPS_STATUS_SETUP}}));
    return library;
}

}  // namespace lorvik
