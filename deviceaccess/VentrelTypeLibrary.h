// The type library of Ventrel (VentrelTypeLibrary.cpp): what a late-bound caller reads about
// the library's classes, interfaces, events, enumerations and records. The objects' dispatch
// tables and the library's module name it.
#pragma once

#include "platform/com/TypeInfo.h"

namespace ventrel {

const platform::TypeLibrary& typeLibrary();

}  // namespace ventrel
