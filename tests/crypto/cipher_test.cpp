// The framework's rules, run on Blowfish: key sizes, the uninitialised state, the five chaining
// modes against their definitions, the stream and text operations.

#include "base/exception.h"
#include "base/stream.h"
#include "crypto/base64.h"
#include "crypto/blowfish.h"
#include "crypto/cipher.h"
#include "openssl_peer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// 32 bytes, from which the tests take a prefix through the bit count: 64, 128 or 256 bits. Ciphers
// that are to be compared must use the same count, since another prefix is another key.
const Bytes kKey = FromHex("0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff");
const Bytes kIv = FromHex("f0e1d2c3b4a59687");

// Blowfish with the base class's CBC instead of its own fast path, so that both are checked.
class GenericCbcBlowfish : public TDCP_blowfish {
public:
    // The grandparent's on purpose: it is the path under test.
    void CbcEncrypt(const void* in, void* out, std::size_t size) override {
        TDCP_blockcipher64::CbcEncrypt(in, out, size); // NOLINT(bugprone-parent-virtual-call)
    }
    void CbcDecrypt(const void* in, void* out, std::size_t size) override {
        TDCP_blockcipher64::CbcDecrypt(in, out, size); // NOLINT(bugprone-parent-virtual-call)
    }
};

// Runs the action and requires an exception of type Message, or one derived from it, whose text
// matches exactly. An exception of another type is not caught here and fails the test through the
// test framework.
template <class Message>
void ExpectError(const std::function<void()>& action, const char* message) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const Message& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

TEST(CipherKeySize, InvalidSizesAreRefusedAndLeaveTheCipherWiped) {
    TDCP_blowfish cipher;
    // Covers both limits and the granularity. 452 and 456 exceed the 448-bit maximum, 6 and 10 are
    // not multiples of four, and 4 is one but too small. 12 is absent because it is accepted, as
    // the second loop shows.
    for (int bits : {0, -8, 6, 10, 4, 452, 456}) {
        // A valid key is set first so that the refused call has something to discard. Without it,
        // the check for an uninitialised cipher would pass on an object that had no key to begin
        // with.
        cipher.Initialize(kKey.data(), 64);
        ExpectError<EDCP_cipher>([&] { cipher.Initialize(kKey.data(), bits); }, "Invalid key size");
        EXPECT_FALSE(cipher.Initialized()) << bits;
        std::uint8_t block[8] = {};
        ExpectError<EDCP_blockcipher>([&] { cipher.EncryptBlock(block, block); },
                                      "Cipher not initialized");
    }
    const Bytes longKey = RandomBytes(56, 1);
    for (int bits : {8, 12, 64, 256, 448}) {
        EXPECT_NO_THROW(cipher.Initialize(longKey.data(), bits)) << bits;
        EXPECT_TRUE(cipher.Initialized());
    }
}

TEST(CipherState, EveryBlockOperationNeedsAKey) {
    // Two blocks long, because the mode calls below are given 16 bytes. Its content does not
    // matter, as the exception must come before any data is processed.
    std::uint8_t block[16] = {};
    const std::function<void(TDCP_blowfish&)> operations[] = {
        [&](TDCP_blowfish& c) { c.EncryptBlock(block, block); },
        [&](TDCP_blowfish& c) { c.DecryptBlock(block, block); },
        [&](TDCP_blowfish& c) { c.Restart(); },
        [&](TDCP_blowfish& c) { c.SetInitVector(block); },
        [&](TDCP_blowfish& c) { c.GetChainValue(block); },
        [&](TDCP_blowfish& c) { c.CbcEncrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.CbcDecrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.Cfb8Encrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.Cfb8Decrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.CfbBlockEncrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.CfbBlockDecrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.OfbEncrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.OfbDecrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.CtrEncrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.CtrDecrypt(block, block, 16); },
        [&](TDCP_blowfish& c) { c.EncryptBuffer(block, block, 3); },
        [&](TDCP_blowfish& c) { c.EncryptText("abc"); },
    };
    // Each operation is tried on two kinds of keyless object: one that has not seen a key, and one
    // that had a key and a vector until Wipe. Both must fail in the same way.
    for (const auto& operation : operations) {
        TDCP_blowfish fresh;
        ExpectError<EDCP_blockcipher>([&] { operation(fresh); }, "Cipher not initialized");
        TDCP_blowfish wiped;
        wiped.Initialize(kKey.data(), 128, kIv.data());
        wiped.Wipe();
        ExpectError<EDCP_blockcipher>([&] { operation(wiped); }, "Cipher not initialized");
    }
}

