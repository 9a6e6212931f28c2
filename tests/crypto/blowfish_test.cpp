/*
 * Checks the Blowfish cipher against fixed answers and against OpenSSL as an independent second
 * implementation. Hex strings become byte vectors, go through a keyed cipher object, and the
 * result is compared with an expected value or with what the peer functions compute from the same
 * key and data. Single-block tests cover key length, key cycling and decryption; the CBC test adds
 * a vector and a chain that runs on from call to call. Random inputs come from fixed seeds. A
 * cipher object must be given a key before any block call, and again after Wipe.
 */
#include "crypto/blowfish.h"
#include "openssl_peer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

// Enciphers one 8-byte block with a fresh cipher object, so no state passes from one call to the
// next. A negative `bits` means the whole key: seven key bytes give 56 bits. An explicit count
// lets a test schedule just the front of a longer buffer, or a count that is not a multiple of 8;
// the key must then hold at least that many bits.
Bytes Encrypt(const Bytes& key, const Bytes& plain, int bits = -1) {
    TDCP_blowfish cipher;
    cipher.Initialize(key.data(), bits < 0 ? int(key.size() * 8) : bits);
    Bytes out(8);
    cipher.EncryptBlock(plain.data(), out.data());
    return out;
}

TEST(Blowfish, SelfTestAndIdentity) {
    TDCP_blowfish cipher;
    EXPECT_TRUE(cipher.RunSelfTest());
    EXPECT_EQ(cipher.AlgorithmId(), 32);
    EXPECT_EQ(cipher.AlgorithmName(), "Blowfish");
    EXPECT_EQ(cipher.MaxKeyBits(), 448);
    EXPECT_EQ(cipher.BlockBits(), 64);
}

// The published test set for 64-bit keys (key, plaintext, ciphertext).
TEST(Blowfish, PublishedKnownAnswers) {
    const char* const vectors[][3] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"1111111111111111", "0123456789abcdef", "7d0cc630afda1ec7"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
        {"0131d9619dc1376e", "5cd54ca83def57da", "b1b8cc0b250f09a0"},
        {"07a1133e4a0b2686", "0248d43806f67172", "1730e5778bea1da4"},
        {"3849674c2602319e", "51454b582ddf440a", "a25e7856cf2651eb"},
        {"04b915ba43feb5b6", "42fd443059577fa2", "353882b109ce8f1a"},
        {"0113b970fd34f2ce", "059b5e0851cf143a", "48f4d0884c379918"},
        {"0170f175468fb5e6", "0756d8e0774761d2", "432193b78951fc98"},
        {"43297fad38e373fe", "762514b829bf486a", "13f04154d69d1ae5"},
        {"07a7137045da2a16", "3bdd119049372802", "2eedda93ffd39c79"},
        {"04689104c2fd3b2f", "26955f6835af609a", "d887e0393c2da6e3"},
        {"37d06bb516cb7546", "164d5e404f275232", "5f99d04f5b163969"},
        {"1f08260d1ac2465e", "6b056e18759f5cca", "4a057a3b24d3977b"},
        {"584023641aba6176", "004bd6ef09176062", "452031c1e4fada8e"},
        {"025816164629b007", "480d39006ee762f2", "7555ae39f59b87bd"},
        {"49793ebc79b3258f", "437540c8698f3cfa", "53c55f9cb49fc019"},
        {"4fb05e1515ab73a7", "072d43a077075292", "7a8e7bfa937e89a3"},
        {"49e95d6d4ca229bf", "02fe55778117f12a", "cf9c5d7a4986adb5"},
        {"018310dc409b26d6", "1d9d5c5018f728c2", "d1abb290658bc778"},
        {"1c587f1c13924fef", "305532286d6f295a", "55cb3774d13ef201"},
        {"0101010101010101", "0123456789abcdef", "fa34ec4847b268b2"},
        {"1f1f1f1f0e0e0e0e", "0123456789abcdef", "a790795108ea3cae"},
        {"e0fee0fef1fef1fe", "0123456789abcdef", "c39e072d9fac631d"},
        {"0000000000000000", "ffffffffffffffff", "014933e0cdaff6e4"},
        {"ffffffffffffffff", "0000000000000000", "f21e9a77b71c49bc"},
        {"0123456789abcdef", "0000000000000000", "245946885754369a"},
        {"fedcba9876543210", "ffffffffffffffff", "6b5c5a9c5d9e0a5a"},
    };
    // Encryption and decryption are checked apart: the decryption starts from the listed
    // ciphertext, not from the output of Encrypt, so an error that cancels out in a round trip
    // still shows. All the keys have 8 bytes, hence the constant 64.
    for (const auto& v : vectors) {
        const Bytes key = FromHex(v[0]), plain = FromHex(v[1]);
        EXPECT_EQ(ToHex(Encrypt(key, plain)), v[2]) << v[0];
        TDCP_blowfish cipher;
        cipher.Initialize(key.data(), 64);
        Bytes back(8);
        const Bytes encrypted = FromHex(v[2]);
        cipher.DecryptBlock(encrypted.data(), back.data());
        EXPECT_EQ(back, plain) << v[0];
    }
}

