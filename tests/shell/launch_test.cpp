#include "os/files.h"
#include "scratch.h"
#include "shell/launch.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

// A program that writes its folder, its argument count and its first argument beside itself.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectories(dir / "bin"));
        WriteBytes(program,
                   "#!/bin/sh\n"
                   "{ pwd; echo \"$#\"; printf '%s' \"$1\"; } > report.tmp\n"
                   "mv report.tmp report\n",
                   0755);
    }
    // What the program wrote, once it has; empty when it never ran.
    std::string Report(int waitMs = 5000) const {
        const std::string report = dir / "bin/report";
        for (int waited = 0; waited < waitMs && !FileExists(report); waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return FileExists(report) ? ReadBytes(report) : std::string();
    }

    ScratchFolder dir; // also the current directory
    std::string program = dir / "bin/prog";
};

TEST_F(LaunchTest, StartsInItsOwnFolderWithExactlyOneArgument) {
    const std::string argument = "https://x.test/a b?q=1; rm -rf \"$HOME\" `id` $(id) *";
    LaunchProgram(argument, program);
    EXPECT_EQ(GetCurrentDir(), dir.Path());
    EXPECT_EQ(Report(), dir / "bin" + "\n1\n" + argument);
}

TEST_F(LaunchTest, AnEmptyArgumentIsNoArgument) {
    LaunchProgram("", program);
    EXPECT_EQ(Report(), dir / "bin" + "\n0\n");
}

TEST_F(LaunchTest, TheArgumentIsCutTo255Characters) {
    LaunchProgram(std::string(300, 'u'), program);
    EXPECT_EQ(Report(), dir / "bin" + "\n1\n" + std::string(255, 'u'));
}

TEST_F(LaunchTest, NothingStartsWithoutAProgramOrItsFolder) {
    LaunchProgram("x", "");
    // A same-named program in the current directory must not stand in for a missing folder.
    WriteBytes(dir / "prog", "#!/bin/sh\ntouch bin/report\n", 0755);
    LaunchProgram("x", dir / "missing/prog");
    EXPECT_EQ(Report(300), "");
    EXPECT_EQ(GetCurrentDir(), dir.Path());
}

} // namespace
