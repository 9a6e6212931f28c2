// Whole processes from start to the first painted main window and their end, offscreen:
// Corvane without a file and with the 100,000-record plain data file, next to a minimal Qt
// Widgets program with an empty main window and a tab widget; and, in this process, the page
// manager's OpenFile of that file, which is what the file adds to Corvane's start.
//
// Then the start to the first paint alone (the probe reports the moment), with files of 20, 100,
// 400 and 1,000 pages of one record each, 1,000 pages of 100 records, and 1,000,000 records in
// 20 pages (about 300 MB), with the peak resident size at that moment beside the file's size.
// The ratios are printed after the run.

#include "base/text.h"
#include "common/benchdata.h"
#include "common/ratios.h"
#include "document/pagemanager.h"
#include "os/files.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "shell/application.h"
#include "shell/layouts.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_folder;   // this program's folder: the other programs lie beside it
std::string g_dataFile; // the 100,000 records

// The files the first-paint benchmarks open, by their argument.
struct SizedFile {
    int records;
    int pages;
    std::string name;
};
std::vector<SizedFile> g_sized = {{0, 0, ""},
                                  {20, 20, ""},
                                  {100, 100, ""},
                                  {400, 400, ""},
                                  {1000, 1000, ""},
                                  {BenchSize(100000, 1000), 1000, ""},
                                  {BenchSize(1000000, 20), 20, ""}};

// Runs the program to its end; false when it could not start or did not end well. Its
// standard output goes to the file when one is named.
bool Run(const std::vector<std::string>& command, const std::string& output = {}) {
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& a : command) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Process(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        if (!Run(command)) {
            state.SkipWithError(("failed: " + command[0]).c_str());
            break;
        }
    }
}

void BM_MinimalQtWindow(benchmark::State& state) {
    Process(state, {g_folder + "bench_startup_minimal_qt", "-platform", "offscreen"});
}

void BM_CorvaneNoFile(benchmark::State& state) {
    Process(state, {g_folder + "bench_startup_probe"});
}

void BM_CorvaneWithFile(benchmark::State& state) {
    Process(state, {g_folder + "bench_startup_probe", g_dataFile});
}

// The page manager's OpenFile of the file, into the shown main window of an application
// started without a file, as the start does it.
void BM_PageManagerOpenFile(benchmark::State& state) {
    const ApplicationPaths paths{ProgramFileName(), g_folder + "bench-cvcfg.ini"};
    for (auto _ : state) {
        state.PauseTiming();
        int exitCode = 0;
        if (!StartApplication({"corvane"}, paths, exitCode)) {
            state.SkipWithError("the application did not start");
            break;
        }
        pmtest::RunUntilIdle();
        state.ResumeTiming();
        const bool opened = PageManager().OpenFile(g_dataFile, &PageLayout);
        state.PauseTiming();
        ShutdownApplication();
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("the file did not open");
            break;
        }
    }
}

