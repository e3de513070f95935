// The empty implementation of the callback interface.
#include "httpclient/BQsockEvents.h"

#include "httpclient/NerithTypeLibrary.h"

namespace nerith {
namespace {

// Answers the three callback members by doing nothing: the table below routes each of their
// DISPIDs to this one handler, which reads no argument and returns an empty Variant, so a call
// succeeds whatever it carries.
platform::Variant ignore(BQsockEvents&, std::span<platform::Variant>) { return {}; }

}  // namespace

// The parameter lists keep the order in which BQsock::onCompletion fills its argument arrays, five
// for ErrorR and eight for the other two; change both sides together.
const platform::DispatchTable<BQsockEvents>& BQsockEvents::dispatchTable() {
    // The arguments of Downloaded, and of PostResponse, which has the same.
    const std::vector<platform::ParamNote> delivered = {
        {"sData", "String"},         {"sFilePath", "String"}, {"sSize", "String"}, {"sSizeUnit", "String"},
        {"sTransferRate", "String"}, {"lElapsedTime", "Long"}, {"ID", "Long"},     {"Index", "Long"}};
    // Built on the first call only; later calls return the same object.
    static const auto table =
        platform::DispatchTable<BQsockEvents>("Nerith.BQsockEvents", &typeLibrary)
            .method("ErrorR", dispid::ErrorR, ignore)
            .as("")
            .params({{"iError", "Long"},
                     {"POST", "Boolean"},
                     {"ID", "Long"},
                     {"Index", "Long"},
                     {"sDescription", "String", {}, PARAMFLAG_FOPT | PARAMFLAG_FOUT}})
            .method("Downloaded", dispid::Downloaded, ignore)
            .as("")
            .params(delivered)
            .method("PostResponse", dispid::PostResponse, ignore)
            .as("")
            .params(delivered);
    return table;
}

}  // namespace nerith
