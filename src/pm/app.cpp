// The anchor block, the message queue, timers, modal loops and the deferred deletion of
// widgets.

#include "os/files.h"
#include "pm/detail/cnr.h"
#include "pm/detail/core.h"
#include "pm/detail/menu.h"
#include "pm/detail/parts.h"
#include "pm/detail/script.h"
#include "pm/detail/state.h"
#include "pm/dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace pm::detail {

State g;

namespace {

// Run by EndAfterFailure just before the process ends; null means there is nothing to run.
void (*g_fatalHandler)() = nullptr;
// Set before the handler is called, so a failure inside it ends the process instead of starting
// the handler again.
bool g_ending = false;

// The second exception of one handling: the program cannot be trusted to go on.
[[noreturn]] void EndAfterFailure(const std::string& text) noexcept {
    std::fprintf(stderr, "corvane: %s\n", text.c_str());
    if (!g_ending && g_fatalHandler != nullptr) {
        g_ending = true;
        try {
            g_fatalHandler();
        } catch (...) {
            std::fprintf(stderr, "corvane: the last save failed as well\n");
        }
    }
    // _Exit runs no destructors or exit handlers and need not write out buffered streams, so they
    // are flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void EnterHandling() noexcept {
    ++g.handlingDepth;
}

void LeaveHandling() noexcept {
    // Only the outermost handling clears the count. With handlings nested two deep, an exception
    // stopped in the inner one still counts when a second escapes in the outer one.
    if (--g.handlingDepth == 0) {
        g.escapes = 0;
    }
}

void StopException(std::exception_ptr error) noexcept {
    std::string text = "An unexpected error occurred.";
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    // The first escape goes on to the message box. A second one before the depth returns to zero,
    // one during the last save, or one without an anchor block for showing a box ends the process.
    // The count is raised before the box opens, so an exception stopped meanwhile already counts
    // as the second.
    if (++g.escapes > 1 || g_ending || g.hab == NULLHANDLE) {
        EndAfterFailure(text);
    }
    try {
        WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), "Error Message", 0,
                      MB_CANCEL | MB_ERROR);
    } catch (...) {
        EndAfterFailure(text);
    }
}
HandleTable<Window, kWindowHandle> g_windows;

namespace {

struct Anchor {};
struct Queue {};
HandleTable<Anchor, kAnchorHandle> g_anchors;
HandleTable<Queue, kQueueHandle> g_queues;

// Registered on the first call and kept in the static, so posting and comparing use the same
// number.
QEvent::Type WakeType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
QEvent::Type FlushType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Whether the event is the user's own keyboard or mouse input.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        return true;
    default:
        return false;
    }
}

// The object through which Qt's loop reaches the message queue. It receives the wake and flush
// events and the ticks of the Qt timers, and WinInitialize also installs it as the application's
// event filter.
class Pump : public QObject {
public:
    // Sees every event before its receiver does: the time of the user's last input.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (IsUserInput(e->type()) && g.clock.isValid()) {
            g.lastInput = static_cast<ULONG>(g.clock.elapsed());
        }
        return QObject::eventFilter(watched, e);
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == WakeType()) {
            // Cleared before dispatching, so that a message posted by a handler can ask for a new
            // wake event.
            g.wakePosted = false;
            // WinGetMsg takes the messages itself once the event loop returns to it.
            if (g.consumers.empty() || g.consumers.back() == 'M') {
                DispatchQueued();
            }
            return true;
        }
        if (e->type() == FlushType()) {
            // Above zero, a handler further up the stack may belong to a buried widget. Nothing is
            // lost by skipping: the RouteScope that brings the depth back to zero posts another
            // flush.
            if (g.routeDepth == 0) {
                FlushGraveyard();
            }
            return true;
        }
        return QObject::event(e);
    }

    void timerEvent(QTimerEvent* e) override {
        for (Timer& t : g.timers) {
            if (t.qtTimer == e->timerId()) {
                // A tick only marks the timer. The WM_TIMER message is made when someone takes it,
                // so three ticks before that still give one message.
                t.pending = true;
                if (g.consumers.empty() || g.consumers.back() == 'M') {
                    DispatchQueued();
                }
                // The handlers just dispatched may have started or stopped timers, which
                // invalidates both t and the loop's iterators, so neither is used again.
                return;
            }
        }
    }
};

