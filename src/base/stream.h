#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

enum class SeekOrigin { Begin, Current, End };

// A sequential byte stream with a position. Read and Write move as many bytes as they can and
// say how many; ReadBuffer and WriteBuffer move exactly the count asked for or raise.
class TStream {
public:
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Size();

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }

    // Raise EReadError / EWriteError when the whole count cannot be moved.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    void WriteText(const std::string& text) { WriteBuffer(text.data(), std::int64_t(text.size())); }

protected:
    TStream() = default;
};

enum class FileMode {
    Create,   // a new, empty file (an existing one is truncated), for writing and reading
    OpenRead, // an existing file, read only
};

class TFileStream : public TStream {
public:
    // Raises EFCreateError or EFOpenError. New files get `permissions` (owner-only by default:
    // the files this system writes hold secrets).
    TFileStream(const std::string& name, FileMode mode, mode_t permissions = 0600);
    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override;

    // Forces the written bytes to the disk; raises EWriteError when the system reports failure.
    void Sync();
    // Starts writing the bytes of the range to the disk without waiting for them, so that a
    // later Sync has less left to wait for.
    void StartSync(std::int64_t offset, std::int64_t count);
    const std::string& FileName() const { return name_; }
    int Handle() const { return fd_; }

private:
    std::string name_;
    int fd_ = -1;
};

// A growable block of memory. Its bytes are wiped whenever the block is released or moved,
// because it carries the plain text of enciphered files.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return size_; }

    void SetSize(std::int64_t size);
    void Reserve(std::int64_t capacity);
    void Clear();
    char* Memory() { return data_; }
    const char* Memory() const { return data_; }

private:
    void Grow(std::int64_t needed);

    char* data_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t capacity_ = 0;
    std::int64_t position_ = 0;
};
