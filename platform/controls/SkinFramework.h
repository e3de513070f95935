// The skin framework (class "SkinLib.SkinFramework"), stand-in: it takes the calls a host makes
// to skin its windows and draws nothing, so windows keep the platform's own look.
//
// The main window's load makes four calls by dispatch id and reads nothing back:
//
//   | id | member         | what passes                                      |
//   |----|----------------|--------------------------------------------------|
//   | 2  | LoadSkin       | the skin file's path and an empty text            |
//   | 1  | ApplyOptions   | 7 (property put)                                  |
//   | 9  | AddWindowClass | "TreeView20WndClass"                              |
//   | 3  | ApplyWindow    | the window's handle                               |
//
// The object keeps what it was given (a missing skin file is no failure), so a test can see the
// calls were made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/DispatchTable.h"

namespace platform {

inline constexpr const char* progIdSkinFramework = "SkinLib.SkinFramework";

class _SkinFramework : public IDispatch {
public:
    static constexpr IID iid = "{3C8D2F5E-6A41-4F0B-9E27-5B1C0D7A4E96}"_guid;
    using Base = IDispatch;

protected:
    ~_SkinFramework() = default;
};

class SkinFramework final : public DispatchObject<SkinFramework, _SkinFramework> {
public:
    struct DispId {
        static constexpr DISPID ApplyOptions = 1;
        static constexpr DISPID LoadSkin = 2;
        static constexpr DISPID ApplyWindow = 3;
        static constexpr DISPID AddWindowClass = 9;
    };

    static const DispatchTable<SkinFramework>& dispatchTable();

    void LoadSkin(const std::string& path, const std::string& iniName);
    std::int32_t ApplyOptions() const { return applyOptions_; }
    void setApplyOptions(std::int32_t options) { applyOptions_ = options; }
    void AddWindowClass(const std::string& className);
    void ApplyWindow(std::int32_t hwnd);

    // What the host handed over.
    const std::string& skinPath() const { return skinPath_; }
    const std::vector<std::string>& windowClasses() const { return windowClasses_; }
    const std::vector<std::int32_t>& windows() const { return windows_; }

private:
    std::string skinPath_;
    std::int32_t applyOptions_ = 0;
    std::vector<std::string> windowClasses_;
    std::vector<std::int32_t> windows_;
};

}  // namespace platform
