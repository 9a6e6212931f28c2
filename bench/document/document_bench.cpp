// Opening and saving a data file of 100,000 records in every form, next to the floors of the
// same work in the same run: reading the file, OpenSSL's Blowfish-CBC and pugixml's parse for
// opening; our writer and OpenSSL's Blowfish-CBC for saving. The strong envelope is measured
// with its key derived (the defaults), and with the key kept, against the legacy envelope
// (whose key, one SHA-256, costs nothing) and the plain text. Heap peaks come from counting
// every allocation through the allocation functions (pugixml's through its hooks; the memory
// streams' blocks, taken with malloc, are not among them), and the peak resident size of the
// whole process as max_rss_MB: run one benchmark per process, BM_Baseline included, to see
// what each one adds.

#include "base/stream.h"
#include "common/benchdata.h"
#include "common/heap.h"
#include "common/openssl_blowfish.h"
#include "crypto/envelope.h"
#include "crypto/strong.h"
#include "document/xmldoc.h"
#include "document_core/datafile.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <openssl/evp.h>
#include <pugixml.hpp>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kPassPhrase[] = "pass phrase";
constexpr std::size_t kEnvelopeHead = 16; // salt and initial vector

// The envelope's key for the salt at the start of an encrypted file, by OpenSSL.
void EnvelopeKey(const char* file, std::uint8_t key[32]) {
    std::string input(file, 8);
    input += kPassPhrase;
    unsigned int size = 0;
    if (EVP_Digest(input.data(), input.size(), key, &size, EVP_sha256(), nullptr) != 1) {
        std::abort();
    }
}

// The data file in both forms, in a folder of its own on the disk the files would be on.
struct Files {
    Files() {
        folder = MakeBenchFolder("corvane_doc_bench");
        plain = folder + "/keys.xml";
        encrypted = folder + "/keys.crp";
        strong = folder + "/strong.crp";
        // Blanks after the root pad the text to whole cipher blocks, so that the floor needs
        // no tail rule.
        text = MakeDataFileText();
        text.append((8 - text.size() % 8) % 8, ' ');
        TFileStream(plain, FileMode::Create).WriteText(text);
        TMemoryStream memory;
        memory.WriteText(text);
        EncryptEnvelope(memory, std::make_unique<TFileStream>(encrypted, FileMode::Create),
                        kPassPhrase, EnvelopeCipher());
        key = StrongKey::Draw(kPassPhrase, KdfSettings{});
        TMemoryStream again;
        again.WriteText(text);
        TFileStream file(strong, FileMode::Create);
        WriteStrongEnvelope(again, file, *key);
    }
    ~Files() { RemoveBenchFolder(folder); }

    std::string folder;
    std::string plain;
    std::string encrypted;
    std::string strong;
    std::string text;
    std::shared_ptr<const StrongKey> key; // the default settings
};

Files& TheFiles() {
    static Files files;
    return files;
}

double MaxRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

std::vector<char> ReadWhole(const std::string& name) {
    std::vector<char> bytes;
    TFileStream file(name, FileMode::OpenRead);
    bytes.resize(std::size_t(file.Size()) + 1);
    file.ReadBuffer(bytes.data(), std::int64_t(bytes.size() - 1));
    bytes.back() = 0;
    return bytes;
}

void LoadFile(benchmark::State& state, bool encrypted) {
    const Files& files = TheFiles();
    CvXMLDocClass doc;
    doc.SetEncrypted(encrypted);
    doc.SetPassPhrase(kPassPhrase);
    const std::string& name = encrypted ? files.encrypted : files.plain;
    for (auto _ : state) {
        if (!doc.LoadFile(name)) {
            state.SkipWithError("the file did not load");
            break;
        }
        state.PauseTiming();
        doc.FreeTree();
        state.ResumeTiming();
    }
    {
        HeapMeasure measure;
        doc.LoadFile(name);
        doc.FreeTree();
        state.counters["peak_MB"] = double(PeakHeapBytes()) / 1e6;
    }
    state.counters["max_rss_MB"] = MaxRssMB();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.text.size()));
}

// What opening cannot do without: the file's bytes, deciphered when enciphered, parsed.
void LoadFloor(benchmark::State& state, bool encrypted) {
    const Files& files = TheFiles();
    OpenSslBlowfish cipher;
    auto once = [&](pugi::xml_document& doc) {
        std::vector<char> bytes = ReadWhole(encrypted ? files.encrypted : files.plain);
        char* text = bytes.data();
        std::size_t size = bytes.size() - 1;
        std::vector<char> plain;
        if (encrypted) {
            std::uint8_t key[32];
            EnvelopeKey(text, key);
            size -= kEnvelopeHead;
            plain.resize(size + 1);
            cipher.Run(false, key, reinterpret_cast<const std::uint8_t*>(text + 8),
                       reinterpret_cast<const std::uint8_t*>(text + kEnvelopeHead),
                       reinterpret_cast<std::uint8_t*>(plain.data()), size);
            text = plain.data();
        }
        return bool(doc.load_buffer_inplace(text, size));
    };
    for (auto _ : state) {
        auto* doc = new pugi::xml_document;
        if (!once(*doc)) {
            state.SkipWithError("pugixml refused the text");
            break;
        }
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
    {
        HeapMeasure measure;
        pugi::xml_document doc;
        once(doc);
        state.counters["peak_MB"] = double(PeakHeapBytes()) / 1e6;
    }
    state.counters["max_rss_MB"] = MaxRssMB();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.text.size()));
}

