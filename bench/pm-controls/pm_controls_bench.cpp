// The container with 100,000 records of realistic texts, against plain standard-library code
// doing the same work: allocating and inserting them (filling a std::vector), sorting them by
// a text (std::stable_sort with the same comparison), filtering them, walking them, destroying
// the container that holds them, repainting the visible part of the details view (against the
// same view holding 100 records), and the memory each record costs beyond its own bytes and
// texts.

#include "common/benchdata.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "pm/testrecord.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds one repeatable set of texts, gives every record or plain struct its own malloc'd copies
// of them, and times container messages or standard-library calls on the result. Page owns the
// windows and loads or clears the records, while Loaded ties a page to the texts of its records,
// which the code here frees itself. The benchmarks share the source texts, which are read and
// never changed, but each container benchmark builds its own page. main has to set g_hab and
// g_icon before the first Page exists, and it calls Texts() early so that generating the data
// falls outside the timings.
const ULONG kRecords = BenchSize<ULONG>(100000, 500);

// The application's record: its own texts behind the container's part; its key is a random
// one, to undo a sort between runs.
using Entry = pmtest::AppRecord;
// Passed to CM_ALLOCRECORD as the bytes wanted behind each RECORDCORE. The casts from PRECORDCORE
// to Entry rely on that space being there and on the core coming first.
constexpr ULONG kExtra = pmtest::kAppRecordExtra;

// The same data kept the plain way.
struct Plain {
    PSZ description;
    HPOINTER icon;
    PSZ iconPath;
    PSZ user;
    PSZ password;
    PSZ url;
    PSZ serial;
    PSZ memo;
    PSZ lastUpdate;
    PSZ expiry;
    ULONG check;
    PCSZ mask;
    ULONG key;
};

// Master copy of one record's data. Records never point into it; they get copies from Copy(), so
// freeing a record's texts leaves it intact for the next load.
struct Source {
    std::string description, user, password, url, serial, memo, lastUpdate, expiry;
    ULONG check;
    ULONG shuffle;
};

// Field lengths and contents like a user's: mixed case, digits, some long memos.
const std::vector<Source>& Texts() {
    static const std::vector<Source> texts = [] {
        std::vector<Source> all;
        all.reserve(kRecords);
        // The fixed seed gives the same texts on every run of a build, so results can be compared.
        // Adding or removing a draw shifts every value drawn after it.
        std::mt19937 rng(1234);
        const char* kinds[] = {"Bank",    "mail",       "Shop", "forum",     "Work VPN",
                               "library", "Tax office", "club", "Streaming", "Insurance"};
        const auto word = [&rng](int min, int max) {
            std::string s;
            // Both ends are included: word(3, 12) adds 0 to 9 to 3, giving 3 to 12 characters.
            const int n = min + static_cast<int>(rng() % static_cast<unsigned>(max - min + 1));
            for (int i = 0; i < n; ++i) {
                // The alphabet has 26 + 10 + 10 = 46 characters, so the index runs from 0 to 45
                // and never reaches the terminator. Change the 46 together with the string.
                s +=
                    static_cast<char>("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789"[rng() % 46]);
            }
            return s;
        };
        for (ULONG i = 0; i < kRecords; ++i) {
            Source s;
            s.description = std::string(kinds[rng() % 10]) + " " + word(3, 12);
            s.user = word(4, 10) + "@" + word(4, 8) + ".example";
            s.password = word(8, 16);
            s.url = "https://www." + word(5, 12) + ".example/login";
            // About a third of the serials and three quarters of the memos are the same "----", so
            // the data mixes short repeated texts with long ones.
            s.serial = rng() % 3 == 0 ? "----" : word(10, 20);
            s.memo = rng() % 4 == 0 ? word(20, 120) : "----";
            // Zero padding and year-first order make strcmp order these dates by time, which
            // Expired relies on. Days stop at 28 so that every month has them, and the ten
            // characters fit the buffer with their terminator.
            const auto date = [&rng] {
                char text[16];
                std::snprintf(
                    text, sizeof text, "%04u/%02u/%02u", static_cast<unsigned>(2000 + rng() % 20),
                    static_cast<unsigned>(1 + rng() % 12), static_cast<unsigned>(1 + rng() % 28));
                return std::string(text);
            };
            s.lastUpdate = date();
            s.expiry = date();
            s.check = rng() % 2;
            s.shuffle = static_cast<ULONG>(rng());
            all.push_back(std::move(s));
        }
        return all;
    }();
    return texts;
}

