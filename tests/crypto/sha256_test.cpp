/*
 * Tests the SHA-256 class against published digests and against OpenSSL, and pins down its call
 * order: Start, then Feed or FeedText as often as needed, then Finish. The message lengths and
 * splits gather around the 64-byte block, where buffering and padding change course. Random data
 * comes from fixed seeds, so a failure can be repeated.
 */
#include "crypto/sha256.h"
#include "openssl_peer.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

std::string Digest(const std::string& text) {
    TDCP_sha256 hash;
    Bytes digest(32);
    hash.Start();
    hash.FeedText(text);
    hash.Finish(digest.data());
    return ToHex(digest);
}

TEST(Sha256, SelfTestAndIdentity) {
    TDCP_sha256 hash;
    EXPECT_TRUE(hash.RunSelfTest());
    EXPECT_EQ(hash.AlgorithmId(), 16);
    EXPECT_EQ(hash.AlgorithmName(), "SHA256");
    EXPECT_EQ(hash.DigestBits(), 256);
}

TEST(Sha256, StandardExamples) {
    EXPECT_EQ(Digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room in one block for the marker byte and the 8-byte length (56 + 9
    // = 65), so padding spills into a second. The million bytes below fill exactly 15625 blocks.
    EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Digest(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesOfAnySizeGiveTheSameDigest) {
    const Bytes message = RandomBytes(1000, 5);
    const std::string whole = ToHex(peer::Sha256(message));
    // Parentheses make a thousand pieces of one byte; braces would make two pieces. The others
    // cross a block edge, end exactly on one, complete a partly filled block, or include empty
    // pieces. The sizes in a row must add up to 1000.
    const std::vector<std::vector<std::size_t>> splits = {std::vector<std::size_t>(1000, 1),
                                                          {63, 2, 935},
                                                          {64, 64, 872},
                                                          {1, 63, 1, 935},
                                                          {0, 500, 0, 500},
                                                          {999, 1}};
    for (const auto& pieces : splits) {
        TDCP_sha256 hash;
        hash.Start();
        std::size_t at = 0;
        for (std::size_t size : pieces) {
            hash.Feed(message.data() + at, size);
            at += size;
        }
        Bytes digest(32);
        hash.Finish(digest.data());
        EXPECT_EQ(ToHex(digest), whole) << pieces.size() << " pieces";
    }
}

TEST(Sha256, AgreesWithOpenSslAroundTheBlockEdgesAndOnRandomLengths) {
    // 55 bytes is the longest message whose padding fits in the same block (55 + 1 + 8 = 64), and
    // 119 is the same case one block later.
    std::vector<std::size_t> sizes = {55, 56, 57, 63, 64, 65, 119, 120, 128};
    std::mt19937 random(99);
    for (int i = 0; i < 100; ++i) {
        sizes.push_back(random() % 5000);
    }
    for (std::size_t size : sizes) {
        const Bytes message = RandomBytes(size, std::uint32_t(size));
        TDCP_sha256 hash;
        Bytes digest(32);
        hash.Start();
        hash.Feed(message.data(), message.size());
        hash.Finish(digest.data());
        ASSERT_EQ(digest, peer::Sha256(message)) << size;
    }
}

TEST(Sha256, FeedAndFinishNeedAStartedHash) {
    TDCP_sha256 hash;
    std::uint8_t digest[32];
    auto expectNotInitialized = [](auto action) {
        try {
            action();
            ADD_FAILURE() << "no exception";
        } catch (const EDCP_hash& e) {
            EXPECT_EQ(e.Message(), "Hash not initialized");
        }
    };
    expectNotInitialized([&] { hash.Feed("a", 1); });
    expectNotInitialized([&] { hash.Finish(digest); });
    // Finish ends the hash, so a second Finish or a further feed is refused until the next Start.
    // Wipe, below, has the same effect halfway through a message.
    hash.Start();
    hash.Finish(digest);
    EXPECT_FALSE(hash.Initialized());
    expectNotInitialized([&] { hash.Finish(digest); });
    expectNotInitialized([&] { hash.FeedText("a"); });
    hash.Start();
    hash.FeedText("ab");
    hash.Wipe();
    expectNotInitialized([&] { hash.Feed("a", 1); });
}

TEST(Sha256, StartDiscardsWhatWasFedBefore) {
    TDCP_sha256 hash;
    hash.Start();
    hash.FeedText("something else entirely");
    // A second Start without Finish is allowed and begins afresh; the empty feed after it must
    // leave the digest unchanged.
    hash.Start();
    hash.FeedText("");
    hash.FeedText("abc");
    Bytes digest(32);
    hash.Finish(digest.data());
    EXPECT_EQ(ToHex(digest), Digest("abc"));
}

} // namespace