// A strong file opened with its key kept: ReadDataFile's strong road without the derivation.
void BM_LoadStrong_KeptKey(benchmark::State& state) {
    const Files& files = TheFiles();
    for (auto _ : state) {
        TFileStream file(files.strong, FileMode::OpenRead);
        TMemoryStream text;
        ReadStrongEnvelope(file, text, "", files.key);
        const auto tree = ReadXMLStream(text);
        if (tree == nullptr || DataRoot(tree.get()) == nullptr) {
            state.SkipWithError("the file did not load");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.text.size()));
}

// The whole open of a strong file, its key derived from the pass phrase.
void BM_LoadFile_Strong(benchmark::State& state) {
    const Files& files = TheFiles();
    CvXMLDocClass doc;
    for (auto _ : state) {
        if (!doc.LoadFile(files.strong, true, kPassPhrase)) {
            state.SkipWithError("the file did not load");
            break;
        }
        state.PauseTiming();
        doc.FreeTree();
        state.ResumeTiming();
    }
    state.counters["max_rss_MB"] = MaxRssMB();
}

std::unique_ptr<TXMLDocument> LoadedTree() {
    ReadOutcome outcome;
    return ReadDataFile(TheFiles().plain, false, "", outcome);
}

// The whole save of a tree: the new file written and flushed to the disk, the generations
// rotated, the file moved into place.
enum class Form { Plain, Legacy, Strong };

void SaveFile(benchmark::State& state, Form form) {
    const auto tree = LoadedTree();
    const Files& files = TheFiles();
    SaveOptions options;
    options.encrypted = form != Form::Plain;
    options.passPhrase = kPassPhrase;
    options.legacyEnvelope = form == Form::Legacy;
    options.key = files.key; // kept: no derivation
    const std::string name = files.folder + (options.encrypted ? "/out.crp" : "/out.xml");
    for (auto _ : state) {
        if (!SaveDataFile(tree.get(), name, options).Saved()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    {
        HeapMeasure measure;
        SaveDataFile(tree.get(), name, options);
        state.counters["peak_MB"] = double(PeakHeapBytes()) / 1e6;
    }
    state.counters["max_rss_MB"] = MaxRssMB();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.text.size()));
}

// What saving cannot do without: the text written, and enciphered when enciphered.
void SaveFloor(benchmark::State& state, bool encrypted) {
    const auto tree = LoadedTree();
    const Files& files = TheFiles();
    OpenSslBlowfish cipher;
    const std::uint8_t key[32] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t iv[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    std::vector<std::uint8_t> out(files.text.size() + kEnvelopeHead);
    auto once = [&] {
        TMemoryStream text;
        text.Reserve(std::int64_t(files.text.size()));
        WriteXMLStream(tree.get(), text);
        if (encrypted) {
            cipher.Run(true, key, iv, reinterpret_cast<const std::uint8_t*>(text.Memory()),
                       out.data() + kEnvelopeHead, std::size_t(text.Size()) & ~std::size_t(7));
        }
        benchmark::DoNotOptimize(out.data());
    };
    for (auto _ : state) {
        once();
    }
    {
        HeapMeasure measure;
        once();
        state.counters["peak_MB"] = double(PeakHeapBytes()) / 1e6;
    }
    state.counters["max_rss_MB"] = MaxRssMB();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.text.size()));
}

// What every process holds before it measures anything: the data file's text, and its files.
void BM_Baseline(benchmark::State& state) {
    TheFiles();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TheFiles().text.data());
    }
    state.counters["max_rss_MB"] = MaxRssMB();
}

// The disk's share of a save: the text's bytes written to a new file and flushed.
void BM_WriteAndSyncOnly(benchmark::State& state) {
    const Files& files = TheFiles();
    const std::string name = files.folder + "/sync.bin";
    for (auto _ : state) {
        TFileStream file(name, FileMode::Create);
        file.WriteText(files.text);
        file.Sync();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.text.size()));
}

void BM_LoadFile_Plain(benchmark::State& state) {
    LoadFile(state, false);
}
void BM_LoadFloor_Plain(benchmark::State& state) {
    LoadFloor(state, false);
}
void BM_LoadFile_Encrypted(benchmark::State& state) {
    LoadFile(state, true);
}
void BM_LoadFloor_Encrypted(benchmark::State& state) {
    LoadFloor(state, true);
}
void BM_SaveFile_Plain(benchmark::State& state) {
    SaveFile(state, Form::Plain);
}
void BM_SaveFloor_Plain(benchmark::State& state) {
    SaveFloor(state, false);
}
void BM_SaveFile_Encrypted(benchmark::State& state) {
    SaveFile(state, Form::Legacy);
}
void BM_SaveFile_Strong(benchmark::State& state) {
    SaveFile(state, Form::Strong);
}
void BM_SaveFloor_Encrypted(benchmark::State& state) {
    SaveFloor(state, true);
}

BENCHMARK(BM_LoadFile_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFloor_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFile_Encrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFloor_Encrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFile_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFloor_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFile_Encrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFloor_Encrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFile_Strong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadStrong_KeptKey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFile_Strong)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSize(3, 1));
BENCHMARK(BM_Baseline);
BENCHMARK(BM_WriteAndSyncOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    pugi::set_memory_management_functions(CountedMalloc, CountedFree);
    CreateEnvelopeCipher();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
