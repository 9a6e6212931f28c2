/*
 * Enciphers 8-byte blocks with a key-dependent P-array and four S-boxes. ExpandKey loads the
 * initial tables, mixes the key in and then replaces every entry with the cipher's own output;
 * after that the tables are only read until the next Wipe or keying. The block and CBC entry
 * points check that the cipher is keyed, convert bytes to big-endian words and run the inlined
 * rounds. CBC also loads the inherited chaining value and stores it back, so that a later call
 * carries on from there.
 */
#include "crypto/blowfish.h"

#include "base/wipe.h"
#include "crypto/blowfish_tables.h"
#include "crypto/modes64.h"

#include <cstring>

// Looks up the four bytes of x, highest first, one in each S-box. The sums wrap modulo 2^32, and
// the order add, xor, add is part of the cipher. The argument is expanded four times, so pass a
// plain variable.
#define BF_F(x)                                                                                    \
    (((S_[0][(x) >> 24] + S_[1][((x) >> 16) & 0xFF]) ^ S_[2][((x) >> 8) & 0xFF]) + S_[3][(x)&0xFF])

TDCP_blowfish::TDCP_blowfish() {
    // The class is named because virtual dispatch in a constructor would not reach a subclass
    // anyway.
    TDCP_blowfish::Wipe();
}

TDCP_blowfish::~TDCP_blowfish() {
    SecureWipe(S_, sizeof S_);
    SecureWipe(P_, sizeof P_);
}

void TDCP_blowfish::Wipe() {
    SecureWipe(S_, sizeof S_);
    SecureWipe(P_, sizeof P_);
    // The zeros are replaced by a fixed pattern, so an unkeyed object has defined tables. They are
    // useless for enciphering; CheckInitialized keeps the public operations off them.
    std::memset(S_, 0xFF, sizeof S_);
    std::memset(P_, 0xFF, sizeof P_);
    // Resets the vector and the chaining value and clears the keyed flag.
    TDCP_blockcipher64::Wipe();
}

// Each step below is one round folded with the next round's P-array xor, so the loop carries
// no swap: l ^= P1 ... and the final halves come out exchanged.
inline void TDCP_blowfish::EncryptHalves(std::uint32_t& left, std::uint32_t& right) const noexcept {
    std::uint32_t l = left ^ P_[0];
    std::uint32_t r = right;
    r ^= BF_F(l) ^ P_[1];
    l ^= BF_F(r) ^ P_[2];
    r ^= BF_F(l) ^ P_[3];
    l ^= BF_F(r) ^ P_[4];
    r ^= BF_F(l) ^ P_[5];
    l ^= BF_F(r) ^ P_[6];
    r ^= BF_F(l) ^ P_[7];
    l ^= BF_F(r) ^ P_[8];
    r ^= BF_F(l) ^ P_[9];
    l ^= BF_F(r) ^ P_[10];
    r ^= BF_F(l) ^ P_[11];
    l ^= BF_F(r) ^ P_[12];
    r ^= BF_F(l) ^ P_[13];
    l ^= BF_F(r) ^ P_[14];
    r ^= BF_F(l) ^ P_[15];
    l ^= BF_F(r) ^ P_[16];
    // The last two P entries go in after the rounds: P_[16] was folded into the step above, and
    // P_[17] goes to the half that leaves as the left one.
    left = r ^ P_[17];
    right = l;
}

inline std::uint64_t TDCP_blowfish::EncryptWord(std::uint64_t block) const noexcept {
    std::uint32_t l = std::uint32_t(block >> 32), r = std::uint32_t(block);
    EncryptHalves(l, r);
    return std::uint64_t(l) << 32 | r;
}

