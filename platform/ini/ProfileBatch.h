// Grouping the profile functions' reads and writes of one file into one read and one write.
//
// Each call of GetPrivateProfileStringA and WritePrivateProfileStringA reads the whole file, and
// each write replaces it whole. A writer that stores a list of many keys (the device list: twelve
// keys a device) would thus read and replace the file once per key: slow, and a crash in the
// middle would leave a file that holds part of the new list and part of the old. While a
// ProfileBatch is open for a file, the profile functions (from any thread) read and change the
// batch's copy of that file, read once when the batch opened, with the same results and rules
// they have on the file itself; commit() then replaces the file once with everything written, or
// leaves it exactly as it was.
//
// - A batch opened for a file that another open batch already holds joins it: only the
//   outermost batch writes the file; an inner commit() only tells whether the writes so far
//   were taken. Batches nest as scopes (the inner one ends first).
// - A batch that ends without commit() drops its writes; the file stays as it was.
// - A file that cannot be read (not a missing one: that reads as empty) makes every write of
//   the batch fail, as it fails without a batch, and commit() fail; the file is never replaced.
// - A file that cannot be written (marked read-only, its folder read-only, a full disk) takes
//   the writes into the batch's copy, and commit() fails (EACCES for a read-only file) and
//   leaves the file as it was.
// - Changes made to the file by another process while the batch is open are lost at the commit,
//   as they would be by a write between two of its keys; hold a batch only for one read or one
//   save of a list.
//
// Implemented with the profile functions (PrivateProfile.cpp), whose lock it shares.
#pragma once

#include <string>

namespace platform {

class ProfileBatch {
public:
    explicit ProfileBatch(std::string fileName);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    // True when the file now holds every write of the batch (for an inner batch: when the writes
    // so far were taken); false, with error() and errno set, when the file was left as it was.
    bool commit();

    // The errno of the read or write that failed; 0 when none did.
    int error() const { return error_; }
    const std::string& fileName() const { return fileName_; }

private:
    std::string fileName_;
    bool outermost_ = false;
    int error_ = 0;
};

}  // namespace platform
