#pragma once

#include <cstddef>
#include <cstdint>

// OpenSSL as the peer of our ciphers in benchmarks.

// Loads the default and the legacy provider (Blowfish lives in the latter) once for the run.
void LoadOpenSslProviders();

// Blowfish-CBC without padding under a 256-bit key.
class OpenSslBlowfish {
public:
    OpenSslBlowfish();
    ~OpenSslBlowfish();
    OpenSslBlowfish(const OpenSslBlowfish&) = delete;
    OpenSslBlowfish& operator=(const OpenSslBlowfish&) = delete;

    void Run(bool encrypt, const std::uint8_t key[32], const std::uint8_t iv[8],
             const std::uint8_t* in, std::uint8_t* out, std::size_t size);

private:
    struct evp_cipher_st* cipher_;
    struct evp_cipher_ctx_st* ctx_;
};
