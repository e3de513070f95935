// Identities of the small component library that the registry tests load from a file, as the
// program loads its libraries (TestServer.cpp, built as its own shared object).
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"

namespace comtest {

using platform::operator""_guid;

inline constexpr platform::CLSID clsidCounter = "{3F2A51C0-7D4E-4B8A-9C11-2E5F60718293}"_guid;
inline constexpr const char* progIdCounter = "LantrixTest.Counter";

// Members of the counter's dispatch interface.
inline constexpr DISPID dispidValue = 1;      // property get/let, Long
inline constexpr DISPID dispidIncrement = 2;  // method (optional By as Long), returns the new value
inline constexpr DISPID dispidSetLimit = 3;   // method (Limit as Long): below 0 raises 380

}  // namespace comtest
