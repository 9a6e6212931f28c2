// The document model on the controls with the file of 100,000 records (offscreen): opening it
// into pages next to the tree-level LoadFile of the same file, closing the window that holds
// them, locking and reopening them, saving from those pages next to the tree-level save of the
// same tree, sorting a page of 100,000 records by description and turning the expiry filter on,
// each beside its floor.
// Sorting and filtering include the loop running until idle, so that the views have taken the
// change in; opening is timed both without and with it. Memory per record: the heap the pages
// keep, and the peak resident size of the opening above what the process held before (the
// kernel's high-water mark, reset first). The lazy views: a file of 400 pages, whose pages get
// views only when first shown, opened; turning to a page for the first time (its views are made)
// beside turning back to one already shown. The ratios are printed after the run.

#include "base/dates.h"
#include "base/stream.h"
#include "common/benchdata.h"
#include "common/ratios.h"
#include "document/columns.h"
#include "document/pagemanager.h"
#include "document_core/datafile.h"
#include "pages_window.h"
#include "pm/pm.h"
#include "pm/testing.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

const int kRecords = BenchRecords();

HAB g_hab = NULLHANDLE;

using modeltest::kPageLayout;

struct Files {
    Files() {
        folder = MakeBenchFolder("corvane_model_bench");
        pages = folder + "/keys.xml";
        onePage = folder + "/one.xml";
        manyPages = folder + "/pages.xml";
        TFileStream(pages, FileMode::Create).WriteText(MakeDataFileText(kRecords, 20));
        TFileStream(onePage, FileMode::Create).WriteText(MakeDataFileText(kRecords, 1));
        TFileStream(manyPages, FileMode::Create).WriteText(MakeDataFileText(400, 400));
    }
    ~Files() { RemoveBenchFolder(folder); }

    std::string folder;
    std::string pages;
    std::string onePage;
    std::string manyPages;
};

Files& TheFiles() {
    static Files files;
    return files;
}

// The main window as the shell builds it, with the page manager and its first page.
struct MainWindow : modeltest::PagesWindow {
    MainWindow() { Build(g_hab, 0, 0, 1000, 700); }
    ~MainWindow() {
        Destroy();
        pmtest::RunUntilIdle();
    }
    bool Open(const std::string& name) {
        const bool read = pages->OpenFile(name, &kPageLayout);
        pmtest::RunUntilIdle();
        return read;
    }
};

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::size_t ResidentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

// The peak resident size since the last ResetPeakResident (VmHWM), 0 when unknown.
std::size_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::size_t(std::stoull(line.substr(6))) * 1024;
        }
    }
    return 0;
}
bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// Opening the file into the main window made fresh for each iteration, with the loop running
// until the views are idle or not.
void OpenIntoFreshWindows(benchmark::State& state, const std::string& name, bool untilIdle) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>();
        state.ResumeTiming();
        if (!window->pages->OpenFile(name, &kPageLayout)) {
            state.SkipWithError("the file did not open");
            break;
        }
        if (untilIdle) {
            pmtest::RunUntilIdle(); // the views take the new records in
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// A main window with the file open, or none (and the benchmark ended) when it did not open.
std::unique_ptr<MainWindow> OpenedWindow(benchmark::State& state, const std::string& name) {
    auto window = std::make_unique<MainWindow>();
    if (!window->Open(name)) {
        state.SkipWithError("the file did not open");
        return nullptr;
    }
    return window;
}

void BM_OpenFile(benchmark::State& state) {
    OpenIntoFreshWindows(state, TheFiles().pages, state.range(0) != 0);
}

// Closing: the main window with the file's pages destroyed, their records' texts released and
// wiped (what ending the program or closing the window costs).
void BM_CloseWindow(benchmark::State& state) {
    const std::string& name = TheFiles().pages;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = OpenedWindow(state, name);
        if (window == nullptr) {
            break;
        }
        state.ResumeTiming();
        window.reset();
    }
}

// Memory: what the pages keep, and the peak of the whole opening; once, after the timings,
// since giving the heap back to the system first slows what follows.
void BM_OpenFileMemory(benchmark::State& state) {
    const std::string& name = TheFiles().pages;
    for (auto _ : state) {
        MainWindow window;
        malloc_trim(0); // so that the opening's peak shows in the resident size
        const std::size_t heapBefore = HeapInUse();
        const std::size_t residentBefore = ResidentBytes();
        const bool reset = ResetPeakResident();
        window.Open(name);
        if (reset && PeakResidentBytes() > residentBefore) {
            state.counters["peak_rss_B_per_record"] =
                double(PeakResidentBytes() - residentBefore) / kRecords;
        }
        state.counters["kept_heap_B_per_record"] = double(HeapInUse() - heapBefore) / kRecords;
    }
}

