// What the device search dialog keeps in the settings file beside the three keys it writes when
// it closes, and how it writes and checks those values.
//
//   | key (section DEF) | meaning                                   | default                       |
//   |-------------------|-------------------------------------------|-------------------------------|
//   | "MakerURL"        | the page the dialog's logo opens           | "http://www.borvane.example/" |
//
// The web page opener opens only plain http addresses (platform/controls/WebPageOpener.h), so
// a setting can never make the logo run anything else.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/OleDate.h"

namespace lantrix {

inline constexpr std::string_view kEnderecoDoFabricantePorOmissao = "http://www.borvane.example/";

// The maker's web address: MakerURL, or the default when the key is missing or empty.
std::string EnderecoDoFabricante();

// An interval as the settings file keeps it: its time of day, "0:00:05", whatever the locale.
std::string textoDeIntervalo(platform::OleDate intervalo);

// Whether the port box may keep this text: digits only, a value from 1 to 65535 (a port is
// 16-bit).
bool portaValida(std::string_view texto);

}  // namespace lantrix
