#pragma once

// Helpers of the document tests: a scratch folder that is also the current directory (the
// work files land there), file contents, a disk that fills up, and cheap keys.

#include "crypto/strong.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class ScratchFolder {
public:
    // In `under` (a folder that exists), "/tmp" by default.
    explicit ScratchFolder(const std::string& under = "/tmp");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder (and in `sub`, when given, as "sub/name"), sorted.
    std::vector<std::string> List(const std::string& sub = {}) const;

private:
    std::string path_;
    std::string previous_;
};

std::string ReadBytes(const std::string& name);
void WriteBytes(const std::string& name, const std::string& bytes, mode_t mode = 0644);
mode_t ModeOf(const std::string& name);

// While it lives, no file can grow beyond `bytes`: writes past that fail as on a full disk.
class FullDiskAt {
public:
    explicit FullDiskAt(std::int64_t bytes);
    ~FullDiskAt();
    FullDiskAt(const FullDiskAt&) = delete;
    FullDiskAt& operator=(const FullDiskAt&) = delete;

private:
    std::uint64_t saved_;
    void (*savedHandler_)(int);
};

// The settings of the tests' own strong keys: as cheap as a reader accepts.
inline constexpr KdfSettings kCheapKdf{1, 8192, 1};

// While it lives, keys for new pass phrases are drawn with kCheapKdf instead of the default
// settings, which cost most of a second and 256 MiB each.
class CheapKeys {
public:
    CheapKeys() : saved_(NewKeySettings) { NewKeySettings = kCheapKdf; }
    ~CheapKeys() { NewKeySettings = saved_; }
    CheapKeys(const CheapKeys&) = delete;
    CheapKeys& operator=(const CheapKeys&) = delete;

private:
    KdfSettings saved_;
};

// While it lives, the N-th file operation (counted through the operations of os/fileio.h)
// fails with `error`; every other goes through. With `unnamed` false, opening an unnamed file
// in `folder` (given as the save gives it) fails as on a file system without them, uncounted,
// so that named work files are taken instead.
class FailingOperation {
public:
    FailingOperation(int n, int error, bool unnamed = true, const std::string& folder = {});
    ~FailingOperation();
    FailingOperation(const FailingOperation&) = delete;
    FailingOperation& operator=(const FailingOperation&) = delete;

    int count = 0;      // operations so far
    std::string failed; // the one that failed and its file, for messages
};
