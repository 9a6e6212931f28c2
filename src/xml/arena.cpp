#include "xml/detail/arena.h"

#include "base/wipe.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace xml::detail {

namespace {

constexpr std::size_t kMaxChunk = std::size_t(2) << 20;

// Blocks of kMaxChunk bytes or more are aligned to it and get huge pages where the system has
// them (fewer faults on the first touch); smaller ones come from the heap as they are.
void* NewBlock(std::size_t bytes) {
    if (bytes < kMaxChunk) {
        return ::operator new(bytes);
    }
    void* block = ::operator new(bytes, std::align_val_t(kMaxChunk));
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void DeleteBlock(void* block, std::size_t bytes) noexcept {
    if (bytes >= kMaxChunk) {
        ::operator delete(block, std::align_val_t(kMaxChunk));
    } else {
        ::operator delete(block);
    }
}

} // namespace

Arena::~Arena() {
    while (chunks_ != nullptr) {
        Chunk* next = chunks_->next;
        if (wipe_) {
            SecureWipe(chunks_ + 1, chunks_->size);
        }
        DeleteBlock(chunks_, chunks_->size + sizeof(Chunk));
        chunks_ = next;
    }
    while (large_ != nullptr) {
        Large* next = large_->next;
        if (wipe_) {
            SecureWipe(reinterpret_cast<char*>(large_) + kLargeHeader, large_->size);
        }
        ::operator delete(large_);
        large_ = next;
    }
}

void* Arena::AllocateSlow(std::size_t size, std::size_t align) {
    if (size > kLists * granule_) {
        auto* block = static_cast<Large*>(::operator new(kLargeHeader + size + slack_));
        block->prev = nullptr;
        block->next = large_;
        block->size = size + slack_;
        if (large_ != nullptr) {
            large_->prev = block;
        }
        large_ = block;
        return reinterpret_cast<char*>(block) + kLargeHeader;
    }
    std::size_t chunk = next_chunk_;
    while (chunk < size + align + slack_ + sizeof(Chunk)) {
        chunk *= 2;
    }
    if (next_chunk_ < kMaxChunk) {
        next_chunk_ *= 2;
    }
    // Chunks go on being aligned (the big ones are found from their blocks' addresses) once
    // the first ones, which are not, would be too many to look through.
    const bool aligned = chunk >= kMaxChunk || small_count_ == kSmallChunks;
    if (aligned) {
        chunk = kMaxChunk; // never more: ChunkOf finds the header at the alignment below
    }
    auto* block = static_cast<Chunk*>(NewBlock(chunk));
    if (!aligned) {
        small_[small_count_++] = block;
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        small_low_ = small_count_ == 1 ? start : std::min(small_low_, start);
        small_high_ = std::max(small_high_, start + chunk);
    }
    block->next = chunks_;
    block->previous = nullptr;
    block->size = chunk - sizeof(Chunk);
    block->live = size;
    if (chunks_ != nullptr) {
        chunks_->previous = block;
    }
    chunks_ = block;
    cursor_ = reinterpret_cast<char*>(block + 1);
    limit_ = cursor_ + block->size - slack_;
    char* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(cursor_) + (align - 1)) &
                                      ~(align - 1));
    cursor_ = p + size;
    return p;
}

void* Arena::PopFree(std::size_t k, std::size_t size) noexcept {
    void* block = free_[k];
    std::memcpy(&free_[k], block, sizeof(void*));
    ChunkOf(block)->live += size;
    return block;
}

Arena::Chunk* Arena::ChunkOf(const void* block) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    if (at < small_low_ || at >= small_high_) {
        return reinterpret_cast<Chunk*>(at & ~(kMaxChunk - 1));
    }
    for (std::size_t i = 0; i < small_count_; ++i) {
        const auto start = reinterpret_cast<std::uintptr_t>(small_[i] + 1);
        if (at >= start && at < start + small_[i]->size) {
            return small_[i];
        }
    }
    return reinterpret_cast<Chunk*>(at & ~(kMaxChunk - 1));
}

void Arena::StartReleasing() noexcept {
    releasing_ = true;
    // Blocks on the lists lie in chunks that may go: none is handed out again.
    for (void*& list : free_) {
        list = nullptr;
    }
}

