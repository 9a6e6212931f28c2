// Blowfish-CBC and SHA-256 against OpenSSL on the same 64 MiB in memory, and a whole encrypted
// save and load of a data file the size of a large collection.

#include "base/stream.h"
#include "common/benchdata.h"
#include "common/openssl_blowfish.h"
#include "crypto/blowfish.h"
#include "crypto/envelope.h"
#include "crypto/sha256.h"
#include "xml/reader.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Both sizes are multiples of 8, which Data needs for filling eight bytes at a time and
// Blowfish-CBC for having whole blocks.
const std::size_t kDataSize = BenchSize<std::size_t>(64u << 20, 64u << 10);

const std::vector<std::uint8_t>& Data() {
    // Built on the first call and shared from then on. The benchmarks call Data before their timed
    // loops, so the filling is not measured, and the fixed seed gives both libraries the same
    // bytes.
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> bytes(kDataSize);
        std::mt19937_64 random(1);
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            const std::uint64_t v = random();
            for (int k = 0; k < 8; ++k) {
                // Lowest byte first, whatever the machine's byte order: a draw ending in 0x0102
                // begins with the bytes 2 and 1.
                bytes[i + std::size_t(k)] = std::uint8_t(v >> (8 * k));
            }
        }
        return bytes;
    }();
    return data;
}

const std::uint8_t kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const std::uint8_t kIv[8] = {8, 7, 6, 5, 4, 3, 2, 1};

