// The XML engine against libxml2 and pugixml on the text of a data file of 100,000 records.
// Memory figures come from counting every allocation of the library measured: ours through
// the global allocation functions, libxml2 through xmlMemSetup, pugixml through its hooks.
#include "base/stream.h"
#include "common/benchdata.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <new>
#include <pugixml.hpp>
#include <string>

namespace {

std::size_t current_bytes = 0;
std::size_t peak_bytes = 0;
bool counting = false;

void Count(void* p) {
    if (counting && p != nullptr) {
        current_bytes += malloc_usable_size(p);
        peak_bytes = std::max(peak_bytes, current_bytes);
    }
}
void Uncount(void* p) {
    if (counting && p != nullptr) {
        current_bytes -= std::min(current_bytes, malloc_usable_size(p));
    }
}

void* CountedMalloc(std::size_t n) {
    void* p = std::malloc(n);
    Count(p);
    return p;
}
void CountedFree(void* p) {
    Uncount(p);
    std::free(p);
}
void* CountedRealloc(void* p, std::size_t n) {
    Uncount(p);
    void* q = std::realloc(p, n);
    Count(q);
    return q;
}
char* CountedStrdup(const char* s) {
    const std::size_t n = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(CountedMalloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, s, n);
    }
    return copy;
}

struct Measure {
    Measure() {
        current_bytes = peak_bytes = 0;
        counting = true;
    }
    ~Measure() { counting = false; }
};

const std::string& Text() {
    static const std::string text = MakeDataFileText();
    return text;
}

TMemoryStream& TextStream() {
    static TMemoryStream* stream = [] {
        auto* s = new TMemoryStream;
        s->WriteBuffer(Text().data(), std::int64_t(Text().size()));
        return s;
    }();
    return *stream;
}

void BM_ReadXMLStream(benchmark::State& state) {
    TMemoryStream& input = TextStream();
    for (auto _ : state) {
        input.SetPosition(0);
        std::unique_ptr<TXMLDocument> doc = ReadXMLStream(input);
        benchmark::DoNotOptimize(doc.get());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    std::size_t retained = 0;
    {
        Measure m;
        input.SetPosition(0);
        std::unique_ptr<TXMLDocument> doc = ReadXMLStream(input);
        retained = current_bytes;
    }
    state.counters["peak_MB"] = double(peak_bytes) / 1e6;
    state.counters["tree_MB"] = double(retained) / 1e6;
    state.SetBytesProcessed(std::int64_t(state.iterations() * Text().size()));
}

void BM_WriteXMLStream(benchmark::State& state) {
    TMemoryStream& input = TextStream();
    input.SetPosition(0);
    std::unique_ptr<TXMLDocument> doc = ReadXMLStream(input);
    TMemoryStream output;
    output.Reserve(std::int64_t(Text().size()) + 4096);
    for (auto _ : state) {
        output.SetPosition(0);
        WriteXMLStream(doc.get(), output);
    }
    if (output.Size() != std::int64_t(Text().size()) ||
        std::memcmp(output.Memory(), Text().data(), Text().size()) != 0) {
        state.SkipWithError("written text differs from the input");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * Text().size()));
}

void BM_libxml2_xmlReadMemory(benchmark::State& state) {
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(Text().data(), int(Text().size()), "data.xml", nullptr, 0);
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
    std::size_t retained = 0;
    {
        Measure m;
        xmlDocPtr doc = xmlReadMemory(Text().data(), int(Text().size()), "data.xml", nullptr, 0);
        retained = current_bytes;
        xmlFreeDoc(doc);
    }
    state.counters["peak_MB"] = double(peak_bytes) / 1e6;
    state.counters["tree_MB"] = double(retained) / 1e6;
    state.SetBytesProcessed(std::int64_t(state.iterations() * Text().size()));
}

void BM_pugixml_load_buffer(benchmark::State& state) {
    for (auto _ : state) {
        auto* doc = new pugi::xml_document;
        doc->load_buffer(Text().data(), Text().size());
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
    std::size_t retained = 0;
    {
        Measure m;
        pugi::xml_document doc;
        doc.load_buffer(Text().data(), Text().size());
        retained = current_bytes;
    }
    state.counters["peak_MB"] = double(peak_bytes) / 1e6;
    state.counters["tree_MB"] = double(retained) / 1e6;
    state.SetBytesProcessed(std::int64_t(state.iterations() * Text().size()));
}

BENCHMARK(BM_ReadXMLStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteXMLStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_libxml2_xmlReadMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_pugixml_load_buffer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Our allocations, counted while a Measure is alive.
void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    Count(p);
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    Uncount(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

void* operator new(std::size_t n, std::align_val_t align) {
    const std::size_t a = std::size_t(align);
    void* p = std::aligned_alloc(a, (n + a - 1) & ~(a - 1));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    Count(p);
    return p;
}
void* operator new[](std::size_t n, std::align_val_t align) {
    return operator new(n, align);
}
void operator delete(void* p, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    operator delete(p);
}

int main(int argc, char** argv) {
    xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup);
    xmlInitParser();
    pugi::set_memory_management_functions(CountedMalloc, CountedFree);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xmlCleanupParser();
    return 0;
}
