/*
 * Provides what the ciphers share: key checks, text and stream handling, the choice of chaining
 * mode, and the state of ciphers with 8-byte blocks. Streams and buffers go through EncryptBuffer
 * or DecryptBuffer, which pick a mode function by the chain mode; that function turns the chaining
 * value into a word, runs the mode template over the subclass's block operation and stores the
 * value back. A cipher must be initialized before use, and since the chain carries over between
 * calls, Restart is needed before deciphering with the object that enciphered.
 */
#include "crypto/cipher.h"

#include "base/stream.h"
#include "base/wipe.h"
#include "crypto/base64.h"
#include "crypto/modes64.h"

#include <cstring>

namespace crypto::detail {

// Kept apart from the checks, so that callers need just a test and a call that does not return.
void RaiseNotInitialized() {
    throw EDCP_blockcipher("Cipher not initialized");
}

void RaiseHashNotInitialized() {
    throw EDCP_hash("Hash not initialized");
}

} // namespace crypto::detail

namespace {

// A chunk is 1024 blocks of 8 bytes, so as long as reads come back full, only the last chunk can
// end in a partial block.
constexpr std::int64_t kChunkSize = 8192;

// The plain text passes through the chunk buffer, so it is wiped whatever happens.
class ChunkBuffer {
public:
    ~ChunkBuffer() { SecureWipe(bytes, sizeof bytes); }
    std::uint8_t bytes[kChunkSize];
};

template <class Process>
std::int64_t RunChunks(TStream& source, TStream& destination, std::int64_t count,
                       Process&& process) {
    ChunkBuffer buffer;
    std::int64_t total = 0;
    // A zero or negative count moves nothing and returns 0.
    while (count > 0) {
        const std::int64_t want = count < kChunkSize ? count : kChunkSize;
        const std::int64_t got = source.Read(buffer.bytes, want);
        if (got <= 0) {
            break; // the source has ended: nothing is left to move
        }
        // Works in place: the buffer holds the source bytes before this call and the converted
        // ones after it.
        process(buffer.bytes, std::size_t(got));
        destination.WriteBuffer(buffer.bytes, got);
        total += got;
        count -= want;
    }
    return total;
}

} // namespace

void TDCP_cipher::Initialize(const void* /*key*/, int bits, const void* /*initVector*/) {
    // Keying again first drops the old key through the virtual Wipe, even if the new size is then
    // refused.
    if (initialized_) {
        Wipe();
    }
    // With a maximum of 448, sizes of 12 or 448 pass, while 0, 10 and 452 raise. A class that
    // keeps the default maximum of -1 accepts no key.
    if (bits <= 0 || bits % 4 != 0 || bits > MaxKeyBits()) {
        throw EDCP_cipher("Invalid key size");
    }
    // Set before the subclass has scheduled the key, so an override that fails later must call
    // Wipe, as TDCP_blockcipher64 does.
    initialized_ = true;
}

std::string TDCP_cipher::EncryptText(const std::string& text) {
    std::string bytes(text.size(), '\0');
    EncryptBuffer(text.data(), bytes.data(), bytes.size());
    return Base64EncodeStr(bytes);
}

std::string TDCP_cipher::DecryptText(const std::string& text) {
    std::string bytes = Base64DecodeStr(text);
    DecryptBuffer(bytes.data(), bytes.data(), bytes.size());
    return bytes;
}

std::int64_t TDCP_cipher::EncryptFromStream(TStream& source, TStream& destination,
                                            std::int64_t count) {
    return RunChunks(source, destination, count, [this](std::uint8_t* bytes, std::size_t size) {
        EncryptBuffer(bytes, bytes, size);
    });
}

std::int64_t TDCP_cipher::DecryptFromStream(TStream& source, TStream& destination,
                                            std::int64_t count) {
    return RunChunks(source, destination, count, [this](std::uint8_t* bytes, std::size_t size) {
        DecryptBuffer(bytes, bytes, size);
    });
}

void TDCP_blockcipher::EncryptBuffer(const void* in, void* out, std::size_t size) {
    // The mode functions check for a key themselves. Changing the mode between calls leaves the
    // chaining value as it is.
    switch (chainMode_) {
    case TDCP_chainmode::CBC:
        CbcEncrypt(in, out, size);
        break;
    case TDCP_chainmode::CFB8:
        Cfb8Encrypt(in, out, size);
        break;
    case TDCP_chainmode::CFBBlock:
        CfbBlockEncrypt(in, out, size);
        break;
    case TDCP_chainmode::OFB:
        OfbEncrypt(in, out, size);
        break;
    case TDCP_chainmode::CTR:
        CtrEncrypt(in, out, size);
        break;
    }
}