inline std::uint64_t TDCP_blowfish::DecryptWord(std::uint64_t block) const noexcept {
    // The encryption steps undone: the same rounds with the P-array taken from 17 down to 0. The
    // halves come out exchanged here too, hence r in the high word of the result.
    std::uint32_t l = std::uint32_t(block >> 32) ^ P_[17];
    std::uint32_t r = std::uint32_t(block);
    r ^= BF_F(l) ^ P_[16];
    l ^= BF_F(r) ^ P_[15];
    r ^= BF_F(l) ^ P_[14];
    l ^= BF_F(r) ^ P_[13];
    r ^= BF_F(l) ^ P_[12];
    l ^= BF_F(r) ^ P_[11];
    r ^= BF_F(l) ^ P_[10];
    l ^= BF_F(r) ^ P_[9];
    r ^= BF_F(l) ^ P_[8];
    l ^= BF_F(r) ^ P_[7];
    r ^= BF_F(l) ^ P_[6];
    l ^= BF_F(r) ^ P_[5];
    r ^= BF_F(l) ^ P_[4];
    l ^= BF_F(r) ^ P_[3];
    r ^= BF_F(l) ^ P_[2];
    l ^= BF_F(r) ^ P_[1];
    r ^= P_[0];
    return std::uint64_t(r) << 32 | l;
}

// Four independent blocks interleaved round by round, so that their table look-ups overlap.
inline void TDCP_blowfish::DecryptWords4(std::uint64_t* blocks) const noexcept {
    std::uint32_t l0 = std::uint32_t(blocks[0] >> 32) ^ P_[17], r0 = std::uint32_t(blocks[0]);
    std::uint32_t l1 = std::uint32_t(blocks[1] >> 32) ^ P_[17], r1 = std::uint32_t(blocks[1]);
    std::uint32_t l2 = std::uint32_t(blocks[2] >> 32) ^ P_[17], r2 = std::uint32_t(blocks[2]);
    std::uint32_t l3 = std::uint32_t(blocks[3] >> 32) ^ P_[17], r3 = std::uint32_t(blocks[3]);
    // Two rounds a pass: k = 16 uses P_[16] and P_[15], and the last pass, k = 2, uses P_[2] and
    // P_[1]. P_[17] went in before the loop and P_[0] follows it, as in DecryptWord.
    for (int k = 16; k > 0; k -= 2) {
        const std::uint32_t pa = P_[k], pb = P_[k - 1];
        r0 ^= BF_F(l0) ^ pa;
        r1 ^= BF_F(l1) ^ pa;
        r2 ^= BF_F(l2) ^ pa;
        r3 ^= BF_F(l3) ^ pa;
        l0 ^= BF_F(r0) ^ pb;
        l1 ^= BF_F(r1) ^ pb;
        l2 ^= BF_F(r2) ^ pb;
        l3 ^= BF_F(r3) ^ pb;
    }
    blocks[0] = std::uint64_t(r0 ^ P_[0]) << 32 | l0;
    blocks[1] = std::uint64_t(r1 ^ P_[0]) << 32 | l1;
    blocks[2] = std::uint64_t(r2 ^ P_[0]) << 32 | l2;
    blocks[3] = std::uint64_t(r3 ^ P_[0]) << 32 | l3;
}

#undef BF_F

void TDCP_blowfish::ExpandKey(const void* key, int bits) {
    // Only whole bytes count: a 12-bit key passes the check in Initialize but is scheduled as its
    // first byte alone.
    const std::size_t size = std::size_t(bits) / 8;
    if (size == 0) {
        throw EDCP_cipher("Invalid key size");
    }
    const auto* bytes = static_cast<const std::uint8_t*>(key);
    std::memcpy(S_, crypto::detail::kBlowfishInitS, sizeof S_);
    std::memcpy(P_, crypto::detail::kBlowfishInitP, sizeof P_);
    std::size_t position = 0;
    for (std::uint32_t& p : P_) {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            // Key bytes are packed big-endian and the key repeats until all 18 words are covered.
            // With an 8-byte key, P_[0] takes bytes 0 to 3, P_[1] bytes 4 to 7, and P_[2] starts
            // again at byte 0.
            word = word << 8 | bytes[position];
            position = position + 1 == size ? 0 : position + 1;
        }
        p ^= word;
    }
    // One block, starting at zero, is enciphered again and again, and each result overwrites the
    // next two entries. Later encryptions already use the replaced entries, so the order P-array
    // first, then the boxes in sequence, must stay. It takes 9 + 512 = 521 encryptions, which
    // makes keying far dearer than a block.
    std::uint64_t block = 0;
    for (int i = 0; i < 18; i += 2) {
        block = EncryptWord(block);
        P_[i] = std::uint32_t(block >> 32);
        P_[i + 1] = std::uint32_t(block);
    }
    for (auto& box : S_) {
        for (int i = 0; i < 256; i += 2) {
            block = EncryptWord(block);
            box[i] = std::uint32_t(block >> 32);
            box[i + 1] = std::uint32_t(block);
        }
    }
}

