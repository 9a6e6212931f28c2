// Window classes, creation and destruction, the window tree, window words, texts, positions
// and visibility.

#include "pm/detail/core.h"
#include "pm/detail/paint.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <map>

namespace pm::detail {

namespace {

// The map is built on the first call, so a class can be registered whatever the order of static
// initialisation. std::map keeps its nodes in place, which lets each window hold a plain pointer
// to its ClassInfo while more classes are added.
std::map<std::string, ClassInfo>& Classes() {
    static std::map<std::string, ClassInfo> classes;
    return classes;
}

// Handles copied when the enumeration begins, with the index of the next one to hand out. Windows
// may come and go between calls without disturbing the position.
struct Enumeration {
    std::vector<HWND> windows;
    std::size_t next = 0;
};
HandleTable<Enumeration, kEnumHandle> g_enums;

// Used by WinCreateWindow when a class has no factory, as with the classes programs register
// through WinRegisterClass.
WindowLink* MakePlainWidget(Window&, QWidget* parent, const CREATESTRUCT&) {
    return new Routed<QWidget>(parent);
}

} // namespace

// From the geometry the window system set, so that it holds for hidden windows too.
QPoint GlobalTopLeft(const QWidget* widget) {
    // Child offsets are added up to the nearest Qt window. There geometry() is used rather than
    // pos(), because pos() would include the window frame and shift the result by the title bar
    // and border.
    QPoint p(0, 0);
    while (widget != nullptr && !widget->isWindow()) {
        p += widget->pos();
        widget = widget->parentWidget();
    }
    if (widget != nullptr) {
        p += widget->geometry().topLeft();
    }
    return p;
}

namespace {

void UnlinkFromDesktop(HWND hwnd) {
    std::erase(g.desktopWindows, hwnd);
}

// Destroys the window's record and those of its children; the widgets go with the root's.
void DestroyRecords(HWND hwnd, bool root) {
    // A second call for a window already on its way out stops here, so a procedure that destroys
    // its own window while handling WM_DESTROY does not start the work again.
    Window* w = FindWindow(hwnd);
    if (w == nullptr || w->destroying) {
        return;
    }
    // Set before any message goes out, since the calls below can run program code that comes back
    // here.
    w->destroying = true;
    // Capture is given up while the record can still be found; WinSetCapture needs it to reach the
    // widget holding the mouse.
    if (g.capture == hwnd) {
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    }
    // The parent hears of its end before its children do, so its procedure can still reach them.
    // ChildrenOf then returns a copy, which stays valid while the recursion removes the records it
    // names.
    WinSendMsg(hwnd, WM_DESTROY, MPVOID, MPVOID);
    for (HWND child : ChildrenOf(hwnd)) {
        DestroyRecords(child, false);
    }
    StopTimersOf(hwnd);
    ForgetQueuedFor(hwnd);
    ReleaseSpacesOf(hwnd);
    UnlinkFromDesktop(hwnd);
    // Removing the record hands over its ownership. It lives until this function returns, so the
    // link and widget can still be read below.
    std::unique_ptr<Window> record = g_windows.Remove(hwnd);
    if (!record) {
        return;
    }
    // The widget can outlive the record. Without its handle, WindowOfWidget no longer ties it to a
    // window.
    if (record->link != nullptr) {
        record->link->hwnd = NULLHANDLE;
    }
    QWidget* widget = record->widget;
    // Ordinary child widgets are owned by their Qt parent and go with it. Only the root's widget,
    // and a descendant's that is a Qt window itself, is handed over here.
    if (root || (widget != nullptr && widget->isWindow())) {
        Bury(widget);
    }
}

// The desktop and object parents have no widget to sit in, so windows under them are created
// without a Qt parent.
QWidget* ParentWidget(HWND parent) {
    if (parent == HWND_DESKTOP || parent == HWND_OBJECT) {
        return nullptr;
    }
    const Window* p = FindWindow(parent);
    return p != nullptr ? p->widget : nullptr;
}

bool IsTopLevel(const Window& w) {
    return w.parent == HWND_DESKTOP || w.parent == HWND_OBJECT;
}

// Takes a position measured from the bottom left, as the Win calls use, and turns it into Qt's
// top-left geometry. QueryPosition is the inverse, so the two must change together.
void PlaceWidget(Window& w, LONG x, LONG y, LONG cx, LONG cy) {
    cx = std::max<LONG>(cx, 0);
    cy = std::max<LONG>(cy, 0);
    if (IsTopLevel(w)) {
        // A window the user may not resize still takes the sizes the program gives it.
        const bool fixed = w.widget->minimumSize() == w.widget->maximumSize();
        // Equal minimum and maximum sizes mark a fixed window. Qt would clamp the new geometry to
        // those limits, so they are lifted first and set again at the new size afterwards.
        if (fixed) {
            w.widget->setMinimumSize(0, 0);
            w.widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        const QRect screen = ScreenRect();
        // The top edge is the screen height less y and the window's own height. On a screen 768
        // high that starts at 0, y 100 and cy 200 give a Qt top of 468.
        w.widget->setGeometry(screen.x() + x, screen.y() + screen.height() - y - cy, cx, cy);
        if (fixed) {
            w.widget->setFixedSize(cx, cy);
        }
    } else {
        w.widget->setGeometry(x, InnerHeight(w.parent) - y - cy, cx, cy);
    }
}

// HWND_TOP and HWND_BOTTOM work for both kinds of window. Given another window's handle, a
// top-level is simply raised, while a child goes under that window if they share a parent; an
// unknown handle, the window itself or a child of another parent changes nothing.
void ApplyZOrder(Window& w, HWND behind) {
    if (behind == HWND_TOP) {
        w.widget->raise();
    } else if (behind == HWND_BOTTOM) {
        w.widget->lower();
    } else if (Window* other = FindWindow(behind); other != nullptr && other != &w) {
        if (IsTopLevel(w)) {
            w.widget->raise();
        } else if (other->parent == w.parent) {
            w.widget->stackUnder(other->widget);
        }
    }
}

} // namespace

Qt::WindowFlags TopLevelFlags(const Window& window);

// Setting builtin reserves the name: WinRegisterClass refuses to replace such an entry. The
// factory chooses the widget that WinCreateWindow makes for the class.
void RegisterBuiltinClass(const char* name, PFNWP proc, ULONG style, ULONG cbWindowData,
                          WidgetFactory factory) {
    ClassInfo& c = Classes()[name];
    c.name = name;
    c.proc = proc;
    c.style = style;
    c.cbWindowData = cbWindowData;
    c.factory = factory;
    c.builtin = true;
}

// Names are compared exactly, including case. A null name is accepted and finds nothing, so
// callers can pass on a program's argument unchecked.
const ClassInfo* FindClass(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : &it->second;
}

// Cross-casts from the widget to its link. A null widget, or one that is not a WindowLink, gives
// null, so callers need not test first.
Window* WindowOfWidget(const QWidget* widget) {
    auto* link = dynamic_cast<const WindowLink*>(widget);
    return link != nullptr ? FindWindow(link->hwnd) : nullptr;
}

// Climbs from a widget inside a control to the nearest one that has a window record. WinQueryFocus
// relies on this when the focus is in an inner widget without a handle.
Window* WindowAtOrAbove(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (Window* w = WindowOfWidget(widget)) {
            return w;
        }
    }
    return nullptr;
}

// Without a primary screen a 1024 by 768 area at the origin stands in, so the coordinate
// conversions still have a height to work with.
QRect ScreenRect() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

LONG ScreenHeight() {
    return ScreenRect().height();
}

// The height against which a child's y is flipped. Desktop and object windows are measured against
// the screen; a parent without a record or widget counts as 0.
LONG InnerHeight(HWND parent) {
    if (parent == HWND_DESKTOP || parent == HWND_OBJECT) {
        return ScreenHeight();
    }
    const Window* p = FindWindow(parent);
    return p != nullptr && p->widget != nullptr ? p->widget->height() : 0;
}

// Undoes PlaceWidget. With a screen 768 high at 0, a Qt top of 468 and a height of 200 give y =
// 768 - (468 + 200) = 100. The window must already have its widget.
void QueryPosition(const Window& w, LONG* x, LONG* y, LONG* cx, LONG* cy) {
    const QRect r = w.widget->geometry();
    *cx = r.width();
    *cy = r.height();
    if (IsTopLevel(w)) {
        const QRect screen = ScreenRect();
        *x = r.x() - screen.x();
        *y = screen.height() - (r.y() - screen.y() + r.height());
    } else {
        *x = r.x();
        *y = InnerHeight(w.parent) - (r.y() + r.height());
    }
}

// Gives the window's bottom-left corner in desktop coordinates, measured up from the bottom of the
// screen. WinMapWindowPoints takes the difference of two such origins.
POINTL DesktopOrigin(HWND hwnd) {
    const Window* w = FindWindow(hwnd);
    if (w == nullptr || w->widget == nullptr) {
        return POINTL{0, 0};
    }
    const QRect screen = ScreenRect();
    const QPoint tl = GlobalTopLeft(w->widget);
    return POINTL{tl.x() - screen.x(),
                  screen.height() - (tl.y() - screen.y() + w->widget->height())};
}

// Points name pixels, hence the extra 1: in a window 100 high, y 0 is Qt row 99 and y 99 is row 0.
// FromQtPoint uses the same formula, as it is its own inverse.
QPoint ToQtPoint(const Window& w, LONG x, LONG y) {
    return QPoint(x, w.widget->height() - 1 - y);
}

POINTL FromQtPoint(const Window& w, const QPoint& local) {
    return POINTL{local.x(), w.widget->height() - 1 - local.y()};
}

// Rectangles name edges, with the top and right ones outside, so no 1 is taken off as for points.
// With height 100, a rectangle from (5, 10) to (25, 30) becomes Qt x 5, y 70, 20 by 20.
QRect ToQtRect(LONG height, const RECTL& r) {
    return QRect(r.xLeft, height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

// Uses y plus height because QRect::bottom() names the last row inside. At height 100, a Qt y of
// 70 and height of 20 give yBottom 10 and yTop 30.
RECTL FromQtRect(LONG height, const QRect& r) {
    return RECTL{r.x(), height - (r.y() + r.height()), r.x() + r.width(), height - r.y()};
}

// Returns direct children from the top down. Qt keeps child widgets with the topmost last, so the
// list is read backwards; desktop windows come newest first instead. The result is a copy, so
// callers may destroy windows while they walk it.
std::vector<HWND> ChildrenOf(HWND hwnd) {
    std::vector<HWND> result;
    if (hwnd == HWND_DESKTOP) {
        result.assign(g.desktopWindows.rbegin(), g.desktopWindows.rend());
        return result;
    }
    const Window* w = FindWindow(hwnd);
    if (w == nullptr || w->widget == nullptr) {
        return result;
    }
    const QObjectList& kids = w->widget->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (!(*it)->isWidgetType()) {
            continue;
        }
        // Qt children can also be helper objects or inner widgets of a control. Only widgets with
        // a record that names this window as parent count.
        const Window* c = WindowOfWidget(static_cast<QWidget*>(*it));
        if (c != nullptr && c->parent == hwnd) {
            result.push_back(c->hwnd);
        }
    }
    return result;
}

const std::vector<HWND>& DesktopWindows() {
    return g.desktopWindows;
}

// Brings the record up to date with the widget's size, moves the children and sends WM_SIZE. The
// sizes stored in the record tell whether there is anything to report, so a repeated call at the
// same size does nothing.
void SizeChanged(Window& w) {
    if (w.widget == nullptr) {
        return;
    }
    const LONG cx = w.widget->width();
    const LONG cy = w.widget->height();
    if (cx == w.cx && cy == w.cy) {
        return;
    }
    // Children keep their distance from the parent's bottom edge, while Qt measures from the top.
    // If the parent grows from 200 to 250, a child 20 high at Qt y 150 moves to 200, and its
    // distance from the bottom stays 30.
    const LONG dy = cy - w.cy;
    if (dy != 0) {
        for (HWND child : ChildrenOf(w.hwnd)) {
            if (Window* c = FindWindow(child)) {
                c->widget->move(c->widget->x(), c->widget->y() + dy);
            }
        }
    }
    const LONG oldCx = w.cx;
    const LONG oldCy = w.cy;
    // The new size is stored before WM_SIZE goes out, so a nested call made by the handler sees it
    // and does not report the same change twice.
    w.cx = cx;
    w.cy = cy;
    // The handle is copied because the handler may destroy the window, after which w must not be
    // touched.
    const HWND hwnd = w.hwnd;
    WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(static_cast<USHORT>(oldCx), static_cast<USHORT>(oldCy)),
               MPFROM2SHORT(static_cast<USHORT>(cx), static_cast<USHORT>(cy)));
    // A top-level without area is kept hidden. When it gains or loses its area, its visibility has
    // to be worked out again.
    if (Window* again = FindWindow(hwnd)) {
        SyncVisibility(*again);
    }
}

// Brings the widget in line with WS_VISIBLE. The shown field remembers what was last applied, so
// code that changes the widget's visibility by another route, such as reparenting, must reset it.
// Windows under HWND_OBJECT are left alone.
void SyncVisibility(Window& w) {
    if (w.widget == nullptr || w.parent == HWND_OBJECT) {
        return;
    }
    bool want = (w.style & WS_VISIBLE) != 0;
    // WS_VISIBLE stays set in the style meanwhile, so the window appears once SizeChanged calls
    // back here with a real size.
    if (IsTopLevel(w) && (w.widget->width() <= 0 || w.widget->height() <= 0)) {
        want = false;
    }
    if (want == w.shown) {
        return;
    }
    // Recorded before hide() or show(), as those can deliver events that lead back here; the
    // nested call then finds nothing to do.
    w.shown = want;
    if (!want) {
        w.widget->hide();
        return;
    }
    if (IsTopLevel(w)) {
        if (const Window* owner = FindWindow(w.owner); owner != nullptr && owner->widget) {
            // The owner may be a child, so its top-level is used. winId() forces both native
            // windows into being, because windowHandle() can be null before that and a transient
            // parent is set between native windows.
            QWidget* top = owner->widget->window();
            top->winId();
            w.widget->winId();
            if (w.widget->windowHandle() != nullptr && top != w.widget) {
                w.widget->windowHandle()->setTransientParent(top->windowHandle());
            }
        }
    }
    w.widget->show();
}

void DestroyAllWindows() {
    // Top-levels first, newest first; the rest goes with them.
    for (int round = 0; round < 2; ++round) {
        // A copy is needed, since each destruction erases its entry from g.desktopWindows.
        std::vector<HWND> tops(g.desktopWindows.rbegin(), g.desktopWindows.rend());
        for (HWND h : tops) {
            WinDestroyWindow(h);
        }
        // Picks up windows that are not in the desktop list, such as those under HWND_OBJECT.
        // Handles already gone by the time they are reached are turned down by WinDestroyWindow.
        for (HWND h : g_windows.Handles()) {
            WinDestroyWindow(h);
        }
    }
    FlushGraveyard();
}

} // namespace pm::detail

