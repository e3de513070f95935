// GetSetting and SaveSetting over the platform's profile functions (see modINI.h).
#include "core/modINI.h"

#include <algorithm>

#include "platform/ini/PrivateProfile.h"
#include "platform/runtime/App.h"
#include "platform/text/CodePage.h"

namespace lantrix {
namespace {

// The profile functions take C texts, so a NUL would silently cut a name or value short; like
// CR and LF (which the platform turns into blanks) it becomes a blank.
std::string ansiSingleLine(std::string_view utf8) {
    std::string text = platform::utf8ToAnsi(utf8);
    // The replacement is one character for one, made after the conversion, so it works on the
    // bytes that the profile function will receive.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

}  // namespace

// The batch is opened on the path that GetSetting and SaveSetting build from the same `file`, so
// callers must give all three the same base name.
SettingsBatch::SettingsBatch(std::string_view file) : batch_(iniFilePath(file)) {}

std::string programFilePath(std::string_view fileName) {
    std::string path = platform::App::Path();
    if (path.empty() || path.back() != '/') path += '/';
    path += fileName;
    return path;
}

std::string iniFilePath(std::string_view baseName) {
    std::string fileName(baseName);
    fileName += ".ini";
    return programFilePath(fileName);
}

std::string readProfileText(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view defaultValue) {
    const std::string ansiSection = platform::utf8ToAnsi(section);
    const std::string ansiKey = platform::utf8ToAnsi(key);
    const std::string ansiDefault = platform::utf8ToAnsi(defaultValue);
    // The buffer is filled with blanks, not NULs, so the first NUL found below is one that the
    // call wrote. If there is none, the read counts as failed and gives an empty text.
    std::string buffer(kSettingBufferSize, ' ');
    GetPrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), ansiDefault.c_str(), buffer.data(),
                             kSettingBufferSize, path.c_str());
    const std::size_t end = buffer.find('\0');
    if (end == std::string::npos) return {};
    // The cut comes before the conversion, so the filler blanks behind the terminator do not
    // become part of the value.
    buffer.resize(end);
    return platform::ansiToUtf8(buffer);
}

std::string GetSetting(std::string_view file, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
    try {
        // readProfileText lets exceptions through; they end in the handler here, which keeps
        // settings reads from failing in the caller.
        return readProfileText(iniFilePath(file), section, key, defaultValue);
    } catch (...) {
        return {};
    }
}

bool SaveSetting(std::string_view file, std::string_view section, std::string_view key,
                 std::optional<std::string_view> value) {
    try {
        const std::string path = iniFilePath(file);
        const std::string ansiSection = ansiSingleLine(section);
        const std::string ansiKey = ansiSingleLine(key);
        // The optional keeps deletion apart from an empty value right up to the call: nullopt
        // becomes a null pointer, "" a pointer to an empty text. It must stay alive until then,
        // because c_str() points into it.
        const std::optional<std::string> ansiValue =
            value ? std::optional<std::string>(ansiSingleLine(*value)) : std::nullopt;
        return WritePrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(),
                                          ansiValue ? ansiValue->c_str() : nullptr, path.c_str()) != FALSE;
    } catch (...) {
        return false;
    }
}

}  // namespace lantrix
