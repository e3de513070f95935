// A fresh folder under the system's temporary folder for one test, removed with everything in it
// when the test ends: a name no other test, run or user can have taken, so nothing left there by
// anyone else is in the way and nothing is left behind. Shared by the tests that write files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace platform::testing {

class TempFolder {
public:
    // `purpose` begins the folder's name, to tell whose it is.
    explicit TempFolder(const std::string& purpose = "lantrix-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (purpose + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // A forked child that ends normally leaves its parent's folder alone.
        if (::getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // The names of everything in the folder (to see that no temporary file was left behind).
    std::size_t entryCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
    }

private:
    std::filesystem::path path_;
    pid_t owner_ = ::getpid();
};

// The file `name` in a folder of this process's own, removed when the process ends: for helpers
// that hand out paths to whichever test asks.
inline std::string processTempFile(const std::string& name) {
    static const TempFolder folder("lantrix-process");
    return folder.file(name);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace platform::testing