using namespace pm::detail;

// --- classes ----------------------------------------------------------------------------

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData) {
    if (hab == NULLHANDLE || hab != AnchorBlock() || pszClassName == nullptr ||
        *pszClassName == '\0' || pfnWndProc == nullptr) {
        return FALSE;
    }
    const ClassInfo* existing = FindClass(pszClassName);
    // Program classes may be registered again under the same name, but built-in ones may not.
    if (existing != nullptr && existing->builtin) {
        return FALSE;
    }
    // Registering again overwrites the entry in place. Windows already made keep the procedure
    // copied into their record, but read other class data, such as the name, through the shared
    // entry.
    ClassInfo& c = Classes()[pszClassName];
    c.name = pszClassName;
    c.proc = pfnWndProc;
    c.style = flStyle;
    c.cbWindowData = cbWindowData;
    c.factory = nullptr;
    c.builtin = false;
    return TRUE;
}

BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, CLASSINFO* pClassInfo) {
    const ClassInfo* c = FindClass(pszClassName);
    if (hab == NULLHANDLE || hab != AnchorBlock() || c == nullptr || pClassInfo == nullptr) {
        return FALSE;
    }
    pClassInfo->flClassStyle = c->style;
    pClassInfo->pfnWindowProc = c->proc;
    pClassInfo->cbWindowData = c->cbWindowData;
    return TRUE;
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch) {
    const Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return 0;
    }
    return CopyOut(std::string_view(w->cls->name), cchMax, pch);
}

