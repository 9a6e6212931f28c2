// Qt events become messages: input, painting, sizes, focus, activation, closing and drops
// pass through the window's procedure chain.

#include "pm/detail/core.h"
#include "pm/detail/input.h"
#include "pm/detail/paint.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace pm::detail {

namespace {

// Turns Qt events into window messages and lets the procedures call back into Qt's own handling.
// RouteEvent and RouteViewportEvent choose by event type; mouse, key and context menu events go
// through Dispatch, which keeps the event in a record on g_context while its message is being
// sent. A procedure that wants the default behaviour reaches RunQtBase, which finds that record
// and runs Qt's handler on the original event. Sizes, moves, focus and activation take the other
// order in Notify: Qt first, then the message. Windows can be destroyed during either step, so
// later code looks them up again by HWND.
struct EventContext {
    HWND hwnd;
    ULONG msg;
    QEvent* event;
    WindowLink* link;
    bool viewport;
    // Set once Qt's handler has been started for this event, so that it does not run twice.
    bool baseCalled;
    bool baseResult;
    // The record of the send that was under way when this one began, null at the outermost.
    EventContext* outer;
};

// The innermost record. The records live in Dispatch's stack frames, so a pointer to one must not
// be kept past the send.
EventContext* g_context = nullptr;

std::vector<KeyFilter>& KeyFilters() {
    static std::vector<KeyFilter> filters;
    return filters;
}

const QKeyEvent* g_filteredKey = nullptr;

// The key event a filter looks at, for as long as it does.
class FilteredKey {
public:
    // Keeps the outer event, so a filter that sets off another key event gets its own back
    // afterwards.
    explicit FilteredKey(const QKeyEvent* e) : outer_(g_filteredKey) { g_filteredKey = e; }
    ~FilteredKey() { g_filteredKey = outer_; }
    FilteredKey(const FilteredKey&) = delete;
    FilteredKey& operator=(const FilteredKey&) = delete;

private:
    const QKeyEvent* outer_;
};

std::vector<KeyFilter>& KeyClaims() {
    static std::vector<KeyFilter> claims;
    return claims;
}

// A point of the widget an event arrived at, in the window's widget.
QPoint ToWindow(const Window& w, WindowLink* link, QPoint local) {
    // A part must lie inside the window's widget, since mapTo works towards an ancestor.
    QWidget* source = link->AsWidget();
    return source == w.widget ? local : source->mapTo(w.widget, local);
}

std::vector<FrameControlHook>& Hooks() {
    static std::vector<FrameControlHook> hooks;
    return hooks;
}

// link is the widget the event arrived at: the window's own, or a part of the window that
// routes its input through it (the views inside a container).
MRESULT Dispatch(Window& w, WindowLink* link, ULONG msg, MPARAM mp1, MPARAM mp2, QEvent* e,
                 bool viewport, bool* baseCalled, bool* baseResult) {
    EventContext ctx{w.hwnd, msg, e, link, viewport, false, false, g_context};
    // Restored however the procedures return, an exception included.
    struct Restore {
        EventContext& ctx;
        ~Restore() { g_context = ctx.outer; }
    } restore{ctx};
    g_context = &ctx;
    RouteScope scope;
    MRESULT r = WinSendMsg(w.hwnd, msg, mp1, mp2);
    *baseCalled = ctx.baseCalled;
    *baseResult = ctx.baseResult;
    return r;
}

USHORT ShiftState(Qt::KeyboardModifiers mods) {
    USHORT kc = 0;
    if ((mods & Qt::ShiftModifier) != 0) {
        kc |= KC_SHIFT;
    }
    if ((mods & Qt::ControlModifier) != 0) {
        kc |= KC_CTRL;
    }
    if ((mods & Qt::AltModifier) != 0) {
        kc |= KC_ALT;
    }
    return kc;
}

ULONG MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    // Each button has three messages in a row, down, up and double click, so a right release is
    // WM_BUTTON1UP + 3. Right counts as button 2 and middle as button 3.
    const ULONG n = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : 2;
    switch (type) {
    case QEvent::MouseButtonPress:
        return WM_BUTTON1DOWN + 3 * n;
    case QEvent::MouseButtonRelease:
        return WM_BUTTON1UP + 3 * n;
    case QEvent::MouseButtonDblClick:
        return WM_BUTTON1DBLCLK + 3 * n;
    default:
        return WM_MOUSEMOVE;
    }
}

