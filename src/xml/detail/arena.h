#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Memory of one document tree. A tree is built in one go, read or written once and destroyed
// as a whole, so its nodes and values come from bump-allocated chunks that die with the
// document; blocks freed on the way (removed nodes, rewritten values) go on per-size lists for
// reuse. Nothing here is part of the node tree's interface.
namespace xml::detail {

class Arena {
public:
    // A wiping arena clears every byte it takes back and every byte it ever handed out when it
    // dies: tree values are the plain text of the user's passwords. Behind every block lie at
    // least `slack` more bytes that may be read (not written), so that copies can go in whole
    // words past a block's end.
    Arena(std::size_t granule, bool wipe, std::size_t slack = 0) noexcept
        : granule_(granule), wipe_(wipe), slack_(slack) {}
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // At least `size` bytes; pass the same size back to Free.
    void* Allocate(std::size_t size, std::size_t align) {
        if (size <= kLists * granule_) {
            const std::size_t k = (size + granule_ - 1) / granule_;
            if (k < kLists && free_[k] != nullptr) {
                return PopFree(k, size);
            }
            // In addresses rather than pointers: before the first chunk both ends are null.
            const std::uintptr_t p =
                (reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) & ~(align - 1);
            if (p + size <= reinterpret_cast<std::uintptr_t>(limit_)) {
                cursor_ = reinterpret_cast<char*>(p + size);
                chunks_->live += size;
                return reinterpret_cast<char*>(p);
            }
        }
        return AllocateSlow(size, align);
    }
    void Free(void* block, std::size_t size) noexcept;
    // The block cut to its first `size` bytes (not zero), to be freed with that size from now on;
    // it may move.
    void* Shrink(void* block, std::size_t old, std::size_t size);
    // From now on freed blocks are not reused, and a chunk whose every block has been freed goes
    // back to the heap at once (wiped first by a wiping arena): a document that is taken apart
    // shrinks as it goes.
    void StartReleasing() noexcept;

private:
    static constexpr std::size_t kLists = 64;
    static constexpr std::size_t kSmallChunks = 16;
    struct Chunk {
        Chunk* next;
        Chunk* previous;
        std::size_t size;
        std::size_t live; // bytes handed out and not yet freed
    };
    struct Large {
        Large* prev;
        Large* next;
        std::size_t size; // of the block behind the header, slack included
    };
    // Rounded up so that blocks keep the allocator's alignment.
    static constexpr std::size_t kLargeHeader = (sizeof(Large) + 15) & ~std::size_t(15);

    void* AllocateSlow(std::size_t size, std::size_t align);
    void* PopFree(std::size_t k, std::size_t size) noexcept;
    // The chunk a block of a chunk lies in: one of the first, small chunks, else the aligned
    // chunk around it.
    Chunk* ChunkOf(const void* block) const noexcept;
    void ReleaseChunk(Chunk* chunk) noexcept;

