/*
 * Encrypts a document to a file under a pass phrase and reads it back. Saving renders the XML into
 * memory, writes a fresh salt and initial vector, then streams the ciphertext after them; loading
 * takes the same parts in the same order and checks the opening characters before it parses. Both
 * ways borrow one shared cipher and key it through a scope object that wipes it on leaving, so two
 * operations on that cipher must not overlap.
 */
#include "crypto/envelope.h"

#include "base/stream.h"
#include "base/wipe.h"
#include "crypto/sha256.h"
#include "os/protect.h"
#include "os/random.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kSaltSize = 8;
constexpr int kVectorSize = 8;

// The key lives on the stack only until the cipher has its schedule; the cipher holds a key
// only while one envelope operation runs, whatever way that operation ends.
class KeyedCipher {
public:
    // The key is the SHA-256 of the salt followed by the pass phrase; saving and loading must feed
    // them in this order to arrive at the same key.
    KeyedCipher(TDCP_blockcipher& cipher, const std::uint8_t* salt, const std::string& passPhrase,
                const std::uint8_t* initVector)
        : cipher_(cipher) {
        TDCP_sha256 hash;
        std::uint8_t key[32];
        hash.Start();
        hash.Feed(salt, kSaltSize);
        hash.FeedText(passPhrase);
        hash.Finish(key);
        try {
            // The digest offers 256 key bits; a cipher that takes at most 128 is keyed with 128.
            cipher.Initialize(key, std::min(cipher.MaxKeyBits(), hash.DigestBits()), initVector);
        } catch (...) {
            SecureWipe(key, sizeof key);
            throw;
        }
        SecureWipe(key, sizeof key);
        cipher.SetChainMode(TDCP_chainmode::CBC);
    }
    ~KeyedCipher() { cipher_.Wipe(); }
    KeyedCipher(const KeyedCipher&) = delete;
    KeyedCipher& operator=(const KeyedCipher&) = delete;

private:
    TDCP_blockcipher& cipher_;
};

} // namespace

TDCP_blowfish& EnvelopeCipher() {
    // Both statics are set up on the first call only; the result of the lock is ignored, so saving
    // and loading go on without it.
    static TDCP_blowfish cipher;
    // Its key schedule is the file's key while an envelope operation runs: never in swap.
    static const bool locked = LockMemory(&cipher, sizeof cipher);
    (void)locked;
    return cipher;
}

void CreateEnvelopeCipher() {
    EnvelopeCipher();
}

void EncryptEnvelope(TStream& plain, std::unique_ptr<TStream> file, const std::string& passPhrase,
                     TDCP_blockcipher& cipher) {
    std::uint8_t salt[kSaltSize];
    GetRandomBytes(salt, sizeof salt);
    file->WriteBuffer(salt, sizeof salt);
    std::uint8_t initVector[kVectorSize];
    GetRandomBytes(initVector, sizeof initVector);
    file->WriteBuffer(initVector, sizeof initVector);
    KeyedCipher keyed(cipher, salt, passPhrase, initVector);
    // The length passed below is that of the whole stream, so reading has to begin at its start.
    plain.SetPosition(0);
    cipher.EncryptFromStream(plain, *file, plain.Size());
}

void DecryptEnvelope(std::unique_ptr<TStream> file, TStream& plain, const std::string& passPhrase,
                     TDCP_blockcipher& cipher) {
    std::uint8_t salt[kSaltSize];
    file->ReadBuffer(salt, sizeof salt);
    std::uint8_t initVector[kVectorSize];
    file->ReadBuffer(initVector, sizeof initVector);
    KeyedCipher keyed(cipher, salt, passPhrase, initVector);
    // Whatever follows the 16 bytes just read is ciphertext: a 116-byte file read from its start
    // leaves 100.
    cipher.DecryptFromStream(*file, plain, file->Size() - file->Position());
}

void WriteEncryptedDocument(std::unique_ptr<TStream> file, const std::string& passPhrase,
                            TXMLDocument* document) {
    TMemoryStream plain;
    WriteXMLStream(document, plain);
    plain.SetPosition(0);
    EncryptEnvelope(plain, std::move(file), passPhrase, EnvelopeCipher());
}

std::unique_ptr<TXMLDocument> ReadEncryptedDocument(std::unique_ptr<TStream> file,
                                                    const std::string& passPhrase) {
    TMemoryStream plain;
    // The text is as long as the ciphertext: one block, no copies while it grows.
    if (const std::int64_t textSize = file->Size() - file->Position() - kSaltSize - kVectorSize;
        textSize > 0) {
        plain.Reserve(textSize);
    }
    DecryptEnvelope(std::move(file), plain, passPhrase, EnvelopeCipher());
    plain.SetPosition(0);
    char start[5];
    plain.ReadBuffer(start, sizeof start);
    const bool isXml = std::memcmp(start, "<?xml", sizeof start) == 0;
    SecureWipe(start, sizeof start);
    if (!isXml) {
        return nullptr;
    }
    // The check consumed five characters that the reader needs as well.
    plain.SetPosition(0);
    return ReadXMLStream(plain);
}