// Returns a malloc'd copy including the terminator. The caller owns it and must release it with
// std::free, not delete.
PSZ Copy(const std::string& s) {
    auto* p = static_cast<PSZ>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// One literal shared by all records. It is not allocated, so FreeTexts must leave the mask out.
constexpr PCSZ kMask = "--------";

// Works on both Entry and Plain because their field names match, so the two sides of the
// comparison do the same seven allocations here. The description and the icon are named
// differently in the two types and are left to the caller.
template <class R>
void FillTexts(R* r, const Source& s) {
    r->iconPath = nullptr;
    r->user = Copy(s.user);
    r->password = Copy(s.password);
    r->url = Copy(s.url);
    r->serial = Copy(s.serial);
    r->memo = Copy(s.memo);
    r->lastUpdate = Copy(s.lastUpdate);
    r->expiry = Copy(s.expiry);
    r->check = s.check;
    r->mask = kMask;
    r->key = s.shuffle;
}

// Releases exactly the seven copies FillTexts made. The description is the caller's to free, and
// the pointers are left dangling, so the record's texts must not be read afterwards.
template <class R>
void FreeTexts(R* r) {
    for (PSZ p : {r->user, r->password, r->url, r->serial, r->memo, r->lastUpdate, r->expiry}) {
        std::free(p);
    }
}

// The record container's sort comparison: bytes compared unsigned, the key by address.
SHORT CompareRecords(PRECORDCORE a, PRECORDCORE b, PVOID key) {
    // The key is read through the pointer on every call, so the int behind it must live until the
    // sort is over.
    const int k = *static_cast<const int*>(key);
    // Key 2 picks the description, held in pszIcon, and any other value the user. A null text
    // counts as empty and so sorts first.
    const auto text = [k](PRECORDCORE r) -> const unsigned char* {
        const char* t = k == 2 ? r->pszIcon : reinterpret_cast<Entry*>(r)->user;
        return reinterpret_cast<const unsigned char*>(t != nullptr ? t : "");
    };
    const unsigned char* x = text(a);
    const unsigned char* y = text(b);
    // Stops at the first difference or at the end of x. If y ends first, its zero byte already
    // differs from x, so neither text is read past its terminator.
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    // The difference lies between -255 and 255 and fits a SHORT. "Bank" against "bank" gives 66 -
    // 98 = -32, so capitals sort before small letters; "ab" against "abc" gives 0 - 99 = -99.
    return static_cast<SHORT>(static_cast<int>(*x) - static_cast<int>(*y));
}

// Compares instead of subtracting, because the difference of two ULONG keys can overflow a SHORT
// and flip its sign. The third parameter is unused but belongs to the signature the container
// calls.
SHORT ByShuffle(PRECORDCORE a, PRECORDCORE b, PVOID) {
    const ULONG x = reinterpret_cast<Entry*>(a)->key;
    const ULONG y = reinterpret_cast<Entry*>(b)->key;
    return static_cast<SHORT>(x < y ? -1 : x > y ? 1 : 0);
}

// Expired: checked, and the expiry date before the given day.
BOOL Expired(PRECORDCORE r, PVOID on) {
    // The switch is passed by address as the filter's parameter; FALSE lets every record through
    // without looking at it.
    if (*static_cast<BOOL*>(on) == FALSE) {
        return TRUE;
    }
    const auto* e = reinterpret_cast<Entry*>(r);
    // TRUE keeps the record in view. With check set, "2010/06/14" passes and "2010/06/15" does
    // not. Given how Texts() draws check and expiry, about a quarter of the records pass.
    return e->check != 0 && std::strcmp(e->expiry, "2010/06/15") < 0 ? TRUE : FALSE;
}

HAB g_hab = NULLHANDLE;
// Set in main from the system's file pointer and shared by all records, so no record frees it.
HPOINTER g_icon = NULLHANDLE;

// The client window needs no behaviour of its own; it exists as the parent and owner of the
// container.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A shown frame holding a container in the split details view with the nine columns.
class Page {
public:
    Page() {
        // Pages are created many times in one process, but the window class needs registering just
        // once.
        static bool registered = false;
        if (!registered) {
            WinRegisterClass(g_hab, "Bench.Page", ClientProc, CS_SIZEREDRAW, 4);
            registered = true;
        }
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Bench.Page", "Bench", 0, NULLHANDLE,
                                    1, &client_);
        // The frame is created without a visible style, so SWP_SHOW is what brings it up. The
        // repaint benchmark depends on the container being on screen.
        WinSetWindowPos(frame_, NULLHANDLE, 0, 0, 900, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        cnr = WinCreateWindow(client_, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL, 0, 0, 900, 600,
                              client_, HWND_TOP, 1009, nullptr, nullptr);
        Columns();
        // Runs the work left over from creating the windows now, so that it does not land in a
        // benchmark's first timed iteration.
        pmtest::RunUntilIdle();
    }
    // Destroying the frame also destroys its descendants, the client and the container, so they
    // need no calls of their own.
    ~Page() { WinDestroyWindow(frame_); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Allocates and inserts the records as a page is loaded.
    std::vector<Entry*> Load(ULONG count) {
        std::vector<Entry*> entries;
        entries.reserve(count);
        // One message allocates the whole batch, chained through preccNextRecord. The count must
        // not exceed kRecords, since texts[i] is read for each record.
        auto* r = static_cast<PRECORDCORE>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(count))));
        const std::vector<Source>& texts = Texts();
        for (ULONG i = 0; i < count; ++i) {
            auto* e = reinterpret_cast<Entry*>(r);
            const Source& s = texts[i];
            e->core.pszIcon = Copy(s.description);
            e->core.hptrIcon = g_icon;
            e->core.hptrMiniIcon = g_icon;
            FillTexts(e, s);
            entries.push_back(e);
            // The link is read before the insert: from then on the record belongs to the
            // container, and its link may no longer lead along the allocated batch.
            PRECORDCORE next = r->preccNextRecord;
            // Appends one record at the top level. Invalidation is off for each insert, and a
            // single CM_INVALIDATERECORD after the loop covers the whole batch.
            RECORDINSERT ri{
                sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
            WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri));
            r = next;
        }
        // Shown: the views have taken the batch.
        WinSendMsg(cnr, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(0, 0));
        pmtest::RunUntilIdle();
        return entries;
    }

    // A count of 0 means all records, and CMA_FREE releases their memory too. Entry pointers from
    // Load are dead afterwards, so the texts must be freed or their pointers saved first.
    void Clear() {
        WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
        pmtest::RunUntilIdle();
    }

    HWND cnr = NULLHANDLE;

