/*
 * Computes SHA-256 over data that arrives in pieces. Start loads the initial state, Feed counts
 * the length and compresses full 64-byte blocks, keeping the remainder in a buffer, and Finish
 * pads that remainder, appends the length and writes the digest. The calls must come in that
 * order: Feed and Finish raise an error on an object that is not started, and Finish leaves it so.
 */
#include "crypto/sha256.h"

#include "base/wipe.h"
#include "crypto/modes64.h"

#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kInitialHash[8] = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
};

constexpr std::uint32_t K[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

// n must lie between 1 and 31, since a shift by 32 is undefined.
inline std::uint32_t Rotr(std::uint32_t x, int n) {
    return x >> n | x << (32 - n);
}

// Round I on the working variables named in their rotated order; for I >= 16 it first extends
// the message schedule, kept as a ring of 16 words. `bc` holds b xor c; this round's a xor b is
// the next round's b xor c, which saves an operation in the majority function.
template <int I>
[[gnu::always_inline]] inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t& d,
                                         std::uint32_t e, std::uint32_t f, std::uint32_t g,
                                         std::uint32_t& h, std::uint32_t* w, std::uint32_t& bc) {
    if constexpr (I >= 16) {
        const std::uint32_t w15 = w[(I - 15) & 15];
        const std::uint32_t w2 = w[(I - 2) & 15];
        // The slot still holds the word from 16 rounds back, so += brings it into the sum: round
        // 16 adds to slot 0 from slots 1, 9 and 14. Nested rotations add up: by 2, then by 17,
        // gives 19 and 17.
        w[I & 15] += (Rotr(Rotr(w2, 2) ^ w2, 17) ^ (w2 >> 10)) + w[(I - 7) & 15] +
                     (Rotr(Rotr(w15, 11) ^ w15, 7) ^ (w15 >> 3));
    }
    h += K[I] + w[I & 15];
    // The rotations of e come to 6, 11 and 25. The last term takes the bit of f where e has a 1
    // and of g where it has a 0.
    h += Rotr(Rotr(Rotr(e, 14) ^ e, 5) ^ e, 6) + (g ^ (e & (f ^ g)));
    // d must take h before the terms in a are added below: d becomes the next round's e, h its a.
    d += h;
    const std::uint32_t ab = a ^ b;
    // Where a and b agree the majority is b; where they differ it is c, which b ^ (b ^ c) yields.
    h += Rotr(Rotr(Rotr(a, 9) ^ a, 11) ^ a, 2) + (b ^ (ab & bc));
    bc = ab;
}

template <int I>
[[gnu::always_inline]] inline void Rounds8(std::uint32_t* v, std::uint32_t* w, std::uint32_t& bc) {
    std::uint32_t &a = v[0], &b = v[1], &c = v[2], &d = v[3];
    std::uint32_t &e = v[4], &f = v[5], &g = v[6], &h = v[7];
    // The arguments move one place per round instead of the values; after eight rounds each name
    // is back on its own element.
    Round<I + 0>(a, b, d, e, f, g, h, w, bc);
    Round<I + 1>(h, a, c, d, e, f, g, w, bc);
    Round<I + 2>(g, h, b, c, d, e, f, w, bc);
    Round<I + 3>(f, g, a, b, c, d, e, w, bc);
    Round<I + 4>(e, f, h, a, b, c, d, w, bc);
    Round<I + 5>(d, e, g, h, a, b, c, w, bc);
    Round<I + 6>(c, d, f, g, h, a, b, w, bc);
    Round<I + 7>(b, c, e, f, g, h, a, w, bc);
}

// One 64-byte block into the state; `w` is the caller's schedule, which the caller wipes.
void Compress(std::uint32_t* state, const std::uint8_t* block, std::uint32_t* w) {
    for (int i = 0; i < 16; ++i) {
        w[i] = crypto::detail::LoadBE32(block + 4 * i);
    }
    std::uint32_t v[8];
    std::memcpy(v, state, sizeof v);
    // Round 0 has no earlier round to hand it b xor c.
    std::uint32_t bc = v[1] ^ v[2];
    Rounds8<0>(v, w, bc);
    Rounds8<8>(v, w, bc);
    Rounds8<16>(v, w, bc);
    Rounds8<24>(v, w, bc);
    Rounds8<32>(v, w, bc);
    Rounds8<40>(v, w, bc);
    Rounds8<48>(v, w, bc);
    Rounds8<56>(v, w, bc);
    for (int i = 0; i < 8; ++i) {
        state[i] += v[i];
    }
}

} // namespace

TDCP_sha256::~TDCP_sha256() {
    TDCP_sha256::Wipe();
}

