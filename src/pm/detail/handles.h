#pragma once

// Handles are (kind, generation, index) packed in 32 bits: 4 bits of kind, 8 of generation,
// 20 of index. A freed slot gets the next generation and goes to the back of the free list,
// so a stale handle finds either a different generation or a free slot, never a stranger.

#include "pm/types.h"

#include <deque>
#include <memory>
#include <vector>

namespace pm::detail {

enum HandleKind : ULONG {
    kAnchorHandle = 1,
    kQueueHandle = 2,
    kWindowHandle = 3,
    kPresSpaceHandle = 4,
    kPointerHandle = 5,
    kBitmapHandle = 6,
    kEnumHandle = 7,
    kStringHandle = 8,
    kAccelHandle = 9,
};

constexpr ULONG kIndexBits = 20;
constexpr ULONG kIndexMask = (1u << kIndexBits) - 1;
constexpr ULONG kGenerationMask = 0xFF;

inline ULONG HandleKindOf(ULONG handle) {
    return handle >> 28;
}

template <class T, ULONG Kind>
class HandleTable {
public:
    ULONG Add(std::unique_ptr<T> object) {
        // A freed index comes back once kReuseDelay others wait behind it, or at once when the
        // table has no new index left.
        const bool full = slots_.size() > kIndexMask;
        ULONG index;
        if (free_.size() > kReuseDelay || (full && !free_.empty())) {
            index = free_.front();
            free_.pop_front();
        } else if (!full) {
            index = static_cast<ULONG>(slots_.size());
            slots_.emplace_back();
        } else {
            return NULLHANDLE;
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        ++live_;
        return (Kind << 28) | (slot.generation << kIndexBits) | index;
    }

    T* Find(ULONG handle) const {
        if ((handle >> 28) != Kind) {
            return nullptr;
        }
        const ULONG index = handle & kIndexMask;
        if (index >= slots_.size()) {
            return nullptr;
        }
        const Slot& slot = slots_[index];
        if (slot.generation != ((handle >> kIndexBits) & kGenerationMask)) {
            return nullptr;
        }
        return slot.object.get();
    }

    std::unique_ptr<T> Remove(ULONG handle) {
        if (Find(handle) == nullptr) {
            return nullptr;
        }
        const ULONG index = handle & kIndexMask;
        Slot& slot = slots_[index];
        std::unique_ptr<T> object = std::move(slot.object);
        slot.generation = slot.generation == kGenerationMask ? 1 : slot.generation + 1;
        free_.push_back(index);
        --live_;
        return object;
    }

    // Every live handle, in index order (a copy, so that the callback may remove entries).
    std::vector<ULONG> Handles() const {
        std::vector<ULONG> result;
        result.reserve(live_);
        for (ULONG i = 0; i < slots_.size(); ++i) {
            if (slots_[i].object) {
                result.push_back((Kind << 28) | (slots_[i].generation << kIndexBits) | i);
            }
        }
        return result;
    }

    std::size_t Size() const { return live_; }

private:
    // Freed slots wait this long before reuse, so a stale handle stays invalid for a while
    // even across generation wrap-around.
    static constexpr std::size_t kReuseDelay = 64;

    struct Slot {
        std::unique_ptr<T> object;
        ULONG generation = 1;
    };
    std::vector<Slot> slots_;
    std::deque<ULONG> free_;
    std::size_t live_ = 0;
};

} // namespace pm::detail
