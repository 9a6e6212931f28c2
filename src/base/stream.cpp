/*
 * Implements the exact-count operations of the stream base class and its two kinds of stream, one
 * over a file descriptor and one over a growing memory block. ReadBuffer and WriteBuffer call the
 * virtual Read and Write and turn a short count into an exception, so the streams themselves
 * report trouble by moving fewer bytes. The memory stream keeps size, capacity and position apart:
 * Write and SetSize enlarge the block through Grow and Reserve, which may move it, so a pointer
 * from Memory() must be fetched again afterwards.
 */
#include "base/stream.h"

#include "base/exception.h"
#include "base/wipe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

EFOpenError::EFOpenError(const std::string& name, int error)
    : EStreamError("Cannot open file \"" + name + "\". " + std::strerror(error)), error_(error) {}

EFWriteError::EFWriteError(const std::string& name, int error)
    : EWriteError("Cannot write file \"" + name + "\". " + std::strerror(error)), error_(error) {}

EFCreateError::EFCreateError(const std::string& name, int error)
    : EStreamError("Cannot create file \"" + name + "\". " + std::strerror(error)), error_(error) {}

// Measures by seeking to the end and back, so it suits only streams that can seek; the position is
// put back before returning.
std::int64_t TStream::Size() {
    const std::int64_t here = Position();
    const std::int64_t end = Seek(0, SeekOrigin::End);
    Seek(here, SeekOrigin::Begin);
    return end;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // A short read raises only after the available bytes were copied and the position moved, so
    // the caller must not expect the stream to stand where it was.
    if (count != 0 && Read(buffer, count) != count) {
        throw EReadError();
    }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count) {
        throw EWriteError();
    }
}

TFileStream::TFileStream(const std::string& name, FileMode mode, mode_t permissions) : name_(name) {
    if (mode == FileMode::Create) {
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
        if (fd_ < 0) {
            throw EFCreateError(name, errno);
        }
    } else {
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            throw EFOpenError(name, errno);
        }
        // Opening a directory read-only succeeds and would fail only at the first read, so it is
        // refused here. The descriptor is closed by hand because the destructor does not run when
        // a constructor throws.
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            throw EFOpenError(name, EISDIR);
        }
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // One system call may deliver less than asked, so the loop goes on until the count is met, the
    // file ends or an error occurs. A call interrupted by a signal is repeated. After an error the
    // bytes already read are still reported.
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, std::size_t(count - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, in + done, std::size_t(count - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    const off_t result = ::lseek(fd_, off_t(offset), whence);
    return result < 0 ? -1 : std::int64_t(result);
}

std::int64_t TFileStream::Size() {
    struct stat st {};
    // Asks the system for the size and leaves the position alone; the seeking version serves only
    // when that fails.
    if (::fstat(fd_, &st) != 0) {
        return TStream::Size();
    }
    return std::int64_t(st.st_size);
}

void TFileStream::Sync() {
    if (::fsync(fd_) != 0) {
        throw EWriteError();
    }
}

void TFileStream::StartSync(std::int64_t offset, std::int64_t count) {
    // Only a hint: the file systems that cannot take it leave everything to Sync.
    ::sync_file_range(fd_, offset, count, SYNC_FILE_RANGE_WRITE);
}

TMemoryStream::~TMemoryStream() {
    Clear();
}

void TMemoryStream::Clear() {
    // Wipes the whole capacity, not just the size, since shrinking with SetSize leaves old bytes
    // beyond size_.
    SecureWipe(data_, std::size_t(capacity_));
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = position_ = 0;
}

// Only ever enlarges. If the allocation fails, the exception leaves before a member has changed,
// so the old contents remain usable.
void TMemoryStream::Reserve(std::int64_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    // A fresh block and a wiped old one, rather than realloc, so no copy of the text is left
    // behind in freed memory.
    char* fresh = static_cast<char*>(std::malloc(std::size_t(capacity)));
    if (fresh == nullptr) {
        throw std::bad_alloc();
    }
    if (size_ > 0) {
        std::memcpy(fresh, data_, std::size_t(size_));
    }
    SecureWipe(data_, std::size_t(capacity_));
    std::free(data_);
    data_ = fresh;
    capacity_ = capacity;
}

void TMemoryStream::Grow(std::int64_t needed) {
    if (needed <= capacity_) {
        return;
    }
    // Starting from at least 4096 and adding half each time keeps repeated small writes from
    // copying the block each time: a need of 10000 goes 4096, 6144, 9216, 13824.
    std::int64_t capacity = capacity_ < 4096 ? 4096 : capacity_;
    while (capacity < needed) {
        capacity += capacity / 2;
    }
    Reserve(capacity);
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) {
        size = 0;
    }
    Grow(size);
    // The added bytes are zeroed because they may hold fresh, unset memory or leftovers from an
    // earlier, larger size.
    if (size > size_) {
        std::memset(data_ + size_, 0, std::size_t(size - size_));
    }
    size_ = size;
    if (position_ > size_) {
        position_ = size_;
    }
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    // The position may lie past the end after a Seek; that reads as nothing.
    if (count <= 0 || position_ >= size_) {
        return 0;
    }
    const std::int64_t n = count < size_ - position_ ? count : size_ - position_;
    std::memcpy(buffer, data_ + position_, std::size_t(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    const std::int64_t end = position_ + count;
    // `buffer` must not point into this stream's own block, which Grow may free before the copy
    // below.
    Grow(end);
    // Writing after a seek past the end fills the gap with zeros: with size 10 and position 15,
    // bytes 10 to 14 are cleared before the data goes in.
    if (position_ > size_) {
        std::memset(data_ + size_, 0, std::size_t(position_ - size_));
    }
    std::memcpy(data_ + position_, buffer, std::size_t(count));
    position_ = end;
    if (end > size_) {
        size_ = end;
    }
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    const std::int64_t base = origin == SeekOrigin::Begin     ? 0
                              : origin == SeekOrigin::Current ? position_
                                                              : size_;
    const std::int64_t target = base + offset;
    // A target before the start returns -1 and keeps the old position; one past the end is
    // accepted and allocates nothing until a write.
    if (target < 0) {
        return -1;
    }
    position_ = target;
    return position_;
}
