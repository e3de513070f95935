// The library loader: one object loads one library file by name and frees it again.
//
// The main window loads the icon library "Resources.dll" from beside the program with it and
// reads icon resources through hModule(). Writing Filename frees what the object held and loads
// the new name (an empty name loads nothing); a failed load raises error &H80040419 with the
// source "<program>.cLibrary" and the platform's text for the reason as description, leaving
// Filename holding the name and hModule null. Where a library may be loaded from is the
// platform's rule (platform/win/Module.h). Destroying the object frees its library.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/WinTypes.h"
#include "platform/runtime/VbError.h"

namespace lantrix {

class cLibrary {
public:
    // The error a failed load raises: the application error base plus 1049.
    static constexpr std::int32_t kLoadError = platform::vberr::ObjectErrorBase + 1049;

    cLibrary() = default;
    ~cLibrary();
    cLibrary(const cLibrary&) = delete;
    cLibrary& operator=(const cLibrary&) = delete;

    const std::string& Filename() const { return filename_; }
    void setFilename(const std::string& name);

    HMODULE hModule() const { return module_; }

    // Frees the library if one is loaded, then clears hModule and Filename.
    void UnloadLibrary();

    // The platform's message text for a system error code, with its line end; "" when the
    // platform has none.
    static std::string ApiErrorText(std::uint32_t errorCode);

private:
    std::string filename_;
    HMODULE module_ = nullptr;
};

}  // namespace lantrix
