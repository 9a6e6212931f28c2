#pragma once

#include "crypto/cipher.h"

#include <cstdint>

// Blowfish as its designer published it in 1993: 64-bit blocks read as two big-endian halves,
// 16 rounds, keys of 8 to 448 bits taken cyclically into the schedule.
class TDCP_blowfish : public TDCP_blockcipher64 {
public:
    TDCP_blowfish();
    ~TDCP_blowfish() override;

    int AlgorithmId() const override { return 32; }
    std::string AlgorithmName() const override { return "Blowfish"; }
    int MaxKeyBits() const override { return 448; }
    bool RunSelfTest() const override;
    void Wipe() override;
    void EncryptBlock(const void* in, void* out) override;
    void DecryptBlock(const void* in, void* out) override;
    // Data files use CBC: it runs on the inlined rounds, and decryption deciphers four
    // independent blocks at a time.
    void CbcEncrypt(const void* in, void* out, std::size_t size) override;
    void CbcDecrypt(const void* in, void* out, std::size_t size) override;

protected:
    // A key shorter than one byte (4 bits) has nothing to schedule and raises "Invalid key size".
    void ExpandKey(const void* key, int bits) override;

private:
    void EncryptHalves(std::uint32_t& left, std::uint32_t& right) const noexcept;
    std::uint64_t EncryptWord(std::uint64_t block) const noexcept;
    std::uint64_t DecryptWord(std::uint64_t block) const noexcept;
    void DecryptWords4(std::uint64_t* blocks) const noexcept;

    std::uint32_t S_[4][256];
    std::uint32_t P_[18];
};
