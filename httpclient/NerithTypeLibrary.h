// The type library of Nerith (NerithTypeLibrary.cpp): the class BQsock with _BQsock, the
// callback interface _BQsockEvents that owners implement (with the library's empty class
// BQsockEvents) and the enumeration BQSState.
#pragma once

#include "platform/com/TypeInfo.h"

namespace nerith {

const platform::TypeLibrary& typeLibrary();

}  // namespace nerith
