/*
 * Pins the edge cases of the text helpers: which bytes count as trailing blanks, how strictly
 * integers are read, and where a path splits into folder, name and extension.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, TrimRightRemovesControlBytesAndBlanksOnly) {
    EXPECT_EQ(TrimRight("  a b \t\r\n"), "  a b");
    // The length is given so that the zero byte is part of the text.
    EXPECT_EQ(TrimRight(std::string("x\0\x01\x20", 4)), "x");
    EXPECT_EQ(TrimRight("   "), "");
    EXPECT_EQ(TrimRight("a\x7f"), "a\x7f");
    EXPECT_EQ(TrimRight("\xe9"), "\xe9") << "bytes above 0x7f are text";
}

TEST(Text, CaseHelpers) {
    EXPECT_EQ(UpperCase("keys.crp"), "KEYS.CRP");
    EXPECT_TRUE(SameText("Width", "WIDTH"));
    EXPECT_FALSE(SameText("Width ", "Width"));
}

TEST(Text, IntegerConversionIsStrict) {
    std::int32_t v = 0;
    EXPECT_TRUE(TryStrToInt("-17", v));
    EXPECT_EQ(v, -17);
    EXPECT_TRUE(TryStrToInt("+9", v));
    EXPECT_EQ(v, 9);
    // The last entry is one above the largest 32-bit value.
    for (const char* bad : {"", " 1", "1 ", "0x10", "12a", "+", "-", "+-1", "2147483648"}) {
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    }
    // The lowest value has no positive counterpart in 32 bits, so a parser that negates at the end
    // would overflow.
    EXPECT_TRUE(TryStrToInt("-2147483648", v));
    EXPECT_EQ(StrToIntDef("nine", 4), 4);
}

TEST(Text, FileNameParts) {
    // The folder keeps its final slash and the extension its dot. A dot in a folder name starts no
    // extension, and of several dots in the name the last one counts.
    struct Case {
        const char* path;
        const char* name;
        const char* dir;
        const char* ext;
        const char* xml;
    } cases[] = {
        {"/home/a/keys.crp", "keys.crp", "/home/a/", ".crp", "/home/a/keys.xml"},
        {"my.keys.crp", "my.keys.crp", "", ".crp", "my.keys.xml"},
        {"keys", "keys", "", "", "keys.xml"},
        {"/a.b/keys", "keys", "/a.b/", "", "/a.b/keys.xml"},
        {"/tmp/", "", "/tmp/", "", "/tmp/.xml"},
        {"keys.crp.bak", "keys.crp.bak", "", ".bak", "keys.crp.xml"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".xml"), c.xml) << c.path;
    }
}

} // namespace
