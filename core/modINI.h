// The settings module: reading and writing keys of INI files in the program's folder.
//
// Every part of the program reads its settings through GetSetting and writes them through
// SaveSetting; the file is "<file>.ini" in the program's folder (platform::App::Path()), where
// callers pass the executable's name ("Lantrix") for the settings file. Values are text; files
// are in the "ANSI" code page (Windows-1252) and every call opens the file afresh through the
// platform's profile functions, whose writes replace the file atomically.
//
// - GetSetting gives the key's value, or `defaultValue` (trailing blanks removed) when the file,
//   section or key is missing; a key present with an empty value gives an empty text. Values
//   longer than kSettingBufferSize - 1 characters are cut. It never fails: a failure gives "".
// - SaveSetting writes `value`, creating the file at need; std::nullopt deletes the key, while
//   an empty text keeps the key with nothing after "=". CR, LF and NUL in the section, key or
//   value are written as blanks, so a device-supplied name can never add keys or sections. It
//   answers False when the file could not be written (the old file then stays as it was).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ini/ProfileBatch.h"

namespace lantrix {

// The size of the read buffer, in characters with the terminating NUL.
constexpr unsigned kSettingBufferSize = 32567;

std::string GetSetting(std::string_view file, std::string_view section, std::string_view key,
                       std::string_view defaultValue);

bool SaveSetting(std::string_view file, std::string_view section, std::string_view key,
                 std::optional<std::string_view> value);

// Groups the GetSetting and SaveSetting calls on one settings file, from its making to its end,
// into one read of the file and, at commit(), one replacement of it (platform/ini/ProfileBatch.h):
// a list of many keys is read and saved in time linear in its size, and a save either lands
// whole or leaves the old file whole. Calls keep their results and rules; batches nest.
class SettingsBatch {
public:
    explicit SettingsBatch(std::string_view file);
    // True when the file holds every write; false (error() gives the errno) when it was left as
    // it was.
    bool commit() { return batch_.commit(); }
    int error() const { return batch_.error(); }
    const std::string& path() const { return batch_.fileName(); }

private:
    platform::ProfileBatch batch_;
};

// The full path of a file in the program's folder: the folder, one "/" unless the folder
// already ends in one (the root folder), then the name. The settings and language files and the
// error log are found this way.
std::string programFilePath(std::string_view fileName);

// The full path of an INI file named `baseName` + ".ini" in the program's folder.
std::string iniFilePath(std::string_view baseName);

// One read of the profile functions, shared with the language files: `defaultValue` is given
// for a missing key; texts are converted to and from the ANSI code page.
std::string readProfileText(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view defaultValue);

}  // namespace lantrix