TEST(CipherState, InitialVectorRestartAndChainValue) {
    TDCP_blowfish cipher;
    std::uint8_t zero[8] = {}, encryptedZero[8], cv[8];
    cipher.Initialize(kKey.data(), 128);
    // EncryptBlock works on the block alone and does not move the chaining value. The value read
    // next is therefore still the starting vector, which is E(0) when Initialize gets no vector.
    cipher.EncryptBlock(zero, encryptedZero);
    cipher.GetChainValue(cv);
    EXPECT_EQ(0, std::memcmp(cv, encryptedZero, 8)) << "no vector given: E(0) is the vector";

    cipher.Initialize(kKey.data(), 128, kIv.data());
    cipher.GetChainValue(cv);
    EXPECT_EQ(Bytes(cv, cv + 8), kIv);
    std::uint8_t data[16] = {1, 2, 3};
    // Two blocks are enciphered in place, so afterwards the last cipher block stands at data + 8.
    cipher.CbcEncrypt(data, data, 16);
    cipher.GetChainValue(cv);
    EXPECT_EQ(0, std::memcmp(cv, data + 8, 8)) << "CBC leaves the last cipher block";
    cipher.Restart();
    cipher.GetChainValue(cv);
    EXPECT_EQ(Bytes(cv, cv + 8), kIv);
    const Bytes other = FromHex("0001020304050607");
    // The new vector must become the current chaining value at once, with no Restart in between.
    cipher.SetInitVector(other.data());
    cipher.GetChainValue(cv);
    EXPECT_EQ(Bytes(cv, cv + 8), other);
}

// The modes exactly as they are defined, over single-block operations of a second cipher.
class ModeModel {
public:
    // Uses the same key bits and vector as the ciphers under test, so both chains start from the
    // same value. The direction is fixed per object because CBC and the two CFB modes feed back
    // differently when decrypting.
    ModeModel(TDCP_chainmode mode, bool decrypting) : mode_(mode), decrypting_(decrypting) {
        cipher_.Initialize(kKey.data(), 128, kIv.data());
        std::copy(kIv.begin(), kIv.end(), cv_);
    }

