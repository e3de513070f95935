#include "httpclient/NerithTypeLibrary.h"

#include "httpclient/BQsock.h"
#include "httpclient/BQsockEvents.h"

namespace nerith {

const platform::TypeLibrary& typeLibrary() {
    static const platform::TypeLibrary library(
        platform::TypeLibraryBuilder("Nerith", libidNerith, 1, 3, "Borvane Socket Control v1.3.0")
            .coclass("BQsock", clsidBQsock, {}, {{"_BQsock"}})
            .dispatchInterface("_BQsock", iidBQsock, {}, BQsock::dispatchTable(),
                               TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE)
            // The owner implements the callback interface; the library's own class answers it with
            // empty members and is not made by name.
            .coclass("BQsockEvents", {}, {}, {{"_BQsockEvents"}}, 0)
            .dispatchInterface("_BQsockEvents", iidBQsockEvents, {}, BQsockEvents::dispatchTable(),
                               TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE)
            .enumeration("BQSState", {{"CLOSED", CLOSED}, {"OPENED", OPENED}}));
    return library;
}

}  // namespace nerith