// Changes the procedure of this one window; the class and its other windows keep theirs. The old
// procedure is returned so that the new one can pass on the messages it does not handle.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr || pfnwp == nullptr) {
        return nullptr;
    }
    PFNWP previous = w->proc;
    w->proc = pfnwp;
    return previous;
}

// --- creation ---------------------------------------------------------------------------

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
    if (!DesktopActive()) {
        return NULLHANDLE;
    }
    // The desktop and object parents are accepted by value; any other parent must have a live
    // record.
    if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT &&
        FindWindow(hwndParent) == nullptr) {
        return NULLHANDLE;
    }
    const ClassInfo* cls = FindClass(pszClass);
    if (cls == nullptr) {
        return NULLHANDLE;
    }
    auto record = std::make_unique<Window>();
    Window* w = record.get();
    w->cls = cls;
    w->proc = cls->proc;
    w->parent = hwndParent;
    // An unknown owner does not make creation fail; the window simply has none.
    w->owner = FindWindow(hwndOwner) != nullptr ? hwndOwner : NULLHANDLE;
    // Ids are 16 bits wide: 0x12345 is kept as 0x2345. WinWindowFromID cuts its argument the same
    // way, so the full number still finds the window.
    w->id = id & 0xFFFF;
    // Visibility is held back until the procedure has accepted WM_CREATE, so a rejected window is
    // not shown first.
    w->style = flStyle & ~WS_VISIBLE;
    // Window words are counted in four-byte steps, rounded up, with at least one slot: 10 bytes
    // give 3 slots and 0 bytes give 1. A slot is a ULONG_PTR, so each step has room for a whole
    // pointer.
    w->words.assign(std::max<std::size_t>(1, (cls->cbWindowData + 3) / 4), 0);
    w->text = pszName != nullptr ? pszName : "";
    // The table owns the record from here on, and w is a borrowed pointer. If the table gives no
    // handle, w must not be used again.
    const HWND hwnd = g_windows.Add(std::move(record));
    if (hwnd == NULLHANDLE) {
        return NULLHANDLE;
    }
    w->hwnd = hwnd;

    // Carries the caller's style with WS_VISIBLE still in it, unlike the record. The factory and
    // WM_CREATE both get this structure, which lives on the stack and is valid only during this
    // call.
    CREATESTRUCT cs{pPresParams, pCtlData, w->id,   hwndInsertBehind, w->owner, cy,        cx,
                    y,           x,        flStyle, pszName,          pszClass, hwndParent};
    WindowLink* link = (cls->factory != nullptr ? cls->factory : MakePlainWidget)(
        *w, ParentWidget(hwndParent), cs);
    w->link = link;
    w->widget = link->AsWidget();
    // From here WindowOfWidget can find the record from the widget, which ChildrenOf also needs to
    // list the window.
    link->hwnd = hwnd;
    QWidget* widget = w->widget;
    widget->hide();
    widget->setMouseTracking(true);
    widget->setAcceptDrops(true);
    if ((flStyle & WS_DISABLED) != 0) {
        widget->setEnabled(false);
    }
    // Only desktop windows get top-level flags and an entry in the list. An object window has no
    // entry there, so walks over the desktop do not meet it.
    if (hwndParent == HWND_DESKTOP) {
        widget->setWindowFlags(TopLevelFlags(*w));
        g.desktopWindows.push_back(hwnd);
    }
    PlaceWidget(*w, x, y, cx, cy);
    if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT) {
        ApplyZOrder(*w, hwndInsertBehind == NULLHANDLE ? HWND_TOP : hwndInsertBehind);
    }

    // A non-zero answer to WM_CREATE refuses the window. If the handler has already destroyed it,
    // the extra destroy call does no harm.
    if (WinSendMsg(hwnd, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs)) != nullptr) {
        WinDestroyWindow(hwnd);
        return NULLHANDLE;
    }
    // The handler may have destroyed the window and still answered zero, so the record is looked
    // up again. The same holds after SizeChanged, which can send WM_SIZE.
    w = FindWindow(hwnd);
    if (w == nullptr) {
        return NULLHANDLE;
    }
    SizeChanged(*w);
    w = FindWindow(hwnd);
    if (w == nullptr) {
        return NULLHANDLE;
    }
    if ((flStyle & WS_VISIBLE) != 0) {
        w->style |= WS_VISIBLE;
        SyncVisibility(*w);
    }
    return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr || w->destroying) {
        return FALSE;
    }
    DestroyRecords(hwnd, true);
    return TRUE;
}

