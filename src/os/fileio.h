#pragma once

// The file operations that change files on the disk: every step of a save goes through here,
// so that a test can make any one of them fail as the system would (a full disk, an I/O error,
// a refused permission) and check that nothing is lost. Each call reports failure by its
// result and leaves errno set; none raises.

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

enum class FileOperation {
    Open,
    Read,
    Write,
    Sync,
    Close,
    Link,
    Rename,
    Unlink,
    Chmod,
    Chown,
    SyncFolder,
    Lock
};

const char* FileOperationName(FileOperation operation);

// Asked before each operation, with the name it works on; a nonzero answer is the errno the
// operation fails with instead of taking place (a failed close still closes). For tests.
using FileFaultHook = std::function<int(FileOperation operation, const std::string& name)>;
void SetFileFaultHook(FileFaultHook hook);

namespace fileio {

// An open file, closed when it goes.
class File {
public:
    File() = default;
    ~File() { Close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // open(2) with O_CLOEXEC; a file that is not open on failure. With O_TMPFILE, `name` is the
    // folder the unnamed file is made in.
    static File Open(const std::string& name, int flags, mode_t mode = 0);

    bool IsOpen() const noexcept { return fd_ >= 0; }
    int Descriptor() const noexcept { return fd_; }
    const std::string& Name() const noexcept { return name_; }

    // What read(2) gives, over interruptions; -1 on failure.
    ssize_t Read(void* buffer, std::size_t count);
    // Every byte or failure (short writes go on where they stopped).
    bool WriteAll(const void* buffer, std::size_t count);
    bool Sync();
    bool Chmod(mode_t mode);
    bool Chown(uid_t owner, gid_t group);
    // An exclusive advisory lock (flock); fails at once with EWOULDBLOCK while another holds it.
    bool TryLock();
    // Gives a file opened with O_TMPFILE the name `to` (which must not exist).
    bool LinkAs(const std::string& to);
    // Closes; false when the system reported an error (the file is closed all the same).
    bool Close();

private:
    int fd_ = -1;
    std::string name_;
};

// A second name for a file (link(2)); fails when `to` exists.
bool Link(const std::string& from, const std::string& to);
// rename(2); without `replace` an existing `to` makes it fail (EEXIST) and nothing moves.
bool Rename(const std::string& from, const std::string& to, bool replace);
bool Unlink(const std::string& name);
// Puts the folder's entries (new names, renames) on the disk.
bool SyncFolder(const std::string& folder);

} // namespace fileio