void TDCP_sha256::Wipe() {
    lengthHigh_ = 0;
    lengthLow_ = 0;
    bufferFill_ = 0;
    SecureWipe(state_, sizeof state_);
    SecureWipe(buffer_, sizeof buffer_);
    initialized_ = false;
}

void TDCP_sha256::Start() {
    Wipe();
    std::memcpy(state_, kInitialHash, sizeof state_);
    initialized_ = true;
}

void TDCP_sha256::Feed(const void* data, std::size_t count) {
    if (!initialized_) {
        crypto::detail::RaiseHashNotInitialized();
    }
    // The length is kept in bits over two 32-bit words. A low sum smaller than what was added has
    // wrapped and carries one; count >> 29 is the part of count * 8 above 32 bits. Feeding 2^29
    // bytes adds 0 to the low word and 1 to the high.
    const std::uint32_t bits = std::uint32_t(count << 3);
    lengthLow_ += bits;
    if (lengthLow_ < bits) {
        ++lengthHigh_;
    }
    lengthHigh_ += std::uint32_t(count >> 29);

    const auto* in = static_cast<const std::uint8_t*>(data);
    std::uint32_t w[16];
    bool compressed = false;
    while (count > 0) {
        const std::size_t room = 64 - std::size_t(bufferFill_);
        if (bufferFill_ == 0 && count >= 64) {
            // Whole blocks straight from the input: the same result without the copy.
            Compress(state_, in, w);
            in += 64;
            count -= 64;
            compressed = true;
        } else if (count >= room) {
            // With 10 bytes held and 100 fed, 54 complete the block and the other 46 go into the
            // emptied buffer.
            std::memcpy(buffer_ + bufferFill_, in, room);
            Compress(state_, buffer_, w);
            SecureWipe(buffer_, sizeof buffer_);
            bufferFill_ = 0;
            in += room;
            count -= room;
            compressed = true;
        } else {
            // These are fewer bytes than the room left, so the fill stays at 63 or below and
            // Finish has a place for its 0x80.
            std::memcpy(buffer_ + bufferFill_, in, count);
            bufferFill_ += std::int32_t(count);
            count = 0;
        }
    }
    if (compressed) {
        SecureWipe(w, sizeof w);
    }
}

void TDCP_sha256::Finish(void* digest) {
    if (!initialized_) {
        crypto::detail::RaiseHashNotInitialized();
    }
    std::uint32_t w[16];
    buffer_[bufferFill_] = 0x80;
    // The length needs bytes 56 to 63. A remainder of 55 bytes just fits with its 0x80; from 56
    // on, this block goes out without the length and a second one carries it. No zero padding is
    // written here: the unused bytes must already be zero.
    if (bufferFill_ >= 56) {
        Compress(state_, buffer_, w);
        SecureWipe(buffer_, sizeof buffer_);
    }
    crypto::detail::StoreBE32(buffer_ + 56, lengthHigh_);
    crypto::detail::StoreBE32(buffer_ + 60, lengthLow_);
    Compress(state_, buffer_, w);
    SecureWipe(w, sizeof w);
    auto* out = static_cast<std::uint8_t*>(digest);
    for (int i = 0; i < 8; ++i) {
        crypto::detail::StoreBE32(out + 4 * i, state_[i]);
    }
    Wipe();
}

bool TDCP_sha256::RunSelfTest() const {
    static const std::uint8_t kAbc[32] = {
        0xBA, 0x78, 0x16, 0xBF, 0x8F, 0x01, 0xCF, 0xEA, 0x41, 0x41, 0x40,
        0xDE, 0x5D, 0xAE, 0x22, 0x23, 0xB0, 0x03, 0x61, 0xA3, 0x96, 0x17,
        0x7A, 0x9C, 0xB4, 0x10, 0xFF, 0x61, 0xF2, 0x00, 0x15, 0xAD,
    };
    static const std::uint8_t kTwoBlocks[32] = {
        0x24, 0x8D, 0x6A, 0x61, 0xD2, 0x06, 0x38, 0xB8, 0xE5, 0xC0, 0x26,
        0x93, 0x0C, 0x3E, 0x60, 0x39, 0xA3, 0x3C, 0xE4, 0x59, 0x64, 0xFF,
        0x21, 0x67, 0xF6, 0xEC, 0xED, 0xD4, 0x19, 0xDB, 0x06, 0xC1,
    };
    // Each text runs on its own hash object, so a digest under way in this one is undisturbed.
    auto matches = [](const char* text, const std::uint8_t* expected) {
        TDCP_sha256 hash;
        std::uint8_t digest[32];
        hash.Start();
        hash.FeedText(text);
        hash.Finish(digest);
        return std::memcmp(digest, expected, sizeof digest) == 0;
    };
    // The second text is 56 bytes long, which takes the two-block path in Finish.
    return matches("abc", kAbc) &&
           matches("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", kTwoBlocks);
}