bool RouteMouse(Window& w, WindowLink* link, QMouseEvent* e, QPoint local, bool viewport,
                bool* result) {
    // Extra buttons have no message and go unrouted. A move is exempt from the test, as its
    // button() is NoButton.
    if (e->type() != QEvent::MouseMove && e->button() != Qt::LeftButton &&
        e->button() != Qt::RightButton && e->button() != Qt::MiddleButton) {
        return false;
    }
    const POINTL pt = FromQtPoint(w, local);
    const POINTL origin = DesktopOrigin(w.hwnd);
    // Set before the send so that the procedures see the current point: origin (100, 200) and pt
    // (5, 7) give (105, 207).
    g.lastPointer = POINTL{origin.x + pt.x, origin.y + pt.y};
    const ULONG msg = MouseMessage(e->type(), e->button());
    bool called = false;
    bool base = false;
    // A drag outside the window can give negative values: -3 travels as 65533, and a cast to SHORT
    // brings it back.
    Dispatch(w, link, msg, MPFROM2SHORT(static_cast<USHORT>(pt.x), static_cast<USHORT>(pt.y)),
             MPFROM2SHORT(HT_NORMAL, ShiftState(e->modifiers())), e, viewport, &called, &base);
    // The procedures decided; Qt must not hand the event on to the parent widget.
    e->accept();
    *result = true;
    return true;
}

bool RouteKey(Window& w, WindowLink* link, QKeyEvent* e, bool* result) {
    MPARAM mp1;
    MPARAM mp2;
    if (!KeyToMessage(*e, &mp1, &mp2)) {
        return false;
    }
    // Copied because a filter may destroy the window and leave w dangling.
    const HWND hwnd = w.hwnd;
    // Only presses are filtered, in the order of registration; the first filter to return true
    // uses up the key and no WM_CHAR is sent.
    if (e->type() == QEvent::KeyPress) {
        for (KeyFilter f : KeyFilters()) {
            RouteScope scope;
            const FilteredKey filtered(e);
            if (f(hwnd, mp1, mp2)) {
                e->accept();
                *result = true;
                return true;
            }
        }
        // A filter can return false and still have destroyed the window; the key then ends here.
        if (FindWindow(hwnd) == nullptr) {
            *result = true;
            return true;
        }
    }
    bool called = false;
    bool base = false;
    Dispatch(w, link, WM_CHAR, mp1, mp2, e, false, &called, &base);
    e->accept();
    *result = true;
    return true;
}

// Runs Qt's handling first, then tells the procedures.
bool Notify(Window& w, WindowLink* link, QEvent* e, bool* result) {
    const HWND hwnd = w.hwnd;
    {
        RouteScope scope;
        *result = link->RunBase(e);
    }
    // Qt's handler may have destroyed the window, so w must not be used from here on.
    Window* again = FindWindow(hwnd);
    if (again == nullptr) {
        return true;
    }
    RouteScope scope;
    switch (e->type()) {
    case QEvent::Resize:
        SizeChanged(*again);
        break;
    case QEvent::Move:
        if (again->parent == HWND_DESKTOP) {
            WinSendMsg(hwnd, WM_MOVE, MPVOID, MPVOID);
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const bool gaining = e->type() == QEvent::FocusIn;
        WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(NULLHANDLE), MPFROMLONG(gaining ? TRUE : FALSE));
        break;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
        // Qt hands activation down to child widgets as well; only the top-level window reports it.
        if (!again->widget->isWindow()) {
            break;
        }
        const bool active = e->type() == QEvent::WindowActivate;
        if (active) {
            // Left alone on deactivation here, so it goes on naming the window that was active
            // last.
            g.lastActive = hwnd;
        }
        WinSendMsg(hwnd, WM_ACTIVATE, MPFROMLONG(active ? TRUE : FALSE), MPFROMHWND(hwnd));
        if (active && FindWindow(hwnd) != nullptr) {
            // The window manager brought it to the top: let the procedures arrange what
            // must stay in front of it.
            SWP swp{SWP_ZORDER | SWP_ACTIVATE, 0, 0, 0, 0, HWND_TOP, hwnd};
            WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), MPVOID);
        }
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace

void AddKeyFilter(KeyFilter filter) {
    // A filter that is already listed is not added again, or it would see each key twice.
    for (KeyFilter f : KeyFilters()) {
        if (f == filter) {
            return;
        }
    }
    KeyFilters().push_back(filter);
}