BOOL WinIsWindow(HAB hab, HWND hwnd) {
    return hab != NULLHANDLE && hab == AnchorBlock() && FindWindow(hwnd) != nullptr ? TRUE : FALSE;
}

// --- the tree ---------------------------------------------------------------------------

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    const Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return NULLHANDLE;
    }
    switch (cmd) {
    case QW_PARENT:
        return w->parent == HWND_OBJECT ? HWND_OBJECT : w->parent;
    case QW_OWNER:
        // The owner may have been destroyed since it was stored, so the handle is checked before
        // it is given out.
        return FindWindow(w->owner) != nullptr ? w->owner : NULLHANDLE;
    // Gives the owner only when both windows have the same parent.
    case QW_FRAMEOWNER: {
        const Window* o = FindWindow(w->owner);
        return o != nullptr && o->parent == w->parent ? w->owner : NULLHANDLE;
    }
    case QW_TOP:
    case QW_BOTTOM: {
        std::vector<HWND> kids = ChildrenOf(hwnd);
        if (kids.empty()) {
            return NULLHANDLE;
        }
        return cmd == QW_TOP ? kids.front() : kids.back();
    }
    case QW_NEXT:
    case QW_PREV:
    case QW_NEXTTOP:
    case QW_PREVTOP: {
        // The list runs from the top down, so the next window is the one below and the previous
        // one is above. Either end of the list gives NULLHANDLE.
        std::vector<HWND> sibs = ChildrenOf(w->parent);
        auto it = std::find(sibs.begin(), sibs.end(), hwnd);
        if (it == sibs.end()) {
            return NULLHANDLE;
        }
        if (cmd == QW_NEXT || cmd == QW_NEXTTOP) {
            return std::next(it) == sibs.end() ? NULLHANDLE : *std::next(it);
        }
        return it == sibs.begin() ? NULLHANDLE : *std::prev(it);
    }
    default:
        return NULLHANDLE;
    }
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    if (hwndParent != HWND_DESKTOP && FindWindow(hwndParent) == nullptr) {
        return NULLHANDLE;
    }
    // Looks at direct children only. If several share an id, the first in ChildrenOf order wins,
    // which for an ordinary parent is the topmost.
    for (HWND child : ChildrenOf(hwndParent)) {
        const Window* c = FindWindow(child);
        if (c != nullptr && c->id == (id & 0xFFFF)) {
            return child;
        }
    }
    return NULLHANDLE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) {
    // Matches at any depth. The parent handle is compared before the climb, so HWND_DESKTOP also
    // works as the ancestor, and a window does not count as its own child.
    for (const Window* w = FindWindow(hwnd); w != nullptr; w = FindWindow(w->parent)) {
        if (w->parent == hwndParent) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr || (hwndNewOwner != NULLHANDLE && FindWindow(hwndNewOwner) == nullptr)) {
        return FALSE;
    }
    w->owner = hwndNewOwner;
    return TRUE;
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (hwndNewParent != HWND_DESKTOP && hwndNewParent != HWND_OBJECT) {
        // Never under itself or its own descendants.
        for (const Window* p = FindWindow(hwndNewParent); p != nullptr; p = FindWindow(p->parent)) {
            if (p == w) {
                return FALSE;
            }
        }
        if (FindWindow(hwndNewParent) == nullptr) {
            return FALSE;
        }
    }
    if (hwndNewParent == w->parent) {
        return TRUE;
    }
    LONG x, y, cx, cy;
    // Must run before w->parent changes, because y is flipped against the old parent's height.
    // PlaceWidget later applies the same numbers inside the new parent.
    QueryPosition(*w, &x, &y, &cx, &cy);
    const bool wasTop = w->parent == HWND_DESKTOP;
    w->parent = hwndNewParent;
    // Qt hides a widget when setParent moves it. Clearing the flag makes SyncVisibility show it
    // again; otherwise it would take the window for shown already.
    w->shown = false;
    if (hwndNewParent == HWND_DESKTOP || hwndNewParent == HWND_OBJECT) {
        w->widget->setParent(nullptr,
                             hwndNewParent == HWND_DESKTOP ? TopLevelFlags(*w) : Qt::WindowFlags());
        if (hwndNewParent == HWND_DESKTOP && !wasTop) {
            g.desktopWindows.push_back(hwnd);
        }
    } else {
        w->widget->setParent(FindWindow(hwndNewParent)->widget, Qt::WindowFlags());
        if (wasTop) {
            std::erase(g.desktopWindows, hwnd);
        }
        w->widget->raise();
    }
    w->widget->setMouseTracking(true);
    w->widget->setAcceptDrops(true);
    PlaceWidget(*w, x, y, cx, cy);
    SyncVisibility(*w);
    return TRUE;
}

