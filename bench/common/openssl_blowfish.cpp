/*
 * Runs Blowfish-CBC through OpenSSL's EVP interface. The constructor loads the providers before it
 * fetches the cipher, and the one context it creates serves every later Run. Failures are thrown
 * as runtime_error.
 */
#include "common/openssl_blowfish.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <stdexcept>

void LoadOpenSslProviders() {
    // Loading the legacy provider explicitly hides the default one unless that is loaded too.
    static OSSL_PROVIDER* const defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    static OSSL_PROVIDER* const legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
    // The statics keep the result of the first attempt, so a failed load throws again on every
    // call.
    if (defaultProvider == nullptr || legacyProvider == nullptr) {
        throw std::runtime_error("OpenSSL providers not available");
    }
}

OpenSslBlowfish::OpenSslBlowfish() {
    LoadOpenSslProviders();
    cipher_ = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
    ctx_ = EVP_CIPHER_CTX_new();
    if (cipher_ == nullptr || ctx_ == nullptr) {
        throw std::runtime_error("OpenSSL Blowfish not available");
    }
}

OpenSslBlowfish::~OpenSslBlowfish() {
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(cipher_);
}

void OpenSslBlowfish::Run(bool encrypt, const std::uint8_t key[32], const std::uint8_t iv[8],
                          const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    int n = 0;
    // The cipher is set first without a key, because the length must be raised to 32 bytes before
    // the key is read. With padding off, size must be a multiple of 8.
    if (EVP_CipherInit_ex2(ctx_, cipher_, nullptr, nullptr, encrypt, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx_, 32) != 1 ||
        EVP_CipherInit_ex2(ctx_, nullptr, key, iv, encrypt, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx_, 0) != 1 ||
        EVP_CipherUpdate(ctx_, out, &n, in, int(size)) != 1) {
        throw std::runtime_error("OpenSSL Blowfish failed");
    }
}
