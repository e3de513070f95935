// The type library of Tessary (TessaryTypeLibrary.cpp): the classes BVtext, BVlabel and
// BVfunctions with their interfaces (the members of their dispatch tables), their events, and the
// enumerations whose member names property browsers show (the 45 file code pages among them).
#pragma once

#include "platform/com/TypeInfo.h"

namespace tessary {

using platform::operator""_guid;

inline constexpr platform::Guid kTypeLibraryId = "{5C2E8A41-0B7D-4F36-8E19-D4A6B3C7F802}"_guid;

const platform::TypeLibrary& typeLibrary();

}  // namespace tessary
