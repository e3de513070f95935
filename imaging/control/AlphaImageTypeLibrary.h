// The program's type library, Proj_Lantrix, as late-bound hosts and property browsers read it:
// its one public class, the alpha image control P_BVAlphaImage, with _P_BVAlphaImage (the
// members of its dispatch table, with their descriptions) and its events __P_BVAlphaImage
// (AlphaImageTypeLibrary.cpp).
#pragma once

#include "platform/com/TypeInfo.h"

namespace lantrix {

using platform::operator""_guid;

inline constexpr platform::Guid kProgramTypeLibraryId = "{6B2E4F09-3C1D-4A57-9E21-7D40B5C8A913}"_guid;

const platform::TypeLibrary& programTypeLibrary();

}  // namespace lantrix
