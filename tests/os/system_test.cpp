/*
 * Checks three small system services through their public calls: the code page query, the random
 * bytes and the shared memory blocks. The tests share no fixture.
 */
#include "os/codepage.h"
#include "os/random.h"
#include "os/sharedmem.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(CodePage, FollowsTheLocaleUnlessOverridden) {
    ULONG cp = 0, size = 0;
    ASSERT_EQ(DosQueryCp(sizeof cp, &cp, &size), NO_ERROR);
    EXPECT_EQ(size, sizeof(ULONG));
    // Tests run in the "C" locale unless the environment says otherwise.
    if (std::strcmp(ProcessCharset(), "ANSI_X3.4-1968") == 0) {
        EXPECT_EQ(cp, 367u);
        EXPECT_FALSE(ProcessCharsetIsUtf8());
    }
    OverrideCodePage(932);
    ASSERT_EQ(DosQueryCp(sizeof cp, &cp, nullptr), NO_ERROR);
    EXPECT_EQ(cp, 932u);
    OverrideCodePage(0);
    // Two bytes cannot hold one ULONG.
    EXPECT_EQ(DosQueryCp(2, &cp, nullptr), ERROR_BUFFER_OVERFLOW);
}

TEST(Random, BytesDifferFromDrawToDraw) {
    std::set<std::array<unsigned char, 16>> seen;
    for (int i = 0; i < 64; ++i) {
        std::array<unsigned char, 16> block{};
        GetRandomBytes(block.data(), block.size());
        seen.insert(block);
    }
    // The set drops duplicates, so a size of 64 means that no two of the 64 blocks were equal.
    EXPECT_EQ(seen.size(), 64u);
    std::array<unsigned char, 4096> big{};
    GetRandomBytes(big.data(), big.size());
    int histogram[256] = {};
    for (unsigned char b : big) {
        ++histogram[b];
    }
    for (int v = 0; v < 256; ++v) {
        // 4096 bytes over 256 values average 16 per value with a standard deviation of about 4. A
        // count of 60 lies some eleven deviations above that, so chance alone practically never
        // fails this.
        EXPECT_LT(histogram[v], 60) << "byte value " << v << " far too frequent";
    }
}

TEST(SharedMemory, CommittedBlocksAreZeroedTrackedAndFreedOnce) {
    PVOID block = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&block, nullptr, 9, PAG_COMMIT | PAG_WRITE | OBJ_GIVEABLE),
              NO_ERROR);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "\0\0\0\0\0\0\0\0\0", 9), 0);
    // Eight letters and the terminator fill the nine bytes exactly.
    std::memcpy(block, "password", 9);
    ULONG size = 0;
    ASSERT_EQ(DosQueryMemSize(block, &size), NO_ERROR);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
    EXPECT_EQ(DosFreeMem(block), ERROR_INVALID_ADDRESS);
    // A stack address never came from the allocator, so the size query must refuse it.
    int local = 0;
    EXPECT_EQ(DosQueryMemSize(&local, &size), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosAllocSharedMem(&block, "\\SHAREMEM\\X", 9, PAG_COMMIT), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosAllocSharedMem(&block, nullptr, 9, PAG_WRITE), ERROR_INVALID_PARAMETER);
}

} // namespace
