// Fuzz target for the file lists other programs hand over in drops and on the clipboard (a
// text/uri-list): every name taken is one the program may take from outside, there are never
// more names than lines, the list the program offers of them reads back as the same names, and
// the file-drop block the clipboard makes of them gives them back, through DragQueryFileW too.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/DropFiles.h"
#include "platform/text/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = platform::fileNamesFromUriList(list);

    std::size_t lines = 0;
    for (std::size_t at = 0; at < list.size(); ++lines) {
        const std::size_t end = list.find('\n', at);
        at = end == std::string_view::npos ? list.size() : end + 1;
    }
    if (names.size() > lines) __builtin_trap();
    for (const std::string& name : names)
        if (!platform::acceptableFileName(name)) __builtin_trap();

    if (platform::fileNamesFromUriList(platform::uriListFromFileNames(names)) != names) __builtin_trap();
    if (platform::dropFilesNames(platform::dropFilesBlock(names)) != names) __builtin_trap();

    // The clipboard's block as a host reads it: the count, then names in full (the first, the
    // last and one between: each read walks the block).
    const HDROP drop = platform::makeDropFiles(names);
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != names.size()) __builtin_trap();
    for (const std::size_t i : {std::size_t{0}, names.size() / 2, names.size() - 1}) {
        if (i >= names.size()) continue;
        const auto index = static_cast<UINT>(i);
        const UINT length = DragQueryFileW(drop, index, nullptr, 0);
        std::u16string wide(length + 1, u'\0');
        if (DragQueryFileW(drop, index, wide.data(), length + 1) != length) __builtin_trap();
        wide.resize(length);
        if (platform::utf16ToUtf8(wide) != names[i]) __builtin_trap();
    }
    DragFinish(drop);
    return 0;
}
