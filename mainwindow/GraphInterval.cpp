// The graphs' time window (see GraphInterval.h).
#include "mainwindow/GraphInterval.h"

namespace lantrix {

platform::OleDate gdatIntervaloGrafico = 0;

}  // namespace lantrix
