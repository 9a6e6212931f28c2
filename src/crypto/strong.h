#pragma once

// The strong envelope of a data file (format 2): a 60-byte header, then the document's XML
// text sealed with XChaCha20-Poly1305 under a key that Argon2id derives from the pass phrase,
// both through libsodium. All integers are little-endian.
//
//   offset  size    field
//        0     6    magic 43 56 58 0D 0A 1A
//        6     1    major version 2 (any other is refused)
//        7     1    minor version (any is read; 0 is written)
//        8     4    Argon2id passes t
//       12     4    Argon2id memory m, in KiB
//       16     4    Argon2id lanes p (always 1)
//       20    16    Argon2id salt
//       36    24    XChaCha20-Poly1305 nonce
//       60  n+16    the sealed text, then its tag; the associated data is bytes 0 to 59
//
// Key = Argon2id v1.3 (pass phrase bytes, salt, t, m, p), 32 bytes. The text is the one the
// legacy envelope (envelope.h) would carry.

#include "base/exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class TMemoryStream;
class TStream;

inline constexpr std::size_t kStrongHeaderSize = 60;
inline constexpr std::size_t kStrongTagSize = 16;
inline constexpr std::size_t kStrongSaltSize = 16;
inline constexpr std::size_t kStrongNonceSize = 24;
inline constexpr std::uint8_t kStrongMajorVersion = 2;

struct KdfSettings {
    std::uint32_t passes = 3;
    std::uint32_t memoryKiB = 262144;
    std::uint32_t lanes = 1;
    bool operator==(const KdfSettings&) const = default;
};

// What a reader accepts, so that a hostile header can neither hang it nor exhaust memory.
inline constexpr std::uint32_t kMinKdfPasses = 1;
inline constexpr std::uint32_t kMaxKdfPasses = 64;
inline constexpr std::uint32_t kMinKdfMemoryKiB = 8192;
inline constexpr std::uint32_t kMaxKdfMemoryKiB = 4194304;
bool KdfSettingsAccepted(const KdfSettings& kdf);

// The settings keys for new pass phrases are drawn with: the defaults (t = 3, m = 256 MiB)
// unless a caller changes them (the tests make them cheap).
extern KdfSettings NewKeySettings;

// A file an envelope refuses; the message is what the user is told.
class EEnvelopeError : public Exception {
public:
    using Exception::Exception;
};

// The one answer to a wrong pass phrase and to a damaged or altered file, in either envelope:
// they cannot be told apart, and saying which would help an attacker.
class EWrongPassPhrase : public EEnvelopeError {
public:
    EWrongPassPhrase() : EEnvelopeError("The pass phrase is wrong, or the file is damaged.") {}
};

// Whether the bytes begin with the strong envelope's magic.
bool StartsWithStrongMagic(const void* bytes, std::size_t size);

struct StrongHeader {
    std::uint8_t minor = 0;
    KdfSettings kdf;
    std::uint8_t salt[kStrongSaltSize] = {};
    std::uint8_t nonce[kStrongNonceSize] = {};
};

// Reads a header from the first bytes of a file, before any time is spent on it: too few
// bytes or no magic raise EWrongPassPhrase; another major version, or key settings outside
// the limits, raise EEnvelopeError with a message saying so.
StrongHeader ParseStrongHeader(const std::uint8_t* bytes, std::size_t size);
// The 60 bytes of a header (major 2, its minor).
void FormatStrongHeader(const StrongHeader& header, std::uint8_t bytes[kStrongHeaderSize]);

// A key Argon2id derived from a pass phrase, with the salt and the settings it came from. It
// lives in memory of its own (locked, fenced by guard pages) and is wiped when it goes.
class StrongKey {
public:
    // Derives the key (the settings are used as given; readers check them first). Raises
    // EEnvelopeError when the memory the derivation needs cannot be had.
    StrongKey(std::string_view passPhrase, const std::uint8_t salt[kStrongSaltSize],
              const KdfSettings& kdf);
    ~StrongKey();
    StrongKey(const StrongKey&) = delete;
    StrongKey& operator=(const StrongKey&) = delete;

    // A key under a new random salt, as every new or changed pass phrase gets.
    static std::shared_ptr<const StrongKey> Draw(std::string_view passPhrase,
                                                 const KdfSettings& kdf = NewKeySettings);

    const KdfSettings& Kdf() const { return kdf_; }
    const std::uint8_t* Salt() const { return salt_; }
    const std::uint8_t* Bytes() const { return key_; }
    // Whether this key was derived with the header's salt and settings.
    bool Fits(const StrongHeader& header) const;

private:
    KdfSettings kdf_;
    std::uint8_t salt_[kStrongSaltSize];
    std::uint8_t* key_;
};

// Writes the whole of `plain` (from position 0) as a strong envelope under the key, with a
// fresh random nonce: header, sealed text, tag. The text is sealed in place, so `plain`
// holds the sealed bytes afterwards. Write errors of `file` pass on.
void WriteStrongEnvelope(TMemoryStream& plain, TStream& file, const StrongKey& key);

// Reads a strong envelope from the file's position to its end into `plain` (its content replaced),
// with `known` when it fits the header, else with a key derived from the pass phrase and the
// header; gives the key it used. A bad header raises as ParseStrongHeader does, a tag that
// does not match EWrongPassPhrase, and then `plain` holds nothing.
std::shared_ptr<const StrongKey> ReadStrongEnvelope(TStream& file, TMemoryStream& plain,
                                                    std::string_view passPhrase,
                                                    std::shared_ptr<const StrongKey> known = {});

// As ReadStrongEnvelope, but the text goes to `out` as it is deciphered, a piece at a time, so
// that memory does not grow with the file; the file must be able to go back to its position.
// A first reading checks the tag over the whole sealed text (and keeps a keyed digest of each
// piece), a second deciphers: no byte goes out before the tag has matched, and each piece only
// once it is known to be the one the first reading saw. A tag that does not match raises
// EWrongPassPhrase with nothing written; so does a file that changes between the readings,
// after the pieces before the change. Built from libsodium's primitives in the AEAD's own
// construction (HChaCha20 subkey, ChaCha20 keystream from block 1, Poly1305 over the header,
// the sealed text, their padding and lengths), which gives what
// crypto_aead_xchacha20poly1305_ietf_decrypt would.
std::shared_ptr<const StrongKey>
DecipherStrongEnvelope(TStream& file, TStream& out, std::string_view passPhrase,
                       std::shared_ptr<const StrongKey> known = {});
