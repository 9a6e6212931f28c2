#pragma once

// Keeping secrets out of core files, swap and other processes' reach.

#include <cstddef>

// Program start: no core file (soft and hard limit 0), and the process is not dumpable, so
// that no crash writes its memory to the disk and no other process of the user may attach to
// it or read its memory. A refusal leaves the process as it was.
void ProtectProcess() noexcept;

// Keeps the pages that hold the range in memory (never written to swap) and out of core
// files, where the system allows; false when it refuses (a limit of locked memory, say),
// which is not an error. Ranges may share pages: a page stays locked until every range on it
// has been unlocked.
bool LockMemory(const void* data, std::size_t size) noexcept;
void UnlockMemory(const void* data, std::size_t size) noexcept;
// Whether the page that holds the address is locked by LockMemory now.
bool MemoryLocked(const void* address) noexcept;

// The lock of one buffer that holds a secret, held while the buffer lives. Holding a new
// range releases the previous one.
class MemoryLock {
public:
    MemoryLock() = default;
    ~MemoryLock() { Release(); }
    MemoryLock(const MemoryLock&) = delete;
    MemoryLock& operator=(const MemoryLock&) = delete;

    void Hold(const void* data, std::size_t size) noexcept;
    void Release() noexcept;

private:
    const void* data_ = nullptr;
    std::size_t size_ = 0;
    bool locked_ = false;
};
