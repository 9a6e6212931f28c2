// Frame windows and their formatting.

#include "pm/detail/core.h"
#include "pm/detail/paint.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"
#include "pm/gpi.h"

#include <QIcon>
#include <QWidget>
#include <cstring>
#include <vector>

namespace pm::detail {

// Implements the frame window class: its procedure, its border painting, the layout of its
// controls, and the calls that create a standard window and convert between frame and client
// rectangles. Layout is a message exchange: Format asks the frame for a control count, has it fill
// an SWP array through WM_FORMATFRAME, and applies the result in one call. Input and command
// messages are passed on to the FID_CLIENT child when there is one. Since a sent message can
// destroy the window, code that goes on using a Window after sending looks it up again by handle
// in several places, and changes here should keep those lookups. The creation flags kept in
// frameFlags decide whether the window manager or this code draws the border.
MRESULT DefaultWindowParams(Window& w, ULONG msg, WNDPARAMS* wp);

// Set in the creation flags of a frame that is a dialog.
constexpr ULONG kFcfDialog = 0x80000000;

namespace {

// Compares the class name by its characters, because WC_FRAME is a plain string pointer.
bool IsFrame(const Window& w) {
    return std::strcmp(w.cls->name.c_str(), WC_FRAME) == 0;
}

// Top-level frames with a title bar are decorated by the window manager, outside their
// rectangle; the others draw their own border.
bool Decorated(const Window& w) {
    return w.parent == HWND_DESKTOP && (w.frameFlags & FCF_TITLEBAR) != 0;
}

// The width and height of the border this code draws itself. A decorated frame has none, since the
// window manager's border lies outside the widget. Otherwise the first matching style wins in the
// order sizing, dialog, thin border, so a frame with both FS_SIZEBORDER and FS_BORDER gets the
// sizing width.
POINTL OwnBorder(const Window& w) {
    if (Decorated(w)) {
        return POINTL{0, 0};
    }
    if ((w.style & FS_SIZEBORDER) != 0) {
        return POINTL{WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER),
                      WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER)};
    }
    if ((w.style & FS_DLGBORDER) != 0) {
        return POINTL{WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME),
                      WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME)};
    }
    if ((w.style & FS_BORDER) != 0) {
        return POINTL{1, 1};
    }
    return POINTL{0, 0};
}

// Lays out the controls by asking the frame procedure, so a subclassed one can take part. The
// rectangle starts as the whole widget, with its origin at the bottom left.
void Format(HWND hwnd) {
    const LONG count =
        static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, WM_QUERYFRAMECTLCOUNT, MPVOID, MPVOID)));
    // A few spare records, so that a procedure that miscounts cannot write past the end.
    std::vector<SWP> swps(static_cast<std::size_t>(std::max<LONG>(count, 0)) + 8, SWP{});
    // Looked up after the count was asked for, because that message may have destroyed the window.
    // The pointer is not used again once WM_FORMATFRAME has been sent.
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return;
    }
    RECTL rcl{0, 0, w->widget->width(), w->widget->height()};
    const ULONG n =
        SHORT1FROMMR(WinSendMsg(hwnd, WM_FORMATFRAME, MPFROMP(swps.data()), MPFROMP(&rcl)));
    // The returned count is capped at the array's size, so a procedure that reports too many
    // records cannot make this call read beyond them.
    WinSetMultWindowPos(AnchorBlock(), swps.data(),
                        std::min<ULONG>(n, static_cast<ULONG>(swps.size())));
}

// Begin and end are paired even when nothing is drawn: the space is ended on every path, including
// for decorated frames.
void PaintFrame(Window& w) {
    HPS hps = WinBeginPaint(w.hwnd, NULLHANDLE, nullptr);
    PresSpace* ps = FindPresSpace(hps);
    if (ps != nullptr && !Decorated(w)) {
        const POINTL b = OwnBorder(w);
        const QRect r = w.widget->rect();
        QPainter& p = *ps->painter;
        // The bevel needs a border width from the system values; with a width of zero a frame
        // falls through to the thin border if it has FS_BORDER.
        if ((w.style & (FS_DLGBORDER | FS_SIZEBORDER)) != 0 && b.x > 0) {
            // A raised border: light on the top and left, dark on the bottom and right.
            const QColor light = SystemColor(SYSCLR_BUTTONLIGHT);
            const QColor face = SystemColor(SYSCLR_BUTTONMIDDLE);
            const QColor dark = SystemColor(SYSCLR_BUTTONDARK);
            const QColor shadow = SystemColor(SYSCLR_SHADOW);
            // The face colour covers the whole rectangle first and the edge lines go over it, so a
            // later fill of the face would erase them. The outer bottom and right lines use the
            // shadow colour, and the dark lines sit one pixel inside them.
            p.fillRect(r, face);
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), shadow);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), shadow);
            p.fillRect(QRect(r.left() + 1, r.bottom() - 1, r.width() - 2, 1), dark);
            p.fillRect(QRect(r.right() - 1, r.top() + 1, 1, r.height() - 2), dark);
        } else if ((w.style & FS_BORDER) != 0) {
            p.setPen(SystemColor(SYSCLR_WINDOWFRAME));
            p.setBrush(Qt::NoBrush);
            // QPainter draws an outline one pixel wider and higher than the rectangle it is given,
            // so without the adjustment the right and bottom lines would fall outside the widget.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    WinEndPaint(hps);
}