// The published variable-key set: the first n bytes of one key, for n = 1 to 24.
TEST(Blowfish, PublishedVariableKeySet) {
    const Bytes key = FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677");
    const Bytes plain = FromHex("fedcba9876543210");
    const char* const expected[] = {
        "f9ad597c49db005e", "e91d21c1d961a6d6", "e9c2b70a1bc65cf3", "be1e639408640f05",
        "b39e44481bdb1e6e", "9457aa83b1928c0d", "8bb77032f960629d", "e87a244e2cc85e82",
        "15750e7a4f4ec577", "122ba70b3ab64ae0", "3a833c9affc537f6", "9409da87a90f6bf2",
        "884f80625060b8b4", "1f85031c19e11968", "79d9373a714ca34f", "93142887ee3be15c",
        "03429e838ce2d14b", "a4299e27469ff67b", "afd5aed1c1bc96a8", "10851c0e3858da9f",
        "e6f51ed79b9db21f", "64a6e14afd36b46f", "80c7d7d45a5479ad", "05044b62fa52d080",
    };
    // The key buffer stays the same and the bit count alone selects the prefix. For n = 3 the
    // cipher gets 24 bits, uses f0e1d2 and must give expected[2], e9c2b70a1bc65cf3.
    for (int n = 1; n <= 24; ++n) {
        EXPECT_EQ(ToHex(Encrypt(key, plain, n * 8)), expected[n - 1]) << n << " key bytes";
    }
}

TEST(Blowfish, RoundTripsForEveryKeySize) {
    // 56 bytes are 448 bits, the largest key in the list below, so every size can read its prefix
    // from this one buffer.
    const Bytes key = RandomBytes(56, 11);
    // 8 and 448 are the ends of the accepted range. 12 is a size that is not whole bytes but is
    // still accepted.
    for (int bits : {8, 12, 64, 256, 448}) {
        TDCP_blowfish cipher;
        cipher.Initialize(key.data(), bits);
        for (std::uint32_t seed = 0; seed < 20; ++seed) {
            const Bytes plain = RandomBytes(8, seed);
            Bytes block(8);
            cipher.EncryptBlock(plain.data(), block.data());
            EXPECT_NE(block, plain);
            // Input and output are the same buffer here, so DecryptBlock must have read the whole
            // block before it writes any of it.
            cipher.DecryptBlock(block.data(), block.data());
            EXPECT_EQ(block, plain) << bits;
        }
    }
}

// Blowfish mixes the key into its subkeys by running through the key bytes again and again. Two
// keys that repeat to the same endless byte sequence are therefore the same key, whatever their
// lengths.
TEST(Blowfish, KeyBytesAreTakenCyclically) {
    // Eight or thirty-two bytes of A5 both cycle to an endless run of A5.
    const Bytes eight(8, 0xA5), thirtyTwo(32, 0xA5);
    const Bytes plain = FromHex("0123456789abcdef");
    EXPECT_EQ(Encrypt(eight, plain), Encrypt(thirtyTwo, plain));
    const Bytes seven = FromHex("01020304050607");
    Bytes repeated;
    // Eight copies of seven bytes make 56 bytes, the full 448 bits, and the cycle of seven comes
    // out even.
    for (int i = 0; i < 8; ++i) {
        repeated.insert(repeated.end(), seven.begin(), seven.end());
    }
    EXPECT_EQ(Encrypt(seven, plain), Encrypt(repeated, plain, 448));
    // At 64 bits the cipher takes 01 to 07 and then 01 again, and cycles with period eight. From
    // the ninth byte on the sequence differs from that of the seven-byte key, so the ciphertext
    // must differ too.
    EXPECT_NE(Encrypt(seven, plain), Encrypt(repeated, plain, 64));
    // Only whole bytes count: 12 bits schedule the first byte alone.
    EXPECT_EQ(Encrypt(seven, plain, 12), Encrypt(Bytes{0x01}, plain));
}

