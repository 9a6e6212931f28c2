// Import and export of 100,000 records as CSV and as KeePass 2 XML, beside our own data file's
// load and save of the same records in the same run: import is measured from the peer's file
// to a data file's tree (what our load gives), export from the tree to the peer's file on the
// disk, flushed (what our save does). The peer's files are the ones our export writes; the
// KeePass XML import is also measured on a file laid out as KeePassXC writes it, with every
// element it puts in each entry.

#include "base/dates.h"
#include "base/stream.h"
#include "common/benchdata.h"
#include "document_core/datafile.h"
#include "document_core/schema.h"
#include "exchange/exchange.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Times imports and exports against our own load and save over one set of files. The first
// benchmark to call TheFiles builds the set: the generated data file is written and read back into
// a tree, and that tree supplies both exports and the KeePassXC-shaped text, so the constructor's
// order matters. Imports then read those files, while saves and exports write the shared tree
// under other names in the same folder. The destructor removes the folder with all that was
// written there.
struct Files {
    Files() {
        folder = MakeBenchFolder("corvane_exchange_bench");
        data = folder + "/keys.xml";
        csv = folder + "/keys.csv";
        keepass = folder + "/keys-keepass.xml";
        keepassxc = folder + "/keys-keepassxc.xml";
        // The stream is a temporary, destroyed at the end of this statement, before ReadDataFile
        // opens the same path.
        TFileStream(data, FileMode::Create).WriteText(MakeDataFileText());
        ReadOutcome outcome;
        tree = ReadDataFile(data, false, "", outcome);
        exchange::ExportFile(tree.get(), csv, exchange::ExportFormat::Csv);
        exchange::ExportFile(tree.get(), keepass, exchange::ExportFormat::KeePassXml);
        TFileStream(keepassxc, FileMode::Create).WriteText(KeePassXcShaped());
    }
    ~Files() { RemoveBenchFolder(folder); }

    // Each entry with the elements KeePassXC writes (its colours, auto-type, history and all
    // seven times), the texts escaped by its own rule.
    std::string KeePassXcShaped() const {
        // One pass over the characters, so the ampersand of a replacement is not escaped again:
        // "a&b<c" becomes "a&amp;b&lt;c". Quotes stay as they are, which XML allows because these
        // texts go between tags and not into attributes.
        const auto escaped = [](std::string_view text) {
            std::string out;
            for (const char c : text) {
                out += c == '&'   ? "&amp;"
                       : c == '<' ? "&lt;"
                       : c == '>' ? "&gt;"
                                  : std::string(1, c);
            }
            return out;
        };
        const std::string time = "2026-12-24T08:53:40Z";
        // Built once and appended to every entry. Five of the seven elements carry the same fixed
        // time; the other two are a flag and a counter. The records' own dates are not written to
        // this file.
        const std::string times = "\t\t\t\t<Times>\n\t\t\t\t\t<LastModificationTime>" + time +
                                  "</LastModificationTime>\n\t\t\t\t\t<CreationTime>" + time +
                                  "</CreationTime>\n\t\t\t\t\t<LastAccessTime>" + time +
                                  "</LastAccessTime>\n\t\t\t\t\t<ExpiryTime>" + time +
                                  "</ExpiryTime>\n\t\t\t\t\t<Expires>False</Expires>\n"
                                  "\t\t\t\t\t<UsageCount>0</UsageCount>\n\t\t\t\t\t"
                                  "<LocationChanged>" +
                                  time + "</LocationChanged>\n\t\t\t\t</Times>\n";
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<KeePassFile>\n\t<Meta>\n\t\t<Generator>KeePassXC</Generator>\n"
                          "\t</Meta>\n\t<Root>\n\t\t<Group>\n\t\t\t<UUID>AAAAAAAAAAAAAAAAAAAAAA=="
                          "</UUID>\n\t\t\t<Name>Passwords</Name>\n";
        // Each page becomes a group inside the single "Passwords" group. All page groups share one
        // UUID and all entries another, so an import that dropped repeated UUIDs would come out
        // short and be stopped by the record count in Import.
        for (const TDOMElement* page = FirstPageElement(DataRoot(tree.get())); page != nullptr;
             page = NextPageElement(page)) {
            out += "\t\t\t<Group>\n\t\t\t\t<UUID>84F4c31RSZOWN+8r/4E0SA==</UUID>\n\t\t\t\t<Name>" +
                   escaped(AttributeOf(page, schema::kPageName)) + "</Name>\n\t\t\t\t<Notes/>\n";
            for (const TDOMNode* item = FirstItemNode(page); item != nullptr;
                 item = item->NextSibling()) {
                out += "\t\t\t\t<Entry>\n\t\t\t\t<UUID>arY1h3eyTPCUmT7nTFc6KA==</UUID>\n"
                       "\t\t\t\t<IconID>0</IconID>\n\t\t\t\t<ForegroundColor/>\n"
                       "\t\t\t\t<BackgroundColor/>\n\t\t\t\t<OverrideURL/>\n\t\t\t\t<Tags/>\n" +
                       times;
                // Pairs the KeePass key with the index of our field; FieldNames turns that index
                // into the attribute's name on the item. A wrong pairing would still import the
                // full number of records, so the count would not show it.
                const std::pair<const char*, std::int32_t> strings[] = {{"Notes", FieldMemo},
                                                                        {"Password", FieldPassword},
                                                                        {"Title", FieldDescription},
                                                                        {"URL", FieldURL},
                                                                        {"UserName", FieldUser}};
                for (const auto& [key, field] : strings) {
                    out += std::string("\t\t\t\t<String>\n\t\t\t\t\t<Key>") + key +
                           "</Key>\n\t\t\t\t\t<Value" +
                           (field == FieldPassword ? " ProtectInMemory=\"True\">" : ">") +
                           escaped(AttributeOf(item, FieldNames[field])) +
                           "</Value>\n\t\t\t\t</String>\n";
                }
                out += "\t\t\t\t<AutoType>\n\t\t\t\t\t<Enabled>True</Enabled>\n"
                       "\t\t\t\t\t<DataTransferObfuscation>0</DataTransferObfuscation>\n"
                       "\t\t\t\t\t<DefaultSequence/>\n\t\t\t\t</AutoType>\n"
                       "\t\t\t\t<History/>\n\t\t\t\t</Entry>\n";
            }
            out += "\t\t\t</Group>\n";
        }
        return out + "\t\t</Group>\n\t\t<DeletedObjects/>\n\t</Root>\n</KeePassFile>\n";
    }