// No display to connect to: Qt would end the process instead of letting the call fail.
bool DisplayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::string name = platform != nullptr ? platform : "";
    // Options after a colon are cut off: "xcb:option" becomes "xcb". Without a colon, find gives
    // npos and the whole name stays.
    name = name.substr(0, name.find(':'));
    if (name.empty()) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* x11 = std::getenv("DISPLAY");
        return (wayland != nullptr && *wayland != '\0') || (x11 != nullptr && *x11 != '\0');
    }
    if (name == "xcb") {
        const char* x11 = std::getenv("DISPLAY");
        return x11 != nullptr && *x11 != '\0';
    }
    // A prefix test, so that variants such as "wayland-egl" are checked as well.
    if (name.rfind("wayland", 0) == 0) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return wayland != nullptr && *wayland != '\0';
    }
    // Other platforms, "offscreen" for example, are accepted without looking at the display
    // variables.
    return true;
}

bool Matches(const QMSG& m, HWND filter, ULONG first, ULONG last) {
    // Zero for both ends means no range; otherwise both ends are included.
    if (first != 0 || last != 0) {
        if (m.msg < first || m.msg > last) {
            return false;
        }
    }
    if (filter == NULLHANDLE) {
        return true;
    }
    // Climbs from the message's window through its parents, so a filter on a frame also accepts
    // messages for the windows inside it. The climb stops below the desktop or object window. A
    // message without a window passes no window filter.
    for (HWND h = m.hwnd; h != NULLHANDLE;) {
        if (h == filter) {
            return true;
        }
        const Window* w = FindWindow(h);
        h = w != nullptr && w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT ? w->parent
                                                                                  : NULLHANDLE;
    }
    return false;
}

// Asking the desktop where the pointer is costs a round trip; the last mouse event knows.
void Stamp(QMSG* m) {
    m->time = static_cast<ULONG>(g.clock.isValid() ? g.clock.elapsed() : 0);
    m->ptl = g.lastPointer;
}

} // namespace

RouteScope::~RouteScope() {
    // The flush is posted and not run here, because Qt code further up the stack may still be
    // using the widget whose handler is just ending.
    if (--g.routeDepth == 0 && !g.graveyard.empty() && g.pump != nullptr) {
        QCoreApplication::postEvent(g.pump, new QEvent(FlushType()));
    }
}

bool DesktopActive() {
    return g.hab != NULLHANDLE;
}

HAB AnchorBlock() {
    return g.hab;
}

void PostWake() {
    // One outstanding wake event is enough, since DispatchQueued goes on to the messages posted
    // after it.
    if (!g.wakePosted && g.pump != nullptr) {
        g.wakePosted = true;
        QCoreApplication::postEvent(g.pump, new QEvent(WakeType()));
    }
}

bool TakeMessage(QMSG* qmsg, HWND filter, ULONG first, ULONG last, bool remove) {
    // The oldest matching message wins. Without remove it stays in the queue, and the same call
    // would find it again.
    for (auto it = g.queue.begin(); it != g.queue.end(); ++it) {
        if (Matches(*it, filter, first, last)) {
            *qmsg = *it;
            if (remove) {
                g.queue.erase(it);
            }
            return true;
        }
    }
    // Timers only when nothing else waits, one message per expiry however many there were.
    for (Timer& t : g.timers) {
        if (!t.pending) {
            continue;
        }
        QMSG m{t.hwnd, WM_TIMER, MPFROMSHORT(static_cast<USHORT>(t.id)), MPVOID, 0, {0, 0}};
        if (Matches(m, filter, first, last)) {
            Stamp(&m);
            *qmsg = m;
            if (remove) {
                // Clearing the mark is what removes a timer message, as it never stood in the
                // queue.
                t.pending = false;
            }
            return true;
        }
    }
    return false;
}

void DispatchQueued() {
    // Messages posted while these run are taken in the same pass; WM_QUIT is left for the
    // message loop that ends with it.
    for (int guard = 0; guard < 10000; ++guard) {
        auto it = std::find_if(g.queue.begin(), g.queue.end(),
                               [](const QMSG& m) { return m.msg != WM_QUIT; });
        QMSG m;
        if (it != g.queue.end()) {
            m = *it;
            // Copied out and erased before dispatching, because the handler may post messages or
            // run a nested loop, and either can invalidate the iterator.
            g.queue.erase(it);
        } else {
            auto t = std::find_if(g.timers.begin(), g.timers.end(),
                                  [](const Timer& x) { return x.pending; });
            if (t == g.timers.end()) {
                return;
            }
            // Cleared before the handler runs, so a tick that arrives meanwhile counts as a new
            // one. The message is also built first, since the handler may stop this very timer.
            t->pending = false;
            m = QMSG{t->hwnd, WM_TIMER, MPFROMSHORT(static_cast<USHORT>(t->id)), MPVOID, 0, {0, 0}};
            Stamp(&m);
        }
        WinDispatchMsg(g.hab, &m);
    }
}

