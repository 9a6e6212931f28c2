#pragma once

// The window system's inside: what src/pm's sources and its own tests share, never the
// application. Each window is a Window record in a handle table, backed by one QWidget that
// is also a WindowLink. Qt events reaching the widget become PM messages sent through the
// window's procedure chain; a built-in control's own procedure lets Qt's class handle the
// event (RunQtBase), so a subclass that swallows a message swallows the Qt behaviour too.

#include "pm/detail/handles.h"
#include "pm/frame.h"
#include "pm/win.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QImage;

class QKeyEvent;

namespace pm::detail {

struct Window;

// Where Qt's events and queued messages enter the window procedures, an exception a procedure
// raises stops: it must not unwind through Qt's event loop. The first within one handling (the
// outermost entry and everything it runs, modal loops included) is shown in an "Error Message"
// box and the program goes on; a second one ends the program, after the application's last
// chance (SetFatalErrorHandler).
void EnterHandling() noexcept;
void LeaveHandling() noexcept;
void StopException(std::exception_ptr error) noexcept;

// Runs `body` behind that boundary; false when an exception was stopped.
template <class Body>
bool Guarded(Body&& body) noexcept {
    EnterHandling();
    bool completed = true;
    try {
        body();
    } catch (...) {
        completed = false;
        StopException(std::current_exception());
    }
    LeaveHandling();
    return completed;
}

// Links a widget to its window. Every widget that backs a window implements it.
class WindowLink {
public:
    virtual ~WindowLink() = default;
    virtual QWidget* AsWidget() = 0;
    // The Qt class's own handling of an event of the widget (or of its viewport).
    virtual bool RunBase(QEvent* event) = 0;
    virtual bool RunViewportBase(QEvent* event) { return RunBase(event); }
    HWND hwnd = NULLHANDLE;
};

// Routes the events of a widget through its window's procedures. Returns false for events
// that are not routed (the caller then runs Qt's handling), else true with *result set.
// A widget inside a window's widget may be a part of that window (its link's hwnd is the
// window's): its input and focus then go through the window's procedures, with Qt's handling
// of the part behind RunQtBase, while it paints and sizes as its Qt class does.
bool RouteEvent(WindowLink* link, QEvent* event, bool* result);
bool RouteViewportEvent(WindowLink* link, QWidget* viewport, QEvent* event, bool* result);

template <class Base>
class Routed : public Base, public WindowLink {
public:
    using Base::Base;
    QWidget* AsWidget() override { return this; }
    bool RunBase(QEvent* event) override { return Base::event(event); }

protected:
    bool event(QEvent* event) override {
        bool result = false;
        bool routed = true;
        if (!Guarded([&] { routed = RouteEvent(this, event, &result); })) {
            return true;
        }
        return routed ? result : Base::event(event);
    }
};

// The same for the model/view and text classes, whose input arrives at their viewport.
template <class Base>
class RoutedScrollArea : public Routed<Base> {
public:
    using Routed<Base>::Routed;
    bool RunViewportBase(QEvent* event) override { return Base::viewportEvent(event); }

protected:
    bool viewportEvent(QEvent* event) override {
        bool result = false;
        bool routed = true;
        if (!Guarded(
                [&] { routed = RouteViewportEvent(this, this->viewport(), event, &result); })) {
            return true;
        }
        return routed ? result : Base::viewportEvent(event);
    }
};

using WidgetFactory = WindowLink* (*)(Window& window, QWidget* parent, const CREATESTRUCT& cs);

struct ClassInfo {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
    WidgetFactory factory = nullptr; // null: a plain window painted by its procedure
    bool builtin = false;
};

struct Window {
    HWND hwnd = NULLHANDLE;
    const ClassInfo* cls = nullptr;
    PFNWP proc = nullptr;
    HWND parent = HWND_DESKTOP; // HWND_DESKTOP, HWND_OBJECT or a window
    HWND owner = NULLHANDLE;
    ULONG id = 0;
    ULONG style = 0;
    QWidget* widget = nullptr; // owned; deleted when the window is destroyed
    WindowLink* link = nullptr;
    std::vector<ULONG_PTR> words;
    std::string text; // for windows whose widget keeps no text of its own
    std::map<ULONG, std::vector<unsigned char>> presParams;
    LONG cx = 0; // the size the procedures know (WM_SIZE has told them)
    LONG cy = 0;
    bool destroying = false;
    bool shown = false;              // the widget is shown (top-levels wait for a size)
    std::unique_ptr<QImage> overlay; // what WinGetPS drew since the last paint
    HPOINTER pointer = NULLHANDLE;   // set by WinSetPointer while the mouse is over it
    ULONG frameFlags = 0;            // FCF_* of a frame
    HWND focusSave = NULLHANDLE;
    LHANDLE accel = NULLHANDLE; // the accelerator table of a frame
};

extern HandleTable<Window, kWindowHandle> g_windows;

inline Window* FindWindow(HWND hwnd) {
    return g_windows.Find(hwnd);
}
Window* WindowOfWidget(const QWidget* widget);
// The nearest window at or above the widget.
Window* WindowAtOrAbove(const QWidget* widget);

void RegisterBuiltinClass(const char* name, PFNWP proc, ULONG style, ULONG cbWindowData,
                          WidgetFactory factory);
const ClassInfo* FindClass(const char* name);
// The built-in classes, registered by WinInitialize. Each control's source adds its own.
void RegisterFrameClass();
void RegisterStaticClass();
void RegisterButtonClass();
void RegisterEntryFieldClass();
void RegisterSpinButtonClass();
void RegisterListBoxClass();
void RegisterMleClass();

// --- the desktop, the queue, modal loops -------------------------------------------------

struct Timer {
    HWND hwnd = NULLHANDLE;
    ULONG id = 0;
    int qtTimer = 0;
    bool pending = false;
};

bool DesktopActive();
HAB AnchorBlock();
// Queued work for modal loops and idle runs: posted messages (not WM_QUIT) and timers.
void DispatchQueued();
// Takes the first queued message that matches, posted ones before timers.
bool TakeMessage(QMSG* qmsg, HWND filter, ULONG first, ULONG last, bool remove);
void StopTimersOf(HWND hwnd);
void ForgetQueuedFor(HWND hwnd);

enum class ModalKind { MessageBox, Dialog, FileDialog, Track, Menu };

// A nested loop of its own; posted messages and timers are dispatched while it runs.
class ModalLoop {
public:
    explicit ModalLoop(ModalKind kind);
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;
    // Runs until End. `started` runs once the loop is running (a test driver's answer).
    void Run(const std::function<void()>& started);
    void End();
    bool Ended() const { return ended_; }
    ModalKind Kind() const { return kind_; }

private:
    ModalKind kind_;
    bool ended_ = false;
    void* loop_ = nullptr; // the QEventLoop while Run runs
};
int ModalDepth();

// Widgets of destroyed windows wait here until no event of theirs is being handled.
void Bury(QWidget* widget);
void FlushGraveyard();

// --- routing helpers for the built-in controls -----------------------------------------

// The Qt class's handling of the event behind (hwnd, msg) when it is the one being routed,
// or of an event made from the parameters (keys and mouse) when the message was sent by a
// program. Gives whether Qt accepted it.
bool RunQtBase(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Sends the message with the Qt event as its source, so that the control's own procedure can
// hand the event to Qt (RunQtBase). *baseCalled tells whether it did.
MRESULT SendWithEvent(Window& w, ULONG msg, MPARAM mp1, MPARAM mp2, QEvent* e, bool viewport,
                      bool* baseCalled);
// The Qt event being routed to this window as this message, or null.
QEvent* CurrentEvent(HWND hwnd, ULONG msg);

// Keys go through these before they become WM_CHAR (the accelerator tables use it); a
// filter that returns true has consumed the key.
using KeyFilter = bool (*)(HWND focus, MPARAM mp1, MPARAM mp2);
void AddKeyFilter(KeyFilter filter);
void RemoveKeyFilter(KeyFilter filter);
// The Qt key event the filters are looking at (for what a WM_CHAR does not tell, such as the
// context-menu key apart from F10), or null outside the filters.
const QKeyEvent* FilteredKeyEvent();
// Asked (without acting) before Qt's own shortcuts see a key: a claim that returns true
// keeps the key from them, so that the key filters get it.
void AddKeyClaim(KeyFilter claim);
// Called after a frame and its client exist, for the frame controls other modules make
// (FCF_MENU, FCF_ACCELTABLE).
using FrameControlHook = void (*)(HWND frame, ULONG frameFlags, HMODULE hmod, ULONG idResources);
void AddFrameControlHook(FrameControlHook hook);
void RemoveFrameControlHook(FrameControlHook hook);
const std::vector<FrameControlHook>& FrameControlHooks();

// --- geometry ----------------------------------------------------------------------------

QRect ScreenRect();
LONG ScreenHeight();
// Where the inside of a widget starts in Qt's global coordinates (hidden windows included).
QPoint GlobalTopLeft(const QWidget* widget);
// The pointer's position in Qt's global coordinates (a test driver's, once it moved it).
QPoint PointerGlobal();
// The height of what the window's children are placed in.
LONG InnerHeight(HWND parent);
// PM position (x, y from the parent's lower left) of a window.
void QueryPosition(const Window& window, LONG* x, LONG* y, LONG* cx, LONG* cy);
// The desktop coordinates of the window's lower-left corner.
POINTL DesktopOrigin(HWND hwnd);
// A pixel of the window in Qt's local coordinates, and back.
QPoint ToQtPoint(const Window& window, LONG x, LONG y);
POINTL FromQtPoint(const Window& window, const QPoint& local);
QRect ToQtRect(LONG height, const RECTL& rcl);
RECTL FromQtRect(LONG height, const QRect& rect);
// Moves the children of a window that changed height so that they keep their distance from
// its bottom edge, then tells the procedures (WM_SIZE) when the size changed.
void SizeChanged(Window& window);
// Shows or hides the widget following WS_VISIBLE (top-levels wait for a non-zero size).
void SyncVisibility(Window& window);

// The windows whose parent is hwnd (HWND_DESKTOP included), top of the z-order first.
std::vector<HWND> ChildrenOf(HWND hwnd);
// Top-level windows in creation order.
const std::vector<HWND>& DesktopWindows();

void ApplyPresParams(Window& window);

// A test may replace the character set used for text crossing into Qt.
void SetCharsetOverride(const char* charset);

} // namespace pm::detail
