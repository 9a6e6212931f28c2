/*
 * Starts a small shell script through DosExecPgm and compares what the script recorded with what
 * was passed to it. The script runs on after the call returns, so the tests poll for its output
 * file. It writes under a temporary name and then renames, which keeps a half-written result from
 * being read.
 */
#include "os/files.h"
#include "os/process.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Looks up to 500 times, 10 ms apart, so it gives up after about five seconds. Text counts as
// complete once it ends in a newline; on timeout the returned words make the caller's comparison
// fail readably.
std::string WaitForFile(const std::string& name) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(name);
        if (in) {
            std::stringstream s;
            s << in.rdbuf();
            if (!s.str().empty() && s.str().back() == '\n') {
                return s.str();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(timed out)";
}

class ExecTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvane_exec_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        saved_cwd_ = GetCurrentDir();
        // Records its argument count and arguments, one per line.
        std::ofstream(dir_ + "/probe")
            << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; "
               "done; pwd; } > \"$(dirname \"$0\")/out.tmp\"\n"
               "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out\"\n";
        ::chmod((dir_ + "/probe").c_str(), 0700);
    }
    void TearDown() override {
        SetCurrentDir(saved_cwd_);
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    std::string dir_;
    std::string saved_cwd_;
};

TEST_F(ExecTest, OneArgumentReachesTheProgramUntouchedByAnyShell) {
    const std::string arg = "a b; touch pwned $(id) 'q' \"z\"";
    ASSERT_EQ(DosExecPgm(EXEC_ASYNC, (dir_ + "/probe").c_str(), arg.c_str()), NO_ERROR);
    // The leading 1 is the script's argument count, so the spaces and quotes did not split the
    // text. The last line is the working directory the script inherited.
    EXPECT_EQ(WaitForFile(dir_ + "/out"), "1\n" + arg + "\n" + saved_cwd_ + "\n");
    EXPECT_FALSE(FileExists(dir_ + "/pwned"));
}

TEST_F(ExecTest, ABareNameStartsFromTheCurrentDirectoryWithoutArguments) {
    ASSERT_TRUE(SetCurrentDir(dir_));
    ASSERT_EQ(DosExecPgm(EXEC_ASYNC, "probe", ""), NO_ERROR);
    EXPECT_EQ(WaitForFile(dir_ + "/out"), "0\n" + GetCurrentDir() + "\n");
}

TEST_F(ExecTest, FailuresAreReportedAndNoChildIsLeftBehind) {
    EXPECT_EQ(DosExecPgm(EXEC_ASYNC, (dir_ + "/missing").c_str(), "x"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosExecPgm(EXEC_ASYNC, "", "x"), ERROR_INVALID_PARAMETER);
    ::chmod((dir_ + "/probe").c_str(), 0600);
    EXPECT_EQ(DosExecPgm(EXEC_ASYNC, (dir_ + "/probe").c_str(), "x"), ERROR_ACCESS_DENIED);
    // Every process started above was adopted by init: nothing is ours to reap.
    errno = 0;
    // -1 with ECHILD means this process has no children at all; a child still running would give
    // 0, and WNOHANG keeps the call from waiting for it.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