void AddFrameControlHook(FrameControlHook hook) {
    for (FrameControlHook h : Hooks()) {
        if (h == hook) {
            return;
        }
    }
    Hooks().push_back(hook);
}

void RemoveFrameControlHook(FrameControlHook hook) {
    std::erase(Hooks(), hook);
}

void RemoveKeyFilter(KeyFilter filter) {
    std::erase(KeyFilters(), filter);
}

// Null except while RouteKey is calling a filter.
const QKeyEvent* FilteredKeyEvent() {
    return g_filteredKey;
}

// Claims are asked in RouteEvent at ShortcutOverride, ahead of the key press that filters see.
void AddKeyClaim(KeyFilter claim) {
    if (std::find(KeyClaims().begin(), KeyClaims().end(), claim) == KeyClaims().end()) {
        KeyClaims().push_back(claim);
    }
}

const std::vector<FrameControlHook>& FrameControlHooks() {
    return Hooks();
}

MRESULT SendWithEvent(Window& w, ULONG msg, MPARAM mp1, MPARAM mp2, QEvent* e, bool viewport,
                      bool* baseCalled) {
    bool base = false;
    return Dispatch(w, w.link, msg, mp1, mp2, e, viewport, baseCalled, &base);
}

QEvent* CurrentEvent(HWND hwnd, ULONG msg) {
    for (EventContext* c = g_context; c != nullptr; c = c->outer) {
        if (c->hwnd == hwnd && c->msg == msg) {
            // Once Qt's handler has been started the event counts as spent. The search ends at the
            // innermost match even then, and does not go on to outer records.
            return c->baseCalled ? nullptr : c->event;
        }
    }
    return nullptr;
}

HWND MouseMoveTarget() {
    for (EventContext* c = g_context; c != nullptr; c = c->outer) {
        if (c->msg == WM_MOUSEMOVE) {
            return c->hwnd;
        }
    }
    return NULLHANDLE;
}

bool RunQtBase(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    for (EventContext* c = g_context; c != nullptr; c = c->outer) {
        if (c->hwnd == hwnd && c->msg == msg && !c->baseCalled) {
            // Set before the call, so a nested request for the same message during the handler
            // cannot run this event again.
            c->baseCalled = true;
            c->baseResult =
                c->viewport ? c->link->RunViewportBase(c->event) : c->link->RunBase(c->event);
            // The caller learns whether Qt accepted the event; the handler's own return value goes
            // to baseResult for Dispatch.
            return c->event->isAccepted();
        }
    }
    // Sent by a program: make the Qt event the message stands for.
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (msg == WM_CHAR) {
        std::unique_ptr<QKeyEvent> e = MessageToKey(mp1, mp2);
        if (!e) {
            return false;
        }
        w->link->RunBase(e.get());
        return e->isAccepted();
    }
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        const QPoint local = ToQtPoint(*w, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                       static_cast<SHORT>(SHORT2FROMMP(mp1)));
        QEvent::Type type = QEvent::MouseMove;
        Qt::MouseButton button = Qt::NoButton;
        if (msg != WM_MOUSEMOVE) {
            // Undoes MouseMessage: WM_BUTTON1DOWN + 4 gives n = 1 and kind = 1, a right release.
            const ULONG n = (msg - WM_BUTTON1DOWN) / 3;
            const ULONG kind = (msg - WM_BUTTON1DOWN) % 3;
            button = n == 0 ? Qt::LeftButton : n == 1 ? Qt::RightButton : Qt::MiddleButton;
            type = kind == 0   ? QEvent::MouseButtonPress
                   : kind == 1 ? QEvent::MouseButtonRelease
                               : QEvent::MouseButtonDblClick;
        }
        // Qt's buttons() is the state after the event, so a release no longer contains its button
        // and a press does.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                ? Qt::NoButton
                : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(local), QPointF(w->widget->mapToGlobal(local)), button, buttons,
                      ModifiersFromShiftState(SHORT2FROMMP(mp2)));
        // Goes straight to Qt's handler and not through RouteEvent, so the procedures are not sent
        // the message a second time.
        w->link->RunBase(&e);
        return e.isAccepted();
    }
    if (msg == WM_PAINT) {
        // Only asks for a repaint; the paint event arrives later and takes the RoutePaint path.
        w->widget->update();
        return true;
    }
    return false;
}

bool RouteDrag(Window& w, QDropEvent* e, QPoint local, bool viewport);

