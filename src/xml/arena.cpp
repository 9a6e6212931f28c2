#include "xml/arena.h"

#include "base/wipe.h"

#include <cstring>
#include <new>

namespace detail {

namespace {

constexpr std::size_t kMaxChunk = std::size_t(1) << 20;

} // namespace

Arena::~Arena() {
    while (chunks_ != nullptr) {
        Chunk* next = chunks_->next;
        if (wipe_) {
            SecureWipe(chunks_ + 1, chunks_->size);
        }
        ::operator delete(chunks_);
        chunks_ = next;
    }
    while (large_ != nullptr) {
        Large* next = large_->next;
        if (wipe_) {
            SecureWipe(large_ + 1, large_->size);
        }
        ::operator delete(large_);
        large_ = next;
    }
}

void* Arena::AllocateSlow(std::size_t size, std::size_t align) {
    if (size > kLists * granule_) {
        // Headers are 24 bytes; round up so the block keeps the allocator's alignment.
        constexpr std::size_t header = (sizeof(Large) + 15) & ~std::size_t(15);
        auto* block = static_cast<Large*>(::operator new(header + size));
        block->prev = nullptr;
        block->next = large_;
        block->size = size;
        if (large_ != nullptr) {
            large_->prev = block;
        }
        large_ = block;
        return reinterpret_cast<char*>(block) + header;
    }
    std::size_t chunk = next_chunk_;
    while (chunk < size + align + sizeof(Chunk)) {
        chunk *= 2;
    }
    if (next_chunk_ < kMaxChunk) {
        next_chunk_ *= 2;
    }
    auto* block = static_cast<Chunk*>(::operator new(chunk));
    block->next = chunks_;
    block->size = chunk - sizeof(Chunk);
    chunks_ = block;
    cursor_ = reinterpret_cast<char*>(block + 1);
    limit_ = cursor_ + block->size;
    char* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) &
                                      ~(align - 1));
    cursor_ = p + size;
    return p;
}

void* Arena::PopFree(std::size_t k) noexcept {
    void* block = free_[k];
    std::memcpy(&free_[k], block, sizeof(void*));
    return block;
}

void Arena::Free(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    if (size > kLists * granule_) {
        constexpr std::size_t header = (sizeof(Large) + 15) & ~std::size_t(15);
        auto* large = reinterpret_cast<Large*>(static_cast<char*>(block) - header);
        if (large->prev != nullptr) {
            large->prev->next = large->next;
        } else {
            large_ = large->next;
        }
        if (large->next != nullptr) {
            large->next->prev = large->prev;
        }
        if (wipe_) {
            SecureWipe(block, large->size);
        }
        ::operator delete(large);
        return;
    }
    if (wipe_) {
        SecureWipe(block, size);
    }
    // A block files under the largest class it fully covers; smaller than a link, it is left
    // to die with the arena.
    const std::size_t k = size / granule_;
    if (k == 0 || k >= kLists || k * granule_ < sizeof(void*)) {
        return;
    }
    std::memcpy(block, &free_[k], sizeof(void*));
    free_[k] = block;
}

namespace {

std::uint32_t HashName(std::string_view name) noexcept {
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

} // namespace

const std::string* NameTable::Intern(std::string_view name) {
    if ((used_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    const std::uint32_t hash = HashName(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::string* entry = slots_[i];
        if (entry == nullptr) {
            const std::string* added = &names_.emplace_back(name);
            slots_[i] = added;
            hashes_[i] = hash;
            ++used_;
            return added;
        }
        if (hashes_[i] == hash && *entry == name) {
            return entry;
        }
    }
}

void NameTable::Grow() {
    const std::size_t size = slots_.empty() ? 32 : slots_.size() * 2;
    std::vector<const std::string*> slots(size, nullptr);
    std::vector<std::uint32_t> hashes(size, 0);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i] == nullptr) {
            continue;
        }
        std::size_t j = hashes_[i] & (size - 1);
        while (slots[j] != nullptr) {
            j = (j + 1) & (size - 1);
        }
        slots[j] = slots_[i];
        hashes[j] = hashes_[i];
    }
    slots_.swap(slots);
    hashes_.swap(hashes);
}

} // namespace detail