// The same OpenFile as the first thing a fresh process loads, timed inside the probe: the
// memory for the records is new to the process there, as it is at Corvane's start. Also until
// the views are idle, and, as the floor of both, the tree-level LoadFile in a fresh process.
void TimedInProbe(benchmark::State& state, const char* mode) {
    const std::string output = g_dataFile + ".ms";
    for (auto _ : state) {
        if (!Run({g_folder + "bench_startup_probe", mode, g_dataFile}, output)) {
            state.SkipWithError("the probe failed");
            break;
        }
        std::FILE* f = std::fopen(output.c_str(), "r");
        double ms = 0;
        const bool read = f != nullptr && std::fscanf(f, "%lf", &ms) == 1;
        if (f != nullptr) {
            std::fclose(f);
        }
        if (!read) {
            state.SkipWithError("the probe gave no time");
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
    std::remove(output.c_str());
}
void BM_PageManagerOpenFileFreshProcess(benchmark::State& state) {
    TimedInProbe(state, "--time-open");
}
void BM_OpenFileUntilIdleFreshProcess(benchmark::State& state) {
    TimedInProbe(state, "--time-open-idle");
}
void BM_LoadFileFreshProcess(benchmark::State& state) {
    TimedInProbe(state, "--time-load");
}

// From the spawn to the first paint the probe reports, with the peak resident size by then.
void BM_FirstPaint(benchmark::State& state) {
    const SizedFile& file = g_sized[std::size_t(state.range(0))];
    const std::string output = g_dataFile + ".paint";
    long peakKiB = 0;
    for (auto _ : state) {
        std::vector<std::string> command = {g_folder + "bench_startup_probe", "--paint-clock"};
        if (!file.name.empty()) {
            command.push_back(file.name);
        }
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        if (!Run(command, output)) {
            state.SkipWithError("the probe failed");
            break;
        }
        std::FILE* f = std::fopen(output.c_str(), "r");
        long long paintNs = 0;
        const bool read = f != nullptr && std::fscanf(f, "%lld %ld", &paintNs, &peakKiB) == 2;
        if (f != nullptr) {
            std::fclose(f);
        }
        if (!read) {
            state.SkipWithError("the probe reported no paint");
            break;
        }
        const long long startNs =
            static_cast<long long>(start.tv_sec) * 1000000000LL + start.tv_nsec;
        state.SetIterationTime(double(paintNs - startNs) / 1e9);
    }
    std::remove(output.c_str());
    state.counters["peak_MiB"] = double(peakKiB) / 1024;
    if (!file.name.empty()) {
        struct stat info {};
        if (::stat(file.name.c_str(), &info) == 0) {
            state.counters["file_MiB"] = double(info.st_size) / (1 << 20);
        }
    }
    state.SetLabel(file.name.empty() ? "no file"
                                     : std::to_string(file.records) + " records, " +
                                           std::to_string(file.pages) + " pages");
}

BENCHMARK(BM_MinimalQtWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSize(5, 1))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CorvaneNoFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSize(5, 1))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CorvaneWithFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSize(3, 1))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PageManagerOpenFileFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSize(3, 1))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenFileUntilIdleFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSize(3, 1))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadFileFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSize(3, 1))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PageManagerOpenFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(BenchSize(3, 1))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstPaint)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSize(3, 1))
    ->Repetitions(BenchSize(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstPaint)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(BenchSize(1, 1))
    ->Repetitions(BenchSize(5, 1))
    ->ReportAggregatesOnly(true);

const std::vector<Ratio> kRatios = {
    {"Corvane without a file vs a minimal Qt window", "BM_CorvaneNoFile", "BM_MinimalQtWindow", 2},
    {"the 100,000-record file's extra start vs OpenFile in a fresh process",
     "BM_CorvaneWithFile-BM_CorvaneNoFile", "BM_PageManagerOpenFileFreshProcess", 1.5},
    {"OpenFile until the views are idle vs LoadFile, each in a fresh process",
     "BM_OpenFileUntilIdleFreshProcess", "BM_LoadFileFreshProcess", 0},
    {"OpenFile vs LoadFile, each in a fresh process", "BM_PageManagerOpenFileFreshProcess",
     "BM_LoadFileFreshProcess", 0},
    {"first paint: 100 pages' extra time vs 20 pages'", "BM_FirstPaint/2-BM_FirstPaint/0",
     "BM_FirstPaint/1-BM_FirstPaint/0", 0},
    {"first paint: 400 pages' extra time vs 20 pages'", "BM_FirstPaint/3-BM_FirstPaint/0",
     "BM_FirstPaint/1-BM_FirstPaint/0", 25},
    {"first paint: 1,000 pages' extra time vs 20 pages'", "BM_FirstPaint/4-BM_FirstPaint/0",
     "BM_FirstPaint/1-BM_FirstPaint/0", 0},
    {"first paint: 1,000 pages of 100 records vs 1.5 s", "BM_FirstPaint/5", "1.5", 1},
    {"first paint: 1,000,000 records vs 1.0 s", "BM_FirstPaint/6", "1.0", 1},
    {"first paint: 1,000,000 records' peak resident MiB vs the file's", "BM_FirstPaint/6@peak_MiB",
     "BM_FirstPaint/6@file_MiB", 2.5},
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_folder = ExtractFilePath(ProgramFileName());
    char folder[] = "/tmp/corvane-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return 1;
    }
    g_dataFile = std::string(folder) + "/records.xml";
    const auto write = [](const std::string& name, const std::string& text) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        const bool written =
            f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        return f != nullptr && std::fclose(f) == 0 && written;
    };
    if (!write(g_dataFile, MakeDataFileText())) {
        return 1;
    }
    for (SizedFile& file : g_sized) {
        if (file.records == 0) {
            continue;
        }
        file.name = std::string(folder) + "/sized-" + std::to_string(file.records) + "-" +
                    std::to_string(file.pages) + ".xml";
        if (!write(file.name, MakeDataFileText(file.records, file.pages))) {
            return 1;
        }
    }
    const int result = pmtest::RunWithDesktop(argc, argv, [&] {
        InitializeModules();
        RunBenchmarksWithRatios(&argc, argv, kRatios);
        return 0;
    });
    std::remove(g_dataFile.c_str());
    for (const SizedFile& file : g_sized) {
        if (!file.name.empty()) {
            std::remove(file.name.c_str());
        }
    }
    rmdir(folder);
    return result;
}
