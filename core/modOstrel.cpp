// The model-name table (see modOstrel.h).
#include "core/modOstrel.h"

#include <array>
#include <string_view>
#include <utility>

namespace lantrix {
namespace {

// The size is written out: a thirteenth row needs the 12 raised or the table does not compile, and
// a size too large would add rows with code 0 and an empty name.
constexpr std::array<std::pair<std::int16_t, std::string_view>, 12> kModelNames{{
    {2, "Tarvos"},
    {3, "Halcyr 6823"},
    {4, "Halcyr 7816"},
    {10, "Halcyr 6934"},
    {11, "Halcyr 8417"},
    {12, "Halcyr 8439"},
    {13, "Halcyr 8451"},
    {14, "Halcyr 8473"},
    {15, "Tarvos Pocket"},
    {24, "Halcyr 8620"},
    {26, "Halcyr 9318"},
    {33, "Zerak-Vessik"},
}};

}  // namespace

std::string BuscaDescricaoDeDispositivoPorCodigo(std::int16_t modelCode) {
    // The first match wins, so row order is free while the codes stay distinct.
    for (const auto& [code, name] : kModelNames)
        if (code == modelCode) return std::string(name);
    return {};
}

}  // namespace lantrix
