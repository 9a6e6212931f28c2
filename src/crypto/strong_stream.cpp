// The strong envelope deciphered in pieces: see DecipherStrongEnvelope in strong.h.

#include "base/stream.h"
#include "crypto/detail/strong.h"
#include "crypto/strong.h"

#include <array>
#include <cstring>
#include <sodium.h>
#include <vector>

namespace {

// A multiple of ChaCha20's 64-byte block, so that every piece starts a block.
constexpr std::size_t kPiece = 64 * 1024;
static_assert(kPiece % 64 == 0);
// One digest is kept for each piece: 1 GiB of text makes 16384 of them, 256 KiB in all.
constexpr std::size_t kDigestSize = 16;
using Digest = std::array<unsigned char, kDigestSize>;

// The secrets of one reading, wiped when it ends however it ends.
struct Secrets {
    unsigned char subkey[crypto_stream_chacha20_ietf_KEYBYTES];
    unsigned char nonce[crypto_stream_chacha20_ietf_NONCEBYTES];
    unsigned char block0[64];
    // Drawn anew for each call; the digests only compare the two readings of that call.
    unsigned char digestKey[crypto_generichash_KEYBYTES];
    crypto_onetimeauth_poly1305_state mac;
    // Holds sealed bytes and then the deciphered text, which is why it is wiped with the keys.
    unsigned char piece[kPiece];
    // sodium_memzero is not optimised away, as a memset on a dying object could be.
    ~Secrets() { sodium_memzero(this, sizeof *this); }
};

void StoreLittle64(std::uint64_t value, unsigned char* p) {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

Digest DigestOf(const unsigned char* bytes, std::size_t size, const unsigned char* key) {
    Digest digest;
    crypto_generichash(digest.data(), digest.size(), bytes, size, key, crypto_generichash_KEYBYTES);
    return digest;
}

} // namespace

std::shared_ptr<const StrongKey> DecipherStrongEnvelope(TStream& file, TStream& out,
                                                        std::string_view passPhrase,
                                                        std::shared_ptr<const StrongKey> known) {
    crypto::detail::StartSodium();
    // Noted before the header is read, since the second reading must find its way back.
    const std::int64_t start = file.Position();
    std::uint8_t head[kStrongHeaderSize];
    std::uint64_t sealed = 0;
    const StrongHeader header = crypto::detail::ReadStrongHeader(file, head, sealed);
    std::shared_ptr<const StrongKey> key =
        crypto::detail::KeyForHeader(header, passPhrase, std::move(known));

    // On the heap because the piece alone takes 64 KiB; the unique_ptr runs the wiping destructor
    // on a throw as well as on a return.
    auto secrets = std::make_unique<Secrets>();
    Secrets& s = *secrets;
    // XChaCha20: the subkey from the nonce's first 16 bytes, the IETF nonce from its last 8.
    crypto_core_hchacha20(s.subkey, header.nonce, key->Bytes(), nullptr);
    // The IETF nonce has 12 bytes: four zeros, then the eight left over from the 24-byte nonce.
    std::memset(s.nonce, 0, 4);
    std::memcpy(s.nonce + 4, header.nonce + 16, 8);
    // Block 0 of the keystream keys Poly1305; the text is enciphered from block 1 on.
    crypto_stream_chacha20_ietf(s.block0, sizeof s.block0, s.nonce, s.subkey);
    // Poly1305 takes the first 32 bytes of the block as its key; the other 32 go unused.
    crypto_onetimeauth_poly1305_init(&s.mac, s.block0);
    static const unsigned char kZeros[16] = {};
    crypto_onetimeauth_poly1305_update(&s.mac, head, sizeof head);
    // Pads to a multiple of 16: for the 60-byte header (16 - 60) & 15 = 4. The unsigned wrap does
    // no harm, as only the low four bits count.
    crypto_onetimeauth_poly1305_update(&s.mac, kZeros, (0x10 - sizeof head) & 0xF);
    randombytes_buf(s.digestKey, sizeof s.digestKey);

    std::vector<Digest> digests;
    // 100000 bytes make 100000 / 65536 + 1 = 2 pieces, of 65536 and 34464 bytes. An empty text
    // makes none, yet its tag is still checked.
    digests.reserve(std::size_t(sealed / kPiece + 1));
    for (std::uint64_t left = sealed; left > 0;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, kPiece));
        file.ReadBuffer(s.piece, std::int64_t(n));
        crypto_onetimeauth_poly1305_update(&s.mac, s.piece, n);
        digests.push_back(DigestOf(s.piece, n, s.digestKey));
        left -= n;
    }
    crypto_onetimeauth_poly1305_update(&s.mac, kZeros, (0x10 - sealed) & 0xF);
    unsigned char lengths[16];
    // The header length comes first, then the text length, each as eight little-endian bytes; the
    // tag depends on this order.
    StoreLittle64(sizeof head, lengths);
    StoreLittle64(sealed, lengths + 8);
    crypto_onetimeauth_poly1305_update(&s.mac, lengths, sizeof lengths);
    unsigned char computed[kStrongTagSize];
    crypto_onetimeauth_poly1305_final(&s.mac, computed);
    unsigned char tag[kStrongTagSize];
    file.ReadBuffer(tag, sizeof tag);
    if (crypto_verify_16(computed, tag) != 0) {
        throw EWrongPassPhrase();
    }

    // Goes back to just after the header, which is not read again: key and nonce stay those of the
    // first reading.
    file.SetPosition(start + std::int64_t(sizeof head));
    std::uint64_t done = 0;
    for (const Digest& expected : digests) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(sealed - done, kPiece));
        file.ReadBuffer(s.piece, std::int64_t(n));
        const Digest now = DigestOf(s.piece, n, s.digestKey);
        // The digest is of the sealed bytes, so it must be compared before the piece is deciphered
        // in place.
        if (sodium_memcmp(now.data(), expected.data(), kDigestSize) != 0) {
            throw EWrongPassPhrase(); // changed since the tag was checked
        }
        // `done` is a multiple of 64 at the start of each piece, so the division is exact: the
        // second piece starts at block 1 + 65536 / 64 = 1025.
        crypto_stream_chacha20_ietf_xor_ic(s.piece, s.piece, n, s.nonce,
                                           static_cast<std::uint32_t>(1 + done / 64), s.subkey);
        out.WriteBuffer(s.piece, std::int64_t(n));
        done += n;
    }
    return key;
}