// Finds the window under a point given relative to hwnd. As the search goes down a level, pt is
// rebased to the window just hit, so each test is in the parent's coordinates.
HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren) {
    if (pptl == nullptr) {
        return NULLHANDLE;
    }
    POINTL pt = *pptl;
    HWND current = hwnd;
    if (hwnd == HWND_DESKTOP) {
        // The top-level under the point: the newest visible one that contains it.
        current = NULLHANDLE;
        for (auto it = g.desktopWindows.rbegin(); it != g.desktopWindows.rend(); ++it) {
            const Window* w = FindWindow(*it);
            if (w == nullptr || !w->widget->isVisible()) {
                continue;
            }
            LONG x, y, cx, cy;
            QueryPosition(*w, &x, &y, &cx, &cy);
            // Left and bottom edges belong to the window, right and top ones do not: x 10 with cx
            // 20 covers 10 to 29. Neighbours that touch cannot both claim a point.
            if (pt.x >= x && pt.x < x + cx && pt.y >= y && pt.y < y + cy) {
                current = *it;
                pt.x -= x;
                pt.y -= y;
                break;
            }
        }
        if (current == NULLHANDLE) {
            return HWND_DESKTOP;
        }
        if (!fChildren) {
            return current;
        }
    } else {
        const Window* w = FindWindow(hwnd);
        if (w == nullptr || pt.x < 0 || pt.y < 0 || pt.x >= w->widget->width() ||
            pt.y >= w->widget->height()) {
            return NULLHANDLE;
        }
    }
    // Each pass goes one level deeper and ends at the first window with no matching child.
    // Children come topmost first, so the first hit is the one in front.
    while (fChildren) {
        HWND hit = NULLHANDLE;
        for (HWND child : ChildrenOf(current)) {
            const Window* c = FindWindow(child);
            // Hidden children are passed over, as are widgets Qt lets the mouse through, so the
            // search can reach what lies beneath them.
            if (c == nullptr || (c->style & WS_VISIBLE) == 0 ||
                c->widget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                continue;
            }
            LONG x, y, cx, cy;
            QueryPosition(*c, &x, &y, &cx, &cy);
            if (pt.x >= x && pt.x < x + cx && pt.y >= y && pt.y < y + cy) {
                hit = child;
                pt.x -= x;
                pt.y -= y;
                break;
            }
        }
        if (hit == NULLHANDLE) {
            break;
        }
        current = hit;
    }
    return current;
}

HENUM WinBeginEnumWindows(HWND hwnd) {
    if (hwnd != HWND_DESKTOP && FindWindow(hwnd) == nullptr) {
        return NULLHANDLE;
    }
    auto e = std::make_unique<Enumeration>();
    // The list is fixed here: windows created later do not turn up in this enumeration. The caller
    // frees it with WinEndEnumWindows.
    e->windows = ChildrenOf(hwnd);
    return g_enums.Add(std::move(e));
}

HWND WinGetNextWindow(HENUM henum) {
    Enumeration* e = g_enums.Find(henum);
    if (e == nullptr) {
        return NULLHANDLE;
    }
    while (e->next < e->windows.size()) {
        // Handles destroyed since the enumeration began are skipped. The index moves on in any
        // case, so repeated calls come to an end.
        const HWND h = e->windows[e->next++];
        if (FindWindow(h) != nullptr) {
            return h;
        }
    }
    return NULLHANDLE;
}

