// The profile functions over IniDocument and the atomic file replacement, and the batches that
// group them (ProfileBatch.h).
#include "platform/ini/PrivateProfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ini/IniDocument.h"
#include "platform/ini/ProfileBatch.h"
#include "platform/runtime/AtomicFile.h"

namespace {

// One read-modify-write at a time in the process, so two writers never lose each other's keys.
std::mutex gProfileMutex;

// The copy of a file that open batches work on.
struct OpenBatch {
    std::optional<platform::IniDocument> doc;  // nothing: the file could not be read
    // The errno value of the failed read; writes and commits on this file report it again later.
    int readError = 0;
    // Set by a write that altered doc, cleared once commit has replaced the file.
    bool changed = false;
    int batches = 0;  // how many ProfileBatch objects hold it
};
// By file name; guarded by gProfileMutex.
std::map<std::string, OpenBatch, std::less<>> gOpenBatches;

// The caller must hold gProfileMutex for as long as it uses the pointer, since the last batch to
// end erases the entry. Names are compared as text, so two spellings of one path are two entries.
OpenBatch* openBatchOf(const char* fileName) {
    const auto found = gOpenBatches.find(std::string_view(fileName));
    return found == gOpenBatches.end() ? nullptr : &found->second;
}

// Missing is kept apart from Unreadable because a missing file counts as empty and may be created,
// while an unreadable one must not be overwritten.
enum class FileState { Read, Missing, Unreadable };

// Appends the content to bytes. On Unreadable errno holds the reason and bytes may hold part of
// the file, which loadDocument discards.
FileState readWholeFile(const char* fileName, std::string& bytes) {
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileState::Missing : FileState::Unreadable;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data came; it is simply tried again.
            if (errno == EINTR) continue;
            // close may set errno itself, so the read's error is kept across it.
            const int error = errno;
            ::close(fd);
            errno = error;
            return FileState::Unreadable;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return FileState::Read;
}

std::optional<platform::IniDocument> loadDocument(const char* fileName) {
    std::string bytes;
    const FileState state = readWholeFile(fileName, bytes);
    if (state == FileState::Unreadable) return std::nullopt;
    // For a missing file bytes is empty and the result is a document without sections, so a first
    // write can build the file from it.
    return platform::IniDocument::parse(bytes);
}

DWORD copyText(const std::string& text, char* buffer, DWORD size) {
    // size must be at least 1, or size - 1 would wrap; GetPrivateProfileStringA checks this. With
    // size 4, "hello" becomes "hel" and 3 is returned.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

DWORD copyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
    // There is no room for the two closing NULs, so the list is reported as empty.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::string packed;
    for (const auto& name : names) {
        packed += name;
        packed += '\0';
    }
    // Each name already brings its own NUL and one more ends the list: "a" and "bc" pack into 5
    // bytes, need a size of 6 and return 5.
    if (packed.size() + 1 <= size) {
        std::memcpy(buffer, packed.data(), packed.size());
        buffer[packed.size()] = '\0';
        // An empty list has no name to supply the first NUL, so both are written here.
        if (packed.empty()) buffer[1] = '\0';
        return static_cast<DWORD>(packed.size());
    }
    // With size 5 the list "a", "bc" is cut to "a", NUL, "b"; two NULs follow and 3 is returned.
    std::memcpy(buffer, packed.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::string withoutQuotes(std::string_view value) {
    const std::size_t n = value.size();
    // Only one pair is removed, and a lone quote stays because two characters are needed. Blanks
    // inside the quotes survive, which is how a value can keep its outer blanks.
    if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) value = value.substr(1, n - 2);
    return std::string(value);
}

// Used for the caller's default text. Only spaces are cut; tabs stay.
std::string withoutTrailingSpaces(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Line breaks inside a name or value become blanks: such text can never start a new line.
std::string singleLine(const char* text) {
    std::string out = text;
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName) {
    if (buffer == nullptr || size == 0) return 0;
    std::optional<platform::IniDocument> ownCopy;
    const platform::IniDocument* doc = nullptr;
    // Declared out here so that, when doc points into a batch's copy, the lock is held until the
    // function returns and no writer can change that copy meanwhile.
    std::unique_lock<std::mutex> lock;
    if (fileName != nullptr && *fileName != '\0') {
        lock = std::unique_lock(gProfileMutex);
        if (const OpenBatch* batch = openBatchOf(fileName)) {
            // Read from the batch's copy, under the lock, without copying it.
            if (batch->doc) doc = &*batch->doc;
        } else {
            ownCopy = loadDocument(fileName);
            // The freshly loaded document belongs to this call alone, so other threads need not
            // wait while it is searched.
            lock.unlock();
            if (ownCopy) doc = &*ownCopy;
        }
    }
    // A null section wins over the key. Without a document the list is empty, and the default is
    // not used for lists.
    if (section == nullptr) return copyList(doc ? doc->sectionNames() : std::vector<std::string>{}, buffer, size);
    if (key == nullptr) return copyList(doc ? doc->keyNames(section) : std::vector<std::string>{}, buffer, size);
    if (doc) {
        if (auto value = doc->value(section, key)) return copyText(withoutQuotes(*value), buffer, size);
    }
    return copyText(withoutTrailingSpaces(defaultValue != nullptr ? defaultValue : ""), buffer, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName) {
    // A null here would make the string function list names instead of returning a value.
    if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
    // A marker no value can hold tells a missing key from a present one.
    constexpr char kMissing[] = "\x01";
    // Only the first 63 characters of a value take part in the conversion.
    char text[64];
    GetPrivateProfileStringA(section, key, kMissing, text, sizeof text, fileName);
    if (std::strcmp(text, kMissing) == 0) return static_cast<UINT>(defaultValue);
    const char* at = text;
    while (*at == ' ' || *at == '\t') ++at;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    std::uint64_t number = 0;
    // Clamping after each digit keeps the next step within 64 bits. "4294967300" ends at
    // 4294967295, and further digits leave it there.
    for (; *at >= '0' && *at <= '9'; ++at) number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(*at - '0'), 0xFFFFFFFFull);
    return negative ? 0 : static_cast<UINT>(number);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        errno = EINVAL;
        return FALSE;
    }
    if (section == nullptr) {
        // All three null asks to flush cached writes; nothing is cached here.
        if (key == nullptr && value == nullptr) return TRUE;
        errno = EINVAL;
        return FALSE;
    }
    // The null arguments choose the edit: no key deletes the section, no value deletes the key.
    // The result tells whether the document changed, which decides if anything has to be written.
    const auto edit = [&](platform::IniDocument& doc) {
        if (key == nullptr) return doc.deleteSection(singleLine(section));
        if (value == nullptr) return doc.deleteKey(singleLine(section), singleLine(key));
        return doc.setValue(singleLine(section), singleLine(key), singleLine(value));
    };
    // Held from the load to the replacement; otherwise another thread could write in between and
    // its keys would be lost.
    std::lock_guard lock(gProfileMutex);
    if (OpenBatch* batch = openBatchOf(fileName)) {
        if (!batch->doc) {
            errno = batch->readError;
            return FALSE;
        }
        // With a batch open, the edit stays in memory and TRUE does not mean it is on disk; that
        // is up to commit.
        if (edit(*batch->doc)) batch->changed = true;
        return TRUE;
    }
    auto doc = loadDocument(fileName);
    if (!doc) return FALSE;  // never replace a file we could not read
    // An edit without effect leaves the file alone, so deleting a key from a missing file does not
    // create it.
    if (!edit(*doc)) return TRUE;
    return platform::replaceFileContent(fileName, doc->serialize()) ? TRUE : FALSE;
}

namespace platform {

ProfileBatch::ProfileBatch(std::string fileName) : fileName_(std::move(fileName)) {
    std::lock_guard lock(gProfileMutex);
    // Batches on the same file name share one entry; only the first one loads the file, and later
    // ones see the edits made so far.
    auto [entry, added] = gOpenBatches.try_emplace(fileName_);
    OpenBatch& batch = entry->second;
    if (added) {
        batch.doc = loadDocument(fileName_.c_str());
        // A failed read is stored rather than reported here. Reads then give defaults, while
        // writes and commit fail with this error.
        if (!batch.doc) batch.readError = errno != 0 ? errno : EIO;
    }
    outermost_ = added;
    ++batch.batches;
}

// Writes nothing: changes that were not committed vanish with the copy when the last batch on the
// file ends. errno is restored so that an earlier error can still be read afterwards.
ProfileBatch::~ProfileBatch() {
    const int saved = errno;
    std::lock_guard lock(gProfileMutex);
    const auto entry = gOpenBatches.find(fileName_);
    if (entry != gOpenBatches.end() && --entry->second.batches <= 0) gOpenBatches.erase(entry);
    errno = saved;
}

bool ProfileBatch::commit() {
    std::lock_guard lock(gProfileMutex);
    OpenBatch* batch = openBatchOf(fileName_.c_str());
    if (batch == nullptr) {
        error_ = EINVAL;
    } else if (!batch->doc) {
        error_ = batch->readError;
    } else if (outermost_ && batch->changed) {
        // After a failed replacement changed stays set, because the copy still differs from the
        // file.
        if (replaceFileContent(fileName_, batch->doc->serialize())) batch->changed = false;
        else error_ = errno != 0 ? errno : EIO;
    }
    errno = error_;
    return error_ == 0;
}

}  // namespace platform
