/*
 * Turns off core dumps for the process and keeps chosen memory ranges out of swap and core files.
 * LockMemory and UnlockMemory widen a range to whole pages and keep a count for each page in one
 * map under a mutex; the system calls are made only when a count leaves or reaches zero.
 * MemoryLock ties one such range to an object's lifetime, and each successful lock needs one
 * unlock with the same range.
 */
#include "os/protect.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

void ProtectProcess() noexcept {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

namespace {

// mlock does not count: one munlock frees a page whatever else on it was locked. So each
// page's ranges are counted here, and the page is unlocked when its last range goes.
struct PageLocks {
    std::mutex mutex;
    std::map<std::uintptr_t, unsigned> counts;
};

PageLocks& Locks() {
    static auto* locks = new PageLocks; // never destroyed: buffers go at any time
    return *locks;
}

std::uintptr_t PageSize() {
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// The first and one past the last page of the range.
std::pair<std::uintptr_t, std::uintptr_t> Pages(const void* data, std::size_t size) {
    const std::uintptr_t page = PageSize();
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds the start down and the end up. With 4096-byte pages, 4000 bytes at address 5000 give
    // 4096 and 12288, so the pages at 4096 and 8192 are covered.
    return {start / page * page, (start + size + page - 1) / page * page};
}

void* PagePointer(std::uintptr_t page) {
    return reinterpret_cast<void*>(page);
}

} // namespace

bool LockMemory(const void* data, std::size_t size) noexcept {
    if (data == nullptr || size == 0) {
        return false;
    }
    const auto [first, end] = Pages(data, size);
    const std::uintptr_t page = PageSize();
    PageLocks& locks = Locks();
    std::lock_guard<std::mutex> guard(locks.mutex);
    // All or nothing, so that unlocking the same range later balances the counts.
    std::uintptr_t p = first;
    try {
        for (; p < end; p += page) {
            // A page not seen before gets an entry with count 0, which must be erased again if
            // mlock fails, because MemoryLocked takes the mere presence of an entry as locked.
            unsigned& count = locks.counts[p];
            if (count == 0 && mlock(PagePointer(p), page) != 0) {
                locks.counts.erase(p);
                break;
            }
            if (count == 0) {
                madvise(PagePointer(p), page, MADV_DONTDUMP);
            }
            ++count;
        }
    } catch (...) {
    }
    if (p == end) {
        return true;
    }
    // Reached when mlock refused a page or the map could not allocate an entry. Page p itself was
    // not counted, so only the pages before it are given back, and those that other ranges share
    // stay locked.
    for (std::uintptr_t q = first; q < p; q += page) {
        auto it = locks.counts.find(q);
        if (it != locks.counts.end() && --it->second == 0) {
            munlock(PagePointer(q), page);
            madvise(PagePointer(q), page, MADV_DODUMP);
            locks.counts.erase(it);
        }
    }
    return false;
}

void UnlockMemory(const void* data, std::size_t size) noexcept {
    if (data == nullptr || size == 0) {
        return;
    }
    const auto [first, end] = Pages(data, size);
    const std::uintptr_t page = PageSize();
    PageLocks& locks = Locks();
    std::lock_guard<std::mutex> guard(locks.mutex);
    for (std::uintptr_t p = first; p < end; p += page) {
        auto it = locks.counts.find(p);
        if (it == locks.counts.end()) {
            continue;
        }
        if (--it->second == 0) {
            munlock(PagePointer(p), page);
            madvise(PagePointer(p), page, MADV_DODUMP);
            locks.counts.erase(it);
        }
    }
}

bool MemoryLocked(const void* address) noexcept {
    const auto [first, end] = Pages(address, 1);
    (void)end;
    PageLocks& locks = Locks();
    std::lock_guard<std::mutex> guard(locks.mutex);
    return locks.counts.count(first) != 0;
}

void MemoryLock::Hold(const void* data, std::size_t size) noexcept {
    // The old range goes first, while data_ and size_ still describe it; overwriting them earlier
    // would leave its page counts raised for good.
    Release();
    data_ = data;
    size_ = size;
    locked_ = LockMemory(data, size);
}

void MemoryLock::Release() noexcept {
    // Only a lock that succeeded is undone: after a refused one, unlocking would take away counts
    // that belong to other ranges on the same pages.
    if (locked_) {
        UnlockMemory(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
    locked_ = false;
}