void TDCP_blockcipher::DecryptBuffer(const void* in, void* out, std::size_t size) {
    switch (chainMode_) {
    case TDCP_chainmode::CBC:
        CbcDecrypt(in, out, size);
        break;
    case TDCP_chainmode::CFB8:
        Cfb8Decrypt(in, out, size);
        break;
    case TDCP_chainmode::CFBBlock:
        CfbBlockDecrypt(in, out, size);
        break;
    case TDCP_chainmode::OFB:
        OfbDecrypt(in, out, size);
        break;
    case TDCP_chainmode::CTR:
        CtrDecrypt(in, out, size);
        break;
    }
}

std::string TDCP_blockcipher::EncryptText(const std::string& text) {
    std::string bytes(text.size(), '\0');
    // Texts use CFB8 whatever the chain mode says; that setting governs buffers and streams. CFB8
    // works byte by byte, so a text of any length needs no padding and yields as many bytes, which
    // Base64 then lengthens: 5 bytes become 8 characters.
    Cfb8Encrypt(text.data(), bytes.data(), bytes.size());
    return Base64EncodeStr(bytes);
}

std::string TDCP_blockcipher::DecryptText(const std::string& text) {
    std::string bytes = Base64DecodeStr(text);
    // Must start from the chaining value that EncryptText started from, or the text comes out
    // wrong.
    Cfb8Decrypt(bytes.data(), bytes.data(), bytes.size());
    return bytes;
}

TDCP_blockcipher64::TDCP_blockcipher64() {
    TDCP_blockcipher64::Wipe();
}

TDCP_blockcipher64::~TDCP_blockcipher64() {
    SecureWipe(initVector_, sizeof initVector_);
    SecureWipe(chainValue_, sizeof chainValue_);
}

void TDCP_blockcipher64::CheckInitialized() const {
    if (!Initialized()) {
        crypto::detail::RaiseNotInitialized();
    }
}

void TDCP_blockcipher64::Initialize(const void* key, int bits, const void* initVector) {
    // The order matters: this checks the size and sets the keyed flag, ExpandKey builds the
    // tables, and only then can EncryptBlock below run.
    TDCP_cipher::Initialize(key, bits, initVector);
    try {
        ExpandKey(key, bits);
    } catch (...) {
        // The flag is already set here, so without this a half-scheduled cipher would count as
        // keyed.
        Wipe();
        throw;
    }
    if (initVector != nullptr) {
        std::memcpy(initVector_, initVector, sizeof initVector_);
    } else {
        // Without a vector, the enciphered zero block serves as one. It depends on the key alone,
        // so the same key gives the same start each time.
        std::memset(initVector_, 0, sizeof initVector_);
        EncryptBlock(initVector_, initVector_);
    }
    Restart();
}

void TDCP_blockcipher64::Wipe() {
    SecureWipe(initVector_, sizeof initVector_);
    SecureWipe(chainValue_, sizeof chainValue_);
    std::memset(initVector_, 0xFF, sizeof initVector_);
    std::memset(chainValue_, 0xFF, sizeof chainValue_);
    // Clears the keyed flag, after which CheckInitialized raises.
    TDCP_blockcipher::Wipe();
}

void TDCP_blockcipher64::Restart() {
    CheckInitialized();
    // initVector_ keeps the start while chainValue_ moves on with the data, so the same chain can
    // be run again.
    std::memcpy(chainValue_, initVector_, sizeof chainValue_);
}

void TDCP_blockcipher64::SetInitVector(const void* block) {
    CheckInitialized();
    std::memcpy(initVector_, block, sizeof initVector_);
    // The new vector takes effect at once, and the chain reached so far is lost.
    Restart();
}

void TDCP_blockcipher64::GetChainValue(void* block) {
    CheckInitialized();
    std::memcpy(block, chainValue_, sizeof chainValue_);
}

