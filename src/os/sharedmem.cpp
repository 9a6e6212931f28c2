/*
 * Hands out zeroed heap blocks and records each address with its size in one map. Freeing and
 * querying look the address up there first, so a pointer that is not in the map is refused instead
 * of being touched.
 */
#include "os/sharedmem.h"

#include "base/wipe.h"

#include <cstdlib>
#include <unordered_map>

namespace {
std::unordered_map<void*, ULONG>& Blocks() {
    static std::unordered_map<void*, ULONG> blocks;
    return blocks;
}
} // namespace

APIRET DosAllocSharedMem(PPVOID block, PCSZ name, ULONG size, ULONG flags) {
    if (block == nullptr || name != nullptr || size == 0 || (flags & PAG_COMMIT) == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    void* memory = std::calloc(1, size);
    if (memory == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    Blocks().emplace(memory, size);
    *block = memory;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID block) {
    auto& blocks = Blocks();
    const auto it = blocks.find(block);
    if (it == blocks.end()) {
        return ERROR_INVALID_ADDRESS;
    }
    // The wipe needs the recorded size and memory that is still allocated, so it comes before both
    // the free and the removal of the entry.
    SecureWipe(block, it->second);
    std::free(block);
    blocks.erase(it);
    return NO_ERROR;
}

APIRET DosQueryMemSize(PVOID block, PULONG size) {
    const auto& blocks = Blocks();
    const auto it = blocks.find(block);
    if (it == blocks.end() || size == nullptr) {
        return ERROR_INVALID_ADDRESS;
    }
    *size = it->second;
    return NO_ERROR;
}
