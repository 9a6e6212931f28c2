#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Memory of one document tree. A tree is built in one go, read or written once and destroyed
// as a whole, so its nodes and values come from bump-allocated chunks that die with the
// document; blocks freed on the way (removed nodes, rewritten values) go on per-size lists for
// reuse. Nothing here is part of the node tree's interface.
namespace detail {

class Arena {
public:
    // A wiping arena clears every byte it takes back and every byte it ever handed out when it
    // dies: tree values are the plain text of the user's passwords.
    Arena(std::size_t granule, bool wipe) noexcept : granule_(granule), wipe_(wipe) {}
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // At least `size` bytes; pass the same size back to Free.
    void* Allocate(std::size_t size, std::size_t align) {
        if (size <= kLists * granule_) {
            const std::size_t k = (size + granule_ - 1) / granule_;
            if (k < kLists && free_[k] != nullptr) {
                return PopFree(k);
            }
            // In addresses rather than pointers: before the first chunk both ends are null.
            const std::uintptr_t p =
                (reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) & ~(align - 1);
            if (p + size <= reinterpret_cast<std::uintptr_t>(limit_)) {
                cursor_ = reinterpret_cast<char*>(p + size);
                return reinterpret_cast<char*>(p);
            }
        }
        return AllocateSlow(size, align);
    }
    void Free(void* block, std::size_t size) noexcept;

private:
    static constexpr std::size_t kLists = 64;
    struct Chunk {
        Chunk* next;
        std::size_t size;
    };
    struct Large {
        Large* prev;
        Large* next;
        std::size_t size;
    };

    void* AllocateSlow(std::size_t size, std::size_t align);
    void* PopFree(std::size_t k) noexcept;

    std::size_t granule_;
    bool wipe_;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    Chunk* chunks_ = nullptr;
    Large* large_ = nullptr;
    std::size_t next_chunk_ = 2048;
    void* free_[kLists] = {};
};

// Element, attribute and entity names of one document, each stored once, so that nodes carry a
// pointer and equal names are equal pointers.
class NameTable {
public:
    const std::string* Intern(std::string_view name);

private:
    void Grow();

    std::deque<std::string> names_;
    std::vector<const std::string*> slots_;
    std::vector<std::uint32_t> hashes_;
    std::size_t used_ = 0;
};

} // namespace detail
