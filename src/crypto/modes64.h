#pragma once

// The five chaining modes for 8-byte blocks, written once over a block function so that the
// generic cipher (through its virtual EncryptBlock) and a concrete cipher's fast paths share
// them. Blocks are handled as 64-bit words read big-endian, so the first byte of a block is the
// word's top byte and the counter of CTR mode is a plain increment.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace crypto::detail {

inline std::uint64_t LoadBE64(const std::uint8_t* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap64(v);
    }
    return v;
}

inline void StoreBE64(std::uint8_t* p, std::uint64_t v) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap64(v);
    }
    std::memcpy(p, &v, 8);
}

inline std::uint32_t LoadBE32(const std::uint8_t* p) noexcept {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

inline void StoreBE32(std::uint8_t* p, std::uint32_t v) noexcept {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// The tail rule shared by CBC, CFBBlock and OFB: the last r < 8 bytes are xor-ed with the
// enciphered chaining value, which becomes the new chaining value.
template <class Encrypt>
inline void Tail64(Encrypt&& encrypt, std::uint64_t& cv, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t r) {
    if (r == 0) {
        return;
    }
    cv = encrypt(cv);
    std::uint8_t key[8];
    StoreBE64(key, cv);
    for (std::size_t i = 0; i < r; ++i) {
        out[i] = std::uint8_t(in[i] ^ key[i]);
    }
}

template <class Encrypt>
void CbcEncrypt64(Encrypt&& encrypt, std::uint64_t& cv, const std::uint8_t* in, std::uint8_t* out,
                  std::size_t size) {
    for (std::size_t n = size / 8; n != 0; --n, in += 8, out += 8) {
        cv = encrypt(LoadBE64(in) ^ cv);
        StoreBE64(out, cv);
    }
    Tail64(encrypt, cv, in, out, size % 8);
}

// `decrypt4` deciphers four blocks in place at once: CBC decryption has no dependency from one
// block to the next, so a cipher can overlap them.
template <class Encrypt, class Decrypt, class Decrypt4>
void CbcDecrypt64(Encrypt&& encrypt, Decrypt&& decrypt, Decrypt4&& decrypt4, std::uint64_t& cv,
                  const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    std::size_t n = size / 8;
    for (; n >= 4; n -= 4, in += 32, out += 32) {
        std::uint64_t c[4] = {LoadBE64(in), LoadBE64(in + 8), LoadBE64(in + 16), LoadBE64(in + 24)};
        std::uint64_t p[4] = {c[0], c[1], c[2], c[3]};
        decrypt4(p);
        StoreBE64(out, p[0] ^ cv);
        StoreBE64(out + 8, p[1] ^ c[0]);
        StoreBE64(out + 16, p[2] ^ c[1]);
        StoreBE64(out + 24, p[3] ^ c[2]);
        cv = c[3];
    }
    for (; n != 0; --n, in += 8, out += 8) {
        const std::uint64_t c = LoadBE64(in);
        StoreBE64(out, decrypt(c) ^ cv);
        cv = c;
    }
    Tail64(encrypt, cv, in, out, size % 8);
}

// CFB8 runs one block encryption per byte; decryption shifts the cipher byte in, not the output.
template <bool Decrypting, class Encrypt>
void Cfb8Run64(Encrypt&& encrypt, std::uint64_t& cv, const std::uint8_t* in, std::uint8_t* out,
               std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t key = std::uint8_t(encrypt(cv) >> 56);
        const std::uint8_t input = in[i];
        const std::uint8_t output = std::uint8_t(input ^ key);
        out[i] = output;
        cv = cv << 8 | (Decrypting ? input : output);
    }
}

template <bool Decrypting, class Encrypt>
void CfbBlockRun64(Encrypt&& encrypt, std::uint64_t& cv, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t size) {
    for (std::size_t n = size / 8; n != 0; --n, in += 8, out += 8) {
        const std::uint64_t input = LoadBE64(in);
        const std::uint64_t output = input ^ encrypt(cv);
        StoreBE64(out, output);
        cv = Decrypting ? input : output;
    }
    Tail64(encrypt, cv, in, out, size % 8);
}

template <class Encrypt>
void OfbRun64(Encrypt&& encrypt, std::uint64_t& cv, const std::uint8_t* in, std::uint8_t* out,
              std::size_t size) {
    for (std::size_t n = size / 8; n != 0; --n, in += 8, out += 8) {
        cv = encrypt(cv);
        StoreBE64(out, LoadBE64(in) ^ cv);
    }
    Tail64(encrypt, cv, in, out, size % 8);
}

template <class Encrypt>
void CtrRun64(Encrypt&& encrypt, std::uint64_t& cv, const std::uint8_t* in, std::uint8_t* out,
              std::size_t size) {
    for (std::size_t n = size / 8; n != 0; --n, in += 8, out += 8) {
        const std::uint64_t key = encrypt(cv);
        ++cv;
        StoreBE64(out, LoadBE64(in) ^ key);
    }
    if (const std::size_t r = size % 8; r != 0) {
        std::uint8_t key[8];
        StoreBE64(key, encrypt(cv));
        ++cv;
        for (std::size_t i = 0; i < r; ++i) {
            out[i] = std::uint8_t(in[i] ^ key[i]);
        }
    }
}

} // namespace crypto::detail