void StopTimersOf(HWND hwnd) {
    for (auto it = g.timers.begin(); it != g.timers.end();) {
        if (it->hwnd == hwnd) {
            // The pending mark goes with the entry, so no WM_TIMER for this window can follow.
            if (g.pump != nullptr) {
                g.pump->killTimer(it->qtTimer);
            }
            it = g.timers.erase(it);
        } else {
            ++it;
        }
    }
}

void ForgetQueuedFor(HWND hwnd) {
    // Covers posted messages only; waiting timer messages live in g.timers and are dropped by
    // StopTimersOf.
    std::erase_if(g.queue, [hwnd](const QMSG& m) { return m.hwnd == hwnd; });
}

// --- modal loops ------------------------------------------------------------------------

ModalLoop::ModalLoop(ModalKind kind) : kind_(kind) {}

ModalLoop::~ModalLoop() {
    End();
}

namespace {

// A modal window gets the mouse whoever held it: the holder (a toolbar button under the
// pointer, say, whether or not it belongs to the loop's owner) could neither use nor give up
// the capture while the loop runs, and the loop's own windows would never see a click. It is
// told, and takes the capture again when it wants it.
void TakeCaptureFromHolder() {
    Window* holder = FindWindow(g.capture);
    if (holder == nullptr) {
        return;
    }
    const HWND hwnd = holder->hwnd;
    holder->widget->releaseMouse();
    // Cleared before the holder is told, so that a capture it takes while handling WM_CAPTURELOST
    // is not wiped out afterwards.
    g.capture = NULLHANDLE;
    WinSendMsg(hwnd, WM_CAPTURELOST, MPVOID, MPVOID);
}

} // namespace

void ModalLoop::Run(const std::function<void()>& started) {
    TakeCaptureFromHolder();
    QEventLoop loop;
    loop_ = &loop;
    // 'M' on top lets the pump dispatch queued messages itself, even when this loop was started
    // from inside WinGetMsg, whose 'G' lies below.
    g.consumers.push_back('M');
    ++g.modalDepth;
    if (started) {
        // Runs once Qt is processing events. With the loop as context object, the callback is
        // dropped if the loop is destroyed first.
        QTimer::singleShot(0, &loop, [started] { Guarded(started); });
    }
    // Messages already waiting may have no wake event left, because the pump consumes one without
    // dispatching while WinGetMsg is on top. Without this pass they could sit until something else
    // woke the loop.
    DispatchQueued();
    // quit() does nothing on a loop that is not running yet, so an End called by the dispatch
    // above is seen only through ended_. The test also resumes waiting if exec returns for another
    // reason.
    while (!ended_) {
        loop.exec();
    }
    --g.modalDepth;
    g.consumers.pop_back();
    // The loop is local to this call; a later End must find null and only set the flag.
    loop_ = nullptr;
}

void ModalLoop::End() {
    ended_ = true;
    if (loop_ != nullptr) {
        static_cast<QEventLoop*>(loop_)->quit();
    }
}

namespace {

// Not owned: installing another hook or null just replaces the pointer.
ScriptHook* g_scriptHook = nullptr;

} // namespace

void SetScriptHook(ScriptHook* hook) {
    g_scriptHook = hook;
}

ScriptHook* InstalledScriptHook() {
    return g_scriptHook;
}

int ModalDepth() {
    return g.modalDepth;
}

// --- deferred deletion ------------------------------------------------------------------

void Bury(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    widget->hide();
    // Detached so that the parent's destructor does not delete it too, which would leave a
    // dangling pointer in the graveyard.
    if (widget->parentWidget() != nullptr) {
        widget->setParent(nullptr);
    }
    // With no routed handler on the stack the widget can go at once; otherwise it waits for
    // FlushGraveyard.
    if (g.routeDepth == 0) {
        delete widget;
    } else {
        g.graveyard.push_back(widget);
    }
}

void FlushGraveyard() {
    // The list is swapped out before deleting, since a destructor may bury further widgets and so
    // change g.graveyard. The outer loop repeats until none are added.
    while (!g.graveyard.empty()) {
        std::vector<QWidget*> dead;
        dead.swap(g.graveyard);
        for (QWidget* w : dead) {
            delete w;
        }
    }
}

} // namespace pm::detail

using namespace pm::detail;

// --- anchor block and queue -------------------------------------------------------------