    // Processes one call's worth of data and keeps the chaining value in cv_ for the next call, as
    // the real cipher does. For 21 bytes `full` is 16: two blocks go through Block and the last
    // five bytes through the tail rule. CFB8 works byte by byte, has no tail and returns early.
    Bytes Run(const Bytes& in) {
        Bytes out(in.size());
        const std::size_t full = in.size() / 8 * 8;
        if (mode_ == TDCP_chainmode::CFB8) {
            for (std::size_t i = 0; i < in.size(); ++i) {
                std::uint8_t t[8];
                // One block encryption yields one data byte, of which just t[0] is used. The
                // register then moves left by a byte and takes in the cipher byte, which is the
                // input when decrypting and the output when encrypting.
                cipher_.EncryptBlock(cv_, t);
                out[i] = in[i] ^ t[0];
                std::memmove(cv_, cv_ + 1, 7);
                cv_[7] = decrypting_ ? in[i] : out[i];
            }
            return out;
        }
        for (std::size_t i = 0; i < full; i += 8) {
            Block(&in[i], &out[i]);
        }
        // A tail is XORed with the enciphered chaining value in both directions, so decryption
        // calls EncryptBlock here as well, even for CBC. Afterwards CTR has counted one step,
        // while the other modes keep the enciphered value as the chain, and a following call
        // continues from there. The unused bytes of t are dropped.
        if (full < in.size()) {
            std::uint8_t t[8];
            cipher_.EncryptBlock(cv_, t);
            if (mode_ == TDCP_chainmode::CTR) {
                Increment();
            } else {
                std::memcpy(cv_, t, 8);
            }
            for (std::size_t i = full; i < in.size(); ++i) {
                out[i] = in[i] ^ t[i - full];
            }
        }
        return out;
    }

private:
    // Handles one full block. `in` and `out` must not overlap, since CBC and CFB decryption read
    // `in` again for the chain after `out` has been written; Run satisfies this with a separate
    // result vector.
    void Block(const std::uint8_t* in, std::uint8_t* out) {
        std::uint8_t t[8];
        switch (mode_) {
        case TDCP_chainmode::CBC:
            if (decrypting_) {
                cipher_.DecryptBlock(in, t);
                Xor(t, cv_, out);
                std::memcpy(cv_, in, 8);
            } else {
                Xor(in, cv_, t);
                cipher_.EncryptBlock(t, out);
                std::memcpy(cv_, out, 8);
            }
            break;
        case TDCP_chainmode::CFBBlock:
            cipher_.EncryptBlock(cv_, t);
            Xor(in, t, out);
            std::memcpy(cv_, decrypting_ ? in : out, 8);
            break;
        case TDCP_chainmode::OFB:
            // The vector is enciphered onto itself and serves as both key stream and next chaining
            // value. No data enters the chain, so encrypting and decrypting are the same
            // operation.
            cipher_.EncryptBlock(cv_, cv_);
            Xor(in, cv_, out);
            break;
        case TDCP_chainmode::CTR:
            // The key stream comes from the counter before it is raised, so the first block uses
            // the vector itself.
            cipher_.EncryptBlock(cv_, t);
            Increment();
            Xor(in, t, out);
            break;
        // Run returns before it reaches this function in this mode; the case completes the list of
        // enumerators.
        case TDCP_chainmode::CFB8:
            break;
        }
    }
    static void Xor(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out) {
        for (int i = 0; i < 8; ++i) {
            out[i] = a[i] ^ b[i];
        }
    }
    // Adds one to the eight bytes taken as a big-endian number. The work is done in the loop
    // condition: a byte that wraps to 0 passes the carry to the byte on its left, and the first
    // byte that does not wrap ends the loop. 00 ff becomes 01 00, and eight ff bytes become all
    // zero.
    void Increment() {
        for (int i = 7; i >= 0 && ++cv_[i] == 0; --i) {
        }
    }

    TDCP_blowfish cipher_;
    TDCP_chainmode mode_;
    bool decrypting_;
    std::uint8_t cv_[8];
};

// Compares a cipher class with the model for every mode and every list of call sizes. Encryption
// is checked against the model first, then decryption must restore the plaintext, which keeps
// errors in the two directions apart.
template <class Cipher>
void CheckModesAgainstTheirDefinitions() {
    const TDCP_chainmode modes[] = {TDCP_chainmode::CBC, TDCP_chainmode::CFB8,
                                    TDCP_chainmode::CFBBlock, TDCP_chainmode::OFB,
                                    TDCP_chainmode::CTR};
    // Each list is one chain cut into calls; tails in the middle continue the chain too.
    const std::vector<std::vector<std::size_t>> splits = {
        {0}, {1}, {7}, {8}, {9}, {21}, {32}, {33}, {100}, {5, 8, 13, 3}, {64, 40, 7, 1, 33}};
    for (TDCP_chainmode mode : modes) {
        for (const auto& pieces : splits) {
            // New objects for each list, so that each chain starts at kIv. Encryptor and decryptor
            // are separate because each needs its own chaining value, and the two advance in step
            // as the pieces alternate between them.
            Cipher encryptor, decryptor;
            encryptor.Initialize(kKey.data(), 128, kIv.data());
            decryptor.Initialize(kKey.data(), 128, kIv.data());
            encryptor.SetChainMode(mode);
            decryptor.SetChainMode(mode);
            ModeModel encryptModel(mode, false), decryptModel(mode, true);
            std::uint32_t seed = 7;
            for (std::size_t size : pieces) {
                // The seed rises with each piece, so pieces of one list hold different data, while
                // the same list sees the same data in all modes.
                const Bytes plain = RandomBytes(size, ++seed);
                Bytes cipherText(size);
                encryptor.EncryptBuffer(plain.data(), cipherText.data(), size);
                ASSERT_EQ(cipherText, encryptModel.Run(plain))
                    << "mode " << int(mode) << " piece " << size;
                Bytes back = cipherText; // in place
                decryptor.DecryptBuffer(back.data(), back.data(), size);
                ASSERT_EQ(back, plain) << "mode " << int(mode) << " piece " << size;
                // Checks the model itself: its decryption must undo what has just been shown to
                // equal its encryption.
                ASSERT_EQ(decryptModel.Run(cipherText), plain);
            }
        }
    }
}

