// The type library BorvaneHwDevices of the library Dravik (DravikTypeLibrary.cpp).
#pragma once

#include "platform/com/TypeInfo.h"

namespace dravik {

using platform::operator""_guid;

// The interface of the empty class clsMain.
inline constexpr platform::IID kClsMainIid = "{2E1F9B63-5C0D-4B57-9E2A-7D4C1A8F3B06}"_guid;

const platform::TypeLibrary& typeLibrary();

}  // namespace dravik