private:
    void Columns() {
        auto* f = static_cast<PFIELDINFO>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(9), MPVOID)));
        // The head of the chain is kept because the insert message takes the first column and
        // follows the links. The 9 in the allocation, the array and fii must agree.
        const PFIELDINFO first = f;
        PFIELDINFO columns[9] = {};
        pmtest::DescribeAppColumns(first, columns);
        const PFIELDINFO second = columns[1];
        FIELDINFOINSERT fii{sizeof fii, reinterpret_cast<PFIELDINFO>(CMA_FIRST), TRUE, 9};
        WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fii));
        CNRINFO info{};
        info.cb = sizeof info;
        info.flWindowAttr = CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES;
        // The second column is the last one left of the split bar; the other seven go to the right
        // side.
        info.pFieldInfoLast = second;
        info.xVertSplitbar = 180;
        // Only the fields named by these flags are taken from info, so its zeroed remainder
        // changes nothing.
        WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info),
                   MPFROMLONG(CMA_FLWINDOWATTR | CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
    }

    HWND frame_ = NULLHANDLE;
    HWND client_ = NULLHANDLE;
};

// Must run while the records still exist, since the text pointers are read out of them. It adds
// the description, which FreeTexts does not cover.
void FreeAllTexts(const std::vector<Entry*>& entries) {
    for (Entry* e : entries) {
        std::free(e->core.pszIcon);
        FreeTexts(e);
    }
}

