// The samples of a shown graph and how a graph is plotted.
//
// The graph feed (GraphFeed.h) hands each reading of a graphed sensor to AdicionarValorAoGrafico
// and each state of a graphed input or output to AdicionarValorAoGraficoIO. Both move the graph's
// time window to end now, drop the samples that have left it except the newest one before it
// (which keeps the line entering the window), append the new sample and take the names that came
// with it; a sensor append also works out the value axis. Appending draws nothing:
// the main window's RedrawGraficos plots every graph into its graph control with PlotarGrafico.
//
// Samples older than the window leave whatever the poll interval: when no sample lies inside
// the window, only the newest old one stays beside the new one, so a buffer never grows beyond
// the window's samples plus one.
//
// Failures (an index outside Graficos, a failing graph control call) end the procedure silently;
// what was changed before stays. User-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/GraphList.h"
#include "platform/com/Dispatch.h"
#include "platform/runtime/OleDate.h"

namespace lantrix {

// Records one sensor reading in graph `indice` (1..upper bound of Graficos).
void AdicionarValorAoGrafico(std::int16_t indice, const std::string& item, const std::string& dispositivo,
                             double valor, double max, double min, platform::OleDate momento,
                             platform::OleDate janela);
// Records one input or output state code (0, 1 or 2) in graph `indice`; `segundo` is kept as
// the sample's Max.
void AdicionarValorAoGraficoIO(std::int16_t indice, const std::string& item, const std::string& dispositivo,
                               std::int32_t estado, std::int32_t segundo, platform::OleDate momento,
                               platform::OleDate janela);

// The value axis of a sensor graph over its samples: the extremes of values and limits with a
// quarter of the larger magnitude as margin; a bound at 999.9 or -999.9 stays as it is.
// Samples without a reading (-999.9, shown as such on the device) are left out here and in the
// plot, so they squeeze neither the readings nor the limit lines; with none but those, the axis
// keeps its bounds.
void CalcularEscala(tGrafico& grafico);

// The caption's unit text for a unit code ("(ºC)" for "0" ...); empty for codes without one.
std::string TextoUnidade(const std::string& unit);
// The caption of a graph: item name, " - ", the device name in double quotes, and for sensor
// graphs a space and the unit text.
std::string LegendaGrafico(const tGrafico& grafico);

// Rebuilds the plot of `grafico` in `controlo` (the graph control's members): its series, its
// caption (written only when it changed) and its axis ranges; `intervalo` is the graph interval.
void PlotarGrafico(const tGrafico& grafico, platform::IDispatch& controlo, platform::OleDate intervalo);

// The graph control `controlo` is going (unloaded, or its form is): PlotarGrafico forgets what
// it gave it, so that a control made later at the same address is plotted anew.
void EsquecerControloDoGrafico(const platform::IDispatch& controlo);

}  // namespace lantrix