BOOL WinEndEnumWindows(HENUM henum) {
    return g_enums.Remove(henum) ? TRUE : FALSE;
}

// --- window words -----------------------------------------------------------------------

namespace {

// Turns a byte index into its slot: indexes 4 to 7 all give slot 1. Alignment is left to the
// caller, since pointers and longs need multiples of 4 and shorts accept 2 as well. A null window
// or an index outside the words gives null.
ULONG_PTR* Slot(Window* w, LONG index) {
    if (w == nullptr || index < 0) {
        return nullptr;
    }
    const std::size_t slot = static_cast<std::size_t>(index) / 4;
    return slot < w->words.size() ? &w->words[slot] : nullptr;
}

} // namespace

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    Window* w = FindWindow(hwnd);
    if (w != nullptr && index == QWP_PFNWP) {
        // A window must keep a procedure, so null is refused here as in WinSubclassWindow.
        if (p == nullptr) {
            return FALSE;
        }
        w->proc = reinterpret_cast<PFNWP>(p);
        return TRUE;
    }
    ULONG_PTR* slot = Slot(w, index);
    if (slot == nullptr || index % 4 != 0) {
        return FALSE;
    }
    *slot = reinterpret_cast<ULONG_PTR>(p);
    return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    Window* w = FindWindow(hwnd);
    if (w != nullptr && index == QWP_PFNWP) {
        return reinterpret_cast<PVOID>(w->proc);
    }
    ULONG_PTR* slot = Slot(w, index);
    return slot != nullptr && index % 4 == 0 ? reinterpret_cast<PVOID>(*slot) : nullptr;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    switch (index) {
    case QWL_STYLE: {
        // Only bits that differ have an effect on the widget. This path does not itself send
        // WM_ENABLE or WM_SHOW, unlike WinEnableWindow and WinSetWindowPos.
        const ULONG changed = w->style ^ ul;
        w->style = ul;
        if ((changed & WS_DISABLED) != 0) {
            w->widget->setEnabled((ul & WS_DISABLED) == 0);
        }
        if ((changed & WS_VISIBLE) != 0) {
            SyncVisibility(*w);
        }
        return TRUE;
    }
    case QWL_HWNDFOCUSSAVE:
        w->focusSave = ul;
        return TRUE;
    default:
        break;
    }
    ULONG_PTR* slot = Slot(w, index);
    if (slot == nullptr || index % 4 != 0) {
        return FALSE;
    }
    *slot = ul;
    return TRUE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
    case QWL_STYLE: {
        ULONG style = w->style;
        return style;
    }
    case QWL_HMQ:
        return pm::detail::g.hmq;
    case QWL_HWNDFOCUSSAVE:
        return w->focusSave;
    default:
        break;
    }
    ULONG_PTR* slot = Slot(w, index);
    // The slot can hold a pointer, so the value is narrowed to ULONG; a stored pointer should be
    // read with WinQueryWindowPtr.
    return slot != nullptr && index % 4 == 0 ? static_cast<ULONG>(*slot) : 0;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    ULONG_PTR* slot = Slot(w, index);
    if (slot == nullptr || index % 2 != 0) {
        return FALSE;
    }
    // Two shorts share the low 32 bits of a slot, and the other half is kept. Writing 0xABCD at
    // index 2 of a slot holding 0x11112222 gives 0xABCD2222; at index 0 it gives 0x1111ABCD.
    const unsigned shift = (index % 4) == 2 ? 16 : 0;
    ULONG value = static_cast<ULONG>(*slot);
    value = (value & ~(0xFFFFu << shift)) | (static_cast<ULONG>(us) << shift);
    *slot = value;
    return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (index == QWS_ID) {
        return static_cast<USHORT>(w->id);
    }
    ULONG_PTR* slot = Slot(w, index);
    if (slot == nullptr || index % 2 != 0) {
        return 0;
    }
    return static_cast<USHORT>(static_cast<ULONG>(*slot) >> ((index % 4) == 2 ? 16 : 0));
}

// --- text -------------------------------------------------------------------------------

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    if (FindWindow(hwnd) == nullptr) {
        return FALSE;
    }
    // The text goes through the window procedure rather than straight into the record, so a
    // control or a subclass can act on it. The caller's pointer is good only while the message is
    // being handled.
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.pszText = const_cast<PSZ>(pszText != nullptr ? pszText : "");
    wp.cchText = static_cast<ULONG>(std::strlen(wp.pszText));
    return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), MPVOID) != nullptr ? TRUE : FALSE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
    // Ends the buffer first, so a failed query leaves an empty string rather than old contents.
    if (pchBuffer != nullptr && cchBufferMax > 0) {
        pchBuffer[0] = '\0';
    }
    if (FindWindow(hwnd) == nullptr || pchBuffer == nullptr || cchBufferMax <= 0) {
        return 0;
    }
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    // cchText is the room in the buffer on the way in and the text length on the way out.
    wp.cchText = static_cast<ULONG>(cchBufferMax);
    wp.pszText = pchBuffer;
    if (WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), MPVOID) == nullptr) {
        return 0;
    }
    // The procedure may report more than fits. With a buffer of 10 and a reported length of 25 the
    // result is 9, leaving room for the terminator.
    return static_cast<LONG>(std::min<ULONG>(wp.cchText, static_cast<ULONG>(cchBufferMax - 1)));
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    if (FindWindow(hwnd) == nullptr) {
        return 0;
    }
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CCHTEXT;
    if (WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), MPVOID) == nullptr) {
        return 0;
    }
    return static_cast<LONG>(wp.cchText);
}

