/*
 * Checks the Base64 codec in its string form and in its raw buffer form. Known pairs fix the exact
 * output, round trips cover lengths and byte values, and the last tests set how the decoder treats
 * bad input: an incomplete final group is dropped silently, while a wrong character inside a full
 * group throws EConvertError.
 */
#include "base/exception.h"
#include "crypto/base64.h"
#include "openssl_peer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Base64, Rfc4648Vectors) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64EncodeStr(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(Base64DecodeStr(c.encoded), c.plain) << c.encoded;
    }
}

TEST(Base64, EveryByteValueAndLengthRoundTrips) {
    // Lengths 0 to 299 meet every remainder modulo 3, and so each padding case.
    for (std::size_t n = 0; n < 300; ++n) {
        const Bytes data = RandomBytes(n, std::uint32_t(n));
        const std::string bytes(data.begin(), data.end());
        const std::string text = Base64EncodeStr(bytes);
        // The integer division rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8
        // characters.
        ASSERT_EQ(text.size(), (n + 2) / 3 * 4);
        ASSERT_EQ(Base64DecodeStr(text), bytes) << n;
    }
    std::string all;
    // The counter is an int because an unsigned char would wrap before reaching 256.
    for (int i = 0; i < 256; ++i) {
        all += char(i);
    }
    EXPECT_EQ(Base64DecodeStr(Base64EncodeStr(all)), all);
}

TEST(Base64, ByteOperationsReportTheirCounts) {
    char text[8];
    EXPECT_EQ(Base64Encode("ab", text, 2), 4u);
    // The length is passed explicitly, so the test doesn't rely on a terminator after the four
    // characters.
    EXPECT_EQ(std::string(text, 4), "YWI=");
    unsigned char bytes[6];
    EXPECT_EQ(Base64Decode("YWI=", bytes, 4), 2u);
    EXPECT_EQ(Base64Decode("YWJj", bytes, 4), 3u);
    EXPECT_EQ(Base64Decode("YQ==", bytes, 4), 1u);
    EXPECT_EQ(bytes[0], 'a');
}

TEST(Base64, CharactersAfterTheLastFullGroupAreIgnored) {
    // Ten characters hold two full groups, which decode to "foobar"; the leftover "Zg" is dropped
    // without an error.
    EXPECT_EQ(Base64DecodeStr("Zm9vYmFyZg"), "foobar");
    EXPECT_EQ(Base64DecodeStr("Zm9vY"), "foo");
    EXPECT_EQ(Base64DecodeStr("Zm9"), "");
}

TEST(Base64, ForeignCharactersAndMisplacedPaddingAreRefused) {
    // Each text is a multiple of four characters long, so none is excused as an incomplete group.
    // The URL-safe characters "-" and "_" are refused as well, and so is data after a padded
    // group.
    for (const char* text : {"Zm9v!mFy", "Zm 9", "Zm9v\nmFy", "=m9v", "Z=9v", "Zm=v", "Zg==Zm9v",
                             "Zm8=Zm9v", "Zm9-", "Zm9_"}) {
        EXPECT_THROW(Base64DecodeStr(text), EConvertError) << text;
    }
}

} // namespace
