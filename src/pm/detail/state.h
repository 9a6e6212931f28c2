#pragma once

// The desktop's state while an anchor block exists (one per process, on its thread).

#include "pm/detail/core.h"

#include <QElapsedTimer>
#include <deque>
#include <vector>

class QApplication;
class QObject;

namespace pm::detail {

struct State {
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    QApplication* ownApp = nullptr; // created by WinInitialize, deleted by WinTerminate
    QObject* pump = nullptr;        // wakes the loop for posted messages, runs the timers
    bool wakePosted = false;
    std::deque<QMSG> queue;
    std::vector<Timer> timers;
    ULONG nextFreeTimer = 0x7F00;
    // What consumes queued messages now: 'G' WinGetMsg waiting, 'M' a modal loop.
    std::vector<char> consumers;
    std::vector<QWidget*> graveyard;
    int routeDepth = 0;
    std::vector<HWND> desktopWindows;
    HWND capture = NULLHANDLE;
    // The top-level window last activated, for the time until the desktop confirms it.
    HWND lastActive = NULLHANDLE;
    // Where the last mouse event happened (desktop coordinates), for the messages' stamps.
    POINTL lastPointer{0, 0};
    // The message clock at the last keyboard or mouse input.
    ULONG lastInput = 0;
    QElapsedTimer clock;
    int modalDepth = 0;
    // Entries into the window procedures now running, and the exceptions stopped since the
    // outermost began.
    int handlingDepth = 0;
    int escapes = 0;
};

extern State g;

// Counts a stretch of code that runs on behalf of a widget's event or signal, so that
// widgets destroyed meanwhile are deleted only afterwards.
class RouteScope {
public:
    RouteScope() { ++g.routeDepth; }
    ~RouteScope();
    RouteScope(const RouteScope&) = delete;
    RouteScope& operator=(const RouteScope&) = delete;
};

void PostWake();
void DestroyAllWindows();
void ReleaseGraphics(); // pointers, bitmaps and presentation spaces, at WinTerminate
void ReleaseClipboard();
void ReleaseDrags();
void EndSessionLockWatch();

} // namespace pm::detail
