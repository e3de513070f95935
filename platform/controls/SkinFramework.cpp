// The skin framework stand-in (see SkinFramework.h).
#include "platform/controls/SkinFramework.h"

namespace platform {

// Builds the id-to-member table on the first call and returns that same table afterwards.
// ApplyOptions is registered as a readable and writable property, the rest as methods.
const DispatchTable<SkinFramework>& SkinFramework::dispatchTable() {
    static const auto table =
        DispatchTable<SkinFramework>(progIdSkinFramework)
            .property("ApplyOptions", DispId::ApplyOptions, &SkinFramework::ApplyOptions, &SkinFramework::setApplyOptions)
            .method("LoadSkin", DispId::LoadSkin, &SkinFramework::LoadSkin)
            .method("ApplyWindow", DispId::ApplyWindow, &SkinFramework::ApplyWindow)
            .method("AddWindowClass", DispId::AddWindowClass, &SkinFramework::AddWindowClass);
    return table;
}

// The path is stored without opening the file; a second call replaces the first.
void SkinFramework::LoadSkin(const std::string& path, const std::string& /*iniName*/) { skinPath_ = path; }

void SkinFramework::AddWindowClass(const std::string& className) { windowClasses_.push_back(className); }

// Handles are kept in call order, unchecked and with repeats.
void SkinFramework::ApplyWindow(std::int32_t hwnd) { windows_.push_back(hwnd); }

}  // namespace platform
