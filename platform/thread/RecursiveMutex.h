// The re-entrant lock of the vendor engines (a critical section on the desktop platform): the
// owning thread may lock it again and unlocks it as often. The standard library's recursive
// mutex is exactly that; this name says where the engines' lock comes from.
#pragma once

#include <mutex>

namespace platform {
using RecursiveMutex = std::recursive_mutex;
}  // namespace platform