TEST(Blowfish, AgreesWithOpenSslOnRandomKeysAndBlocks) {
    std::mt19937 random(2024);
    for (int trial = 0; trial < 200; ++trial) {
        // The remainder runs from 0 to 52, which gives 4 to 56 bytes.
        const std::size_t keyBytes = 4 + random() % 53; // 32 to 448 bits
        const Bytes key = RandomBytes(keyBytes, static_cast<std::uint32_t>(random()));
        const Bytes plain =
            RandomBytes(8 * (1 + random() % 4), static_cast<std::uint32_t>(random()));
        TDCP_blowfish cipher;
        cipher.Initialize(key.data(), int(keyBytes * 8));
        Bytes ours(plain.size());
        // Blocks are enciphered one by one with no chaining, which is what ECB means, so the
        // joined result can be compared with the peer's ECB output over the whole buffer. The
        // plaintext length is a multiple of 8 by construction.
        for (std::size_t i = 0; i < plain.size(); i += 8) {
            cipher.EncryptBlock(&plain[i], &ours[i]);
        }
        ASSERT_EQ(ours, peer::BlowfishEcbEncrypt(key, plain)) << keyBytes << " key bytes";
    }
}

TEST(Blowfish, CbcAgreesWithOpenSslOnWholeBlocks) {
    std::mt19937 random(77);
    // Sizes around the four-block decryption step and across several calls.
    for (const std::size_t blocks : {1U, 3U, 4U, 5U, 8U, 11U, 100U, 1031U}) {
        const Bytes key = RandomBytes(4 + random() % 53, static_cast<std::uint32_t>(random()));
        const Bytes iv = RandomBytes(8, static_cast<std::uint32_t>(random()));
        const Bytes plain = RandomBytes(blocks * 8, static_cast<std::uint32_t>(random()));
        TDCP_blowfish cipher;
        cipher.Initialize(key.data(), int(key.size() * 8), iv.data());
        Bytes ours(plain.size());
        // Dividing before multiplying keeps the cut on a block boundary: 11 blocks give 40 and 48
        // bytes. A cut inside a block would bring in the tail rule and part from plain CBC. With
        // one block the cut is 0, so the first call is empty and must leave the chain untouched.
        const std::size_t cut = blocks / 2 * 8;
        cipher.CbcEncrypt(plain.data(), ours.data(), cut);
        cipher.CbcEncrypt(plain.data() + cut, ours.data() + cut, plain.size() - cut);
        ASSERT_EQ(ours, peer::BlowfishCbc(true, key, iv, plain)) << blocks;

        // Encryption has moved the chaining value on to the last cipher block. Decryption has to
        // begin from the original vector, which Restart brings back without a new key setup.
        cipher.Restart();
        Bytes back = ours;
        // Taking one block first shifts the second call off the four-block grid: 11 blocks become
        // 1 and 10, so groups of four are followed by a remainder of two. Decrypting in place also
        // demands that a cipher block be kept before it is overwritten, since the next block is
        // XORed with it.
        cipher.CbcDecrypt(back.data(), back.data(), 8);
        cipher.CbcDecrypt(back.data() + 8, back.data() + 8, back.size() - 8);
        ASSERT_EQ(back, plain) << blocks;
        // The opposite direction: the peer reads what this cipher wrote.
        ASSERT_EQ(peer::BlowfishCbc(false, key, iv, ours), plain);
    }
}

TEST(Blowfish, WipeForgetsTheKeyAndTheObjectIsReusable) {
    const Bytes key = FromHex("7ca110454a1a6e57"), plain = FromHex("01a1d6d039776742");
    TDCP_blowfish cipher;
    // Later rounds start from a wiped object, so they show that Initialize rebuilds the whole key
    // schedule and relies on nothing left from before.
    for (int round = 0; round < 3; ++round) {
        cipher.Initialize(key.data(), 64);
        Bytes block(8);
        cipher.EncryptBlock(plain.data(), block.data());
        EXPECT_EQ(ToHex(block), "59c68245eb05282b");
        cipher.Wipe();
        EXPECT_FALSE(cipher.Initialized());
    }
}

} // namespace
