#include "os/protect.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The kilobytes of locked memory the kernel counts for this process.
long LockedKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmLck:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

TEST(ProtectProcess, NoCoreFileAndNotDumpable) {
    // In a child of its own: the test process must stay debuggable.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ProtectProcess();
        rlimit core{1, 1};
        getrlimit(RLIMIT_CORE, &core);
        const int dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        _exit(core.rlim_cur == 0 && core.rlim_max == 0 ? (dumpable == 0 ? 0 : 2) : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a core file may still be written; 2: dumpable";
}

TEST(MemoryLocking, APageStaysLockedUntilItsLastRangeIsUnlocked) {
    const long page = sysconf(_SC_PAGESIZE);
    void* raw = mmap(nullptr, std::size_t(page) * 2, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(raw, MAP_FAILED);
    auto* bytes = static_cast<char*>(raw);
    const long before = LockedKilobytes();
    if (!LockMemory(bytes + 8, 32)) {
        munmap(raw, std::size_t(page) * 2);
        GTEST_SKIP() << "this system refuses to lock memory";
    }
    // The address sanitizer makes mlock do nothing: then only our own counts can be checked.
    const long onePage = LockedKilobytes() > before ? page / 1024 : 0;
    EXPECT_EQ(LockedKilobytes(), before + onePage);
    EXPECT_TRUE(MemoryLocked(bytes));
    // A second secret on the same page, and one across both pages.
    ASSERT_TRUE(LockMemory(bytes + 100, 16));
    ASSERT_TRUE(LockMemory(bytes + page - 4, 8));
    EXPECT_EQ(LockedKilobytes(), before + 2 * onePage);
    EXPECT_TRUE(MemoryLocked(bytes + page));
    UnlockMemory(bytes + 8, 32);
    EXPECT_TRUE(MemoryLocked(bytes)) << "the other ranges on the page keep it locked";
    UnlockMemory(bytes + page - 4, 8);
    EXPECT_EQ(LockedKilobytes(), before + onePage);
    EXPECT_FALSE(MemoryLocked(bytes + page));
    EXPECT_TRUE(MemoryLocked(bytes));
    UnlockMemory(bytes + 100, 16);
    EXPECT_EQ(LockedKilobytes(), before);
    EXPECT_FALSE(MemoryLocked(bytes));
    munmap(raw, std::size_t(page) * 2);
}

TEST(MemoryLocking, AHeldLockFollowsItsBuffer) {
    auto first = std::make_unique<char[]>(64);
    auto second = std::make_unique<char[]>(64);
    MemoryLock lock;
    lock.Hold(first.get(), 64);
    if (!MemoryLocked(first.get())) {
        GTEST_SKIP() << "this system refuses to lock memory";
    }
    {
        MemoryLock other;
        other.Hold(second.get(), 64);
        EXPECT_TRUE(MemoryLocked(second.get()));
    }
    // The second buffer may share the first one's page; the first lock still holds it.
    EXPECT_TRUE(MemoryLocked(first.get()));
    lock.Release();
    EXPECT_FALSE(MemoryLocked(first.get()));
    EXPECT_FALSE(LockMemory(nullptr, 8));
}

} // namespace
