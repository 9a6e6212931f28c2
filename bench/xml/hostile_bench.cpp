// The reader on hostile shapes of input at 1, 2, 4 and 8 MB: its time per MB must not grow
// with the size. pugixml reads the same texts as the floor (it keeps no name table and does
// not look for repeated attributes, so its time is the cost of the bytes alone).
#include "base/stream.h"
#include "common/benchdata.h"
#include "xml/reader.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace {

enum Shape { DistinctNames, ManyAttributes, DeepNesting, LongValues, EntityReferences };

// A number as fixed-width decimal digits.
std::string Digits(std::size_t n, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*zu", width, n);
    return text;
}

// About `bytes` of text of the shape, every one of them a well-formed document.
std::string MakeText(Shape shape, std::size_t bytes) {
    std::string text = "<?xml version=\"1.0\"?>\n<r";
    text.reserve(bytes + 4096);
    switch (shape) {
    case DistinctNames:
        // Names alike at both ends, so that only their middle tells them apart.
        text += ">";
        for (std::size_t i = 0; text.size() < bytes; ++i) {
            text += "<abcdefgh" + Digits(i, 8) + "ijklmnop/>";
        }
        text += "</r>";
        break;
    case ManyAttributes:
        for (std::size_t i = 0; text.size() < bytes; ++i) {
            text += " a" + Digits(i, 8) + "=\"\"";
        }
        text += "/>";
        break;
    case DeepNesting:
        // As deep as the reader allows, again and again.
        text += ">";
        while (text.size() < bytes) {
            for (int level = 1; level < 1000; ++level) {
                text += "<e>";
            }
            for (int level = 1; level < 1000; ++level) {
                text += "</e>";
            }
        }
        text += "</r>";
        break;
    case LongValues: {
        const std::string half((bytes - text.size()) / 2, 'v');
        text += " a=\"" + half + "\">" + half + "</r>";
        break;
    }
    case EntityReferences:
        // Predefined ones that join the text, character references, and others that stay nodes.
        text += " a=\"";
        while (text.size() < bytes / 2) {
            text += "&amp;&lt;&#65;x";
        }
        text += "\">";
        while (text.size() < bytes) {
            text += "&amp;&gt;&other;&#x41;y";
        }
        text += "</r>";
        break;
    }
    return text;
}

const std::string& Text(Shape shape, std::size_t megabytes) {
    static std::map<std::pair<int, std::size_t>, std::string> texts;
    auto& text = texts[{shape, megabytes}];
    if (text.empty()) {
        text = MakeText(shape, megabytes << 20);
    }
    return text;
}

void ReportPerMegabyte(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    // A rate inverted: elapsed time over the megabytes read, in seconds.
    const double megabytes = double(state.iterations()) * double(bytes) / double(1 << 20);
    state.counters["per_MB"] =
        benchmark::Counter(megabytes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadHostile(benchmark::State& state) {
    const std::string& text = Text(Shape(state.range(0)), std::size_t(state.range(1)));
    TMemoryStream input;
    input.WriteBuffer(text.data(), std::int64_t(text.size()));
    for (auto _ : state) {
        input.SetPosition(0);
        std::unique_ptr<TXMLDocument> doc = ReadXMLStream(input);
        benchmark::DoNotOptimize(doc.get());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    ReportPerMegabyte(state, text.size());
}

void BM_pugixml_Hostile(benchmark::State& state) {
    const std::string& text = Text(Shape(state.range(0)), std::size_t(state.range(1)));
    for (auto _ : state) {
        pugi::xml_document doc;
        const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
        if (!result) {
            state.SkipWithError(result.description());
            break;
        }
        benchmark::DoNotOptimize(doc.first_child());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    ReportPerMegabyte(state, text.size());
}

void Shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "MB"});
    for (int shape = DistinctNames; shape <= EntityReferences; ++shape) {
        for (const int megabytes :
             BenchOnce() ? std::vector<int>{1} : std::vector<int>{1, 2, 4, 8}) {
            b->Args({shape, megabytes});
        }
    }
}

} // namespace

BENCHMARK(BM_ReadHostile)->Apply(Shapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_pugixml_Hostile)->Apply(Shapes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
