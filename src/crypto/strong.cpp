/*
 * Seals and opens a strong envelope held whole in memory, and supplies the header and key steps
 * that the piecewise reader shares. Reading checks the header first, then reuses or derives a key,
 * and only then lets libsodium check the tag and decipher. Writing takes a ready key, copies its
 * salt and settings into the header and draws a new nonce. The raw header bytes are the associated
 * data of the seal, so a change to one of them makes the tag fail.
 */
#include "crypto/strong.h"

#include "base/stream.h"
#include "base/wipe.h"
#include "crypto/detail/strong.h"
#include "os/random.h"

#include <cstring>
#include <new>
#include <sodium.h>
#include <string>

KdfSettings NewKeySettings;

namespace {

constexpr std::uint8_t kMagic[6] = {0x43, 0x56, 0x58, 0x0D, 0x0A, 0x1A};
constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// These sizes are fixed by the file layout, so the build stops if libsodium's own ever differ.
static_assert(kStrongSaltSize == crypto_pwhash_argon2id_SALTBYTES);
static_assert(kStrongNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kStrongTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
// The lowest settings a header may carry must suit libsodium too, or crypto_pwhash would refuse
// them and the user would be told that memory is short.
static_assert(kMinKdfPasses >= crypto_pwhash_argon2id_OPSLIMIT_MIN);
static_assert(kMinKdfMemoryKiB * 1024ull >= crypto_pwhash_argon2id_MEMLIMIT_MIN);

// Built byte by byte, so neither alignment nor the machine's byte order matters: 00 00 04 00 gives
// 4 << 16 = 262144.
std::uint32_t ReadLittle32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void WriteLittle32(std::uint32_t value, std::uint8_t* p) {
    for (int i = 0; i < 4; ++i) {
        p[i] = std::uint8_t(value >> (8 * i));
    }
}

const unsigned char* Bytes(const void* p) {
    return static_cast<const unsigned char*>(p);
}

} // namespace

namespace crypto::detail {

void StartSodium() {
    // Runs once, even with several threads. sodium_init gives 1 when the library is already
    // started, which counts as success; a failure is remembered, and later calls throw as well.
    static const bool started = sodium_init() >= 0;
    if (!started) {
        throw Exception("The cryptographic library could not be started.");
    }
}

StrongHeader ReadStrongHeader(TStream& file, std::uint8_t (&head)[kStrongHeaderSize],
                              std::uint64_t& sealed) {
    // Counted from the current position: the envelope may start anywhere but must run to the end
    // of the file.
    const std::int64_t size = file.Size() - file.Position();
    // An empty text still takes 60 + 16 = 76 bytes. This check also keeps the unsigned subtraction
    // below from wrapping; 100 bytes leave 24 of sealed text.
    if (size < std::int64_t(kStrongHeaderSize + kStrongTagSize)) {
        throw EWrongPassPhrase();
    }
    file.ReadBuffer(head, kStrongHeaderSize);
    const StrongHeader header = ParseStrongHeader(head, kStrongHeaderSize);
    sealed = static_cast<std::uint64_t>(size) - kStrongHeaderSize - kStrongTagSize;
    return header;
}

std::shared_ptr<const StrongKey> KeyForHeader(const StrongHeader& header,
                                              std::string_view passPhrase,
                                              std::shared_ptr<const StrongKey> known) {
    // With a known key that fits, the slow derivation is skipped and the pass phrase is not looked
    // at; the tag then decides whether the key is right.
    if (known != nullptr && known->Fits(header)) {
        return known;
    }
    return std::make_shared<const StrongKey>(passPhrase, header.salt, header.kdf);
}

} // namespace crypto::detail

using crypto::detail::StartSodium;

bool KdfSettingsAccepted(const KdfSettings& kdf) {
    // libsodium's crypto_pwhash takes no lane count and always uses one, so another value could
    // not be honoured.
    return kdf.passes >= kMinKdfPasses && kdf.passes <= kMaxKdfPasses &&
           kdf.memoryKiB >= kMinKdfMemoryKiB && kdf.memoryKiB <= kMaxKdfMemoryKiB && kdf.lanes == 1;
}

bool StartsWithStrongMagic(const void* bytes, std::size_t size) {
    return size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

StrongHeader ParseStrongHeader(const std::uint8_t* bytes, std::size_t size) {
    // The size comes first, because bytes[6] may be read only once it is known to exist. A lower
    // major version gets the same answer as a wrong pass phrase; a higher one gets its own message
    // below.
    if (size < kStrongHeaderSize || !StartsWithStrongMagic(bytes, size) ||
        bytes[6] < kStrongMajorVersion) {
        throw EWrongPassPhrase();
    }
    if (bytes[6] > kStrongMajorVersion) {
        throw EEnvelopeError("The file was made by a newer version of Corvane (format " +
                             std::to_string(bytes[6]) + "." + std::to_string(bytes[7]) +
                             "), which this one cannot read.");
    }
    StrongHeader header;
    header.minor = bytes[7];
    header.kdf.passes = ReadLittle32(bytes + 8);
    header.kdf.memoryKiB = ReadLittle32(bytes + 12);
    header.kdf.lanes = ReadLittle32(bytes + 16);
    if (!KdfSettingsAccepted(header.kdf)) {
        throw EEnvelopeError("The file asks for key settings outside what Corvane accepts "
                             "(Argon2id passes 1 to 64, memory 8192 to 4194304 KiB, one lane): "
                             "it is damaged or was not made by Corvane.");
    }
    std::memcpy(header.salt, bytes + 20, kStrongSaltSize);
    std::memcpy(header.nonce, bytes + 36, kStrongNonceSize);
    return header;
}

// The inverse of ParseStrongHeader, with the same offsets. The settings are not checked here; ones
// outside the limits would give a file that the parser refuses.
void FormatStrongHeader(const StrongHeader& header, std::uint8_t bytes[kStrongHeaderSize]) {
    std::memcpy(bytes, kMagic, sizeof kMagic);
    bytes[6] = kStrongMajorVersion;
    bytes[7] = header.minor;
    WriteLittle32(header.kdf.passes, bytes + 8);
    WriteLittle32(header.kdf.memoryKiB, bytes + 12);
    WriteLittle32(header.kdf.lanes, bytes + 16);
    std::memcpy(bytes + 20, header.salt, kStrongSaltSize);
    std::memcpy(bytes + 36, header.nonce, kStrongNonceSize);
}

StrongKey::StrongKey(std::string_view passPhrase, const std::uint8_t salt[kStrongSaltSize],
                     const KdfSettings& kdf)
    : kdf_(kdf) {
    // Must come before sodium_malloc, since making a key may be the first use of the library.
    StartSodium();
    std::memcpy(salt_, salt, kStrongSaltSize);
    key_ = static_cast<std::uint8_t*>(sodium_malloc(kKeySize));
    if (key_ == nullptr) {
        throw std::bad_alloc();
    }
    // The memory size is widened before it is multiplied: at the limit of 4194304 KiB the product
    // is 2^32, which 32-bit arithmetic would turn into 0.
    if (crypto_pwhash(key_, kKeySize, passPhrase.data(), passPhrase.size(), salt_, kdf.passes,
                      std::size_t(kdf.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        // The destructor does not run when a constructor throws, so the key memory is released
        // here.
        sodium_free(key_);
        throw EEnvelopeError("There is not enough memory to derive the key (Argon2id needs " +
                             std::to_string(kdf.memoryKiB / 1024) + " MiB).");
    }
    // Written once: from now on the key can be read but no stray write can change it.
    sodium_mprotect_readonly(key_);
}

StrongKey::~StrongKey() {
    sodium_free(key_); // wipes it
}

std::shared_ptr<const StrongKey> StrongKey::Draw(std::string_view passPhrase,
                                                 const KdfSettings& kdf) {
    std::uint8_t salt[kStrongSaltSize];
    GetRandomBytes(salt, sizeof salt);
    return std::make_shared<const StrongKey>(passPhrase, salt, kdf);
}

bool StrongKey::Fits(const StrongHeader& header) const {
    // The pass phrase plays no part in the comparison. Salt and settings stand openly in the file,
    // so a plain memcmp will do.
    return header.kdf == kdf_ && std::memcmp(header.salt, salt_, kStrongSaltSize) == 0;
}

void WriteStrongEnvelope(TMemoryStream& plain, TStream& file, const StrongKey& key) {
    StrongHeader header;
    header.kdf = key.Kdf();
    std::memcpy(header.salt, key.Salt(), kStrongSaltSize);
    // One key may seal many times, so the nonce must be new each time: the same pair used twice
    // would reveal the XOR of the two texts.
    GetRandomBytes(header.nonce, kStrongNonceSize);
    std::uint8_t head[kStrongHeaderSize];
    FormatStrongHeader(header, head);
    // An empty stream has no memory at all, which libsodium must not be handed.
    unsigned char none = 0;
    unsigned char* text =
        plain.Size() > 0 ? reinterpret_cast<unsigned char*>(plain.Memory()) : &none;
    const auto size = static_cast<unsigned long long>(plain.Size());
    unsigned char tag[kStrongTagSize];
    // The header must be complete by now, as the tag covers it. The tag goes to a buffer of its
    // own because `plain` has no room for 16 more bytes.
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
        text, tag, nullptr, text, size, head, sizeof head, nullptr, header.nonce, key.Bytes());
    file.WriteBuffer(head, sizeof head);
    file.WriteBuffer(text, std::int64_t(size));
    file.WriteBuffer(tag, sizeof tag);
}

std::shared_ptr<const StrongKey> ReadStrongEnvelope(TStream& file, TMemoryStream& plain,
                                                    std::string_view passPhrase,
                                                    std::shared_ptr<const StrongKey> known) {
    StartSodium();
    // Emptied before the header is read, so a refused header leaves none of the old content
    // behind.
    plain.SetSize(0);
    std::uint8_t head[kStrongHeaderSize];
    std::uint64_t sealedSize = 0;
    const StrongHeader header = crypto::detail::ReadStrongHeader(file, head, sealedSize);
    const auto sealed = static_cast<std::int64_t>(sealedSize);
    // Text and tag are read in one go, and the tag lands at offset `sealed`. The buffer is
    // therefore never empty, even for an empty text.
    plain.SetSize(sealed + std::int64_t(kStrongTagSize));
    file.ReadBuffer(plain.Memory(), plain.Size());
    std::shared_ptr<const StrongKey> key =
        crypto::detail::KeyForHeader(header, passPhrase, std::move(known));
    unsigned char* text = reinterpret_cast<unsigned char*>(plain.Memory());
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
            text, nullptr, text, static_cast<unsigned long long>(sealed),
            Bytes(plain.Memory() + sealed), head, sizeof head, header.nonce, key->Bytes()) != 0) {
        plain.Clear();
        throw EWrongPassPhrase();
    }
    // Cuts off the tag, leaving only the text.
    plain.SetSize(sealed);
    plain.SetPosition(0);
    return key;
}