    std::string folder;
    std::string data;
    std::string csv;
    std::string keepass;
    std::string keepassxc;
    // Shared by the save and both exports, so a benchmark that changed it would alter what the
    // later ones measure.
    std::unique_ptr<TXMLDocument> tree;
};

// Built once, however often the library calls a benchmark again to settle its iterations. The
// benchmarks call this before their timed loop, which keeps the building out of the figures.
Files& TheFiles() {
    static Files files;
    return files;
}

// Called after the loops, so opening the file is not timed. The rates use each file's own size: at
// equal times, a file twice as large shows twice the bytes per second, so compare formats by time.
std::int64_t SizeOf(const std::string& name) {
    return TFileStream(name, FileMode::OpenRead).Size();
}

void BM_LoadDataFile(benchmark::State& state) {
    const Files& files = TheFiles();
    for (auto _ : state) {
        ReadOutcome outcome;
        auto tree = ReadDataFile(files.data, false, "", outcome);
        benchmark::DoNotOptimize(tree.get());
        // Freeing the tree is left out of the load's time, as it is in Import.
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * SizeOf(files.data));
}

void Import(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        exchange::Imported imported = exchange::ImportFile(name);
        // Guards against a fast figure from a partial import. The break is needed because
        // SkipWithError does not leave the loop by itself.
        if (imported.summary.records != BenchRecords()) {
            state.SkipWithError("not every record came in");
            break;
        }
        state.PauseTiming();
        // Only the tree is released untimed; whatever else the result holds is destroyed at the
        // end of the body, with the clock running.
        imported.tree.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * SizeOf(name));
}

void BM_ImportCsv(benchmark::State& state) {
    Import(state, TheFiles().csv);
}
void BM_ImportKeePassXml(benchmark::State& state) {
    Import(state, TheFiles().keepass);
}
void BM_ImportKeePassXcShapedXml(benchmark::State& state) {
    Import(state, TheFiles().keepassxc);
}

void BM_SaveDataFile(benchmark::State& state) {
    const Files& files = TheFiles();
    // The name stays the same, so from the second iteration on each save meets the file left by
    // the one before.
    const std::string name = files.folder + "/out.xml";
    for (auto _ : state) {
        if (!SaveDataFile(files.tree.get(), name, SaveOptions{}).Saved()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * SizeOf(name));
}

// The file argument starts with a slash because it is appended directly to the folder. It must
// differ from the names in Files, or an export would overwrite the input of an import benchmark.
void Export(benchmark::State& state, exchange::ExportFormat format, const char* file) {
    const Files& files = TheFiles();
    const std::string name = files.folder + file;
    for (auto _ : state) {
        exchange::ExportFile(files.tree.get(), name, format);
    }
    state.SetBytesProcessed(state.iterations() * SizeOf(name));
}

void BM_ExportCsv(benchmark::State& state) {
    Export(state, exchange::ExportFormat::Csv, "/out.csv");
}
void BM_ExportKeePassXml(benchmark::State& state) {
    Export(state, exchange::ExportFormat::KeePassXml, "/out-keepass.xml");
}

// Real time, because CPU time would leave out the waiting for the disk, a large part of a flushed
// save or export.
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportKeePassXml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportKeePassXcShapedXml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportKeePassXml)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must come before the benchmarks run: the files are built inside the first of them, and the
    // exports and imports should all work under one date format.
    SetShortDateFormat("yyyy/mm/dd");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