// A page holding records for the length of a benchmark.
struct Loaded {
    explicit Loaded(ULONG count) : entries(page.Load(count)) {}
    // Texts go first, because Clear frees the records that hold the pointers. The page itself is
    // destroyed after this body, as a member.
    ~Loaded() {
        FreeAllTexts(entries);
        page.Clear();
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    // Must stay declared before entries: members are initialized in this order, and entries is
    // filled by calling page.Load.
    Page page;
    std::vector<Entry*> entries;
};

// --- allocating and inserting ------------------------------------------------------------

void BM_ContainerAllocateAndInsert(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        std::vector<Entry*> entries = page.Load(kRecords);
        // Emptying the container is kept off the clock, and it makes every iteration load into an
        // empty one. Copying the texts is timed, as it is in BM_VectorFill.
        state.PauseTiming();
        FreeAllTexts(entries);
        page.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ContainerAllocateAndInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

// Destroying the window of a container holding the records (their texts are the
// application's, released after the count).
void BM_ContainerDestroy(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<Page>();
        // The text pointers are collected before the page goes, because afterwards there are no
        // records left to read them from.
        std::vector<PSZ> texts;
        for (const Entry* e : page->Load(kRecords)) {
            texts.insert(texts.end(), {e->core.pszIcon, e->user, e->password, e->url, e->serial,
                                       e->memo, e->lastUpdate, e->expiry});
        }
        state.ResumeTiming();
        page.reset(); // the records go with it
        state.PauseTiming();
        for (PSZ p : texts) {
            std::free(p);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ContainerDestroy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VectorFill(benchmark::State& state) {
    const std::vector<Source>& texts = Texts();
    for (auto _ : state) {
        // Starts empty and without a reserve, so the cost of growing the vector is part of the
        // measurement.
        std::vector<Plain> plain;
        for (ULONG i = 0; i < kRecords; ++i) {
            Plain p{};
            p.description = Copy(texts[i].description);
            p.icon = g_icon;
            FillTexts(&p, texts[i]);
            plain.push_back(p);
        }
        benchmark::DoNotOptimize(plain.data());
        state.PauseTiming();
        for (Plain& p : plain) {
            std::free(p.description);
            FreeTexts(&p);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_VectorFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- sorting, filtering, walking --------------------------------------------------------

void BM_ContainerSortByText(benchmark::State& state) {
    Loaded loaded(kRecords);
    Page& page = loaded.page;
    int key = 2;
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the records back into the random order of their keys, off the clock. Otherwise
        // every iteration after the first would sort records already in order.
        WinSendMsg(page.cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(ByShuffle)), MPVOID);
        pmtest::RunUntilIdle();
        state.ResumeTiming();
        WinSendMsg(page.cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(CompareRecords)),
                   MPFROMP(&key));
        // Until the views show the new order.
        pmtest::RunUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ContainerSortByText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StableSortByText(benchmark::State& state) {
    // The same records, the same comparison, sorted the plain way.
    Loaded loaded(kRecords);
    std::vector<PRECORDCORE> records;
    for (Entry* e : loaded.entries) {
        // Only these pointers are sorted; the container's own order stays as it was loaded. The
        // comparison still reads the container's records, so loaded must outlive the loop.
        records.push_back(&e->core);
    }
    int key = 2;
    for (auto _ : state) {
        state.PauseTiming();
        std::stable_sort(records.begin(), records.end(),
                         [](PRECORDCORE a, PRECORDCORE b) { return ByShuffle(a, b, nullptr) < 0; });
        state.ResumeTiming();
        // Turns the three-way result into the strict "less" that std::stable_sort requires; equal
        // texts give false both ways.
        std::stable_sort(records.begin(), records.end(), [&key](PRECORDCORE a, PRECORDCORE b) {
            return CompareRecords(a, b, &key) < 0;
        });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StableSortByText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContainerFilter(benchmark::State& state) {
    Loaded loaded(kRecords);
    Page& page = loaded.page;
    BOOL on = TRUE;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this untimed pass, each later iteration would apply Expired to a container
        // already narrowed by the same filter.
        WinSendMsg(page.cnr, CM_FILTER, MPVOID, MPVOID);
        pmtest::RunUntilIdle();
        state.ResumeTiming();
        WinSendMsg(page.cnr, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(Expired)), MPFROMP(&on));
        pmtest::RunUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ContainerFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContainerWalk(benchmark::State& state) {
    Loaded loaded(kRecords);
    Page& page = loaded.page;
    for (auto _ : state) {
        ULONG n = 0;
        auto* r = static_cast<PRECORDCORE>(PVOIDFROMMR(
            WinSendMsg(page.cnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
        // Each step is one message, and the null after the last record ends the walk: 500 records
        // take 501 queries.
        while (r != nullptr) {
            ++n;
            r = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
                page.cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ContainerWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- painting ----------------------------------------------------------------------------

void BM_RepaintVisibleDetails(benchmark::State& state) {
    Loaded loaded(static_cast<ULONG>(state.range(0)));
    Page& page = loaded.page;
    for (auto _ : state) {
        // A null rectangle marks the whole window, and WinUpdateWindow then paints it at once, so
        // the loop needs no RunUntilIdle.
        WinInvalidateRect(page.cnr, nullptr, TRUE);
        WinUpdateWindow(page.cnr);
    }
}
// The window size is the same in both runs, so a gap between the two times shows cost that grows
// with records out of view.
BENCHMARK(BM_RepaintVisibleDetails)->Arg(100)->Arg(kRecords)->Unit(benchmark::kMicrosecond);

// --- memory ------------------------------------------------------------------------------

void BM_MemoryPerRecord(benchmark::State& state) {
    for (auto _ : state) {
        Page page;
        // The texts are the application's: allocated before the count starts.
        const std::vector<Source>& texts = Texts();
        // Keeps its own pointers to the texts, so they can be freed after the records are gone.
        // Its storage, too, is allocated before the first reading.
        std::vector<std::vector<PSZ>> owned(kRecords);
        for (ULONG i = 0; i < kRecords; ++i) {
            const Source& s = texts[i];
            owned[i] = {Copy(s.description), Copy(s.user), Copy(s.password),   Copy(s.url),
                        Copy(s.serial),      Copy(s.memo), Copy(s.lastUpdate), Copy(s.expiry)};
        }
        malloc_trim(0);
        // Bytes in use on the heap. This loop allocates nothing itself between the two readings,
        // so the growth comes from the records, the container and its views.
        const std::size_t before = mallinfo2().uordblks;
        auto* r = static_cast<PRECORDCORE>(PVOIDFROMMR(
            WinSendMsg(page.cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(kRecords))));
        for (ULONG i = 0; i < kRecords; ++i) {
            auto* e = reinterpret_cast<Entry*>(r);
            e->core.pszIcon = owned[i][0];
            e->core.hptrIcon = g_icon;
            e->user = owned[i][1];
            e->password = owned[i][2];
            e->url = owned[i][3];
            e->serial = owned[i][4];
            e->memo = owned[i][5];
            e->lastUpdate = owned[i][6];
            e->expiry = owned[i][7];
            e->mask = kMask;
            PRECORDCORE next = r->preccNextRecord;
            RECORDINSERT ri{
                sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
            WinSendMsg(page.cnr, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri));
            r = next;
        }
        // Shown in the details view, then in the icon view, scrolled to the end.
        pmtest::RunUntilIdle();
        CNRINFO info{};
        info.cb = sizeof info;
        info.flWindowAttr = CV_ICON | CA_DETAILSVIEWTITLES;
        WinSendMsg(page.cnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
        pmtest::RunUntilIdle();
        WinSendMsg(page.cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL),
                   MPFROMLONG(static_cast<ULONG>(-100000000)));
        pmtest::RunUntilIdle();
        const std::size_t after = mallinfo2().uordblks;
        const double perRecord =
            (static_cast<double>(after) - static_cast<double>(before)) / kRecords - kExtra;
        state.counters["bytes_per_record"] = perRecord;
        state.counters["extra_bytes"] = kExtra;
        // The records can go before their texts here, unlike in Loaded, because owned still holds
        // the pointers.
        WinSendMsg(page.cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE));
        for (auto& v : owned) {
            for (PSZ p : v) {
                std::free(p);
            }
        }
    }
}
// The result is the counter and not the time, so a single pass is enough.
BENCHMARK(BM_MemoryPerRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The window system comes first, since the system pointer and all the windows need it, and it
// lives until the benchmarks have finished. argc and argv are captured by reference because
// Initialize removes the options it recognizes.
int main(int argc, char** argv) {
    return pmtest::RunWithDesktop(argc, argv, [&] {
        const pmtest::WindowSystem system;
        g_hab = system.hab;
        g_icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);
        Texts();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
