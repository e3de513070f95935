// What the data exchange tests of the alpha image control share: the process's clipboard filled
// with given formats, and a folder of their own for the files they load, drop and paste.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/shell/Clipboard.h"

namespace lantrix::testing {

// The clipboard holding exactly `content` (format, bytes); nothing empties it.
inline void putOnClipboard(const std::vector<std::pair<UINT, std::vector<std::uint8_t>>>& content) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (const auto& [format, bytes] : content) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        ASSERT_NE(SetClipboardData(format, block), nullptr);
    }
    CloseClipboard();
}

// A folder of the test's own, removed with the object.
class TestFolder {
public:
    explicit TestFolder(const std::string& purpose) : folder_(purpose) {}

    const std::filesystem::path& path() const { return folder_.path(); }
    // Writes the file `name` in the folder; its full name.
    std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path at = path() / name;
        std::ofstream(at, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return at.string();
    }

private:
    ::platform::testing::TempFolder folder_;
};

}  // namespace lantrix::testing