// --- position, size, visibility ---------------------------------------------------------

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    SWP swp{fl, x, y, cx, cy, hwndInsertBehind, hwnd};
    // The procedure may change the structure before anything is applied, so the flags and values
    // are taken from swp afterwards. It may also destroy the window, hence the new lookup.
    if ((fl & SWP_NOADJUST) == 0 && (fl & (SWP_SIZE | SWP_MOVE | SWP_ZORDER)) != 0) {
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), MPVOID);
        w = FindWindow(hwnd);
        if (w == nullptr) {
            return FALSE;
        }
    }
    fl = swp.fl;
    if ((fl & (SWP_SIZE | SWP_MOVE)) != 0) {
        // Whatever is not being set keeps its present value. A pure resize holds the bottom-left
        // corner still, so in Qt's terms the top edge moves.
        LONG ox, oy, ocx, ocy;
        QueryPosition(*w, &ox, &oy, &ocx, &ocy);
        if ((fl & SWP_MOVE) != 0) {
            ox = swp.x;
            oy = swp.y;
        }
        if ((fl & SWP_SIZE) != 0) {
            ocx = swp.cx;
            ocy = swp.cy;
        }
        PlaceWidget(*w, ox, oy, ocx, ocy);
    }
    if ((fl & SWP_ZORDER) != 0) {
        ApplyZOrder(*w, swp.hwndInsertBehind);
    }
    // Runs once the widget has its new geometry, because SizeChanged reads the size from there.
    // Its WM_SIZE handler can destroy the window.
    if ((fl & SWP_SIZE) != 0) {
        SizeChanged(*w);
        w = FindWindow(hwnd);
        if (w == nullptr) {
            return FALSE;
        }
    }
    if ((fl & (SWP_SHOW | SWP_HIDE)) != 0) {
        // When both flags are given, SWP_SHOW wins.
        const bool show = (fl & SWP_SHOW) != 0;
        const bool was = (w->style & WS_VISIBLE) != 0;
        if (show) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~WS_VISIBLE;
        }
        SyncVisibility(*w);
        // WM_SHOW reports a real change of the style bit; showing a visible window again sends
        // nothing.
        if (was != show) {
            WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(show ? TRUE : FALSE), MPVOID);
            w = FindWindow(hwnd);
            if (w == nullptr) {
                return FALSE;
            }
        }
    }
    // These states exist for desktop windows only. Minimise is tested before maximise, and
    // maximise before restore.
    if (w->parent == HWND_DESKTOP) {
        if ((fl & SWP_MINIMIZE) != 0) {
            w->widget->showMinimized();
        } else if ((fl & SWP_MAXIMIZE) != 0) {
            // Restore is held to shown windows because showNormal() would also make a hidden one
            // visible.
            w->widget->showMaximized();
        } else if ((fl & SWP_RESTORE) != 0 && w->shown) {
            w->widget->showNormal();
        }
        if ((fl & SWP_ACTIVATE) != 0 && w->shown) {
            w->widget->raise();
            w->widget->activateWindow();
            g.lastActive = hwnd;
        }
    }
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    if (pswp == nullptr) {
        return FALSE;
    }
    if (hwnd == HWND_DESKTOP) {
        if (!DesktopActive()) {
            return FALSE;
        }
        const QRect screen = ScreenRect();
        *pswp = SWP{SWP_SHOW, 0, 0, screen.width(), screen.height(), HWND_TOP, HWND_DESKTOP};
        return TRUE;
    }
    const Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    LONG x, y, cx, cy;
    QueryPosition(*w, &x, &y, &cx, &cy);
    // The flags report the style bit rather than what is on screen, so a top-level without area
    // can still read as shown.
    ULONG fl = (w->style & WS_VISIBLE) != 0 ? SWP_SHOW : SWP_HIDE;
    if (w->parent == HWND_DESKTOP && w->widget->isMinimized()) {
        fl |= SWP_MINIMIZE;
    } else if (w->parent == HWND_DESKTOP && w->widget->isMaximized()) {
        fl |= SWP_MAXIMIZE;
    }
    *pswp = SWP{fl, x, y, cx, cy, HWND_TOP, hwnd};
    return TRUE;
}