TEST(ChainModes, MatchTheirDefinitionsAcrossCallsAndTails) {
    // The first run covers Blowfish's own CBC, the second the CBC of the base class. The other
    // modes behave the same in both.
    CheckModesAgainstTheirDefinitions<TDCP_blowfish>();
    CheckModesAgainstTheirDefinitions<GenericCbcBlowfish>();
}

TEST(ChainModes, ShortCbcTextIsTheInputXorTheEncipheredVector) {
    TDCP_blowfish cipher;
    cipher.Initialize(kKey.data(), 128, kIv.data());
    std::uint8_t key[8];
    // This is the key stream for the tail: the vector enciphered as a single block. Six bytes of
    // text are less than a block, so no CBC block comes before it and the vector itself is the
    // value to encipher.
    cipher.EncryptBlock(kIv.data(), key);
    const Bytes plain = FromHex("48656c6c6f21");
    Bytes out(plain.size());
    cipher.CbcEncrypt(plain.data(), out.data(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(out[i], plain[i] ^ key[i]);
    }
}

TEST(ChainModes, CounterCarriesTowardsTheFirstByte) {
    TDCP_blowfish cipher;
    const Bytes iv = FromHex("00000000ffffffff");
    cipher.Initialize(kKey.data(), 128, iv.data());
    std::uint8_t data[24] = {}, cv[8];
    // One block raises the counter once. The four low bytes are all ff, so they become zero and
    // the carry goes into the fourth byte.
    cipher.CtrEncrypt(data, data, 8);
    cipher.GetChainValue(cv);
    EXPECT_EQ(ToHex(Bytes(cv, cv + 8)), "0000000100000000");
    const Bytes top = FromHex("ffffffffffffffff");
    cipher.SetInitVector(top.data());
    // Three bytes use up a whole counter step, just as a full block does, and the counter wraps
    // from all ones to zero without an error.
    cipher.CtrEncrypt(data, data, 3);
    cipher.GetChainValue(cv);
    EXPECT_EQ(ToHex(Bytes(cv, cv + 8)), "0000000000000000");
}

TEST(ChainModes, AnUnknownModeLeavesTheDataAlone) {
    TDCP_blowfish cipher;
    cipher.Initialize(kKey.data(), 128, kIv.data());
    // 9 matches none of the enumerators. Both buffer calls must then return without an exception
    // and without copying the input, so `out` keeps its zeros.
    cipher.SetChainMode(TDCP_chainmode(9));
    std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    cipher.EncryptBuffer(data, out, 8);
    cipher.DecryptBuffer(data, out, 8);
    EXPECT_EQ(ToHex(Bytes(out, out + 8)), "0000000000000000");
}

// Serves at most the bytes it holds and remembers the largest read it was asked for.
class RecordingStream : public TMemoryStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override {
        largest = std::max(largest, count);
        return TMemoryStream::Read(buffer, count);
    }
    std::int64_t largest = 0;
};

class FullDisk : public TMemoryStream {
public:
    // Reports that no bytes were accepted, as a full device would. The stream operation has to
    // turn this into an EWriteError.
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
};

TEST(CipherStreams, ChunkedStreamsEqualOneCallOverAllBytes) {
    // Chosen around the 8192-byte limit on reads: nothing, less than a block, exactly one chunk,
    // one chunk and 1808 bytes, and two chunks and 3616 bytes.
    for (std::int64_t size : {0, 5, 8192, 10000, 20000}) {
        const Bytes plain = RandomBytes(std::size_t(size), 3);
        RecordingStream source;
        // Four leading bytes in source and target show that the work starts at the current stream
        // positions and not at the beginning.
        source.WriteText("skip");
        source.WriteBuffer(plain.data(), size);
        source.SetPosition(4);
        TMemoryStream encrypted;
        encrypted.WriteText("head");

        TDCP_blowfish cipher;
        cipher.Initialize(kKey.data(), 256, kIv.data());
        EXPECT_EQ(cipher.EncryptFromStream(source, encrypted, size), size);
        EXPECT_LE(source.largest, 8192);
        EXPECT_EQ(source.Position(), 4 + size);
        ASSERT_EQ(encrypted.Size(), 4 + size);

        TDCP_blowfish reference;
        reference.Initialize(kKey.data(), 256, kIv.data());
        Bytes expected(plain.size());
        // One call over all bytes is the yardstick. The chunked result can equal it because 8192
        // is a multiple of the 8-byte block. A chunk that ended inside a block, other than the
        // last one, would trigger the tail rule early and change all that follows.
        reference.CbcEncrypt(plain.data(), expected.data(), plain.size());
        EXPECT_EQ(Bytes(encrypted.Memory() + 4, encrypted.Memory() + 4 + size), expected);

        // Decryption reuses the cipher that has just encrypted, so the chain must go back to the
        // vector first.
        cipher.Restart();
        encrypted.SetPosition(4);
        TMemoryStream decrypted;
        EXPECT_EQ(cipher.DecryptFromStream(encrypted, decrypted, size), size);
        EXPECT_EQ(Bytes(decrypted.Memory(), decrypted.Memory() + decrypted.Size()), plain);
    }
}

