// The poll scheduler's times (see PollScheduler.h).
#include "core/PollScheduler.h"

namespace lantrix {

platform::OleDate gdatIntervaloSNMP = 0;
platform::OleDate gdatUltimoPedidoSNMP = 0;

}  // namespace lantrix
