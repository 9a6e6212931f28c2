/*
 * Runs the file helpers against a real folder that is made new for each fixture test and deleted
 * after it. Tests write their inputs through plain streams, call a helper, then judge it by its
 * result, by the bytes on disk and, for permissions, by stat. The working directory belongs to the
 * whole process, so the fixture saves it before a test and puts it back afterwards.
 */
#include "os/files.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array, and dir_ may copy it only after the call.
        char pattern[] = "/tmp/corvane_files_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        saved_cwd_ = GetCurrentDir();
    }
    void TearDown() override {
        // Leaves the folder before deleting it; otherwise the next test would start in a working
        // directory that no longer exists.
        SetCurrentDir(saved_cwd_);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
    std::string saved_cwd_;
};

TEST_F(FilesTest, ExistsTellsFilesFromFolders) {
    Write("a", "x");
    EXPECT_TRUE(FileExists(Path("a")));
    EXPECT_FALSE(FileExists(dir_));
    EXPECT_TRUE(DirectoryExists(dir_));
    EXPECT_FALSE(FileExists(Path("none")));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, RenameNeverReplacesButReplaceDoes) {
    Write("a", "first");
    Write("b", "second");
    EXPECT_FALSE(RenameFile(Path("a"), Path("b")));
    EXPECT_EQ(Read("b"), "second");
    EXPECT_TRUE(RenameFile(Path("a"), Path("c")));
    EXPECT_FALSE(FileExists(Path("a")));
    EXPECT_EQ(Read("c"), "first");
    EXPECT_TRUE(ReplaceFile(Path("c"), Path("b")));
    EXPECT_EQ(Read("b"), "first");
    EXPECT_FALSE(RenameFile(Path("missing"), Path("d")));
}

TEST_F(FilesTest, CopyIsExactPrivateAndRefusesToReplaceUnlessAsked) {
    // The bytes i * 7 run through all 256 values, zero and newline included, and repeat every 256
    // bytes. A copy that stopped at a zero byte or translated line ends would differ.
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = char(i * 7);
    }
    Write("src", big);
    ::chmod(Path("src").c_str(), 0644);
    ASSERT_TRUE(CopyFile(Path("src"), Path("dst")));
    EXPECT_EQ(Read("dst"), big);
    struct stat st {};
    ASSERT_EQ(::stat(Path("dst").c_str(), &st), 0);
    // The source was set to 0644, so 0600 shows that the copy does not take over the source's
    // mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Write("other", "keep");
    EXPECT_FALSE(CopyFile(Path("src"), Path("other")));
    EXPECT_EQ(Read("other"), "keep");
    EXPECT_TRUE(CopyFile(Path("src"), Path("other"), true));
    EXPECT_EQ(Read("other"), big);
    EXPECT_FALSE(CopyFile(dir_, Path("folder-copy"))) << "a folder is not copied";
    EXPECT_FALSE(FileExists(Path("folder-copy")));
}

TEST_F(FilesTest, ExpandFileNameResolvesAgainstTheCurrentDirectory) {
    ASSERT_TRUE(SetCurrentDir(dir_));
    // Expected paths start from the reported directory, not from dir_, which could spell the same
    // folder differently, for instance through a symbolic link.
    const std::string cwd = GetCurrentDir();
    struct Case {
        std::string in, out;
    } cases[] = {
        {"keys.xml", cwd + "/keys.xml"},
        {"./a/../keys.xml", cwd + "/keys.xml"},
        {"/x//y/./z", "/x/y/z"},
        {"/x/y/..", "/x"},
        {"/../..", "/"},
        {"/tmp/", "/tmp/"},
        {"", ""},
    };
    // No folder "a" exists here, yet "./a/../keys.xml" resolves, so the path is worked out as
    // text. Going up from the root stays at the root, and a trailing slash survives.
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandFileName(c.in), c.out) << c.in;
    }
    char buffer[260];
    ASSERT_EQ(DosQueryPathInfo("sub/", FIL_QUERYFULLNAME, buffer, sizeof buffer), NO_ERROR);
    EXPECT_EQ(std::string(buffer), cwd + "/sub/");
    // Four bytes cannot hold even "/sub" with its terminator.
    char tiny[4];
    EXPECT_EQ(DosQueryPathInfo("sub", FIL_QUERYFULLNAME, tiny, sizeof tiny), ERROR_BUFFER_OVERFLOW);
}

TEST_F(FilesTest, UniqueFilesAreNewAndPrivate) {
    const std::string a = CreateUniqueFile(Path("save-"));
    const std::string b = CreateUniqueFile(Path("save-"));
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(CreateUniqueFile("/nonexistent-dir/x").empty());

    // Fixes the mask so that the result does not depend on the caller's: 0666 without 022 leaves
    // 0644. The mask is process-wide and is put back before the checks, which may end the test
    // early.
    const mode_t mask = ::umask(022);
    const std::string shared = CreateUniqueFile(Path("ini-"), 0666);
    ::umask(mask);
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FilesTest, FoldersAreCreatedWithTheirParents) {
    EXPECT_TRUE(CreateDirectories(Path("a/b/c")));
    EXPECT_TRUE(IsWritableDirectory(Path("a/b/c")));
    EXPECT_TRUE(CreateDirectories(Path("a/b/c/"))); // already there
    Write("plain", "x");
    // "plain" is a file, so no folder can be made beneath it.
    EXPECT_FALSE(CreateDirectories(Path("plain/sub")));
    EXPECT_FALSE(IsWritableDirectory(Path("plain")));
    EXPECT_FALSE(IsWritableDirectory(Path("missing")));
    EXPECT_FALSE(CreateDirectories(""));
}

TEST(ProgramFile, IsTheRunningTestBinary) {
    EXPECT_EQ(ProgramFileName().substr(ProgramFileName().rfind('/') + 1), "os_tests");
}

} // namespace
