#pragma once

// What a file was when this program last read or wrote it, to tell later whether another
// program has changed it since.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

// A fast 64-bit hash of a byte sequence, fed in pieces of any size; the same bytes give the
// same value however they are cut. Not cryptographic: it tells versions of one file apart.
class TContentHash {
public:
    TContentHash() noexcept;
    void Add(const void* data, std::size_t size) noexcept;
    std::uint64_t Value() const noexcept;
    std::uint64_t Length() const noexcept { return length_; }

private:
    void Stripe(const unsigned char* p) noexcept;

    static constexpr std::size_t kLanes = 8;
    std::uint64_t lanes_[kLanes];
    unsigned char pending_[8 * kLanes];
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0;
};

struct FileStamp {
    bool present = false; // false: no file was there (or it could not be read)
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    timespec modified{};
    timespec changed{};
    std::uint64_t hash = 0;
};

// The stamp of what the descriptor's file holds now: its status and the hash given (the
// caller hashed the bytes as it read or wrote them).
FileStamp StampOfOpenFile(int fd, std::uint64_t hash);
// Reads the named file whole for its stamp; a stamp that is not present when there is none.
FileStamp StampOfFile(const std::string& name);
// Whether the named file still holds what the stamp describes: the same status (a write of any
// kind changes the change time), or else the same size and content. A file that is gone counts
// as unchanged: nothing of another program's would be lost by writing it anew.
bool StillAsStamped(const std::string& name, const FileStamp& stamp);