void Arena::ReleaseChunk(Chunk* chunk) noexcept {
    (chunk->previous != nullptr ? chunk->previous->next : chunks_) = chunk->next;
    if (chunk->next != nullptr) {
        chunk->next->previous = chunk->previous;
    }
    if (wipe_) {
        SecureWipe(chunk + 1, chunk->size);
    }
    DeleteBlock(chunk, chunk->size + sizeof(Chunk));
}

void* Arena::Shrink(void* block, std::size_t old, std::size_t size) {
    const std::size_t limit = kLists * granule_;
    if (old > limit) {
        if (size > limit) {
            return block; // Free takes a large block back whole, by its header
        }
        void* small = Allocate(size, 1);
        std::memcpy(small, block, size);
        Free(block, old);
        return small;
    }
    char* end = static_cast<char*>(block) + size;
    if (static_cast<char*>(block) + old == cursor_) {
        if (wipe_) {
            SecureWipe(end, old - size);
        }
        cursor_ = end;
        chunks_->live -= old - size;
    } else if (old != size) {
        Free(end, old - size);
    }
    return block;
}

void Arena::Free(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    if (size > kLists * granule_) {
        auto* large = reinterpret_cast<Large*>(static_cast<char*>(block) - kLargeHeader);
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
    Chunk* chunk = ChunkOf(block);
    chunk->live -= size;
    if (releasing_) {
        // The current chunk stays for what is still to be made; the small ones die with the
        // arena.
        if (chunk->live == 0 && chunk != chunks_ && chunk->size + sizeof(Chunk) >= kMaxChunk) {
            ReleaseChunk(chunk);
        }
        return;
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

WipedBuffer::WipedBuffer(std::size_t size)
    : size_(size >= kMaxChunk ? (size + kMaxChunk - 1) & ~(kMaxChunk - 1) : size) {
    data_ = static_cast<char*>(NewBlock(size_));
}

void WipedBuffer::Reset() noexcept {
    if (data_ == nullptr) {
        return;
    }
    std::sort(released_.begin(), released_.end());
    std::size_t at = 0;
    for (const auto& [from, to] : released_) {
        if (from > at) {
            SecureWipe(data_ + at, from - at);
        }
        at = std::max(at, to);
    }
    if (at < size_) {
        SecureWipe(data_ + at, size_ - at);
    }
    released_.clear();
    released_.shrink_to_fit();
    DeleteBlock(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

void WipedBuffer::Release(const char* from, const char* to) noexcept {
    if (data_ == nullptr || from < data_ || to > data_ + size_ || from >= to) {
        return;
    }
    SecureWipe(const_cast<char*>(from), std::size_t(to - from));
    // Only the large buffers, which have memory of their own, give pages back.
    if (size_ < kMaxChunk) {
        return;
    }
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (start >= end || madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) != 0) {
        return;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(data_);
    try {
        released_.emplace_back(std::size_t(start - base), std::size_t(end - base));
    } catch (...) {
        // Not noted, so Reset wipes these pages too: correct, only slower.
    }
}

std::uint32_t NameTable::LongHash(const char* s, std::size_t n) noexcept {
    std::uint64_t h = n * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    std::uint64_t tail;
    std::memcpy(&tail, s + n - 8, 8); // n > 16: the last eight bytes, overlapping or not
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return std::uint32_t(h ^ (h >> 32));
}

NameTable::Name NameTable::Add(std::size_t slot, std::string_view name, std::uint32_t hash) {
    if (texts_.size() >= kMaxNames) {
        throw std::length_error("XML document with too many names");
    }
    const auto id = std::uint32_t(texts_.size());
    const std::string* added = &names_.emplace_back(name);
    texts_.push_back(added);
    slots_[slot] = Slot{added, hash, id};
    longest_ = std::max(longest_, name.size());
    ++used_;
    return {added, id};
}

void NameTable::Grow() {
    const std::size_t size = slots_.empty() ? 32 : slots_.size() * 2;
    std::vector<Slot> slots(size);
    for (const Slot& slot : slots_) {
        if (slot.text == nullptr) {
            continue;
        }
        std::size_t j = slot.hash & (size - 1);
        while (slots[j].text != nullptr) {
            j = (j + 1) & (size - 1);
        }
        slots[j] = slot;
    }
    slots_.swap(slots);
}

} // namespace xml::detail