// Input of any kind: a disabled window (or one in a disabled window) receives none.
bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// What a part of a window (a view inside a container) routes through the window: input and
// focus, drops aside. It paints, sizes and closes as its Qt class does.
bool IsPartEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return false;
    case QEvent::ShortcutOverride:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        return true;
    default:
        return IsInput(type);
    }
}

// False leaves the event unrouted; true means it is dealt with, with *result as its outcome.
bool RouteEvent(WindowLink* link, QEvent* e, bool* result) {
    Window* w = FindWindow(link->hwnd);
    if (w == nullptr || w->destroying) {
        return false;
    }
    // Reported as handled so that the disabled window does not act on it, but ignored so that Qt
    // can offer it to the parent.
    if (IsInput(e->type()) && !w->widget->isEnabled()) {
        e->ignore();
        *result = true;
        return true;
    }
    if (link->AsWidget() != w->widget && !IsPartEvent(e->type())) {
        return false;
    }
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        // A key that an accelerator table takes reaches it before Qt's own shortcuts (the
        // menu bar's mnemonics) can.
        MPARAM mp1;
        MPARAM mp2;
        if (!KeyToMessage(*static_cast<QKeyEvent*>(e), &mp1, &mp2)) {
            return false;
        }
        // Accepting the override makes Qt deliver the key as an ordinary press instead of a
        // shortcut, and RouteKey then gets it. No message is sent at this stage.
        for (KeyFilter claim : KeyClaims()) {
            if (claim(w->hwnd, mp1, mp2)) {
                e->accept();
                *result = true;
                return true;
            }
        }
        return false;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        return RouteMouse(*w, link, me, ToWindow(*w, link, me->position().toPoint()), false,
                          result);
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return RouteKey(*w, link, static_cast<QKeyEvent*>(e), result);
    case QEvent::Paint: {
        bool called = false;
        RoutePaint(*w, static_cast<QPaintEvent*>(e), &called);
        *result = true;
        return true;
    }
    case QEvent::Close:
        // Closing a window of the desktop is the procedures' decision: the window manager's
        // close button asks. Popups (menus) close as Qt closes them.
        if (w->parent != HWND_DESKTOP) {
            return false;
        }
        // Ignoring the close keeps Qt from hiding the window; whether it goes away is left to
        // whoever answers WM_CLOSE.
        e->ignore();
        {
            RouteScope scope;
            WinSendMsg(w->hwnd, WM_CLOSE, MPVOID, MPVOID);
        }
        *result = true;
        return true;
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        const POINTL pt = FromQtPoint(*w, ToWindow(*w, link, ce->pos()));
        bool called = false;
        bool base = false;
        // The second short of mp2 is TRUE when the keyboard and not the mouse asked for the menu.
        Dispatch(*w, link, WM_CONTEXTMENU,
                 MPFROM2SHORT(static_cast<USHORT>(pt.x), static_cast<USHORT>(pt.y)),
                 MPFROM2SHORT(0, ce->reason() == QContextMenuEvent::Keyboard ? TRUE : FALSE), e,
                 false, &called, &base);
        e->accept();
        *result = true;
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        RouteDrag(*w, de, de->position().toPoint(), false);
        *result = true;
        return true;
    }
    case QEvent::DragLeave:
        // A null event stands for leaving; there is no drop event or point to pass.
        RouteDrag(*w, nullptr, QPoint(), false);
        *result = true;
        return true;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        return Notify(*w, link, e, result);
    default:
        return false;
    }
}

// Routes mouse input and drops that arrive at a viewport inside the window; other events are left
// to Qt while the window is enabled. Points are mapped to the window's widget first.
bool RouteViewportEvent(WindowLink* link, QWidget* viewport, QEvent* e, bool* result) {
    Window* w = FindWindow(link->hwnd);
    if (w == nullptr || w->destroying) {
        return false;
    }
    if (IsInput(e->type()) && !w->widget->isEnabled()) {
        e->ignore();
        *result = true;
        return true;
    }
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        // The true marks the event as the viewport's, which makes RunQtBase choose
        // RunViewportBase.
        return RouteMouse(*w, link, me, viewport->mapTo(w->widget, me->position().toPoint()), true,
                          result);
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        RouteDrag(*w, de, viewport->mapTo(w->widget, de->position().toPoint()), true);
        *result = true;
        return true;
    }
    case QEvent::DragLeave:
        RouteDrag(*w, nullptr, QPoint(), true);
        *result = true;
        return true;
    default:
        return false;
    }
}

} // namespace pm::detail
