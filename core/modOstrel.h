// The vendor's model codes and their names, for the type column of the device search dialog.
#pragma once

#include <cstdint>
#include <string>

namespace lantrix {

// The model name of a model code ("Halcyr 6823" for 3); an empty text for a code without a name
// (52, a Vessik model, among them).
std::string BuscaDescricaoDeDispositivoPorCodigo(std::int16_t modelCode);

}  // namespace lantrix
