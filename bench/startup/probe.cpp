// Corvane's own start-up, as the corvane program runs it, ending by itself once the main
// window has been painted: the close check, the settings and the end, as after Ctrl+W. The
// settings file lies beside this program. Arguments as corvane's.
//
// With "--time-open FILE": starts without a file, then prints how many milliseconds the page
// manager's OpenFile of FILE takes in this fresh process, and ends.
//
// With "--paint-clock" before the arguments: prints, at the first paint, the monotonic clock in
// nanoseconds and the peak resident size so far in KiB, for the caller that started it.

#include "base/text.h"
#include "document/pagemanager.h"
#include "layout/cell.h"
#include "os/files.h"
#include "os/process.h"
#include "pm/pm.h"
#include "shell/application.h"
#include "shell/layouts.h"

#include <chrono>
#include <ctime>
#include <cstdio>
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
            std::printf("%lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                        PeakResidentKiB());
            std::fflush(stdout);
        }
        WinPostMsg(MainFrame(), WM_CLOSE, MPVOID, MPVOID);
    }
    return result;
}

int TimeOpenFile(const ApplicationPaths& paths, const std::string& file) {
    int exitCode = 0;
    if (!StartApplication({"corvane"}, paths, exitCode)) {
        return exitCode;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool opened = PageManager().OpenFile(file, &PageLayout);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    ShutdownApplication();
    return opened ? 0 : 4;
}

} // namespace

int main(int argc, char** argv) {
    InitializeProcess();
    InitializeModules();
    const std::string self = ProgramFileName();
    const ApplicationPaths paths{self, ExtractFilePath(self) + "probe-cvcfg.ini"};
    if (argc == 3 && std::string(argv[1]) == "--time-open") {
        return TimeOpenFile(paths, argv[2]);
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
