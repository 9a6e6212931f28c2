/*
 * Hashes file contents and stores the result with the file's status, so that a later state can be
 * compared with that record. The hash mixes 64-byte stripes across eight lanes, holds an
 * incomplete stripe back between calls, and folds lanes and leftover bytes together only when the
 * value is asked for. StampOfFile feeds it a whole file and has StampOfOpenFile add the status.
 * StillAsStamped compares the status first and rereads the file only when that does not settle the
 * matter.
 */
#include "os/filestamp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

std::uint64_t Rotate(std::uint64_t x, int bits) noexcept {
    return (x << bits) | (x >> (64 - bits));
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) noexcept {
    return Rotate(lane + word * kPrime2, 31) * kPrime1;
}

std::uint64_t Word(const unsigned char* p) noexcept {
    std::uint64_t w;
    // Copied rather than cast, because Add passes the caller's pointer on and it may not be
    // aligned for a 64-bit read.
    std::memcpy(&w, p, 8);
    return w;
}

bool SameTime(const timespec& a, const timespec& b) noexcept {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

TContentHash::TContentHash() noexcept {
    // Independent lanes, so that the multiplications of one stripe overlap.
    for (std::size_t i = 0; i < kLanes; ++i) {
        lanes_[i] = kPrime1 * (i + 1) + kPrime2;
    }
}

void TContentHash::Stripe(const unsigned char* p) noexcept {
    for (std::size_t i = 0; i < kLanes; ++i) {
        lanes_[i] = Round(lanes_[i], Word(p + 8 * i));
    }
}

void TContentHash::Add(const void* data, std::size_t size) noexcept {
    const auto* p = static_cast<const unsigned char*>(data);
    length_ += size;
    // An unfinished stripe is topped up first, so stripe boundaries depend on the position in the
    // whole sequence and not on the cuts. With 36 bytes pending, a call with 100 takes 28 to
    // complete a stripe, mixes the next 64 directly and keeps 8.
    if (pendingSize_ != 0) {
        const std::size_t take = std::min(size, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        size -= take;
        if (pendingSize_ < sizeof pending_) {
            return;
        }
        Stripe(pending_);
        pendingSize_ = 0;
    }
    for (; size >= sizeof pending_; p += sizeof pending_, size -= sizeof pending_) {
        Stripe(p);
    }
    std::memcpy(pending_, p, size);
    pendingSize_ = size;
}

std::uint64_t TContentHash::Value() const noexcept {
    std::uint64_t h = length_;
    for (const std::uint64_t lane : lanes_) {
        h = Rotate(h ^ Round(0, lane), 27) * kPrime1 + kPrime3;
    }
    // At most 63 bytes are pending here, and they are folded without touching the lanes, so more
    // can still be added afterwards. With 36 pending, this takes four words and then four single
    // bytes.
    std::size_t i = 0;
    for (; i + 8 <= pendingSize_; i += 8) {
        h = Rotate(h ^ Round(0, Word(pending_ + i)), 27) * kPrime1 + kPrime3;
    }
    for (; i < pendingSize_; ++i) {
        h = Rotate(h ^ (pending_[i] * kPrime3), 11) * kPrime1;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

FileStamp StampOfOpenFile(int fd, std::uint64_t hash) {
    FileStamp stamp;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return stamp;
    }
    stamp.present = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = std::int64_t(st.st_size);
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    stamp.hash = hash;
    return stamp;
}

FileStamp StampOfFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return FileStamp();
    }
    TContentHash hash;
    std::vector<unsigned char> buffer(256 * 1024);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        hash.Add(buffer.data(), std::size_t(n));
    }
    // The status comes from the descriptor that was read, so a file renamed over the name
    // meanwhile cannot lend its status to this content.
    FileStamp stamp = ok ? StampOfOpenFile(fd, hash.Value()) : FileStamp();
    ::close(fd);
    if (stamp.present && std::uint64_t(stamp.size) != hash.Length()) {
        stamp.hash = ~hash.Value(); // it changed while it was read: match nothing
    }
    return stamp;
}

bool StillAsStamped(const std::string& name, const FileStamp& stamp) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!stamp.present) {
        return false;
    }
    if (std::int64_t(st.st_size) != stamp.size) {
        return false;
    }
    if (st.st_dev == stamp.device && st.st_ino == stamp.inode &&
        SameTime(st.st_mtim, stamp.modified) && SameTime(st.st_ctim, stamp.changed)) {
        return true;
    }
    // Same size but another status, as after a touch or a replacement by an identical copy: only
    // the content can decide.
    const FileStamp now = StampOfFile(name);
    return now.present && now.size == stamp.size && now.hash == stamp.hash;
}