// Answers the frame's messages. Messages without a case go to WinDefWindowProc.
MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    const auto client = [hwnd] { return WinWindowFromID(hwnd, FID_CLIENT); };
    switch (msg) {
    case WM_CREATE:
        return nullptr;
    case WM_SIZE:
        if (Decorated(*w) && (w->frameFlags & FCF_SIZEBORDER) == 0 &&
            (w->style & FS_SIZEBORDER) == 0) {
            // No sizing border: the user cannot change the size, the program can.
            w->widget->setFixedSize(w->widget->size());
        }
        Format(hwnd);
        return nullptr;
    case WM_UPDATEFRAME:
        Format(hwnd);
        // Formatting sends messages that may destroy the frame, so the window is looked up again
        // before the repaint is requested.
        if (Window* again = FindWindow(hwnd)) {
            again->widget->update();
        }
        return MRFROMLONG(TRUE);
    case WM_QUERYFRAMECTLCOUNT: {
        ULONG count = 0;
        // Counts the same four controls that WM_FORMATFRAME places. A control added to one list
        // must be added to the other, or the array Format allocates no longer matches.
        for (ULONG id : {FID_MENU, FID_VERTSCROLL, FID_HORZSCROLL, FID_CLIENT}) {
            if (WinWindowFromID(hwnd, id) != NULLHANDLE) {
                ++count;
            }
        }
        return MRFROMLONG(count);
    }
    case WM_FORMATFRAME: {
        auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
        auto* out = static_cast<RECTL*>(PVOIDFROMMP(mp2));
        POINTL border{0, 0};
        // Sent as a message rather than calling OwnBorder, so a subclassed procedure can change
        // the border that the layout leaves free.
        WinSendMsg(hwnd, WM_QUERYBORDERSIZE, MPFROMP(&border), MPVOID);
        // Each control below cuts its strip off this rectangle, so the order decides who gets the
        // corners. In a 400 by 300 frame without border, with a menu of 20 and scroll bars of 16,
        // the menu takes y 280 to 300 over the full width, the vertical bar is 280 high, the
        // horizontal bar is 384 wide, and the client gets 384 by 264 at (0, 16).
        RECTL r{border.x, border.y, w->widget->width() - border.x, w->widget->height() - border.y};
        ULONG n = 0;
        const ULONG show = SWP_SIZE | SWP_MOVE | SWP_SHOW;
        if (const HWND menu = WinWindowFromID(hwnd, FID_MENU); menu != NULLHANDLE && swp) {
            // A frame lower than the menu gives the menu what height is left, and zero rather than
            // a negative height when the borders use it all.
            const LONG h = std::min(WinQuerySysValue(HWND_DESKTOP, SV_CYMENU),
                                    std::max<LONG>(r.yTop - r.yBottom, 0));
            swp[n++] = SWP{show, r.xLeft, r.yTop - h, r.xRight - r.xLeft, h, HWND_TOP, menu};
            r.yTop -= h;
        }
        if (const HWND vs = WinWindowFromID(hwnd, FID_VERTSCROLL); vs != NULLHANDLE && swp) {
            const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
            swp[n++] = SWP{show, r.xRight - cx, r.yBottom, cx, r.yTop - r.yBottom, HWND_TOP, vs};
            r.xRight -= cx;
        }
        if (const HWND hs = WinWindowFromID(hwnd, FID_HORZSCROLL); hs != NULLHANDLE && swp) {
            const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
            swp[n++] = SWP{show, r.xLeft, r.yBottom, r.xRight - r.xLeft, cy, HWND_TOP, hs};
            r.yBottom += cy;
        }
        if (const HWND c = client(); c != NULLHANDLE && swp) {
            swp[n++] = SWP{show,
                           r.xLeft,
                           r.yBottom,
                           std::max<LONG>(r.xRight - r.xLeft, 0),
                           std::max<LONG>(r.yTop - r.yBottom, 0),
                           HWND_TOP,
                           c};
        }
        if (out != nullptr) {
            *out = r;
        }
        // The number of records written is what a subclassed procedure uses to find where its own
        // records start.
        return MRFROMSHORT(static_cast<USHORT>(n));
    }
    case WM_QUERYBORDERSIZE:
        if (auto* p = static_cast<POINTL*>(PVOIDFROMMP(mp1))) {
            *p = OwnBorder(*w);
        }
        return MRFROMLONG(TRUE);
    case WM_CLOSE:
        if (const HWND c = client(); c != NULLHANDLE) {
            // The client decides whether to close, since the request is forwarded to it and not
            // handled here. A frame without a client gets the default handling.
            return WinSendMsg(c, WM_CLOSE, mp1, mp2);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HELP:
    case WM_CONTROL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_ACTIVATE:
        // The frame's client acts for the frame.
        if (const HWND c = client(); c != NULLHANDLE) {
            return WinSendMsg(c, msg, mp1, mp2);
        }
        return nullptr;
    case WM_SETWINDOWPARAMS: {
        // The default handling runs before the title is set, because the title is taken from the
        // text as that call leaves it. A child frame has no window manager title to set.
        MRESULT r = DefaultWindowParams(*w, msg, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
        if (w->parent == HWND_DESKTOP) {
            w->widget->setWindowTitle(ToQt(std::string_view(w->text)));
        }
        return r;
    }
    case WM_SETICON:
        if (PointerObject* p = FindPointer(LONGFROMMP(mp1))) {
            w->widget->setWindowIcon(p->icon);
            // The handle is kept as well as the icon so that WM_QUERYICON can hand it back. That
            // query looks the handle up again and answers NULLHANDLE if the pointer no longer
            // exists.
            w->pointer = LONGFROMMP(mp1);
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    case WM_QUERYICON:
        return MRFROMLONG(FindPointer(w->pointer) != nullptr ? w->pointer : NULLHANDLE);
    case WM_PAINT:
        PaintFrame(*w);
        return nullptr;
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    case WM_ADJUSTWINDOWPOS:
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Builds the widget for a new frame and copies the creation flags into it, which Decorated and
// TopLevelFlags rely on. Without control data frameFlags is left as it was. The frame itself takes
// no keyboard focus.
WindowLink* MakeFrame(Window& w, QWidget* parent, const CREATESTRUCT& cs) {
    if (const auto* data = static_cast<const FRAMECDATA*>(cs.pCtlData)) {
        w.frameFlags = data->flCreateFlags;
    }
    auto* widget = new Routed<QWidget>(parent);
    widget->setAutoFillBackground(parent != nullptr);
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

} // namespace

void RegisterFrameClass() {
    RegisterBuiltinClass(WC_FRAME, FrameProc, CS_FRAME, 4, MakeFrame);
}

Qt::WindowFlags TopLevelFlags(const Window& w) {
    if (IsFrame(w) && (w.frameFlags & FCF_TITLEBAR) != 0) {
        // CustomizeWindowHint switches off Qt's default title bar buttons, so each button appears
        // only when its flag below adds it.
        Qt::WindowFlags f = ((w.frameFlags & kFcfDialog) != 0 ? Qt::Dialog : Qt::Window) |
                            Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if ((w.frameFlags & FCF_SYSMENU) != 0) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        if ((w.frameFlags & FCF_MINBUTTON) != 0) {
            f |= Qt::WindowMinimizeButtonHint;
        }
        if ((w.frameFlags & FCF_MAXBUTTON) != 0) {
            f |= Qt::WindowMaximizeButtonHint;
        }
        return f;
    }
    // Without a title bar: a window the program places itself (tool windows, bubbles).
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
}

} // namespace pm::detail

using namespace pm::detail;

// Creates the frame, its icon, the client and the other controls in that order, formats once, and
// shows the frame last, so it does not appear half built. Returns NULLHANDLE on failure, with the
// client handle also null.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient) {
    if (phwndClient != nullptr) {
        *phwndClient = NULLHANDLE;
    }
    const ULONG flags = pflCreateFlags != nullptr ? *pflCreateFlags : 0;
    // Visibility is held back here and applied at the end from the original flStyle.
    ULONG style = flStyle & ~WS_VISIBLE;
    if ((flags & FCF_BORDER) != 0) {
        style |= FS_BORDER;
    }
    if ((flags & FCF_DLGBORDER) != 0) {
        style |= FS_DLGBORDER;
    }
    if ((flags & FCF_SIZEBORDER) != 0) {
        style |= FS_SIZEBORDER;
    }
    if ((flags & FCF_TASKLIST) != 0) {
        style |= FS_TASKLIST;
    }
    if ((flags & FCF_NOBYTEALIGN) != 0) {
        style |= FS_NOBYTEALIGN;
    }
    // This record lives on the stack, which is enough because MakeFrame copies the flags out of it
    // during creation.
    FRAMECDATA fcd{sizeof(FRAMECDATA), flags, hmod, idResources};
    const HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, style, 0, 0, 0, 0,
                                       NULLHANDLE, HWND_TOP, idResources, &fcd, nullptr);
    if (frame == NULLHANDLE) {
        return NULLHANDLE;
    }
    if (Window* w = FindWindow(frame); w != nullptr && w->parent == HWND_DESKTOP) {
        w->widget->setWindowTitle(ToQt(pszTitle));
        if ((w->widget->windowFlags() & Qt::WindowDoesNotAcceptFocus) != 0) {
            // A window whose flags refuse the focus must not take activation from the current
            // window when it is shown.
            w->widget->setAttribute(Qt::WA_ShowWithoutActivating);
        }
    }
    if ((flags & FCF_ICON) != 0) {
        if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, hmod, idResources)) {
            WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), MPVOID);
        }
    }
    HWND client = NULLHANDLE;
    if (pszClientClass != nullptr && *pszClientClass != '\0') {
        client = WinCreateWindow(frame, pszClientClass, nullptr, flClientStyle & ~WS_VISIBLE, 0, 0,
                                 0, 0, frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
        if (client == NULLHANDLE) {
            // A frame is not left behind without the client that was asked for.
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
        WinShowWindow(client, TRUE);
    }
    for (FrameControlHook hook : FrameControlHooks()) {
        hook(frame, flags, hmod, idResources);
    }
    // The hooks run code that may destroy the frame, so it is checked before any further use.
    if (FindWindow(frame) == nullptr) {
        return NULLHANDLE;
    }
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(flags), MPVOID);
    if ((flags & FCF_SHELLPOSITION) != 0 && hwndParent == HWND_DESKTOP) {
        // Cascaded placement, as a shell would choose it.
        static int cascade = 0;
        SWP desk;
        WinQueryWindowPos(HWND_DESKTOP, &desk);
        const LONG cx = desk.cx * 5 / 8;
        const LONG cy = desk.cy * 5 / 8;
        // Each new window is shifted by 24 pixels, from 0 to 168, and the ninth starts again at 0.
        // On a 1920 by 1080 desktop the first is 1200 by 675 at (240, 270). The step is subtracted
        // from y because y runs upwards, so later windows move down and to the right.
        const LONG step = 24 * (cascade++ % 8);
        WinSetWindowPos(frame, NULLHANDLE, desk.cx / 8 + step, desk.cy - cy - desk.cy / 8 - step,
                        cx, cy, SWP_SIZE | SWP_MOVE);
    }
    if ((flStyle & WS_VISIBLE) != 0) {
        WinShowWindow(frame, TRUE);
    }
    if (phwndClient != nullptr) {
        *phwndClient = client;
    }
    return frame;
}

// Changes the rectangle in place by the border and, when there is a menu, its height at the top.
// With a border of 4 and a menu of 20, the frame (0, 0, 200, 100) becomes the client (4, 4, 196,
// 76), and fClient FALSE turns that back.
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient) {
    Window* w = FindWindow(hwndFrame);
    if (w == nullptr || prcl == nullptr) {
        return FALSE;
    }
    POINTL border{0, 0};
    WinSendMsg(hwndFrame, WM_QUERYBORDERSIZE, MPFROMP(&border), MPVOID);
    LONG menu = WinWindowFromID(hwndFrame, FID_MENU) != NULLHANDLE
                    ? WinQuerySysValue(HWND_DESKTOP, SV_CYMENU)
                    : 0;
    if (fClient) {
        prcl->xLeft += border.x;
        prcl->xRight -= border.x;
        prcl->yBottom += border.y;
        prcl->yTop -= border.y + menu;
    } else {
        prcl->xLeft -= border.x;
        prcl->xRight += border.x;
        prcl->yBottom -= border.y;
        prcl->yTop += border.y + menu;
    }
    return TRUE;
}
