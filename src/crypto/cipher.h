#pragma once

#include "base/exception.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TStream;

class EDCP_cipher : public Exception {
public:
    using Exception::Exception;
};

class EDCP_blockcipher : public EDCP_cipher {
public:
    using EDCP_cipher::EDCP_cipher;
};

class EDCP_hash : public Exception {
public:
    using Exception::Exception;
};

// The root of every cipher: keyed with a bit-counted key and an optional initial vector, it
// enciphers byte ranges, streams and texts, and forgets its key on Wipe. The virtual
// operations are declared in the family's fixed order; subclasses only extend it.
class TDCP_cipher {
public:
    TDCP_cipher() { Wipe(); }
    TDCP_cipher(const TDCP_cipher&) = delete;
    TDCP_cipher& operator=(const TDCP_cipher&) = delete;

    virtual int AlgorithmId() const { return -1; }
    virtual std::string AlgorithmName() const { return {}; }
    virtual int MaxKeyBits() const { return -1; }
    virtual bool RunSelfTest() const { return false; }
    // Raises EDCP_cipher "Invalid key size" unless 0 < bits <= MaxKeyBits() and bits is a
    // multiple of 4. `initVector`, when given, holds one block.
    virtual void Initialize(const void* key, int bits, const void* initVector = nullptr);
    virtual void Wipe() { initialized_ = false; }
    virtual void Restart() {}
    // Source and destination may be the same memory; each holds `size` bytes.
    virtual void EncryptBuffer(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void DecryptBuffer(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    // Text in, Base64 out, and back; consecutive calls continue one chain.
    virtual std::string EncryptText(const std::string& text);
    virtual std::string DecryptText(const std::string& text);
    virtual ~TDCP_cipher() = default;

    // Move `count` bytes from the source's position to the destination in chunks of 8192
    // bytes through one fixed buffer; return the number of bytes read. Stream errors pass on.
    std::int64_t EncryptFromStream(TStream& source, TStream& destination, std::int64_t count);
    std::int64_t DecryptFromStream(TStream& source, TStream& destination, std::int64_t count);

    bool Initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

enum class TDCP_chainmode : std::uint8_t {
    CBC = 0,
    CFB8 = 1,
    CFBBlock = 2,
    OFB = 3,
    CTR = 4,
};

// A cipher that works on fixed-size blocks, in one of five chaining modes.
class TDCP_blockcipher : public TDCP_cipher {
public:
    TDCP_blockcipher() = default;

    void EncryptBuffer(const void* in, void* out, std::size_t size) override;
    void DecryptBuffer(const void* in, void* out, std::size_t size) override;
    std::string EncryptText(const std::string& text) override;
    std::string DecryptText(const std::string& text) override;

protected:
    virtual void ExpandKey(const void* /*key*/, int /*bits*/) {}

public:
    virtual int BlockBits() const { return -1; }
    virtual void SetInitVector(const void* /*block*/) {}
    virtual void GetChainValue(void* /*block*/) {}
    virtual void EncryptBlock(const void* /*in*/, void* /*out*/) {}
    virtual void DecryptBlock(const void* /*in*/, void* /*out*/) {}
    virtual void CbcEncrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void CbcDecrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void Cfb8Encrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void Cfb8Decrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void CfbBlockEncrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void CfbBlockDecrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void OfbEncrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void OfbDecrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void CtrEncrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}
    virtual void CtrDecrypt(const void* /*in*/, void* /*out*/, std::size_t /*size*/) {}

    TDCP_chainmode ChainMode() const { return chainMode_; }
    void SetChainMode(TDCP_chainmode mode) { chainMode_ = mode; }

private:
    TDCP_chainmode chainMode_ = TDCP_chainmode::CBC;
};

// The base of ciphers with 8-byte blocks: it keeps the initial vector and the chaining value
// and runs the five modes on the subclass's EncryptBlock and DecryptBlock.
class TDCP_blockcipher64 : public TDCP_blockcipher {
public:
    TDCP_blockcipher64();
    ~TDCP_blockcipher64() override;

    void Initialize(const void* key, int bits, const void* initVector = nullptr) override;
    void Wipe() override;
    void Restart() override;
    int BlockBits() const override { return 64; }
    void SetInitVector(const void* block) override;
    void GetChainValue(void* block) override;
    void CbcEncrypt(const void* in, void* out, std::size_t size) override;
    void CbcDecrypt(const void* in, void* out, std::size_t size) override;
    void Cfb8Encrypt(const void* in, void* out, std::size_t size) override;
    void Cfb8Decrypt(const void* in, void* out, std::size_t size) override;
    void CfbBlockEncrypt(const void* in, void* out, std::size_t size) override;
    void CfbBlockDecrypt(const void* in, void* out, std::size_t size) override;
    void OfbEncrypt(const void* in, void* out, std::size_t size) override;
    void OfbDecrypt(const void* in, void* out, std::size_t size) override;
    void CtrEncrypt(const void* in, void* out, std::size_t size) override;
    void CtrDecrypt(const void* in, void* out, std::size_t size) override;

protected:
    // Raises EDCP_blockcipher "Cipher not initialized" unless the cipher is keyed.
    void CheckInitialized() const;

    std::uint8_t initVector_[8];
    std::uint8_t chainValue_[8];
};

// The root of every hash: Start, any number of Feed calls, Finish into the digest.
class TDCP_hash {
public:
    TDCP_hash() = default;
    TDCP_hash(const TDCP_hash&) = delete;
    TDCP_hash& operator=(const TDCP_hash&) = delete;

    virtual int AlgorithmId() const { return -1; }
    virtual std::string AlgorithmName() const { return {}; }
    virtual int DigestBits() const { return -1; }
    virtual bool RunSelfTest() const { return false; }
    virtual void Start() {}
    // Writes DigestBits() / 8 bytes.
    virtual void Finish(void* /*digest*/) {}
    virtual void Wipe() {}
    virtual void Feed(const void* /*data*/, std::size_t /*count*/) {}
    virtual ~TDCP_hash() = default;

    void FeedText(const std::string& text) { Feed(text.data(), text.size()); }

    bool Initialized() const { return initialized_; }

protected:
    bool initialized_ = false;
};

namespace crypto::detail {
[[noreturn]] void RaiseNotInitialized();
[[noreturn]] void RaiseHashNotInitialized();
} // namespace crypto::detail