TEST(CipherStreams, ShortSourceAndFailingDestination) {
    TDCP_blowfish cipher;
    cipher.Initialize(kKey.data(), 256, kIv.data());
    TMemoryStream source, destination;
    source.WriteText("only eleven");
    source.SetPosition(0);
    // A source that ends early is not an error. The return value tells the caller how much was
    // really processed, here 11 of the 100 bytes asked for.
    EXPECT_EQ(cipher.EncryptFromStream(source, destination, 100), 11);
    EXPECT_EQ(destination.Size(), 11);

    source.SetPosition(0);
    FullDisk disk;
    ExpectError<EWriteError>([&] { cipher.EncryptFromStream(source, disk, 11); },
                             "Stream write error");
}

TEST(CipherText, Cfb8ThroughBase64AndOneChainAcrossCalls) {
    TDCP_blowfish cipher;
    cipher.Initialize(kKey.data(), 256, kIv.data());
    const std::string first = cipher.EncryptText("user@example.org");
    const std::string second = cipher.EncryptText("s3cret");
    // CFB8 keeps the length, so 16 characters stay 16 bytes, and Base64 turns them into 24
    // characters including padding.
    EXPECT_EQ(first.size(), 24u);

    TDCP_blowfish reference;
    reference.Initialize(kKey.data(), 256, kIv.data());
    std::string both = "user@example.orgs3cret";
    // Both texts in one call give the same bytes as the two calls above, which shows that
    // EncryptText does not restart the chain in between.
    reference.Cfb8Encrypt(both.data(), both.data(), both.size());
    EXPECT_EQ(Base64DecodeStr(first) + Base64DecodeStr(second), both);

    cipher.Restart();
    // The texts must be decrypted in the order in which they were encrypted, since the second
    // depends on the chaining value the first one leaves.
    EXPECT_EQ(cipher.DecryptText(first), "user@example.org");
    EXPECT_EQ(cipher.DecryptText(second), "s3cret");
}

// A stand-in stream cipher for the root class's text operations.
class XorCipher : public TDCP_cipher {
public:
    // A limit of one byte makes the 12-bit key at the end of the next test too large.
    int MaxKeyBits() const override { return 8; }
    void EncryptBuffer(const void* in, void* out, std::size_t size) override {
        for (std::size_t i = 0; i < size; ++i) {
            // XOR with a constant is its own inverse, which is why DecryptBuffer can simply call
            // this function.
            static_cast<char*>(out)[i] = char(static_cast<const char*>(in)[i] ^ 0x5A);
        }
    }
    void DecryptBuffer(const void* in, void* out, std::size_t size) override {
        EncryptBuffer(in, out, size);
    }
};

TEST(CipherText, TheRootClassUsesItsBufferOperations) {
    XorCipher cipher;
    const std::uint8_t key = 1;
    cipher.Initialize(&key, 8);
    // 'A' is 41 hex and 41 ^ 5A = 1B; 'B' is 42 hex and 42 ^ 5A = 18.
    EXPECT_EQ(cipher.EncryptText("AB"), Base64EncodeStr("\x1b\x18"));
    EXPECT_EQ(cipher.DecryptText(Base64EncodeStr("\x1b\x18")), "AB");
    ExpectError<EDCP_cipher>([&] { cipher.Initialize(&key, 12); }, "Invalid key size");
}

} // namespace