void BM_LoadFile(benchmark::State& state) {
    CvXMLDocClass doc;
    for (auto _ : state) {
        if (!doc.LoadFile(TheFiles().pages)) {
            state.SkipWithError("the file did not load");
            break;
        }
        state.PauseTiming();
        doc.FreeTree();
        state.ResumeTiming();
    }
}

// BuildTree from the pages, then the whole save (the document's SaveFile).
void BM_SaveFromPages(benchmark::State& state) {
    MainWindow window;
    window.Open(TheFiles().pages);
    CvXMLDocClass& doc = window.pages->Document();
    doc.SetFileName(TheFiles().folder + "/from-pages.xml");
    for (auto _ : state) {
        if (!doc.SaveFile()) {
            state.SkipWithError("the save failed");
            break;
        }
        doc.FreeTree();
    }
}

// The save of a tree read from the same file, without pages.
void BM_SaveFile(benchmark::State& state) {
    ReadOutcome outcome;
    const auto tree = ReadDataFile(TheFiles().pages, false, "", outcome);
    const std::string name = TheFiles().folder + "/tree.xml";
    for (auto _ : state) {
        if (!SaveDataFile(tree.get(), name, SaveOptions{}).Saved()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}

void BM_SortByDescription(benchmark::State& state) {
    MainWindow window;
    window.Open(TheFiles().onePage);
    ContainerClass* page = window.pages->Page(0);
    for (auto _ : state) {
        state.PauseTiming();
        page->Sort(FieldURL); // another order to start from
        pmtest::RunUntilIdle();
        state.ResumeTiming();
        page->Sort(FieldDescription);
        pmtest::RunUntilIdle();
    }
}

void BM_ExpiryFilterOn(benchmark::State& state) {
    MainWindow window;
    window.Open(TheFiles().onePage);
    ContainerClass* page = window.pages->Page(0);
    for (auto _ : state) {
        page->ToggleExpiryFilter();
        pmtest::RunUntilIdle();
        state.PauseTiming();
        page->ToggleExpiryFilter();
        pmtest::RunUntilIdle();
        state.ResumeTiming();
    }
}

// Argument 1: until the views have taken the records in.
// The floor of the sort: the same descriptions, copied into a vector of strings, put in the
// same order by std::stable_sort with the same byte comparison.
void BM_SortFloor(benchmark::State& state) {
    MainWindow window;
    window.Open(TheFiles().onePage);
    ContainerClass* page = window.pages->Page(0);
    page->Sort(FieldURL);
    std::vector<std::string> start;
    for (const ContainerRecord* r : page->Records()) {
        start.emplace_back(r->Field(FieldDescription));
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> texts = start;
        state.ResumeTiming();
        std::stable_sort(texts.begin(), texts.end(),
                         [](const std::string& a, const std::string& b) {
                             return std::strcmp(a.c_str(), b.c_str()) < 0;
                         });
        benchmark::DoNotOptimize(texts.data());
    }
}

// A lock and its unlock, as the page manager sees them: every page out of the notebook (their
// texts wiped and released), then the file read into new pages until the views have them.
// Against BM_OpenFile/1, which opens the file into a fresh window.
void BM_LockAndReopen(benchmark::State& state) {
    const std::string& name = TheFiles().pages;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = OpenedWindow(state, name);
        if (window == nullptr) {
            break;
        }
        state.ResumeTiming();
        window->pages->ClearPageMenus();
        window->pages->RemoveAllPages();
        pmtest::RunUntilIdle();
        if (!window->Open(name)) {
            state.SkipWithError("the file did not open again");
            break;
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// The filters of the 100,000-record page: the timed step, then every record shown again and
// the loop run until idle, untimed, before the next one.
template <class Step>
void FilterThenShowAll(benchmark::State& state, Step step) {
    MainWindow window;
    window.Open(TheFiles().onePage);
    const HWND cnr = window.pages->Page(0)->ContainerWindow();
    const std::vector<ContainerRecord*> records = window.pages->Page(0)->Records();
    for (auto _ : state) {
        step(cnr, records);
        state.PauseTiming();
        WinSendMsg(cnr, CM_FILTER, MPVOID, MPVOID);
        pmtest::RunUntilIdle();
        state.ResumeTiming();
    }
}

BOOL EveryRecord(PRECORDCORE, PVOID) {
    return TRUE;
}

// The floor of the expiry filter: the container filtering with a predicate that reads nothing,
// until the views are idle.
void BM_FilterFloor(benchmark::State& state) {
    FilterThenShowAll(state, [](HWND cnr, const std::vector<ContainerRecord*>&) {
        WinSendMsg(cnr, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(EveryRecord)), MPVOID);
        pmtest::RunUntilIdle();
    });
}

// CM_FILTER itself, the views left to take the change in later.
void BM_FilterMessage(benchmark::State& state) {
    FilterThenShowAll(state, [](HWND cnr, const std::vector<ContainerRecord*>&) {
        WinSendMsg(cnr, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(EveryRecord)), MPVOID);
    });
}

// Its floor: a plain loop over the page's records in item order that asks the same predicate
// and sets a visibility flag in each.
void BM_FilterLoopFloor(benchmark::State& state) {
    BOOL (*accept)(PRECORDCORE, PVOID) = EveryRecord;
    benchmark::DoNotOptimize(accept);
    FilterThenShowAll(state, [accept](HWND, const std::vector<ContainerRecord*>& records) {
        for (ContainerRecord* r : records) {
            if (accept(&r->core, nullptr) != FALSE) {
                r->core.flRecordAttr &= ~CRA_FILTERED;
            } else {
                r->core.flRecordAttr |= CRA_FILTERED;
            }
        }
        benchmark::ClobberMemory();
    });
}

// A file of many pages, one record each: only the page on top gets views.
void BM_OpenManyPages(benchmark::State& state) {
    OpenIntoFreshWindows(state, TheFiles().manyPages, true);
}

// Turning to a page of 5,000 records: the first time (its views are made, they lay out and
// paint) or back again (they only paint).
void TurnTo(benchmark::State& state, bool firstTime) {
    const std::string& name = TheFiles().pages;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = OpenedWindow(state, name);
        if (window == nullptr) {
            break;
        }
        const ULONG target = window->pages->Page(5)->PageId();
        const ULONG home = window->pages->Page(0)->PageId();
        if (!firstTime) {
            WinSendMsg(window->notebook, BKM_TURNTOPAGE, MPFROMLONG(target), MPVOID);
            pmtest::RunUntilIdle();
            WinSendMsg(window->notebook, BKM_TURNTOPAGE, MPFROMLONG(home), MPVOID);
            pmtest::RunUntilIdle();
        }
        state.ResumeTiming();
        WinSendMsg(window->notebook, BKM_TURNTOPAGE, MPFROMLONG(target), MPVOID);
        pmtest::RunUntilIdle();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
void BM_TurnToNewPage(benchmark::State& state) {
    TurnTo(state, true);
}
void BM_TurnBackToPage(benchmark::State& state) {
    TurnTo(state, false);
}

BENCHMARK(BM_OpenFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LockAndReopen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFromPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortByDescription)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpiryFilterOn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterMessage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterLoopFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenManyPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnToNewPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnBackToPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenFileMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

const std::vector<Ratio> kRatios = {
    {"OpenFile into 20 pages, until the views are idle, vs LoadFile", "BM_OpenFile/1",
     "BM_LoadFile", 2},
    {"OpenFile into 20 pages, the views not waited for, vs LoadFile", "BM_OpenFile/0",
     "BM_LoadFile", 0},
    {"a lock and its unlock vs opening the file into a fresh window", "BM_LockAndReopen",
     "BM_OpenFile/1", 0},
    {"saving from the pages vs the tree-level save", "BM_SaveFromPages", "BM_SaveFile", 2},
    {"sorting 100,000 records by description vs std::stable_sort", "BM_SortByDescription",
     "BM_SortFloor", 1.5},
    {"expiry filter vs CM_FILTER with a do-nothing predicate", "BM_ExpiryFilterOn",
     "BM_FilterFloor", 1.3},
    {"CM_FILTER itself vs a plain loop setting a flag per record", "BM_FilterMessage",
     "BM_FilterLoopFloor", 2},
    {"turning to a page the first time vs turning back to it", "BM_TurnToNewPage",
     "BM_TurnBackToPage", 0},
    {"opening 400 pages of one record vs 20 pages of 5,000 records", "BM_OpenManyPages",
     "BM_OpenFile/1", 0},
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return pmtest::RunWithDesktop(argc, argv, [&] {
        const pmtest::WindowSystem system;
        g_hab = system.hab;
        SetShortDateFormat("yyyy/mm/dd");
        {
            // Warm-up: the files made and one opening done, so that the first timings do not
            // pay for the heap's first growth alone.
            MainWindow window;
            window.Open(TheFiles().pages);
        }
        RunBenchmarksWithRatios(&argc, argv, kRatios);
        return 0;
    });
}