void BM_BlowfishCbcEncrypt_Corvane(benchmark::State& state) {
    const auto& data = Data();
    // Allocated once outside the loop, so the timing covers the cipher and not the allocation.
    std::vector<std::uint8_t> out(data.size());
    TDCP_blowfish cipher;
    for (auto _ : state) {
        // Setting the key is part of each iteration, as it is in OpenSslBlowfish::Run, so both
        // sides pay for their key schedule and start from the same IV.
        cipher.Initialize(kKey, 256, kIv);
        cipher.CbcEncrypt(data.data(), out.data(), data.size());
        // Makes the compiler treat the output as used, so that it cannot drop the work.
        benchmark::DoNotOptimize(out.data());
    }
    // The total over all iterations, from which the library works out a rate: 10 passes over 64
    // MiB count as 640 MiB.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}

void BM_BlowfishCbcEncrypt_OpenSSL(benchmark::State& state) {
    const auto& data = Data();
    std::vector<std::uint8_t> out(data.size());
    OpenSslBlowfish cipher;
    for (auto _ : state) {
        cipher.Run(true, kKey, kIv, data.data(), out.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}

void BM_BlowfishCbcDecrypt_Corvane(benchmark::State& state) {
    const auto& data = Data();
    std::vector<std::uint8_t> out(data.size());
    TDCP_blowfish cipher;
    for (auto _ : state) {
        cipher.Initialize(kKey, 256, kIv);
        // The input is the same random data and not the output of the encrypting benchmark; the
        // result is not compared with anything, as only the time matters.
        cipher.CbcDecrypt(data.data(), out.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}

void BM_BlowfishCbcDecrypt_OpenSSL(benchmark::State& state) {
    const auto& data = Data();
    std::vector<std::uint8_t> out(data.size());
    OpenSslBlowfish cipher;
    for (auto _ : state) {
        // With padding switched off there is nothing in the last block to check, so random blocks
        // decipher without an error.
        cipher.Run(false, kKey, kIv, data.data(), out.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}

void BM_Sha256_Corvane(benchmark::State& state) {
    const auto& data = Data();
    std::uint8_t digest[32];
    TDCP_sha256 hash;
    for (auto _ : state) {
        // Begins a new digest in each iteration, so that each one covers the data once.
        hash.Start();
        hash.Feed(data.data(), data.size());
        hash.Finish(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}

void BM_Sha256_OpenSSL(benchmark::State& state) {
    const auto& data = Data();
    std::uint8_t digest[32];
    unsigned int size = 0;
    LoadOpenSslProviders();
    // Fetched once before the loop, so the lookup of the algorithm is not timed. The fetched
    // object belongs to this function, which frees it after the loop.
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    for (auto _ : state) {
        if (EVP_Digest(data.data(), data.size(), digest, &size, sha256, nullptr) != 1) {
            state.SkipWithError("OpenSSL SHA-256 failed");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_free(sha256);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}

// About 30 MB of data-file text: 100 000 records on 20 pages.
const std::string& DocumentText() {
    static const std::string text = MakeDataFileText();
    return text;
}

std::unique_ptr<TXMLDocument> ParseDocument() {
    TMemoryStream stream;
    stream.WriteText(DocumentText());
    // The reader is to begin at the first byte, not where the writing stopped.
    stream.SetPosition(0);
    return ReadXMLStream(stream);
}

std::string TempFile() {
    // The process id keeps simultaneous runs apart. Within one process the envelope benchmarks
    // share this name, which works because they run one after another and each removes the file at
    // its end.
    return "/tmp/corvane_crypto_bench_" + std::to_string(::getpid()) + ".crp";
}

// A whole encrypted save: the tree written as text into memory, enciphered into the file.
void BM_EnvelopeWrite(benchmark::State& state) {
    // Parsed before the loop, so only the saving is timed.
    const auto document = ParseDocument();
    const std::string name = TempFile();
    for (auto _ : state) {
        // Each iteration creates the file anew and gives the stream away, so opening the file is
        // part of the measured time.
        WriteEncryptedDocument(std::make_unique<TFileStream>(name, FileMode::Create), "pass phrase",
                               document.get());
    }
    // The rate refers to the size of the generated XML text, not to that of the encrypted file.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(DocumentText().size()));
    std::remove(name.c_str());
}

// A whole encrypted load: deciphered into memory, checked and parsed into a tree.
void BM_EnvelopeRead(benchmark::State& state) {
    const std::string name = TempFile();
    // Writes the file once, untimed, so that the loop has something to load.
    WriteEncryptedDocument(std::make_unique<TFileStream>(name, FileMode::Create), "pass phrase",
                           ParseDocument().get());
    for (auto _ : state) {
        // The tree is destroyed at the end of each pass, so the time includes freeing it as well
        // as building it.
        auto document = ReadEncryptedDocument(
            std::make_unique<TFileStream>(name, FileMode::OpenRead), "pass phrase");
        if (document == nullptr) {
            state.SkipWithError("the document did not come back");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(DocumentText().size()));
    std::remove(name.c_str());
}

long MaxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The highest resident size of the whole process so far, which Linux gives in KiB. It never
    // falls, so a difference of two readings shows only growth beyond every earlier peak,
    // including those of benchmarks that ran before.
    return usage.ru_maxrss;
}

// Takes everything and keeps nothing, so that any growth of memory would be the envelope's.
class Discard : public TStream {
public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    // Reports all bytes as written, so that a caller comparing the counts sees a complete write.
    std::int64_t Write(const void*, std::int64_t count) override { return count; }
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
};

// The cryptographic halves alone, between a file and memory that is already there: the peak
// resident size must not grow, as they stream through one fixed buffer.
void BM_EnvelopeEncryptStream(benchmark::State& state) {
    TMemoryStream plain;
    plain.WriteText(DocumentText());
    const std::string name = TempFile();
    // Read after the plain text is in memory, so that the text itself does not count as growth.
    const long rssBefore = MaxRssKiB();
    for (auto _ : state) {
        EncryptEnvelope(plain, std::make_unique<TFileStream>(name, FileMode::Create), "pass phrase",
                        EnvelopeCipher());
    }
    state.counters["max_rss_growth_KiB"] = double(MaxRssKiB() - rssBefore);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * plain.Size());
    std::remove(name.c_str());
}

void BM_EnvelopeDecryptStream(benchmark::State& state) {
    const std::string name = TempFile();
    {
        // The block frees the plain text before the loop, which needs only the file. The peak
        // reached here remains in the baseline read below.
        TMemoryStream plain;
        plain.WriteText(DocumentText());
        EncryptEnvelope(plain, std::make_unique<TFileStream>(name, FileMode::Create), "pass phrase",
                        EnvelopeCipher());
    }
    const long rssBefore = MaxRssKiB();
    for (auto _ : state) {
        Discard sink;
        DecryptEnvelope(std::make_unique<TFileStream>(name, FileMode::OpenRead), sink,
                        "pass phrase", EnvelopeCipher());
    }
    state.counters["max_rss_growth_KiB"] = double(MaxRssKiB() - rssBefore);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(DocumentText().size()));
    std::remove(name.c_str());
}

// Benchmarks run in the order of registration, so each pair of rivals appears on neighbouring
// lines.
BENCHMARK(BM_BlowfishCbcEncrypt_Corvane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlowfishCbcEncrypt_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlowfishCbcDecrypt_Corvane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlowfishCbcDecrypt_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256_Corvane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeEncryptStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeDecryptStream)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies the plain main of the library, so this program prints no table of ratios.
BENCHMARK_MAIN();
