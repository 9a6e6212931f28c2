// The layout demo. "layout-demo --shots DIR" also writes DIR/shot-N.png, a picture of the
// screen, whenever a file DIR/request-N appears, for checking the kit by hand under a bare
// X server (with xdotool).

#include "demo.h"
#include "os/process.h"
#include "pm/pm.h"
#include "pm/testing.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string g_shots;
// Requests are served strictly in number order: request-2 is not looked for until request-1 has
// been answered.
int g_next = 1;
constexpr ULONG kShotTimer = 1;
PFNWP g_previous = nullptr;

MRESULT ShotProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER && SHORT1FROMMP(mp1) == kShotTimer) {
        const std::string request = g_shots + "/request-" + std::to_string(g_next);
        // The file's existence is the whole signal; its contents are not read. It is removed
        // before the picture is written, so a script should wait for the shot file and not for the
        // request to vanish.
        if (std::FILE* f = std::fopen(request.c_str(), "r")) {
            std::fclose(f);
            std::remove(request.c_str());
            SWP desk;
            WinQueryWindowPos(HWND_DESKTOP, &desk);
            pmtest::GrabScreenPng(RECTL{0, 0, desk.cx, desk.cy},
                                  g_shots + "/shot-" + std::to_string(g_next) + ".png");
            ++g_next;
        }
        return nullptr;
    }
    // Everything but the shot timer goes on to the client's own procedure, which keeps the demo
    // working as it does without --shots.
    return g_previous(hwnd, msg, mp1, mp2);
}

} // namespace

int main(int argc, char** argv) {
    InitializeProcess();
    if (argc >= 3 && std::strcmp(argv[1], "--shots") == 0) {
        g_shots = argv[2];
    }
    const HAB hab = WinInitialize(0);
    if (hab == NULLHANDLE) {
        return -1;
    }
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (hmq == NULLHANDLE) {
        WinTerminate(hab);
        return -2;
    }
    HWND toolbar = NULLHANDLE;
    const HWND frame = CreateLayoutDemo(hab, &toolbar);
    if (frame != NULLHANDLE) {
        WinSetWindowPos(frame, NULLHANDLE, 80, 120, 640, 420,
                        SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        if (!g_shots.empty()) {
            const HWND client = WinWindowFromID(frame, FID_CLIENT);
            // Subclassed before the timer starts, so the first tick already finds ShotProc and
            // g_previous in place. The timer then looks for a request every 100 milliseconds.
            g_previous = WinSubclassWindow(client, ShotProc);
            WinStartTimer(hab, client, kShotTimer, 100);
        }
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            WinDispatchMsg(hab, &qmsg);
        }
        WinDestroyWindow(frame);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