    std::size_t granule_;
    bool wipe_;
    std::size_t slack_;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    Chunk* chunks_ = nullptr;
    Large* large_ = nullptr;
    std::size_t next_chunk_ = 2048;
    void* free_[kLists] = {};
    Chunk* small_[kSmallChunks] = {}; // the chunks not aligned to kMaxChunk, oldest first
    std::size_t small_count_ = 0;
    std::uintptr_t small_low_ = 0; // the addresses the small chunks lie between
    std::uintptr_t small_high_ = 0;
    bool releasing_ = false;
};

// A block of bytes wiped before it is released: the reader's copy of its input, which the
// document keeps so that values can stay where the text held them.
class WipedBuffer {
public:
    WipedBuffer() noexcept = default;
    explicit WipedBuffer(std::size_t size);
    ~WipedBuffer() { Reset(); }
    WipedBuffer(WipedBuffer&& other) noexcept { *this = std::move(other); }
    WipedBuffer& operator=(WipedBuffer&& other) noexcept {
        if (this != &other) {
            Reset();
            data_ = other.data_;
            size_ = other.size_;
            released_ = std::move(other.released_);
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    char* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }
    void Reset() noexcept;
    // Wipes the bytes [from, to) of the buffer, which nothing reads again, and gives the memory
    // pages wholly inside them back to the system (they read as zeros from then on).
    void Release(const char* from, const char* to) noexcept;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    // Ranges of whole pages given back, as offsets: Reset leaves them alone, since wiping them
    // would only bring them back.
    std::vector<std::pair<std::size_t, std::size_t>> released_;
};

// The first and the last Word of n bytes at s (n at least sizeof(Word)), overlapping when n is
// less than twice that: short names are compared and hashed through them, without a loop.
template <class Word>
inline void LoadEnds(const char* s, std::size_t n, Word& first, Word& last) noexcept {
    std::memcpy(&first, s, sizeof(Word));
    std::memcpy(&last, s + n - sizeof(Word), sizeof(Word));
}

template <class Word>
inline bool SameEnds(const char* a, const char* b, std::size_t n) noexcept {
    Word a0, a1, b0, b1;
    LoadEnds(a, n, a0, a1);
    LoadEnds(b, n, b0, b1);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether n bytes (at most 16) at a and b are equal, without a library call: names are short.
// Reads nothing outside the n bytes of either side.
inline bool SameShortBytes(const char* a, const char* b, std::size_t n) noexcept {
    if (n >= 8) {
        return SameEnds<std::uint64_t>(a, b, n);
    }
    if (n >= 4) {
        return SameEnds<std::uint32_t>(a, b, n);
    }
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// Element, attribute and entity names of one document, each stored once, so that nodes carry a
// pointer and equal names are equal pointers. Each name also has a small number, its id.
class NameTable {
public:
    struct Name {
        const std::string* text;
        std::uint32_t id;
    };
    // Ids stay below this.
    static constexpr std::uint32_t kMaxNames = 0x7FFFFFFF;

    Name InternName(std::string_view name) {
        if ((used_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        const std::uint32_t hash = Hash(name);
        const std::size_t i = Probe(name, hash);
        const Slot& slot = slots_[i];
        if (slot.text == nullptr) {
            return Add(i, name, hash);
        }
        return {slot.text, slot.id};
    }
    const std::string* Intern(std::string_view name) { return InternName(name).text; }
    std::size_t Longest() const noexcept { return longest_; }
    // How many names the table holds: ids run below this.
    std::size_t Count() const noexcept { return texts_.size(); }
    // The name with that id, which must have been given out.
    const std::string* Text(std::uint32_t id) const noexcept { return texts_[id]; }
    // The id of a name already in the table; false when it is not.
    bool Find(std::string_view name, std::uint32_t& id) const noexcept {
        if (slots_.empty()) {
            return false;
        }
        const Slot& slot = slots_[Probe(name, Hash(name))];
        if (slot.text == nullptr) {
            return false;
        }
        id = slot.id;
        return true;
    }

private:
    struct Slot {
        const std::string* text = nullptr;
        std::uint32_t hash = 0;
        std::uint32_t id = 0;
    };

    // Short names (the usual ones) from their length and bytes without a loop: the reader looks
    // one up for every element and attribute. Longer names are hashed whole, so that names
    // alike at both ends cannot all fall on one slot.
    static std::uint32_t Hash(std::string_view name) noexcept {
        const char* s = name.data();
        const std::size_t n = name.size();
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        if (n > 16) {
            return LongHash(s, n);
        }
        if (n >= 8) {
            LoadEnds(s, n, a, b);
        } else if (n >= 4) {
            std::uint32_t x;
            std::uint32_t y;
            LoadEnds(s, n, x, y);
            a = x;
            b = y;
        } else if (n > 0) {
            a = std::uint64_t(static_cast<unsigned char>(s[0])) |
                std::uint64_t(static_cast<unsigned char>(s[n / 2])) << 8 |
                std::uint64_t(static_cast<unsigned char>(s[n - 1])) << 16;
        }
        std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull;
        return std::uint32_t(h ^ (h >> 32));
    }
    static std::uint32_t LongHash(const char* s, std::size_t n) noexcept;
    // The slot that holds the name, or the empty one where it would go (the table is never
    // full, so there is one).
    std::size_t Probe(std::string_view name, std::uint32_t hash) const noexcept {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.text == nullptr || (slot.hash == hash && Same(*slot.text, name))) {
                return i;
            }
        }
    }
    static bool Same(const std::string& entry, std::string_view name) noexcept {
        const std::size_t n = name.size();
        if (entry.size() != n) {
            return false;
        }
        return n <= 16 ? SameShortBytes(entry.data(), name.data(), n)
                       : std::memcmp(entry.data(), name.data(), n) == 0;
    }
    Name Add(std::size_t slot, std::string_view name, std::uint32_t hash);
    void Grow();

    std::deque<std::string> names_;
    std::vector<const std::string*> texts_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::size_t longest_ = 0;
};

} // namespace xml::detail
