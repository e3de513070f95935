// What the main window's load reads from the settings file and how it checks it.
//
// The load (frmMain) takes the caption, the request interval, the graph window and the SNMP port
// from here; the splitter position is PanelLayout.h's. Every value is read from section "DEF" of
// the settings file named after the program, with a default, and checked before it is used:
//
//   | key             | used when                         | otherwise  |
//   |-----------------|-----------------------------------|------------|
//   | "SNMPrequest"   | a time of day ("0:00:05")         | 5 seconds  |
//   | "GraphInterval" | a time of day                     | 30 seconds |
//   | "SNMPport"      | a number from 1 to 65535          | 161        |
//
// The device search dialog writes the three keys when it closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/OleDate.h"

namespace lantrix {

inline constexpr std::string_view kSeccaoDefinicoes = "DEF";

// "Lantrix  v" (two blanks) and the program's major, minor and revision numbers joined by ".".
std::string TituloJanelaPrincipal();

// Whether an interval is a time of day: from 0:00:00 to under a day. A date ("2024-01-01") or a
// day and a time ("1899-12-31 0:00:05") is none, though IsDate takes both: as an interval it
// would be years or a day and more.
bool eHoraDoDia(platform::OleDate intervalo);

// A time text as the load takes it: its value when IsDate accepts it and it is a time of day,
// otherwise `fallback`.
platform::OleDate intervaloDeTexto(std::string_view text, std::string_view fallback);

// The defaults of the two intervals.
platform::OleDate intervaloSNMPPorOmissao();
platform::OleDate intervaloGraficoPorOmissao();

// SNMPrequest (default "0:00:05") and GraphInterval (default "0:00:30").
platform::OleDate LerIntervaloSNMP();
platform::OleDate LerIntervaloGrafico();

// A port text as the load takes it: its value when it is a number that rounds to 1..65535,
// otherwise 161.
std::uint16_t portaDeTexto(std::string_view text);

// SNMPport (default "161").
std::uint16_t LerPortaSNMP();

}  // namespace lantrix