HAB WinInitialize(ULONG) {
    if (g.hab != NULLHANDLE) {
        return NULLHANDLE; // one anchor block per process
    }
    // An application object created by the host is used as it is, provided it is a QApplication.
    // g.ownApp then stays null, and WinTerminate leaves the object alone.
    if (QApplication::instance() == nullptr) {
        if (!DisplayAvailable()) {
            return NULLHANDLE;
        }
        // Static because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static std::string program = ProgramFileName().empty() ? "corvane" : ProgramFileName();
        static char* argv[] = {program.data(), nullptr};
        g.ownApp = new QApplication(argc, argv);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return NULLHANDLE;
    }
    // The message loop ends with WM_QUIT, not because the last visible window was closed.
    QApplication::setQuitOnLastWindowClosed(false);
    g.clock.start();
    g.lastInput = 0;
    g.pump = new Pump;
    QCoreApplication::instance()->installEventFilter(g.pump);
    g.hab = g_anchors.Add(std::make_unique<Anchor>());
    RegisterFrameClass();
    RegisterStaticClass();
    RegisterButtonClass();
    RegisterEntryFieldClass();
    RegisterSpinButtonClass();
    RegisterListBoxClass();
    RegisterMleClass();
    RegisterMenuClass();
    RegisterNotebookClass();
    RegisterContainerClass();
    return g.hab;
}

BOOL WinTerminate(HAB hab) {
    if (hab == NULLHANDLE || hab != g.hab || g_anchors.Find(hab) == nullptr) {
        return FALSE;
    }
    if (g.hmq != NULLHANDLE) {
        WinDestroyMsgQueue(g.hmq);
    }
    // Windows go first, while the pump and QApplication still exist; widgets buried on the way are
    // deleted by the flush below.
    DestroyAllWindows();
    ReleaseDrags();
    EndSessionLockWatch();
    ReleaseClipboard();
    ReleaseAccelTables();
    ReleaseGraphics();
    FlushGraveyard();
    // Objects given to deleteLater normally wait for an event loop. They are deleted here, while
    // the application object is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // WinStartTimer asks only for an anchor block, so timers can exist even where no queue was
    // there to destroy.
    for (Timer& t : g.timers) {
        g.pump->killTimer(t.qtTimer);
    }
    g.timers.clear();
    delete g.pump;
    g.pump = nullptr;
    // Posted events vanish with the pump. A flag left true would make PostWake do nothing after
    // the next WinInitialize.
    g.wakePosted = false;
    g.queue.clear();
    g.desktopWindows.clear();
    g.capture = NULLHANDLE;
    if (ScriptHook* hook = InstalledScriptHook()) {
        hook->Reset();
    }
    g_anchors.Remove(hab);
    g.hab = NULLHANDLE;
    // Last, since widgets must not outlive the QApplication, and only if WinInitialize created it.
    if (g.ownApp != nullptr) {
        delete g.ownApp;
        g.ownApp = nullptr;
    }
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    // One queue per process; WinPostMsg and WinGetMsg refuse to work until it exists.
    if (hab == NULLHANDLE || hab != g.hab || g.hmq != NULLHANDLE) {
        return NULLHANDLE;
    }
    g.hmq = g_queues.Add(std::make_unique<Queue>());
    return g.hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    if (hmq == NULLHANDLE || hmq != g.hmq || g_queues.Find(hmq) == nullptr) {
        return FALSE;
    }
    g.queue.clear();
    for (Timer& t : g.timers) {
        g.pump->killTimer(t.qtTimer);
    }
    g.timers.clear();
    g_queues.Remove(hmq);
    g.hmq = NULLHANDLE;
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    return hwnd == HWND_DESKTOP || FindWindow(hwnd) != nullptr ? g.hab : NULLHANDLE;
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast) {
    if (hab == NULLHANDLE || hab != g.hab || g.hmq == NULLHANDLE || pqmsg == nullptr) {
        return FALSE;
    }
    // Input and painting arrive through Qt's loop; give it a turn now and then even while
    // posted messages keep coming.
    static int busy = 0;
    for (;;) {
        if (g.routeDepth == 0) {
            FlushGraveyard();
        }
        // Up to 63 messages are handed out in a row. The next pass reaches 64, skips the queue,
        // lets Qt process what is waiting without blocking, and starts again from zero.
        if (++busy < 64 && TakeMessage(pqmsg, hwndFilter, msgFirst, msgLast, true)) {
            return pqmsg->msg != WM_QUIT;
        }
        // 'G' on top keeps the pump from dispatching, so queued messages leave through this call
        // and its filter.
        g.consumers.push_back('G');
        if (busy >= 64) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else {
            // Sleeps until an event arrives; the wake event of WinPostMsg is one that ends the
            // wait.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        g.consumers.pop_back();
        busy = 0;
        // Handlers run by Qt may have ended the session or destroyed the queue in the meantime.
        if (g.hab == NULLHANDLE || g.hmq == NULLHANDLE) {
            return FALSE;
        }
    }
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl) {
    if (hab == NULLHANDLE || hab != g.hab || g.hmq == NULLHANDLE || pqmsg == nullptr) {
        return FALSE;
    }
    // Unlike WinGetMsg this neither waits nor gives Qt a turn.
    return TakeMessage(pqmsg, hwndFilter, msgFirst, msgLast, (fl & PM_REMOVE) != 0) ? TRUE : FALSE;
}

MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg) {
    if (hab == NULLHANDLE || hab != g.hab || pqmsg == nullptr) {
        return nullptr;
    }
    MRESULT result = nullptr;
    Guarded([&] { result = WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2); });
    return result;
}

