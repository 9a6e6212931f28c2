// Whole processes from start to the first painted main window and their end, offscreen:
// Corvane without a file and with the 100,000-record plain data file, next to a minimal Qt
// Widgets program with an empty main window and a tab widget; and, in this process, the page
// manager's OpenFile of that file, which is what the file adds to Corvane's start.

#include "base/text.h"
#include "common/benchdata.h"
#include "document/pagemanager.h"
#include "os/files.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "shell/application.h"
#include "shell/layouts.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_folder;   // this program's folder: the other programs lie beside it
std::string g_dataFile; // the 100,000 records

// Runs the program to its end; false when it could not start or did not end well. Its
// standard output goes to the file when one is named.
bool Run(const std::vector<std::string>& command, const std::string& output = {}) {
    std::vector<char*> argv;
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
// memory for the records is new to the process there, as it is at Corvane's start.
void BM_PageManagerOpenFileFreshProcess(benchmark::State& state) {
    const std::string output = g_dataFile + ".ms";
    for (auto _ : state) {
        if (!Run({g_folder + "bench_startup_probe", "--time-open", g_dataFile}, output)) {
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

BENCHMARK(BM_MinimalQtWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CorvaneNoFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CorvaneWithFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PageManagerOpenFileFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PageManagerOpenFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_folder = ExtractFilePath(ProgramFileName());
    char folder[] = "/tmp/corvane-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return 1;
    }
    g_dataFile = std::string(folder) + "/records.xml";
    {
        const std::string text = MakeDataFileText();
        std::FILE* f = std::fopen(g_dataFile.c_str(), "wb");
        if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            return 1;
        }
        std::fclose(f);
    }
    const int result = pmtest::RunWithDesktop(argc, argv, [&] {
        InitializeModules();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
    std::remove(g_dataFile.c_str());
    rmdir(folder);
    return result;
}
