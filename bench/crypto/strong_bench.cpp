// The strong envelope's primitives: libsodium's XChaCha20-Poly1305, sealed and opened in place
// and detached as the envelope calls it, beside OpenSSL's ChaCha20-Poly1305 on the same 64 MiB
// with the same 60 bytes of associated data; and the Argon2id derivation of the defaults
// (t = 3, m = 256 MiB), which every new pass phrase and every open of a strong file costs.

#include "common/benchdata.h"
#include "crypto/strong.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <openssl/evp.h>
#include <random>
#include <sodium.h>
#include <vector>

namespace {

// The size must also fit an int, as OpenSslRun passes it to OpenSSL as one.
const std::size_t kSize = BenchSize<std::size_t>(64u << 20, 64u << 10);

// Returns a fresh vector on each call, because the benchmarks work in place and would spoil a
// shared one. The fixed seed still gives each of them the same bytes.
std::vector<std::uint8_t> Bytes() {
    std::vector<std::uint8_t> bytes(kSize);
    std::mt19937_64 random(2);
    for (auto& b : bytes) {
        b = std::uint8_t(random());
    }
    return bytes;
}

const std::uint8_t kKey[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
// XChaCha20 takes all 24 bytes, while the ChaCha20 of OpenSSL reads only the first 12. The bytes
// not listed are zero.
const std::uint8_t kNonce[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::uint8_t kAd[60] = {0x43, 0x56, 0x58, 0x0D, 0x0A, 0x1A, 2, 0};

void BM_XChaCha20Poly1305Seal_Sodium(benchmark::State& state) {
    // Must come before other libsodium calls. It returns 1 when the library is already
    // initialized, so only a negative value is a failure.
    if (sodium_init() < 0) {
        state.SkipWithError("libsodium did not start");
        return;
    }
    std::vector<std::uint8_t> data = Bytes();
    std::uint8_t tag[16];
    for (auto _ : state) {
        // Input and output are the same buffer, so each pass enciphers the result of the one
        // before. That does not matter here, as the work depends on the length and not on the
        // content.
        crypto_aead_xchacha20poly1305_ietf_encrypt_detached(data.data(), tag, nullptr, data.data(),
                                                            data.size(), kAd, sizeof kAd, nullptr,
                                                            kNonce, kKey);
        benchmark::DoNotOptimize(tag);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSize));
}

void BM_XChaCha20Poly1305Open_Sodium(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("libsodium did not start");
        return;
    }
    const std::vector<std::uint8_t> plain = Bytes();
    std::vector<std::uint8_t> sealed = plain;
    std::uint8_t tag[16];
    // Sealed once outside the loop, to get the ciphertext and the tag that each timed pass opens.
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(sealed.data(), tag, nullptr, sealed.data(),
                                                        sealed.size(), kAd, sizeof kAd, nullptr,
                                                        kNonce, kKey);
    std::vector<std::uint8_t> work(kSize);
    for (auto _ : state) {
        state.PauseTiming();
        // Opening turns the buffer into plain text, so a second pass over it would fail the tag
        // check. The copy is made anew for each pass, with the clock stopped so that it is not
        // measured.
        work = sealed;
        state.ResumeTiming();
        // Returns 0 only if the tag matches the ciphertext and the associated data.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(work.data(), nullptr, work.data(),
                                                                work.size(), tag, kAd, sizeof kAd,
                                                                kNonce, kKey) != 0) {
            state.SkipWithError("the tag did not match");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSize));
}

// OpenSSL's ChaCha20-Poly1305 (RFC 8439, a 12-byte nonce), in place, tag and all.
bool OpenSslRun(EVP_CIPHER_CTX* ctx, bool seal, std::vector<std::uint8_t>& data,
                std::uint8_t tag[16]) {
    int n = 0;
    // Initializing again on each call lets one context serve the whole loop. The update with a
    // null output takes in the associated data, which has to come before the text.
    if (EVP_CipherInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, kKey, kNonce, seal) != 1 ||
        EVP_CipherUpdate(ctx, nullptr, &n, kAd, sizeof kAd) != 1) {
        return false;
    }
    // For opening, the expected tag must be set before the final call, which makes the comparison.
    if (!seal && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag) != 1) {
        return false;
    }
    // The final call adds no bytes with this cipher, but it completes the tag when sealing and
    // fails on a wrong one when opening.
    if (EVP_CipherUpdate(ctx, data.data(), &n, data.data(), int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx, data.data() + n, &n) != 1) {
        return false;
    }
    // The tag can be read only after the final call. When opening, success is already certain here
    // and nothing is read.
    return !seal || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag) == 1;
}

void BM_ChaCha20Poly1305Seal_OpenSSL(benchmark::State& state) {
    std::vector<std::uint8_t> data = Bytes();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::uint8_t tag[16];
    for (auto _ : state) {
        // As with libsodium above, each pass enciphers the output of the previous one in place.
        if (!OpenSslRun(ctx, true, data, tag)) {
            state.SkipWithError("OpenSSL ChaCha20-Poly1305 failed");
            break;
        }
        benchmark::DoNotOptimize(tag);
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSize));
}

void BM_ChaCha20Poly1305Open_OpenSSL(benchmark::State& state) {
    std::vector<std::uint8_t> sealed = Bytes();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::uint8_t tag[16];
    OpenSslRun(ctx, true, sealed, tag);
    std::vector<std::uint8_t> work(kSize);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy of the ciphertext, untimed, for the same reason as in the libsodium
        // benchmark.
        work = sealed;
        state.ResumeTiming();
        if (!OpenSslRun(ctx, false, work, tag)) {
            state.SkipWithError("the tag did not match");
            break;
        }
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSize));
}

void BM_Argon2idDefaults(benchmark::State& state) {
    const std::uint8_t salt[16] = {1, 2, 3};
    for (auto _ : state) {
        // A new key object in each pass, so its construction and destruction are both in the
        // measured time. KdfSettings{} takes the default settings.
        const StrongKey key("correct horse battery staple", salt, KdfSettings{});
        benchmark::DoNotOptimize(key.Bytes());
    }
}

BENCHMARK(BM_XChaCha20Poly1305Seal_Sodium)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaCha20Poly1305Seal_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XChaCha20Poly1305Open_Sodium)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaCha20Poly1305Open_OpenSSL)->Unit(benchmark::kMillisecond);
// The count of passes is fixed at 3, or 1 in a short run, instead of being left to the library,
// which would otherwise repeat until it reached its minimum time. UseRealTime bases the result on
// wall-clock time rather than CPU time.
BENCHMARK(BM_Argon2idDefaults)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSize(3, 1));

} // namespace
