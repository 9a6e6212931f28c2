// The window-system demo: a frame that paints, a dialog with every basic control, message
// boxes. "pm-demo --screenshots DIR" writes DIR/pm-demo-frame.png and DIR/pm-demo-dialog.png
// of the windows as shown, then quits.

#include "demo.h"
#include "os/process.h"
#include "pm/testing.h"

#include <cstring>
#include <string>

namespace {

std::string g_shots;
HWND g_frame = NULLHANDLE;
HWND g_client = NULLHANDLE;

constexpr ULONG kShotTimer = 1;

PFNWP g_clientProc = nullptr;

// Takes the pictures once the windows have been on the screen a moment.
MRESULT ShotProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER && SHORT1FROMMP(mp1) == kShotTimer) {
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kShotTimer);
        pmtest::GrabPng(g_frame, g_shots + "/pm-demo-frame.png");
        pmtest::AnswerDialog([](HWND dlg) {
            pmtest::RunFor(300);
            pmtest::GrabPng(dlg, g_shots + "/pm-demo-dialog.png");
            WinDismissDlg(dlg, DID_CANCEL);
        });
        RunDemoDialog(hwnd);
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        return nullptr;
    }
    return g_clientProc(hwnd, msg, mp1, mp2);
}

} // namespace

int main(int argc, char** argv) {
    InitializeProcess();
    if (argc >= 3 && std::strcmp(argv[1], "--screenshots") == 0) {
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
    RegisterDemoResources();
    g_frame = CreateDemoFrame(hab, &g_client);
    if (g_frame != NULLHANDLE) {
        if (!g_shots.empty()) {
            g_clientProc = WinSubclassWindow(g_client, ShotProc);
            WinStartTimer(hab, g_client, kShotTimer, 700);
        }
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            WinDispatchMsg(hab, &qmsg);
        }
        WinDestroyWindow(g_frame);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
