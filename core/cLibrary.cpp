// The library loader over the platform's LoadLibraryExA and FreeLibrary (see cLibrary.h).
#include "core/cLibrary.h"

#include "platform/runtime/App.h"
#include "platform/thread/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/SystemMessage.h"

namespace lantrix {

// Keeps at most one library loaded: a new name, an explicit unload and destruction all release it
// through UnloadLibrary.
cLibrary::~cLibrary() { UnloadLibrary(); }

void cLibrary::setFilename(const std::string& name) {
    UnloadLibrary();
    filename_ = name;
    if (filename_.empty()) return;
    module_ = LoadLibraryExA(filename_.c_str(), nullptr, 0);
    if (module_ == nullptr)
        platform::raiseError(kLoadError, platform::App::EXEName() + ".cLibrary", ApiErrorText(GetLastError()));
}

void cLibrary::UnloadLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
    // Nulling the handle makes a repeated call, such as the destructor's after an explicit unload,
    // free nothing.
    module_ = nullptr;
    filename_.clear();
}

std::string cLibrary::ApiErrorText(std::uint32_t errorCode) {
    char buffer[256];
    // No arguments are passed, so placeholders such as %1 must stay as text.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        errorCode, 0, buffer, sizeof buffer, nullptr);
    // A failed call returns length 0, giving an empty string without reading the unset buffer.
    return std::string(buffer, length);
}

}  // namespace lantrix
