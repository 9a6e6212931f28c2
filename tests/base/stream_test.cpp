/*
 * Exercises the memory and the file stream through the operations they share: writes at the
 * position, ReadBuffer, which throws when it cannot fill the buffer, and Read, which returns the
 * count it got. Reads and writes move one position, so a test sets it back or reopens the file
 * before it reads. The file tests also pin the permission bits and which exception a failed open,
 * creation or write raises.
 */
#include "base/exception.h"
#include "base/stream.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string TempName(const char* tag) {
    // The process id keeps test runs side by side apart; within one process the tag has to be
    // unique.
    return ::testing::TempDir() + "corvane_stream_" + tag + "_" + std::to_string(::getpid());
}

TEST(MemoryStream, GrowsAndReadsBackAcrossManyWrites) {
    TMemoryStream s;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        s.WriteText(piece);
        expected += piece;
    }
    EXPECT_EQ(s.Size(), std::int64_t(expected.size()));
    EXPECT_EQ(s.Position(), s.Size());
    s.SetPosition(0);
    std::string back(expected.size(), '\0');
    s.ReadBuffer(back.data(), std::int64_t(back.size()));
    EXPECT_EQ(back, expected);
    EXPECT_EQ(s.Read(back.data(), 10), 0) << "nothing is left after the end";
}

TEST(MemoryStream, ReadExactlyPastTheEndRaisesStreamReadError) {
    TMemoryStream s;
    s.WriteText("abcd");
    s.SetPosition(1);
    char buf[8];
    try {
        // Three bytes are left after position 1, and five are asked for.
        s.ReadBuffer(buf, 5);
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
}

TEST(MemoryStream, SeekBeyondEndThenWriteZeroFillsTheGap) {
    TMemoryStream s;
    s.WriteText("ab");
    s.SetPosition(5);
    s.WriteText("z");
    ASSERT_EQ(s.Size(), 6);
    // The explicit length of 6 is needed, since a plain literal would end at the first zero byte.
    EXPECT_EQ(std::string(s.Memory(), 6), std::string("ab\0\0\0z", 6));
}

TEST(FileStream, CreateWriteReopenRead) {
    const std::string name = TempName("rw");
    {
        // The block ends the writing stream before the file is examined and opened again.
        TFileStream out(name, FileMode::Create);
        out.WriteText("hello, file");
        EXPECT_EQ(out.Size(), 11);
        out.Sync();
    }
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "new files are private to their owner";
    {
        TFileStream in(name, FileMode::OpenRead);
        EXPECT_EQ(in.Size(), 11);
        char buf[5];
        in.ReadBuffer(buf, 5);
        EXPECT_EQ(std::string(buf, 5), "hello");
        EXPECT_EQ(in.Position(), 5);
        char rest[32];
        // Of the 11 bytes 5 are gone, so asking for 32 yields 6: a short Read is no error, while
        // ReadBuffer throws.
        EXPECT_EQ(in.Read(rest, 32), 6);
        EXPECT_THROW(in.ReadBuffer(rest, 1), EReadError);
    }
    ::unlink(name.c_str());
}

TEST(FileStream, OpenFailuresNameTheFileAndTheReason) {
    try {
        TFileStream in(TempName("missing"), FileMode::OpenRead);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find("No such file or directory"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(TFileStream(::testing::TempDir(), FileMode::OpenRead), EFOpenError)
        << "a folder is not a file";
    EXPECT_THROW(TFileStream("/nonexistent-dir/x", FileMode::Create), EFCreateError);
}

TEST(FileStream, WriteToAFullDeviceRaisesStreamWriteError) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    // This device can be opened like a file, but writes to it fail as on a full disk.
    TFileStream full("/dev/full", FileMode::Create);
    try {
        full.WriteText("x");
        FAIL() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
}

} // namespace
