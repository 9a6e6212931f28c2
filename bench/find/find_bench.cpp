// Find and the password check on the file of 100,000 records in 20 pages (offscreen), in the
// real main window. Narrowing: the field's text grows by one character (the pages already
// narrowed to the text before it) and every page is narrowed again, the loop run until the
// views have taken the change in; beside it, the floor: a plain std::search of the same text
// in the same records' searched fields, folded beforehand into strings of their own. The
// password check: every record read from the pages and checked (reuse, strength, empty,
// expired), as Option > Check passwords does before it shows its list.

#include "base/casefold.h"
#include "base/stream.h"
#include "common/benchdata.h"
#include "document/container.h"
#include "document/findfilter.h"
#include "document/pagemanager.h"
#include "document_core/expirywarning.h"
#include "document_core/passwordcheck.h"
#include "document_core/search.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "resources/tool_ids.h"
#include "shell/application.h"
#include "shell/find.h"
#include "wordlist/wordlist.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kRecords = BenchRecords();

// The text before and after the typed character, per case.
struct Typing {
    const char* before;
    const char* after;
};
constexpr Typing kTypings[] = {
    {"sh", "sho"},     // from the shops and the memos that say "shared" to the shops alone
    {"m", "ma"},       // from nearly every record to the mail ones (a third)
    {"ban", "bank"},   // a quarter of the records, the same before and after
    {"acco", "accou"}, // every record, before and after
    {"ärzt", "ärzte"}, // none: the field turns red, the pages stay as they were
};

struct Files {
    Files() {
        folder = MakeBenchFolder("corvane_find_bench");
        data = folder + "/keys.xml";
        TFileStream(data, FileMode::Create).WriteText(MakeDataFileText(kRecords, 20));
    }
    ~Files() { RemoveBenchFolder(folder); }
    std::string folder;
    std::string data;
};

Files& TheFiles() {
    static Files files;
    return files;
}

HWND FindField() {
    return WinWindowFromID(WinWindowFromID(Application().notebook, IDW_FIND_BAR), IDC_FIND_FIELD);
}

void SetFindText(const char* text) {
    WinSetWindowText(FindField(), text);
    pmtest::RunUntilIdle();
}

void BM_NarrowAfterOneMoreCharacter(benchmark::State& state) {
    const Typing& t = kTypings[state.range(0)];
    ShowFindBar();
    for (auto _ : state) {
        state.PauseTiming();
        SetFindText(t.before);
        state.ResumeTiming();
        SetFindText(t.after);
    }
    CloseFindBar();
    pmtest::RunUntilIdle();
}

// The floor: the searched fields of every record folded once, then std::search of the folded
// text in them.
void BM_StdSearchOfFoldedTexts(benchmark::State& state) {
    const Typing& t = kTypings[state.range(0)];
    CvPageManegerClass& pm = PageManager();
    std::vector<std::array<std::string, std::size(kSearchedFields)>> folded;
    for (std::size_t i = 0; i < pm.PageCount(); ++i) {
        for (const ContainerRecord* r : pm.Page(i)->Records()) {
            auto& texts = folded.emplace_back();
            for (std::size_t f = 0; f < std::size(kSearchedFields); ++f) {
                texts[f] = CaseFolded(r->Field(kSearchedFields[f]));
            }
        }
    }
    const std::string needle = CaseFolded(t.after);
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& texts : folded) {
            for (const std::string& text : texts) {
                if (std::search(text.begin(), text.end(), needle.begin(), needle.end()) !=
                    text.end()) {
                    ++found;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

// The matching alone, as the filter predicate runs it on every record, without the container.
void BM_FoldedFinderOnRecords(benchmark::State& state) {
    const Typing& t = kTypings[state.range(0)];
    CvPageManegerClass& pm = PageManager();
    std::vector<ContainerRecord*> records;
    for (std::size_t i = 0; i < pm.PageCount(); ++i) {
        for (ContainerRecord* r : pm.Page(i)->Records()) {
            records.push_back(r);
        }
    }
    const FoldedFinder find(t.after);
    for (auto _ : state) {
        std::size_t found = 0;
        for (const ContainerRecord* r : records) {
            found += RecordMatches(*r, find) ? 1U : 0U;
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_PasswordCheck(benchmark::State& state) {
    CvPageManegerClass& pm = PageManager();
    std::size_t lines = 0;
    for (auto _ : state) {
        std::vector<CheckedRecord> checked;
        checked.reserve(static_cast<std::size_t>(kRecords));
        for (std::size_t i = 0; i < pm.PageCount(); ++i) {
            ContainerClass* page = pm.Page(i);
            for (const ContainerRecord* r : page->Records()) {
                checked.push_back({page->Name(), r->Field(FieldDescription),
                                   r->Field(FieldPassword), r->Field(FieldExpiryDate),
                                   r->expiryCheck != 0});
            }
        }
        const CommonWords words(PassphraseWords());
        lines = CheckPasswords(checked, words, Now()).size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["findings"] = double(lines);
}

BENCHMARK(BM_NarrowAfterOneMoreCharacter)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StdSearchOfFoldedTexts)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FoldedFinderOnRecords)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return pmtest::RunWithDesktop(argc, argv, [&] {
        InitializeModules();
        ExpiryWarningDays = 0; // no message box to wait for
        const std::string settings = TheFiles().folder + "/cvcfg.ini";
        int exitCode = 0;
        if (!StartApplication({"corvane", TheFiles().data},
                              ApplicationPaths{TheFiles().folder + "/corvane", settings},
                              exitCode)) {
            std::fprintf(stderr, "the application did not start\n");
            return 1;
        }
        pmtest::RunUntilIdle();
        if (PageManager().PageCount() != 20) {
            std::fprintf(stderr, "the file did not open\n");
            return 1;
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        ShutdownApplication();
        return 0;
    });
}
