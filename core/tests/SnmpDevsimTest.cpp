#include "core/SnmpWalk.h"
