// Whole processes from start to the first painted main window and their end, offscreen:
// Corvane without a file and with the 100,000-record plain data file, next to a minimal Qt
// Widgets program with an empty main window and a tab widget; and, in this process, the page
// manager's OpenFile of that file, which is what the file adds to Corvane's start.

#include "base/text.h"
#include "common/benchdata.h"
#include "document/pagemanager.h"
#include "layout/cell.h"
#include "layout/toolbar.h"
#include "os/files.h"
#include "pm/notebook.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "shell/application.h"
#include "shell/layouts.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_folder;   // this program's folder: the other programs lie beside it
std::string g_dataFile; // the 100,000 records

// Runs the program to its end; false when it could not start or did not end well.
bool Run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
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

// The page manager's OpenFile of the file into a fresh notebook, as the start does it.
void BM_PageManagerOpenFile(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const HWND notebook =
            WinCreateWindow(HWND_DESKTOP, WC_NOTEBOOK, "", WS_VISIBLE | BKS_MAJORTABTOP, 0, 0, 960,
                            720, NULLHANDLE, HWND_TOP, 1004, nullptr, nullptr);
        auto* pages = new CvPageManegerClass(notebook);
        pages->SetAnchorBlock(WinQueryAnchorBlock(notebook));
        pages->LoadMessages();
        pages->AddPage(&PageLayout);
        state.ResumeTiming();
        const bool opened = pages->OpenFile(g_dataFile, &PageLayout);
        state.PauseTiming();
        delete pages;
        WinDestroyWindow(notebook);
        pmtest::RunUntilIdle();
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("the file did not open");
            break;
        }
    }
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
        const HAB hab = WinInitialize(0);
        const HMQ hmq = WinCreateMsgQueue(hab, 0);
        RegisterApplicationResources();
        RegisterLayoutClasses(hab);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 0;
    });
    std::remove(g_dataFile.c_str());
    rmdir(folder);
    return result;
}
