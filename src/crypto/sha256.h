#pragma once

#include "crypto/cipher.h"

#include <cstddef>
#include <cstdint>

// SHA-256 of FIPS 180-2.
class TDCP_sha256 : public TDCP_hash {
public:
    TDCP_sha256() = default;
    ~TDCP_sha256() override;

    int AlgorithmId() const override { return 16; }
    std::string AlgorithmName() const override { return "SHA256"; }
    int DigestBits() const override { return 256; }
    bool RunSelfTest() const override;
    void Start() override;
    // Writes the 32-byte digest, then wipes: a new digest needs Start again.
    void Finish(void* digest) override;
    void Wipe() override;
    void Feed(const void* data, std::size_t count) override;

private:
    std::uint32_t lengthHigh_ = 0;
    std::uint32_t lengthLow_ = 0;
    std::int32_t bufferFill_ = 0;
    std::uint32_t state_[8] = {};
    std::uint8_t buffer_[64] = {};
};