namespace {

// Runs one mode over the virtual EncryptBlock, with the chaining value held as a word.
template <class Mode>
void RunGeneric(TDCP_blockcipher64& cipher, std::uint8_t* chainValue, Mode&& mode) {
    // Adapts the byte-based virtual EncryptBlock to the word function the mode templates take.
    // Both conversions are big-endian, so the bytes reach the block function in their original
    // order.
    auto encrypt = [&cipher](std::uint64_t block) {
        std::uint8_t bytes[8];
        crypto::detail::StoreBE64(bytes, block);
        cipher.EncryptBlock(bytes, bytes);
        return crypto::detail::LoadBE64(bytes);
    };
    std::uint64_t cv = crypto::detail::LoadBE64(chainValue);
    mode(encrypt, cv);
    // Written back after the mode has finished: if EncryptBlock throws, the stored chaining value
    // is still the one from before the call.
    crypto::detail::StoreBE64(chainValue, cv);
}

const std::uint8_t* Bytes(const void* p) {
    return static_cast<const std::uint8_t*>(p);
}

std::uint8_t* Bytes(void* p) {
    return static_cast<std::uint8_t*>(p);
}

} // namespace

void TDCP_blockcipher64::CbcEncrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    RunGeneric(*this, chainValue_, [&](auto& encrypt, std::uint64_t& cv) {
        crypto::detail::CbcEncrypt64(encrypt, cv, Bytes(in), Bytes(out), size);
    });
}

void TDCP_blockcipher64::CbcDecrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    auto decrypt = [this](std::uint64_t block) {
        std::uint8_t bytes[8];
        crypto::detail::StoreBE64(bytes, block);
        DecryptBlock(bytes, bytes);
        return crypto::detail::LoadBE64(bytes);
    };
    // CbcDecrypt64 takes a function for four blocks as well. Here it simply goes one by one; a
    // subclass can override CbcDecrypt to do better, as TDCP_blowfish does.
    auto decrypt4 = [&decrypt](std::uint64_t* blocks) {
        for (int i = 0; i < 4; ++i) {
            blocks[i] = decrypt(blocks[i]);
        }
    };
    RunGeneric(*this, chainValue_, [&](auto& encrypt, std::uint64_t& cv) {
        crypto::detail::CbcDecrypt64(encrypt, decrypt, decrypt4, cv, Bytes(in), Bytes(out), size);
    });
}

void TDCP_blockcipher64::Cfb8Encrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    RunGeneric(*this, chainValue_, [&](auto& encrypt, std::uint64_t& cv) {
        // The template flag gives the direction: false enciphers, true deciphers. Both directions
        // use the block cipher's encryption, so DecryptBlock plays no part in CFB.
        crypto::detail::Cfb8Run64<false>(encrypt, cv, Bytes(in), Bytes(out), size);
    });
}

void TDCP_blockcipher64::Cfb8Decrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    RunGeneric(*this, chainValue_, [&](auto& encrypt, std::uint64_t& cv) {
        crypto::detail::Cfb8Run64<true>(encrypt, cv, Bytes(in), Bytes(out), size);
    });
}

void TDCP_blockcipher64::CfbBlockEncrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    RunGeneric(*this, chainValue_, [&](auto& encrypt, std::uint64_t& cv) {
        crypto::detail::CfbBlockRun64<false>(encrypt, cv, Bytes(in), Bytes(out), size);
    });
}

void TDCP_blockcipher64::CfbBlockDecrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    RunGeneric(*this, chainValue_, [&](auto& encrypt, std::uint64_t& cv) {
        crypto::detail::CfbBlockRun64<true>(encrypt, cv, Bytes(in), Bytes(out), size);
    });
}

void TDCP_blockcipher64::OfbEncrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    RunGeneric(*this, chainValue_, [&](auto& encrypt, std::uint64_t& cv) {
        crypto::detail::OfbRun64(encrypt, cv, Bytes(in), Bytes(out), size);
    });
}

void TDCP_blockcipher64::OfbDecrypt(const void* in, void* out, std::size_t size) {
    // OFB xors the data with a key stream that does not depend on it, so the same operation undoes
    // itself when started from the same chaining value.
    OfbEncrypt(in, out, size);
}

void TDCP_blockcipher64::CtrEncrypt(const void* in, void* out, std::size_t size) {
    CheckInitialized();
    RunGeneric(*this, chainValue_, [&](auto& encrypt, std::uint64_t& cv) {
        crypto::detail::CtrRun64(encrypt, cv, Bytes(in), Bytes(out), size);
    });
}

void TDCP_blockcipher64::CtrDecrypt(const void* in, void* out, std::size_t size) {
    // Counter mode is likewise an xor with a key stream, so deciphering is enciphering again from
    // the same start.
    CtrEncrypt(in, out, size);
}
