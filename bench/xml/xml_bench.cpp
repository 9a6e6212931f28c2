// The XML engine against libxml2 and pugixml on the text of a data file of 100,000 records.
// Memory figures come from counting every allocation of the library measured: ours through
// the global allocation functions, libxml2 through xmlMemSetup, pugixml through its hooks.
#include "base/stream.h"
#include "common/benchdata.h"
#include "common/heap.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>
#include <string>

namespace {

// Each benchmark works on one generated text, built at first use and kept for the whole run. The
// readers time one parse per iteration, leaving out the release of the tree, then parse once more
// after the timed loop to take the heap figures. The writer instead times the output of a tree
// parsed beforehand and compares the result with the input. The allocator hooks are set in main
// before a library is used, since the heap figures depend on them.
const std::string& Text() {
    static const std::string text = MakeDataFileText();
    return text;
}

// The stream is never deleted and its position is shared, so each user must set it to 0 before
// reading.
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
        // Freed by hand while the clock is stopped; left to the end of the iteration, the
        // destructor would count as parsing time.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    std::size_t retained = 0;
    {
        HeapMeasure m;
        input.SetPosition(0);
        std::unique_ptr<TXMLDocument> doc = ReadXMLStream(input);
        // Taken while doc still holds the tree, which is gone at the closing brace.
        retained = CurrentHeapBytes();
    }
    state.counters["peak_MB"] = double(PeakHeapBytes()) / 1e6;
    state.counters["tree_MB"] = double(retained) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().size()));
}

void BM_WriteXMLStream(benchmark::State& state) {
    TMemoryStream& input = TextStream();
    input.SetPosition(0);
    std::unique_ptr<TXMLDocument> doc = ReadXMLStream(input);
    TMemoryStream output;
    // Room for the whole output up front, to keep growth of the buffer out of the write time.
    output.Reserve(std::int64_t(Text().size()) + 4096);
    for (auto _ : state) {
        output.SetPosition(0);
        WriteXMLStream(doc.get(), output);
    }
    // Sizes are compared first, so memcmp runs only over equal lengths. Only the last iteration's
    // output is left to check, as each one overwrites the one before.
    if (output.Size() != std::int64_t(Text().size()) ||
        std::memcmp(output.Memory(), Text().data(), Text().size()) != 0) {
        state.SkipWithError("written text differs from the input");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().size()));
}

void BM_libxml2_xmlReadMemory(benchmark::State& state) {
    for (auto _ : state) {
        // The length is an int, which limits the text to 2,147,483,647 bytes. The name only labels
        // the document; no such file is read.
        xmlDocPtr doc = xmlReadMemory(Text().data(), int(Text().size()), "data.xml", nullptr, 0);
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
    std::size_t retained = 0;
    {
        HeapMeasure m;
        xmlDocPtr doc = xmlReadMemory(Text().data(), int(Text().size()), "data.xml", nullptr, 0);
        retained = CurrentHeapBytes();
        xmlFreeDoc(doc);
    }
    state.counters["peak_MB"] = double(PeakHeapBytes()) / 1e6;
    state.counters["tree_MB"] = double(retained) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().size()));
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
        HeapMeasure m;
        pugi::xml_document doc;
        doc.load_buffer(Text().data(), Text().size());
        // Includes pugixml's own copy of the text, which load_buffer makes and the tree's strings
        // point into.
        retained = CurrentHeapBytes();
    }
    state.counters["peak_MB"] = double(PeakHeapBytes()) / 1e6;
    state.counters["tree_MB"] = double(retained) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Text().size()));
}

BENCHMARK(BM_ReadXMLStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteXMLStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_libxml2_xmlReadMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_pugixml_load_buffer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must come before libxml2 allocates anything, or a block from the default allocator could
    // reach CountedFree. The free function goes first here, but second in pugixml's call.
    xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup);
    xmlInitParser();
    pugi::set_memory_management_functions(CountedMalloc, CountedFree);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xmlCleanupParser();
    return 0;
}
