/*
 * Wraps the POSIX file calls so that each operation first asks one process-wide hook, which can
 * make it fail with a chosen errno. A File owns one descriptor, -1 meaning none, and hands it on
 * by move. To make a new file last through a crash, write it, sync it, give it its name and then
 * sync the folder: the file's sync covers its contents, the folder's sync its name.
 */
#include "os/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Built on first use, so it is ready even for calls made during static initialization. An empty
// hook injects nothing.
FileFaultHook& Hook() {
    static FileFaultHook hook;
    return hook;
}

// Whether the operation is to fail; errno is then set to the injected error.
bool Injected(FileOperation operation, const std::string& name) {
    const FileFaultHook& hook = Hook();
    if (!hook) {
        return false;
    }
    const int error = hook(operation, name);
    if (error == 0) {
        return false;
    }
    // Set after the hook has returned, because the hook's own calls may have changed errno.
    errno = error;
    return true;
}

} // namespace

const char* FileOperationName(FileOperation operation) {
    switch (operation) {
    case FileOperation::Open:
        return "open";
    case FileOperation::Read:
        return "read";
    case FileOperation::Write:
        return "write";
    case FileOperation::Sync:
        return "fsync";
    case FileOperation::Close:
        return "close";
    case FileOperation::Link:
        return "link";
    case FileOperation::Rename:
        return "rename";
    case FileOperation::Unlink:
        return "unlink";
    case FileOperation::Chmod:
        return "chmod";
    case FileOperation::Chown:
        return "chown";
    case FileOperation::SyncFolder:
        return "fsync of a folder";
    case FileOperation::Lock:
        return "lock";
    }
    return "?";
}

void SetFileFaultHook(FileFaultHook hook) {
    Hook() = std::move(hook);
}

namespace fileio {

// The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test, assigning a file to itself would close it. The result of closing the old
    // file is dropped here; call Close first where it matters.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

File File::Open(const std::string& name, int flags, mode_t mode) {
    File file;
    if (Injected(FileOperation::Open, name)) {
        return file;
    }
    for (;;) {
        file.fd_ = ::open(name.c_str(), flags | O_CLOEXEC, mode);
        if (file.fd_ >= 0 || errno != EINTR) {
            break;
        }
    }
    if (file.fd_ >= 0) {
        // The name is kept only for an open file; later operations on the descriptor pass it to
        // the hook.
        file.name_ = name;
    }
    return file;
}

ssize_t File::Read(void* buffer, std::size_t count) {
    if (Injected(FileOperation::Read, name_)) {
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, count);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// The hook is asked once for the whole buffer, not for each write. A count of 0 succeeds without
// writing.
bool File::WriteAll(const void* buffer, std::size_t count) {
    if (Injected(FileOperation::Write, name_)) {
        return false;
    }
    const auto* in = static_cast<const char*>(buffer);
    while (count > 0) {
        // With 10 bytes to write and 4 taken, the next round offers the remaining 6 from offset 4.
        const ssize_t n = ::write(fd_, in, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that takes nothing sets no errno, so one is supplied; going on instead could
            // loop forever.
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        in += n;
        count -= std::size_t(n);
    }
    return true;
}

bool File::Sync() {
    return !Injected(FileOperation::Sync, name_) && ::fsync(fd_) == 0;
}

bool File::Chmod(mode_t mode) {
    return !Injected(FileOperation::Chmod, name_) && ::fchmod(fd_, mode) == 0;
}

bool File::Chown(uid_t owner, gid_t group) {
    return !Injected(FileOperation::Chown, name_) && ::fchown(fd_, owner, group) == 0;
}

// The lock belongs to the open file description, so it goes when the last descriptor for it is
// closed.
bool File::TryLock() {
    if (Injected(FileOperation::Lock, name_)) {
        return false;
    }
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool File::LinkAs(const std::string& to) {
    if (Injected(FileOperation::Link, to)) {
        return false;
    }
    // Linking by descriptor (AT_EMPTY_PATH) takes a privilege; the descriptor's name in /proc
    // does not.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes the new name refer to the open
    // file instead of to that link.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool File::Close() {
    // Closing twice is harmless: the second call finds -1 and succeeds, as does the destructor
    // after an explicit Close.
    if (fd_ < 0) {
        return true;
    }
    const bool injected = Injected(FileOperation::Close, name_);
    // Keeps the injected error, which the real close below may overwrite.
    const int saved = errno;
    // Closed whatever close reports: retrying could close a descriptor opened meanwhile.
    const bool closed = ::close(std::exchange(fd_, -1)) == 0 || errno == EINTR;
    if (injected) {
        errno = saved;
        return false;
    }
    return closed;
}

bool Link(const std::string& from, const std::string& to) {
    return !Injected(FileOperation::Link, to) && ::link(from.c_str(), to.c_str()) == 0;
}

bool Rename(const std::string& from, const std::string& to, bool replace) {
    if (Injected(FileOperation::Rename, to)) {
        return false;
    }
    if (replace) {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // These two errors mean that the flag or the call is not supported. Others, such as EEXIST,
    // are the real answer and end the attempt.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // File systems without the no-replace flag: a hard link refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    // Until this step the file has both names; had the link failed, `from` would be unchanged.
    return ::unlink(from.c_str()) == 0;
}

bool Unlink(const std::string& name) {
    return !Injected(FileOperation::Unlink, name) && ::unlink(name.c_str()) == 0;
}

bool SyncFolder(const std::string& folder) {
    if (Injected(FileOperation::SyncFolder, folder)) {
        return false;
    }
    // An empty folder name means the current directory. O_DIRECTORY refuses anything that is not a
    // folder.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // File systems that cannot sync a folder (EINVAL) keep their entries by other means.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    // The close may change errno, and the caller needs the one from fsync.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

} // namespace fileio