BOOL WinSetMultWindowPos(HAB hab, const SWP* pswp, ULONG cswp) {
    if (hab == NULLHANDLE || hab != AnchorBlock() || (pswp == nullptr && cswp > 0)) {
        return FALSE;
    }
    // Entries are applied one after another. A failure is remembered but neither stops the loop
    // nor undoes earlier moves, and entries without a handle are skipped without counting as
    // failures.
    BOOL ok = TRUE;
    for (ULONG i = 0; i < cswp; ++i) {
        const SWP& s = pswp[i];
        if (s.hwnd == NULLHANDLE) {
            continue;
        }
        if (!WinSetWindowPos(s.hwnd, s.hwndInsertBehind, s.x, s.y, s.cx, s.cy, s.fl)) {
            ok = FALSE;
        }
    }
    return ok;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    if (prcl == nullptr) {
        return FALSE;
    }
    if (hwnd == HWND_DESKTOP) {
        const QRect screen = ScreenRect();
        *prcl = RECTL{0, 0, screen.width(), screen.height()};
        return DesktopActive() ? TRUE : FALSE;
    }
    const Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    *prcl = RECTL{0, 0, w->widget->width(), w->widget->height()};
    return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL pptl, LONG cwpt) {
    if (pptl == nullptr || cwpt < 0) {
        return FALSE;
    }
    if ((hwndFrom != HWND_DESKTOP && FindWindow(hwndFrom) == nullptr) ||
        (hwndTo != HWND_DESKTOP && FindWindow(hwndTo) == nullptr)) {
        return FALSE;
    }
    // Both origins are bottom-left corners on the desktop, so mapping is a plain shift. From (100,
    // 50) to (30, 20), the point (5, 5) becomes (75, 35). Both windows are checked before any
    // point is changed.
    const POINTL from = hwndFrom == HWND_DESKTOP ? POINTL{0, 0} : DesktopOrigin(hwndFrom);
    const POINTL to = hwndTo == HWND_DESKTOP ? POINTL{0, 0} : DesktopOrigin(hwndTo);
    for (LONG i = 0; i < cwpt; ++i) {
        pptl[i].x += from.x - to.x;
        pptl[i].y += from.y - to.y;
    }
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    // Without the move, size and order flags the zero arguments are ignored.
    return WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
    const Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // Every ancestor with a record must have WS_VISIBLE too. The test reads styles, so a covered
    // or minimised window still counts as visible.
    for (; w != nullptr; w = FindWindow(w->parent)) {
        if ((w->style & WS_VISIBLE) == 0) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    const bool was = (w->style & WS_DISABLED) == 0;
    if (fEnable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
    }
    w->widget->setEnabled(fEnable != FALSE);
    // WM_ENABLE is sent only when the state really changes. It comes last, as the handler may
    // destroy the window.
    if (was != (fEnable != FALSE)) {
        WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? TRUE : FALSE), MPVOID);
    }
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    const Window* w = FindWindow(hwnd);
    // Looks at the window's own bit; a disabled parent is not considered.
    return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    w->widget->setUpdatesEnabled(fEnable != FALSE);
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    if (hwnd == HWND_DESKTOP) {
        for (HWND h : g.desktopWindows) {
            WinInvalidateRect(h, nullptr, TRUE);
        }
        return TRUE;
    }
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // The rectangle arrives with its origin at the bottom left. Null means the whole window.
    const QRect area = prcl != nullptr ? ToQtRect(w->widget->height(), *prcl) : w->widget->rect();
    if (w->overlay) {
        // Painting for another reason wipes what WinGetPS drew there.
        QPainter p(w->overlay.get());
        // Clear mode sets the pixels to transparent. With the default mode, filling with a
        // transparent colour would leave the old drawing as it was.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(area, Qt::transparent);
    }
    w->widget->update(area);
    if (fIncludeChildren) {
        // Children are invalidated whole, whatever rectangle was given for the parent.
        for (HWND child : ChildrenOf(hwnd)) {
            WinInvalidateRect(child, nullptr, TRUE);
        }
    }
    return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    RouteScope scope;
    // repaint() paints before it returns, while the update() used by WinInvalidateRect waits for
    // the event loop.
    w->widget->repaint();
    return TRUE;
}

// --- focus, activation, capture ---------------------------------------------------------

BOOL WinSetFocus(HWND, HWND hwndNewFocus) {
    if (hwndNewFocus == NULLHANDLE || hwndNewFocus == HWND_DESKTOP) {
        if (QWidget* f = QApplication::focusWidget()) {
            f->clearFocus();
        }
        return TRUE;
    }
    Window* w = FindWindow(hwndNewFocus);
    if (w == nullptr) {
        return FALSE;
    }
    RouteScope scope;
    QWidget* top = w->widget->window();
    // A hidden top-level is not activated, but the focus is still set below, and Qt keeps it as
    // that window's focus widget.
    if (top->isVisible() && QApplication::activeWindow() != top) {
        top->activateWindow();
        if (const Window* t = WindowOfWidget(top)) {
            g.lastActive = t->hwnd;
        }
    }
    // As when the keyboard moves it: an entry field selects its text.
    w->widget->setFocus(Qt::TabFocusReason);
    return TRUE;
}

namespace {

// The desktop activates windows when it gets to it; until then the window activated last
// is the active one.
QWidget* ActiveTop() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    // The remembered window may be destroyed or hidden by now, and then no window counts as
    // active.
    const Window* last = FindWindow(g.lastActive);
    return last != nullptr && last->widget->isVisible() ? last->widget : nullptr;
}

} // namespace

HWND WinQueryFocus(HWND) {
    QWidget* f = QApplication::focusWidget();
    if (f == nullptr) {
        if (QWidget* top = ActiveTop()) {
            // Qt keeps a focus widget for each window even while it is not active, so the focus
            // can be answered before activation arrives.
            f = top->focusWidget();
        }
    }
    const Window* w = WindowAtOrAbove(f);
    return w != nullptr ? w->hwnd : NULLHANDLE;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // Activation applies to the top-level that holds the window, so a child's handle may be
    // passed.
    QWidget* top = w->widget->window();
    top->raise();
    top->activateWindow();
    if (const Window* t = WindowOfWidget(top)) {
        g.lastActive = t->hwnd;
    }
    return TRUE;
}

HWND WinQueryActiveWindow(HWND) {
    const Window* w = WindowOfWidget(ActiveTop());
    return w != nullptr ? w->hwnd : NULLHANDLE;
}

BOOL WinSetCapture(HWND, HWND hwnd) {
    if (hwnd == NULLHANDLE) {
        if (Window* old = FindWindow(g.capture)) {
            old->widget->releaseMouse();
        } else if (QWidget* grabber = QWidget::mouseGrabber()) {
            grabber->releaseMouse();
        }
        g.capture = NULLHANDLE;
        return TRUE;
    }
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // A holder that has since been destroyed is treated as none, so no message goes to a dead
    // handle.
    const HWND previous = FindWindow(g.capture) != nullptr ? g.capture : NULLHANDLE;
    w->widget->grabMouse();
    g.capture = hwnd;
    // The old holder is told after g.capture has changed, so a query from its handler already sees
    // the new one. Taking capture again for the same window sends nothing.
    if (previous != NULLHANDLE && previous != hwnd) {
        WinSendMsg(previous, WM_CAPTURELOST, MPVOID, MPVOID);
    }
    return TRUE;
}

HWND WinQueryCapture(HWND) {
    return FindWindow(g.capture) != nullptr ? g.capture : NULLHANDLE;
}
