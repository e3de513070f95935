// Replacing a file's whole content so that a failure or a crash never leaves half a file.
//
// The new content goes to a temporary file in the target's own folder, is flushed to disk and
// then renamed over the target in one step. On any failure the temporary file is removed and the
// target is exactly as it was. An existing target keeps its permission bits; a symbolic link
// keeps pointing where it did (the file it names is replaced). A target marked read-only is
// never replaced (isReadOnlyFile: no write bit, which holds for root too, or one this user may
// not write; the rename over it would need only the folder's write bit): the replacement fails
// with EACCES (or the system's reason, such as EROFS), at its first write and again at the
// commit. Settings files, saved images, converted logs and saved text files all go through here.
// Content too large to hold at once (a download) is written piece by piece with FileReplacement,
// which replaces the target only when it is committed.
//
// The new content is written into a file without a name where the file system allows it
// (O_TMPFILE): a process killed while writing leaves nothing behind. The file gets its name,
// "<target>.tmp-<pid>-<n>-<r>", only for the moment between being written and being renamed
// over the target; a process killed in that moment leaves it, and the next replacement of the
// same target removes the temporary files of that naming whose process no longer runs.
//
// A write beyond the process's file-size limit fails with EFBIG like a full disk (ENOSPC)
// instead of ending the process: the first replacement ignores SIGXFSZ when nobody handles it
// (ignoreFileSizeLimitSignal).
//
// Tests make the next replacement fail on purpose with failNextFileReplace().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// True when `path` now holds exactly `content`; false (errno set) when it was left as it was.
bool replaceFileContent(const std::string& path, std::string_view content);

// Makes writes beyond the file-size limit fail with EFBIG instead of raising SIGXFSZ, whose
// default action ends the process in the middle of a save. A handler someone installed stays.
void ignoreFileSizeLimitSignal();

// A new file at `path` holding exactly `content`, made only when no file of that name exists: the
// file appears complete or not at all, and a file that appears meanwhile is never replaced
// (false with EEXIST). The exclusive counterpart of replaceFileContent.
bool createFileContent(const std::string& path, std::string_view content);

// Whether an existing file is read-only: it has no write permission at all (what the desktop
// calls the read-only attribute, which holds for an administrator too), or this user may not
// write it. True with errno set (EACCES, or the system's reason such as EROFS); false when the
// file may be written or does not exist. Replacements refuse such a file; savers ask first to
// spare their work or a question.
bool isReadOnlyFile(const std::string& path);

// Where an injected failure strikes.
enum class FileReplaceFault {
    None,
    PartialWrite,  // half the content is written, then the disk reports it is full
    Rename,        // everything is written, then the rename fails
    TargetAppears, // everything is written, then another program makes the target, just before the rename
};
// The next replaceFileContent or FileReplacement in this process fails at `fault` (once).
void failNextFileReplace(FileReplaceFault fault);

// A file's new content, written piece by piece into a temporary file beside the target. The
// target changes only in commit(); abandoning (or destroying an uncommitted replacement)
// removes the temporary file and nothing else. Sizes are 64-bit.
class FileReplacement {
public:
    // What commit() does when the target exists by then.
    enum class Existing { Replace, Keep };

    // `newFileMode`: the permission bits of a target that does not exist yet (the umask
    // applies); 0600 for files that hold passwords. With Existing::Keep the replacement only
    // ever makes a new file: commit() fails with EEXIST when the target exists.
    explicit FileReplacement(std::string path, unsigned newFileMode = 0666, Existing existing = Existing::Replace);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends to the new content; the temporary file is made at the first call. False (errno
    // set) when it fails; the replacement is then spoilt and commit() fails too.
    bool write(std::string_view bytes);
    // Makes the target hold exactly what was written (an empty file when nothing was). False
    // (errno set) when the target was left as it was.
    bool commit();
    // Drops what was written; the target stays as it was.
    void abandon();

    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }

private:
    bool open();
    bool fail(int error);
    bool nameTemporary();
    bool publishNew();

    std::string path_;
    std::string target_;     // path_ with symbolic links followed
    std::string temporary_;  // the temporary file's name, while it has one
    unsigned newFileMode_;
    Existing existing_;
    int fd_ = -1;
    int error_ = 0;          // errno of the step that spoilt the replacement
    std::uint64_t size_ = 0;
    bool done_ = false;      // committed or abandoned
    FileReplaceFault fault_;
};

}  // namespace platform