void SetFatalErrorHandler(void (*handler)()) {
    g_fatalHandler = handler;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // A null window is allowed and means a message for the queue itself; any other handle must
    // exist at the time of posting.
    if (g.hmq == NULLHANDLE || (hwnd != NULLHANDLE && FindWindow(hwnd) == nullptr)) {
        return FALSE;
    }
    QMSG m{hwnd, msg, mp1, mp2, 0, {0, 0}};
    // Records the moment and pointer position of the posting; timer messages get theirs when they
    // are taken.
    Stamp(&m);
    g.queue.push_back(m);
    PostWake();
    return TRUE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (hmq == NULLHANDLE || hmq != g.hmq) {
        return FALSE;
    }
    return WinPostMsg(NULLHANDLE, msg, mp1, mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const Window* w = FindWindow(hwnd);
    if (w == nullptr || w->proc == nullptr) {
        return nullptr;
    }
    // Calls the procedure directly, past the queue. The handler may destroy the window, so w is
    // not used afterwards.
    return w->proc(hwnd, msg, mp1, mp2);
}

// --- the user's presence ---------------------------------------------------------------

ULONG WinGetCurrentTime(HAB hab) {
    if (hab == NULLHANDLE || hab != g.hab || !g.clock.isValid()) {
        return 0;
    }
    // Milliseconds since WinInitialize, cut to 32 bits: the value wraps to zero after about 49.7
    // days.
    return static_cast<ULONG>(g.clock.elapsed());
}

ULONG WinQueryInputTime(HAB hab) {
    return hab != NULLHANDLE && hab == g.hab ? g.lastInput : 0;
}

ULONG WinQueryModalLoops(HAB hab) {
    return hab != NULLHANDLE && hab == g.hab ? static_cast<ULONG>(g.modalDepth) : 0;
}

// --- timers -----------------------------------------------------------------------------

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    if (hab == NULLHANDLE || hab != g.hab || g.pump == nullptr) {
        return 0;
    }
    if (hwnd != NULLHANDLE && FindWindow(hwnd) == nullptr) {
        return 0;
    }
    if (hwnd == NULLHANDLE) {
        // Without a window the caller's number is ignored, and only the returned one can stop the
        // timer.
        idTimer = g.nextFreeTimer++;
    }
    // Qt takes a signed int. 0xFFFFFFFF becomes 2147483647 here instead of a negative interval.
    const int interval = static_cast<int>(std::min<ULONG>(dtTimeout, 0x7FFFFFFF));
    // The same window and number restart the existing timer. A waiting tick is dropped, so the
    // next message comes a full interval from now.
    for (Timer& t : g.timers) {
        if (t.hwnd == hwnd && t.id == idTimer) {
            g.pump->killTimer(t.qtTimer);
            t.qtTimer = g.pump->startTimer(interval);
            t.pending = false;
            return idTimer;
        }
    }
    Timer t;
    t.hwnd = hwnd;
    t.id = idTimer;
    t.qtTimer = g.pump->startTimer(interval);
    // Qt returns 0 when it cannot start a timer; nothing is recorded then.
    if (t.qtTimer == 0) {
        return 0;
    }
    g.timers.push_back(t);
    return idTimer;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer) {
    if (hab == NULLHANDLE || hab != g.hab) {
        return FALSE;
    }
    for (auto it = g.timers.begin(); it != g.timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == idTimer) {
            // A stopped timer's pending message goes too: it must not arrive afterwards.
            g.pump->killTimer(it->qtTimer);
            g.timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}
