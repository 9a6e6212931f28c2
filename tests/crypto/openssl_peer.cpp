/*
 * Runs Blowfish and SHA-256 through OpenSSL's EVP interface and supplies the hex and test-data
 * helpers the hash tests share. Both Blowfish calls go through RunCipher, which loads the
 * providers on first use, and failures surface as std::runtime_error. The helpers at the end do
 * not depend on OpenSSL.
 */
#include "openssl_peer.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <random>
#include <stdexcept>

namespace {

// Loading "legacy" alone would hide the default provider; both stay loaded for the run and
// are unloaded at exit, before OpenSSL's own clean-up, so the leak check stays quiet.
class Providers {
public:
    Providers()
        : default_(OSSL_PROVIDER_load(nullptr, "default")),
          legacy_(OSSL_PROVIDER_load(nullptr, "legacy")) {}
    ~Providers() {
        if (legacy_ != nullptr) {
            OSSL_PROVIDER_unload(legacy_);
        }
        if (default_ != nullptr) {
            OSSL_PROVIDER_unload(default_);
        }
    }
    bool Loaded() const { return default_ != nullptr && legacy_ != nullptr; }

private:
    OSSL_PROVIDER* default_;
    OSSL_PROVIDER* legacy_;
};

void LoadProviders() {
    // Built once, on the first call. If a provider could not be loaded, the object stays as it is
    // and later calls throw again.
    static const Providers providers;
    if (!providers.Loaded()) {
        throw std::runtime_error("OpenSSL legacy provider not available");
    }
}

Bytes RunCipher(const char* name, bool encrypt, const Bytes& key, const Bytes* iv,
                const Bytes& input) {
    LoadProviders();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (cipher == nullptr || ctx == nullptr) {
        throw std::runtime_error("OpenSSL cipher not available");
    }
    // EVP_CipherUpdate may write up to a block more than it is given, so the buffer has room
    // beyond the input.
    Bytes out(input.size() + 16);
    int n = 0, tail = 0;
    // Blowfish keys vary in length, so the first init picks the cipher and direction, the length
    // is set next, and the second init supplies key and IV, with -1 keeping the direction. With
    // padding off, input that is not a multiple of 8 bytes makes the final call fail.
    const bool ok =
        EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) == 1 &&
        EVP_CipherInit_ex2(ctx, nullptr, key.data(), iv != nullptr ? iv->data() : nullptr, -1,
                           nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
        EVP_CipherUpdate(ctx, out.data(), &n, input.data(), int(input.size())) == 1 &&
        EVP_CipherFinal_ex(ctx, out.data() + n, &tail) == 1;
    // Freed before the result is checked, so a failed operation releases them too.
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    if (!ok) {
        throw std::runtime_error("OpenSSL cipher failed");
    }
    out.resize(std::size_t(n + tail));
    return out;
}

} // namespace

namespace peer {

Bytes BlowfishEcbEncrypt(const Bytes& key, const Bytes& plain) {
    return RunCipher("BF-ECB", true, key, nullptr, plain);
}

Bytes BlowfishCbc(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& input) {
    return RunCipher("BF-CBC", encrypt, key, &iv, input);
}

Bytes Sha256(const Bytes& data) {
    Bytes digest(32);
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("OpenSSL digest failed");
    }
    return digest;
}

} // namespace peer

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Takes two digits per byte; an odd last digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::string ToHex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes RandomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes out(count);
    for (auto& b : out) {
        // The standard fixes mt19937's sequence, so the same count and seed give the same bytes on
        // every platform. The low 8 bits of a draw are kept.
        b = std::uint8_t(generator());
    }
    return out;
}
