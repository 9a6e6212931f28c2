// Corvane's own start-up, as the corvane program runs it, ending by itself once the main
// window has been painted: the close check, the settings and the end, as after Ctrl+W. The
// settings file lies beside this program. Arguments as corvane's.
//
// With "--time-open FILE": starts without a file, then prints how many milliseconds the page
// manager's OpenFile of FILE takes in this fresh process, and ends. "--time-open-idle FILE"
// times it until the views are idle (the loop run until nothing is left to do), and
// "--time-load FILE" the document's tree-level LoadFile alone, the floor of both.
//
// With "--paint-clock" before the arguments: prints, at the first paint, the monotonic clock in
// nanoseconds and the peak resident size so far in KiB, for the caller that started it.

#include "base/text.h"
#include "document/pagemanager.h"
#include "layout/cell.h"
#include "os/files.h"
#include "os/process.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "shell/application.h"
#include "shell/layouts.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

PFNWP g_previous = nullptr;
bool g_painted = false;
bool g_report = false;

// VmHWM of this process, in KiB; 0 when unknown.
long PeakResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long peak = 0;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return peak;
}

MRESULT FirstPaint(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const MRESULT result = g_previous(hwnd, msg, mp1, mp2);
    if (msg == WM_PAINT && !g_painted) {
        g_painted = true;
        if (g_report) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%lld %ld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                        PeakResidentKiB());
            std::fflush(stdout);
        }
        WinPostMsg(MainFrame(), WM_CLOSE, MPVOID, MPVOID);
    }
    return result;
}

enum class Timed { Open, OpenUntilIdle, Load };

int TimeOpenFile(const ApplicationPaths& paths, const std::string& file, Timed what) {
    int exitCode = 0;
    if (!StartApplication({"corvane"}, paths, exitCode)) {
        return exitCode;
    }
    pmtest::RunUntilIdle();
    CvXMLDocClass tree;
    const auto start = std::chrono::steady_clock::now();
    bool opened = false;
    if (what == Timed::Load) {
        opened = tree.LoadFile(file);
    } else {
        opened = PageManager().OpenFile(file, &PageLayout);
        if (what == Timed::OpenUntilIdle) {
            pmtest::RunUntilIdle();
        }
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    tree.FreeTree();
    ShutdownApplication();
    return opened ? 0 : 4;
}

} // namespace

int main(int argc, char** argv) {
    InitializeProcess();
    InitializeModules();
    const std::string self = ProgramFileName();
    const ApplicationPaths paths{self, ExtractFilePath(self) + "probe-cvcfg.ini"};
    // Its settings, new at each start: no reminder of expiring records, whose box would wait for
    // an answer nobody gives before the start could end.
    if (std::FILE* settings = std::fopen(paths.settingsFile.c_str(), "w")) {
        std::fputs("[Reminders]\nExpiryWarningDays=0\n", settings);
        std::fclose(settings);
    }
    if (argc == 3) {
        const std::string mode = argv[1];
        if (mode == "--time-open" || mode == "--time-open-idle" || mode == "--time-load") {
            return TimeOpenFile(paths, argv[2],
                                mode == "--time-load"        ? Timed::Load
                                : mode == "--time-open-idle" ? Timed::OpenUntilIdle
                                                             : Timed::Open);
        }
    }
    std::vector<std::string> args(argv, argv + argc);
    if (args.size() > 1 && args[1] == "--paint-clock") {
        g_report = true;
        args.erase(args.begin() + 1);
    }
    int exitCode = 0;
    if (!StartApplication(args, paths, exitCode)) {
        return exitCode;
    }
    // The notebook fills the main window: its first paint is the window's.
    g_previous = WinSubclassWindow(CellWindowFromId(MainFrame(), 1004), FirstPaint);
    RunMessageLoop();
    ShutdownApplication();
    return g_painted ? 0 : 3;
}
