// Replacing a file's whole content so that a failure or a crash never leaves half a file.
//
// The new content goes to a temporary file in the target's own folder, is flushed to disk and
// then renamed over the target in one step. On any failure the temporary file is removed and the
// target is exactly as it was. An existing target keeps its permission bits; a symbolic link
// keeps pointing where it did (the file it names is replaced). Settings files, saved images,
// converted logs and saved text files all go through here.
//
// Tests make the next replacement fail on purpose with failNextFileReplace().
#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when `path` now holds exactly `content`; false (errno set) when it was left as it was.
bool replaceFileContent(const std::string& path, std::string_view content);

// Where an injected failure strikes.
enum class FileReplaceFault {
    None,
    PartialWrite,  // half the content is written, then the disk reports it is full
    Rename,        // everything is written, then the rename fails
};
// The next replaceFileContent in this process fails at `fault` (once).
void failNextFileReplace(FileReplaceFault fault);

}  // namespace platform