void TDCP_blowfish::EncryptBlock(const void* in, void* out) {
    CheckInitialized();
    // The input is loaded in full before the output is stored, so both may be the same block.
    crypto::detail::StoreBE64(
        static_cast<std::uint8_t*>(out),
        EncryptWord(crypto::detail::LoadBE64(static_cast<const std::uint8_t*>(in))));
}

void TDCP_blowfish::DecryptBlock(const void* in, void* out) {
    CheckInitialized();
    crypto::detail::StoreBE64(
        static_cast<std::uint8_t*>(out),
        DecryptWord(crypto::detail::LoadBE64(static_cast<const std::uint8_t*>(in))));
}

// The chain runs through every block, so it is kept in two halves: joining and splitting a
// 64-bit word would lengthen it.
void TDCP_blowfish::CbcEncrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    const auto* source = static_cast<const std::uint8_t*>(in);
    auto* destination = static_cast<std::uint8_t*>(out);
    std::uint32_t l = crypto::detail::LoadBE32(chainValue_),
                  r = crypto::detail::LoadBE32(chainValue_ + 4);
    for (std::size_t n = size / 8; n != 0; --n, source += 8, destination += 8) {
        l ^= crypto::detail::LoadBE32(source);
        r ^= crypto::detail::LoadBE32(source + 4);
        EncryptHalves(l, r);
        crypto::detail::StoreBE32(destination, l);
        crypto::detail::StoreBE32(destination + 4, r);
    }
    // The halves now hold the last cipher block, or the old chaining value if there was no full
    // block. Tail64 gets the remaining size % 8 bytes: a size of 20 means two blocks here and 4
    // bytes there.
    std::uint64_t cv = std::uint64_t(l) << 32 | r;
    crypto::detail::Tail64([this](std::uint64_t block) { return EncryptWord(block); }, cv, source,
                           destination, size % 8);
    crypto::detail::StoreBE64(chainValue_, cv);
}

void TDCP_blowfish::CbcDecrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    std::uint64_t cv = crypto::detail::LoadBE64(chainValue_);
    // The callables go straight to the inlined word functions, avoiding the virtual call per block
    // that the base class makes.
    crypto::detail::CbcDecrypt64([this](std::uint64_t block) { return EncryptWord(block); },
                                 [this](std::uint64_t block) { return DecryptWord(block); },
                                 [this](std::uint64_t* blocks) { DecryptWords4(blocks); }, cv,
                                 static_cast<const std::uint8_t*>(in),
                                 static_cast<std::uint8_t*>(out), size);
    crypto::detail::StoreBE64(chainValue_, cv);
}

bool TDCP_blowfish::RunSelfTest() const {
    struct Vector {
        std::uint8_t key[8], plain[8], cipher[8];
    };
    static const Vector kVectors[] = {
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {0x4E, 0xF9, 0x97, 0x45, 0x61, 0x98, 0xDD, 0x78}},
        {{0x7C, 0xA1, 0x10, 0x45, 0x4A, 0x1A, 0x6E, 0x57},
         {0x01, 0xA1, 0xD6, 0xD0, 0x39, 0x77, 0x67, 0x42},
         {0x59, 0xC6, 0x82, 0x45, 0xEB, 0x05, 0x28, 0x2B}},
    };
    // A separate object does the work, so the key and chain of the tested one stay untouched.
    TDCP_blowfish cipher;
    bool ok = true;
    for (const Vector& v : kVectors) {
        std::uint8_t block[8];
        cipher.Initialize(v.key, 64);
        cipher.EncryptBlock(v.plain, block);
        ok = ok && std::memcmp(block, v.cipher, 8) == 0;
        cipher.Restart();
        // Deciphers in place, which also exercises shared input and output.
        cipher.DecryptBlock(block, block);
        ok = ok && std::memcmp(block, v.plain, 8) == 0;
        cipher.Wipe();
    }
    return ok;
}
