// Toolbars: buttons, separators, the grip, hint bubbles, docking and floating.

#include "layout/toolbar.h"

#include "layout/internal.h"
#include "pm/controls.h"
#include "pm/gpi.h"
#include "pm/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

constexpr PCSZ kToolbarClient = "Zir.Tb.Client";
// The two class names must match those RegisterLayoutClasses registers, since CreateToolbar
// creates windows by name and the window class decides which procedure paints them.
constexpr PCSZ kSeparator = "Zir.Tb.Separator";
constexpr LONG kGrip = 8;         // the grip's pixels along the flow
// One pixel more than the grip, so a row's first item does not touch it; a column has no such gap
// and starts directly under its grip.
constexpr LONG kFirstOffset = 9;  // where a row's first item starts in the client
constexpr ULONG kHintDelay = 700; // milliseconds
// The hint and watch bases differ, so the two timers of one button never share an id: button 40
// uses 296 for the hint and 552 for the watch.
constexpr ULONG kTimerBase = 256; // a button's hint timer is its id plus this
// While a bubble shows, a timer with the button's id plus this checks that the pointer is
// still over the button: a capture can end without a move outside (another program's grab,
// the window manager), and a bubble must never outstay the pointer.
constexpr ULONG kWatchBase = 512;
constexpr ULONG kWatchPeriod = 250; // milliseconds

// Shared by every toolbar: the last one built sets it.
LONG g_separatorAcross = 7;
// The cross size of the row or column; CreateToolbar sets it from the items it makes, so a
// separator spans the same width as the buttons beside it.
LONG g_separatorAlong = 7;

// A function-local static, so the list is built on first use; the pointer inside stays null until
// InitializeLayoutKit fills it.
std::unique_ptr<NuTBListClass>& ButtonList() {
    static std::unique_ptr<NuTBListClass> list;
    return list;
}

// Every toolbar frame between the end of its creation and its WM_DESTROY; the values are owned,
// and ReleaseToolbar deletes them.
std::unordered_map<HWND, ToolbarData*>& Toolbars() {
    static std::unordered_map<HWND, ToolbarData*> toolbars;
    return toolbars;
}

// The map is asked before the window word is trusted to be toolbar data, because any window may
// keep something of its own in QWL_USER. Null means that hwnd is no toolbar, or one not yet set up
// or already released, and callers must test for it.
ToolbarData* ToolbarDataOf(HWND hwnd) {
    auto it = Toolbars().find(hwnd);
    return it != Toolbars().end() && WinQueryWindowPtr(hwnd, QWL_USER) == it->second ? it->second
                                                                                     : nullptr;
}

bool Vertical(const ToolbarData& td) {
    return (td.flags & TB_VERTICAL) != 0;
}

// Separators all share the id TB_SEPARATOR, so the id alone tells them from buttons.
bool IsSeparator(HWND item) {
    return WinQueryWindowUShort(item, QWS_ID) == TB_SEPARATOR;
}

// A separator's size in a toolbar of that orientation.
SIZEL SeparatorSize(bool vertical) {
    return vertical ? SIZEL{g_separatorAlong, g_separatorAcross}
                    : SIZEL{g_separatorAcross, g_separatorAlong};
}

// Zero in both directions when the window cannot be queried, so such an item takes no room in the
// sums of its callers.
SIZEL WindowSize(HWND hwnd) {
    SWP swp{};
    if (!WinQueryWindowPos(hwnd, &swp)) {
        return SIZEL{0, 0};
    }
    return SIZEL{swp.cx, swp.cy};
}

// Starts at zero, so a frame that does not answer counts as having no border. The result depends
// on the current frame style, which is why SetBorder has to come before any resize that relies on
// it.
POINTL BorderSize(HWND frame) {
    POINTL border{0, 0};
    WinSendMsg(frame, WM_QUERYBORDERSIZE, MPFROMP(&border), MPVOID);
    return border;
}

// Changes the size only; the position is left to the caller or to the cell's formatting.
void ResizeToolbar(HWND toolbar) {
    const SIZEL size = QueryToolbarSize(toolbar);
    WinSetWindowPos(toolbar, NULLHANDLE, 0, 0, size.cx, size.cy, SWP_SIZE);
}

// The grip ends up under the pointer.
void PlaceAtPointer(HWND toolbar, const ToolbarData& td) {
    // Uses the window's present size, so the toolbar must already have been resized to its final
    // shape.
    const SIZEL size = WindowSize(toolbar);
    POINTL p{0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &p);
    // The y axis points up. A column's grip is at its top, so the pointer lands 4 pixels below the
    // upper edge and halfway across; a row's grip is at its left, so it lands 4 pixels in and
    // halfway up. With the pointer at (300, 200), a row 100 by 26 goes to (296, 187).
    const POINTL at = Vertical(td) ? POINTL{p.x - size.cx / 2, p.y - size.cy + 4}
                                   : POINTL{p.x - 4, p.y - size.cy / 2};
    WinSetWindowPos(toolbar, NULLHANDLE, at.x, at.y, 0, 0, SWP_MOVE);
}

// Swaps the thin border of a docked toolbar for the dialog border of a floating one, or back. Both
// bits are cleared first so that exactly one is set, and WM_UPDATEFRAME makes the frame take up
// the new style.
void SetBorder(HWND toolbar, bool dialogBorder) {
    ULONG style = WinQueryWindowULong(toolbar, QWL_STYLE);
    style &= ~(FS_BORDER | FS_DLGBORDER);
    style |= dialogBorder ? FS_DLGBORDER : FS_BORDER;
    WinSetWindowULong(toolbar, QWL_STYLE, style);
    WinSendMsg(toolbar, WM_UPDATEFRAME, MPVOID, MPVOID);
}

void DestroyBubble(ToolbarData& td) {
    if (td.bubble != NULLHANDLE) {
        const HWND bubble = td.bubble;
        // The field is cleared before the window is destroyed, so that code running during the
        // destruction finds no bubble and cannot destroy it a second time.
        td.bubble = NULLHANDLE;
        WinDestroyWindow(bubble);
    }
}

// A floating toolbar can always be taken again by its grip: the grip is moved onto the
// screen when the toolbar would put it (partly) elsewhere.
void KeepGripOnScreen(HWND toolbar, const ToolbarData& td) {
    SWP swp{};
    SWP screen{};
    if (!WinQueryWindowPos(toolbar, &swp) || !WinQueryWindowPos(HWND_DESKTOP, &screen)) {
        return;
    }
    const POINTL border = BorderSize(toolbar);
    const bool vertical = Vertical(td);
    // The grip and the border around it, in the toolbar's coordinates.
    const RECTL grip = vertical ? RECTL{0, swp.cy - border.y - kGrip, swp.cx, swp.cy}
                                : RECTL{0, 0, border.x + kGrip, swp.cy};
    // Only the grip has to fit; the rest may hang off the screen. For a row with a border of 4 the
    // grip spans 0 to 12, so on a screen 1024 wide x is held between 0 and 1012. The inner max
    // keeps the upper limit from falling below the lower one, which std::clamp requires, when the
    // grip is larger than the screen.
    const LONG x =
        std::clamp<LONG>(swp.x, -grip.xLeft, std::max<LONG>(-grip.xLeft, screen.cx - grip.xRight));
    // For a column 200 high with a border of 4 the grip spans 188 to 200, so on a screen 768 high
    // y may run from -188 to 568: the lower part can drop out of sight while the grip stays.
    const LONG y = std::clamp<LONG>(swp.y, -grip.yBottom,
                                    std::max<LONG>(-grip.yBottom, screen.cy - grip.yTop));
    if (x != swp.x || y != swp.y) {
        WinSetWindowPos(toolbar, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
    }
}

// Not hidden while it turns: a window the desktop maps again may come back with a place of
// the window manager's choosing, where the next drag would start from.
void TurnToolbar(HWND toolbar, ToolbarData& td) {
    // The flag is flipped first because the size, the formatting and the placing below all read
    // it.
    td.flags ^= TB_VERTICAL;
    ResizeToolbar(toolbar);
    // A toolbar as long as it is wide keeps its size: lay out its items anyway.
    WinSendMsg(toolbar, WM_UPDATEFRAME, MPVOID, MPVOID);
    PlaceAtPointer(toolbar, td);
    KeepGripOnScreen(toolbar, td);
}

// Gives the one cell edge that the dropped rectangle lies close to, or 0. Each side is compared
// only with the same side of the area, within two dialog frame widths: with a frame of 4, a
// difference of 8 still docks and 9 does not. The tests overwrite each other, so in a corner the
// later one wins: bottom over right over top over left.
ULONG MatchEdge(const RECTL& r, const RECTL& area) {
    const LONG dx = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    const LONG dy = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    ULONG edge = 0;
    if (std::abs(r.xLeft - area.xLeft) <= dx) {
        edge = TB_LEFT;
    }
    if (std::abs(r.yTop - area.yTop) <= dy) {
        edge = TB_TOP;
    }
    if (std::abs(r.xRight - area.xRight) <= dx) {
        edge = TB_RIGHT;
    }
    if (std::abs(r.yBottom - area.yBottom) <= dy) {
        edge = TB_BOTTOM;
    }
    return edge;
}

// One whole drag, from the button press on the grip to the release. The toolbar ends up moved,
// undocked, docked or docked elsewhere; its entry in the cell's list is not touched, only its
// flags, parent and border change.
void DragToolbar(HWND toolbar) {
    ToolbarData* td = ToolbarDataOf(toolbar);
    if (td == nullptr) {
        return;
    }
    // The outline has the toolbar's natural size, not the size that the cell's formatting may have
    // given it.
    const SIZEL size = QueryToolbarSize(toolbar);
    RECTL r{0, 0, size.cx, size.cy};
    const bool attached = (td->flags & TB_ATTACHMASK) != 0;
    // The grip of a docked column is at the top of its window, so the outline is aligned there
    // instead of at the bottom. In a window 400 high with a natural size of 120 it covers 280 to
    // 400. A row's grip is at the left, where the outline starts already.
    if (attached && Vertical(*td)) {
        const SIZEL now = WindowSize(toolbar);
        r.yBottom = now.cy - size.cy;
        r.yTop = now.cy;
    }
    // Anything but 1 means cancelled or released in place, so a plain click on the grip changes
    // nothing, nor does the first press of a double click.
    if (DragRectangle(nullptr, &r, toolbar) != 1) {
        return;
    }
    td = ToolbarDataOf(toolbar); // the tracking loop ran everything else meanwhile
    // The toolbar or its cell may have been destroyed during the drag, so neither the old pointer
    // nor the cell may be used before this test.
    if (td == nullptr || QueryCellData(td->cell) == nullptr) {
        return;
    }
    const HWND cell = td->cell;
    RECTL area;
    WinQueryWindowRect(cell, &area);
    // The rectangle is mapped as its two corner points, to compare it with the outline, which is
    // in desktop coordinates by now.
    WinMapWindowPoints(cell, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&area), 2);
    if (WinWindowFromID(cell, FID_MENU) != NULLHANDLE) {
        // The menu and the title bar are cut off the top, so a toolbar docks at the top by being
        // dropped just below them rather than at the frame's outer edge.
        area.yTop -= WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    }
    if (WinWindowFromID(cell, FID_TITLEBAR) != NULLHANDLE) {
        area.yTop -= WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    }
    const ULONG edge = MatchEdge(r, area);

    if (!attached && edge == 0) {
        // Lands where it was dropped; moved while shown, for the reason TurnToolbar gives.
        WinSetWindowPos(toolbar, HWND_TOP, r.xLeft, r.yBottom, 0, 0, SWP_MOVE | SWP_ZORDER);
        KeepGripOnScreen(toolbar, *td);
        return;
    }
    // A change of parent is done hidden; the last call of this function shows the toolbar again.
    WinShowWindow(toolbar, FALSE);
    // A docked toolbar is first made a complete floating one, even when it is about to dock at
    // another edge. Without a new edge it stays floating and keeps its orientation, since only the
    // attach bits are cleared.
    if (attached) {
        SetBorder(toolbar, true);
        td->flags &= ~TB_ATTACHMASK;
        WinSetParent(toolbar, HWND_DESKTOP, FALSE);
        // Has to follow SetBorder, because the wider border is part of the computed size, and
        // precede PlaceAtPointer, which reads the new size.
        ResizeToolbar(toolbar);
        PlaceAtPointer(toolbar, *td);
        KeepGripOnScreen(toolbar, *td);
    }
    if (edge != 0) {
        td->flags |= edge;
        SetBorder(toolbar, false);
        WinSetFocus(HWND_DESKTOP, cell);
        WinSetParent(toolbar, cell, FALSE);
        // The edge decides the orientation: columns at the left and right, rows at the top and
        // bottom. This must be settled before the resize, which depends on it.
        if ((edge & (TB_LEFT | TB_RIGHT)) != 0) {
            td->flags |= TB_VERTICAL;
        } else {
            td->flags &= ~TB_VERTICAL;
        }
        ResizeToolbar(toolbar);
    }
    // Sent whether the toolbar was docked or taken away, so that the cell gives up or takes back
    // the room along its edge.
    WinSendMsg(cell, WM_UPDATEFRAME, MPVOID, MPVOID);
    WinSetWindowPos(toolbar, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER);
}

// Adds the items to the positions the frame class has worked out. The items are laid out in the
// area meant for the client, and the client, which is the grip, then shrinks to what is left at
// the start. The reply is the number of records filled.
MRESULT FormatToolbar(HWND hwnd, ToolbarData& td, MPARAM mp1, MPARAM mp2) {
    const ULONG n = SHORT1FROMMR(td.previousProcedure(hwnd, WM_FORMATFRAME, mp1, mp2));
    auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
    const HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    SWP* c = nullptr;
    for (ULONG i = 0; swp != nullptr && i < n; ++i) {
        if (swp[i].hwnd == client) {
            c = &swp[i];
        }
    }
    // Without a client record there is no area to divide, so the frame's own result goes back
    // unchanged.
    if (c == nullptr) {
        return MRFROMSHORT(static_cast<USHORT>(n));
    }
    const bool vertical = Vertical(td);
    const SIZEL separator = SeparatorSize(vertical);
    for (const HWND item : td.items) {
        // Separators are resized before the layout, as the loop below reads each item's size from
        // its window; after a turn they still have the shape of the old orientation.
        if (item != NULLHANDLE && IsSeparator(item)) {
            WinSetWindowPos(item, NULLHANDLE, 0, 0, separator.cx, separator.cy,
                            SWP_SIZE | SWP_NOADJUST);
        }
    }
    ULONG count = n;
    // In a column the offset is the top of the next item and falls; in a row it is the left side
    // and grows. With a client area 100 high the column starts at 92, so a button 24 high is
    // placed at 68 and the next at 44.
    LONG offset = vertical ? c->cy - kGrip : kFirstOffset;
    for (const HWND item : td.items) {
        const SIZEL s = WindowSize(item);
        // A record is used even for an item whose creation failed, so the number added equals
        // td.count. WM_QUERYFRAMECTLCOUNT announced that number, and the array has to hold them
        // all.
        SWP& rec = swp[count++];
        rec = SWP{SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER, 0, 0, s.cx, s.cy, HWND_TOP, item};
        if (vertical) {
            rec.x = c->x;
            rec.y = c->y + offset - s.cy;
            offset -= s.cy;
        } else {
            rec.x = c->x + offset;
            rec.y = c->y;
            offset += s.cx;
        }
    }
    // Only now may the client's record shrink, because the loop above measured from its full area.
    // In the column of 100 the grip ends up at 92 with a height of 8.
    if (vertical) {
        c->y += c->cy - kGrip;
        c->cy = kGrip;
    } else {
        c->cx = kGrip;
    }
    return MRFROMSHORT(static_cast<USHORT>(count));
}

// Takes the toolbar out of its cell's list, where the cell still has one.
void Unlink(HWND toolbar, HWND cell) {
    CellData* cd = QueryCellData(cell);
    if (cd == nullptr) {
        return;
    }
    for (CellToolbar** link = &cd->toolbars; *link != nullptr; link = &(*link)->next) {
        if ((*link)->frame == toolbar) {
            CellToolbar* gone = *link;
            *link = gone->next;
            delete gone;
            return;
        }
    }
}

// Ends the life of the toolbar's data. The map entry and the window word go first, so any message
// that arrives while the bubble is destroyed finds no data and is passed to the frame class.
void ReleaseToolbar(HWND hwnd) {
    auto it = Toolbars().find(hwnd);
    if (it == Toolbars().end()) {
        return;
    }
    ToolbarData* td = it->second;
    Toolbars().erase(it);
    WinSetWindowPtr(hwnd, QWL_USER, nullptr);
    DestroyBubble(*td);
    Unlink(hwnd, td->cell);
    delete td;
}

MRESULT ToolbarFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ToolbarData* td = ToolbarDataOf(hwnd);
    if (td == nullptr) {
        // Reached before CreateToolbar has stored the data and after ReleaseToolbar has removed
        // it, when there is no previous procedure to look up.
        return layout::detail::CallFrameClass(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
    case CELLM_FINDWINDOW: {
        const ULONG id = LONGFROMMP(mp1) & 0xFFFF;
        // Searched from the end, so of several items with the same id the last one is found.
        for (auto it = td->items.rbegin(); it != td->items.rend(); ++it) {
            if (*it != NULLHANDLE && WinQueryWindowUShort(*it, QWS_ID) == id) {
                return MRFROMLONG(*it);
            }
        }
        return MRFROMLONG(0);
    }
    case CELLM_QUERYTOOLBARFLAGS:
        return MRFROMLONG(td->flags);
    case WM_QUERYFRAMECTLCOUNT:
        // Must agree with the records FormatToolbar appends: one per item, failed ones included.
        return MRFROMLONG(LONGFROMMR(td->previousProcedure(hwnd, msg, mp1, mp2)) + td->count);
    case WM_FORMATFRAME:
        return FormatToolbar(hwnd, *td, mp1, mp2);
    case WM_DESTROY: {
        // The previous procedure is called first because its address is in the data that
        // ReleaseToolbar deletes; td must not be used after that.
        const MRESULT result = td->previousProcedure(hwnd, msg, mp1, mp2);
        ReleaseToolbar(hwnd);
        return result;
    }
    default:
        return td->previousProcedure(hwnd, msg, mp1, mp2);
    }
}

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* button = static_cast<NuTBClass*>(WinQueryWindowPtr(hwnd, QWL_USER));
    // The word must point to a button that names this very window; otherwise the message gets the
    // default treatment.
    if (button == nullptr || button->Window() != hwnd) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    return button->HandleMessage(hwnd, msg, mp1, mp2);
}

void Line(HPS hps, LONG x, LONG y) {
    const POINTL p{x, y};
    GpiLine(hps, &p);
}

void MoveTo(HPS hps, LONG x, LONG y) {
    const POINTL p{x, y};
    GpiMove(hps, &p);
}

} // namespace

namespace layout::detail {

MRESULT SeparatorProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    WinFillRect(hps, &r, CLR_PALEGRAY);
    const RECTL in{r.xLeft + 2, r.yBottom + 2, r.xRight - 2, r.yTop - 2};
    // Drawn only when something remains inside the margin of 2. A separator 7 wide leaves 2 to 5,
    // so the dark line is at x 2 and the light one at x 4; one 4 wide stays plain.
    if (in.xRight > in.xLeft && in.yTop > in.yBottom) {
        // A groove: dark on the left and top, light on the right and bottom.
        GpiSetColor(hps, CLR_DARKGRAY);
        MoveTo(hps, in.xLeft, in.yBottom);
        Line(hps, in.xLeft, in.yTop - 1);
        Line(hps, in.xRight - 1, in.yTop - 1);
        GpiSetColor(hps, CLR_WHITE);
        Line(hps, in.xRight - 1, in.yBottom);
        Line(hps, in.xLeft + 1, in.yBottom);
    }
    WinEndPaint(hps);
    return nullptr;
}

MRESULT GripProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_ERASEBACKGROUND:
        if (const auto* r = static_cast<const RECTL*>(PVOIDFROMMP(mp2))) {
            WinFillRect(static_cast<HPS>(LONGFROMMP(mp1)), r, SYSCLR_BUTTONMIDDLE);
        }
        // FALSE says that the background has been dealt with, so the frame does not erase it again
        // in its own colour.
        return MRFROMLONG(FALSE);
    case WM_PAINT: {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinFillRect(hps, &r, CLR_PALEGRAY);
        GpiSetColor(hps, CLR_WHITE);
        MoveTo(hps, r.xLeft + 2, r.yBottom + 2);
        Line(hps, r.xLeft + 2, r.yTop - 2);
        Line(hps, r.xRight - 2, r.yTop - 2);
        GpiSetColor(hps, CLR_BLACK);
        Line(hps, r.xRight - 2, r.yBottom + 2);
        Line(hps, r.xLeft + 2, r.yBottom + 2);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_MOUSEMOVE:
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_MOVE, FALSE));
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DBLCLK: {
        const HWND toolbar = WinQueryWindow(hwnd, QW_PARENT);
        // Only a floating toolbar turns; the orientation of a docked one follows from its edge.
        if (ToolbarData* td = ToolbarDataOf(toolbar);
            td != nullptr && (td->flags & TB_ATTACHMASK) == 0) {
            TurnToolbar(toolbar, *td);
        }
        return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1DOWN:
        DragToolbar(WinQueryWindow(hwnd, QW_PARENT));
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace layout::detail

// --- buttons ----------------------------------------------------------------------------

HWND NuTBClass::Create(const ToolbarItem& item, HWND parent, HWND owner) {
    std::string text = std::to_string(item.id);
    // A static control with SS_BITMAP takes its picture from text of this form: id 205 becomes
    // "#205".
    text.insert(text.begin(), '#'); // the bitmap resource with the button's id
    const HWND hwnd = WinCreateWindow(parent, WC_STATIC, text.c_str(), SS_BITMAP, 0, 0, 0, 0, owner,
                                      HWND_TOP, item.id, nullptr, nullptr);
    if (hwnd == NULLHANDLE) {
        return NULLHANDLE;
    }
    id_ = item.id;
    window_ = hwnd;
    // The hint is copied, because the text passed in belongs to CreateToolbar and lasts only as
    // long as its call.
    hint_.assign(item.hint != nullptr ? item.hint : "");
    if (hint_.size() > TB_HINTMAX) {
        hint_.resize(TB_HINTMAX);
    }
    highlighted_ = captured_ = timerRunning_ = watching_ = pressed_ = 0;
    // The word has to be set before the subclassing, since ButtonProc finds the object through it
    // from its first message on.
    WinSetWindowPtr(hwnd, QWL_USER, this);
    previous_ = WinSubclassWindow(hwnd, ButtonProc);
    return hwnd;
}

void NuTBClass::DrawFrame(HPS hps, const RECTL& rect, BOOL raised) {
    const LONG l = rect.xLeft;
    const LONG b = rect.yBottom;
    // The right and top sides of a window rectangle lie just outside it, hence the 1 taken off: a
    // button 24 wide is framed from 0 to 23.
    const LONG r = rect.xRight - 1;
    const LONG t = rect.yTop - 1;
    GpiSetColor(hps, raised ? CLR_WHITE : CLR_DARKGRAY);
    MoveTo(hps, l, b);
    Line(hps, l, t);
    Line(hps, r, t);
    GpiSetColor(hps, raised ? CLR_DARKGRAY : CLR_WHITE);
    Line(hps, r, b);
    Line(hps, l, b);
}

HBITMAP NuTBClass::QueryBitmap() {
    return LONGFROMMR(WinSendMsg(window_, SM_QUERYHANDLE, MPVOID, MPVOID));
}

// Draws straight onto the window, outside WM_PAINT, so the frame lasts only until the control next
// paints itself.
void NuTBClass::PaintFrame(HWND hwnd, BOOL raised) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const HPS hps = WinGetPS(hwnd);
    DrawFrame(hps, r, raised);
    WinReleasePS(hps);
}

// Gives the control the bitmap it already has, which makes it draw itself afresh and so wipes out
// the frame.
void NuTBClass::RepaintPlain(HWND hwnd) {
    WinSendMsg(hwnd, SM_SETHANDLE, MPFROMLONG(QueryBitmap()), MPVOID);
}

void NuTBClass::Hover(HWND hwnd, LONG, LONG) {
    if (!captured_) {
        // With the capture, moves outside the button still come here, which is how HandleMessage
        // notices that the pointer has left.
        WinSetCapture(HWND_DESKTOP, hwnd);
        captured_ = 1;
    }
    if (!highlighted_) {
        highlighted_ = 1;
        PaintFrame(hwnd, TRUE);
    }
    const ToolbarData* td = ToolbarDataOf(WinQueryWindow(hwnd, QW_PARENT));
    // Further moves do not restart a running timer, so the delay counts from the first move over
    // the button. No timer starts while the toolbar shows a bubble or after a press.
    if ((td == nullptr || td->bubble == NULLHANDLE) && !timerRunning_ && !pressed_) {
        WinStartTimer(LayoutAnchorBlock(), hwnd, id_ + kTimerBase, kHintDelay);
        timerRunning_ = 1;
    }
}

void NuTBClass::StopTimers(HWND hwnd) {
    if (timerRunning_) {
        WinStopTimer(LayoutAnchorBlock(), hwnd, id_ + kTimerBase);
        timerRunning_ = 0;
    }
    if (watching_) {
        WinStopTimer(LayoutAnchorBlock(), hwnd, id_ + kWatchBase);
        watching_ = 0;
    }
}

// Asks for the pointer's position instead of relying on a mouse message, since the watch timer
// exists for the case where none arrives.
bool NuTBClass::PointerInside(HWND hwnd) const {
    POINTL p{0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &p);
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    return r.xLeft < p.x && p.x < r.xRight && r.yBottom < p.y && p.y < r.yTop;
}

// Returns the button to rest from any state. Each step checks its own flag, so repeated calls do
// no harm.
void NuTBClass::Leave(HWND hwnd) {
    StopTimers(hwnd);
    pressed_ = 0;
    if (ToolbarData* td = ToolbarDataOf(WinQueryWindow(hwnd, QW_PARENT))) {
        DestroyBubble(*td);
    }
    if (captured_) {
        // Only our own capture: a tracking loop may hold the pointer by now.
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) {
            WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        }
        captured_ = 0;
    }
    if (highlighted_) {
        highlighted_ = 0;
        RepaintPlain(hwnd);
    }
}

namespace {

// Where a bubble of that size goes for a button of a toolbar: on the side of the toolbar away
// from what the cell shows (above a toolbar at the top, so that it covers no notebook tab;
// beside a column), the other side when the screen has no room there, and always on the screen.
POINTL BubblePlace(HWND button, const ToolbarData& td, LONG cx, LONG cy) {
    POINTL origin{0, 0};
    WinMapWindowPoints(button, HWND_DESKTOP, &origin, 1);
    const SIZEL b = WindowSize(button);
    SWP screen{};
    WinQueryWindowPos(HWND_DESKTOP, &screen);
    POINTL at = origin;
    if (Vertical(td)) {
        const bool left = (td.flags & TB_RIGHT) != 0;
        at.x = left ? origin.x - cx : origin.x + b.cx;
        // Falls back to the opposite side when the bubble would cross a screen edge; the clamp at
        // the end handles the case where neither side has room.
        if (at.x < 0 || at.x + cx > screen.cx) {
            at.x = left ? origin.x + b.cx : origin.x - cx;
        }
        at.y = origin.y + (b.cy - cy) / 2;
    } else {
        const bool above = (td.flags & TB_TOP) != 0;
        at.y = above ? origin.y + b.cy : origin.y - cy;
        // For a toolbar at the top, with a button 24 high at y 740 on a screen 768 high, a bubble
        // 20 high would reach 784, so it goes below the button at 720.
        if (at.y < 0 || at.y + cy > screen.cy) {
            at.y = above ? origin.y - cy : origin.y + b.cy;
        }
    }
    at.x = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, screen.cx - cx));
    at.y = std::clamp<LONG>(at.y, 0, std::max<LONG>(0, screen.cy - cy));
    return at;
}

} // namespace

void NuTBClass::ShowBubble(HWND hwnd) {
    ToolbarData* td = ToolbarDataOf(WinQueryWindow(hwnd, QW_PARENT));
    if (td == nullptr) {
        return;
    }
    // A toolbar has one bubble at most, shared by its buttons, so an earlier one goes before the
    // new one is made.
    DestroyBubble(*td);
    ULONG flags = FCF_NOBYTEALIGN | FCF_BORDER;
    HWND text = NULLHANDLE;
    const HWND bubble =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_STATIC, "", SS_TEXT | DT_VCENTER | DT_LEFT,
                           NULLHANDLE, TB_BUBBLEID, &text);
    if (bubble == NULLHANDLE) {
        return;
    }
    static const char kFont[] = "9.WarpSans";
    // The length includes the closing zero. The font is set before the text is measured below,
    // because the measured box gives the bubble its size.
    WinSetPresParam(text, PP_FONTNAMESIZE, sizeof kFont, const_cast<char*>(kFont));
    LONG background = CLR_PALEGRAY;
    WinSetPresParam(text, PP_BACKGROUNDCOLORINDEX, sizeof background, &background);
    WinSetWindowText(text, hint_.c_str());

    POINTL box[TXTBOX_COUNT] = {};
    const HPS hps = WinGetPS(text);
    GpiQueryTextBox(hps, static_cast<LONG>(hint_.size()), hint_.c_str(), TXTBOX_COUNT, box);
    WinReleasePS(hps);
    const LONG cx = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x +
                    2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    const LONG cy = box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y +
                    2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);

    const POINTL at = BubblePlace(hwnd, *td, cx, cy);
    WinSetWindowPos(bubble, HWND_TOP, at.x, at.y, cx, cy,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER);
    td->bubble = bubble;
    // The watch starts only once a bubble is really up, and StopTimers ends it.
    WinStartTimer(LayoutAnchorBlock(), hwnd, id_ + kWatchBase, kWatchPeriod);
    watching_ = 1;
}

MRESULT NuTBClass::HandleMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MOUSEMOVE: {
        // The cast to SHORT keeps the sign: under capture the pointer can be left of or below the
        // button, and -3 would otherwise read as 65533 and fail to be a true coordinate.
        const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
        const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        if (r.xLeft < x && x < r.xRight && r.yBottom < y && y < r.yTop) {
            Hover(hwnd, x, y);
        } else {
            Leave(hwnd);
        }
        return MRFROMLONG(TRUE);
    }
    case WM_TIMER: {
        // Both sides are cut to 16 bits, so an id that overflows still matches: 65400 plus 256 is
        // 65656, which arrives as 120.
        const ULONG timer = LONGFROMMP(mp1) & 0xFFFF;
        if (timer == ((id_ + kTimerBase) & 0xFFFF)) {
            // A window timer repeats until it is stopped, and the hint is wanted once.
            WinStopTimer(LayoutAnchorBlock(), hwnd, id_ + kTimerBase);
            timerRunning_ = 0;
            // Only while the pointer still rests here: a modal window may have opened since.
            if (captured_ && WinQueryCapture(HWND_DESKTOP) == hwnd) {
                ShowBubble(hwnd);
            }
            return nullptr;
        }
        if (timer == ((id_ + kWatchBase) & 0xFFFF)) {
            if (!PointerInside(hwnd)) {
                Leave(hwnd);
            }
            return nullptr;
        }
        break;
    }
    case WM_CAPTURELOST:
        // A modal window took the mouse: its bubble must not stand over it.
        captured_ = 0;
        // With captured_ already 0, Leave does not touch the capture, which now belongs to another
        // window.
        Leave(hwnd);
        return nullptr;
    case WM_BUTTON1DOWN:
        // A pressed button has been found: its hint has done its work.
        StopTimers(hwnd);
        // Cleared by Leave, not by the release of the button, so no new hint appears until the
        // pointer has been away.
        pressed_ = 1;
        if (ToolbarData* td = ToolbarDataOf(WinQueryWindow(hwnd, QW_PARENT))) {
            DestroyBubble(*td);
        }
        PaintFrame(hwnd, FALSE);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP: {
        RepaintPlain(hwnd);
        // Only a release over the button is a press of it: the desktop keeps sending the
        // mouse to the window pressed, where the pointer owner would have had it.
        const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
        const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) {
            // The owner is the cell frame that CreateToolbar passed in, not the toolbar, so
            // commands reach the cell whether the toolbar is docked or floating. Posting lets this
            // procedure return before the command is carried out.
            WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND, MPFROMLONG(id_),
                       MPFROM2SHORT(static_cast<USHORT>(id_), 0));
        }
        return MRFROMLONG(TRUE);
    }
    default:
        break;
    }
    return previous_ != nullptr ? previous_(hwnd, msg, mp1, mp2)
                                : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// --- the list of buttons ----------------------------------------------------------------

void NuTBListClass::Add(std::unique_ptr<NuTBClass> button) {
    buttons_.push_back(std::move(button));
}

NuTBClass* NuTBListClass::FindById(ULONG id) const {
    // Searched newest first: when two toolbars have a button with the same id, the one added last
    // is found.
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        if ((*it)->Id() == id) {
            return it->get();
        }
    }
    return nullptr;
}

// May be called repeatedly; CreateToolbar does so each time, and an existing list is kept.
void InitializeLayoutKit() {
    if (!ButtonList()) {
        ButtonList() = std::make_unique<NuTBListClass>();
    }
}

NuTBListClass* ToolbarButtonList() {
    return ButtonList().get();
}

// --- building ---------------------------------------------------------------------------

SIZEL QueryToolbarSize(HWND toolbar) {
    const ToolbarData* td = ToolbarDataOf(toolbar);
    if (td == nullptr) {
        return SIZEL{0, 0};
    }
    const bool vertical = Vertical(*td);
    LONG along = kGrip;
    LONG across = 0;
    for (const HWND item : td->items) {
        // Separators are counted at the size they should have in the present orientation, as their
        // windows may still have the old shape until FormatToolbar runs.
        const SIZEL s =
            item != NULLHANDLE && IsSeparator(item) ? SeparatorSize(vertical) : WindowSize(item);
        along += vertical ? s.cy : s.cx;
        across = std::max(across, vertical ? s.cx : s.cy);
    }
    const POINTL border = BorderSize(toolbar);
    // Two buttons of 24 by 24 and a separator 7 wide make a row of 8 + 24 + 7 + 24 = 63 by 24;
    // with a border of 1 that gives 65 by 26.
    return vertical ? SIZEL{across + 2 * border.x, along + 2 * border.y}
                    : SIZEL{along + 2 * border.x, across + 2 * border.y};
}

HWND CreateToolbar(HWND cellFrame, const ToolbarDef* def) {
    CellData* cd = QueryCellData(cellFrame);
    if (cd == nullptr || def == nullptr) {
        return NULLHANDLE;
    }
    InitializeLayoutKit();
    const HAB hab = LayoutAnchorBlock();

    std::vector<ToolbarItem> items;
    std::vector<std::string> hints;
    // The item array ends at the first id of 0.
    for (const ToolbarItem* it = def->items; it != nullptr && it->id != 0; ++it) {
        std::string hint = it->hint != nullptr ? it->hint : "";
        // An item without a hint takes the string resource with its own id; the buffer begins as
        // zeros, so when nothing is loaded the hint is empty.
        if (hint.empty()) {
            char buffer[TB_HINTMAX] = {};
            WinLoadString(hab, NULLHANDLE, it->id, sizeof buffer, buffer);
            hint = buffer;
        }
        hints.push_back(std::move(hint));
        items.push_back(*it);
    }

    auto td = std::make_unique<ToolbarData>();
    td->cell = cellFrame;
    td->count = static_cast<ULONG>(items.size());
    td->flags = def->flags & 0xFF;
    // A toolbar at the top or bottom is a row, whatever the description says.
    if ((td->flags & (TB_TOP | TB_BOTTOM)) != 0) {
        td->flags &= ~TB_VERTICAL;
    }
    const bool attached = (td->flags & TB_ATTACHMASK) != 0;
    ULONG createFlags = FCF_NOBYTEALIGN | (attached ? FCF_BORDER : FCF_DLGBORDER);
    HWND client = NULLHANDLE;
    const HWND toolbar = WinCreateStdWindow(
        attached ? cellFrame : HWND_DESKTOP, WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_PARENTCLIP,
        &createFlags, kToolbarClient, "", 0, NULLHANDLE, def->id, &client);
    if (toolbar == NULLHANDLE) {
        return NULLHANDLE;
    }

    const bool vertical = Vertical(*td);
    LONG width = vertical ? 0 : kGrip;
    LONG height = vertical ? kGrip : 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        HWND item = NULLHANDLE;
        if (items[i].id == TB_SEPARATOR) {
            const SIZEL s = SeparatorSize(vertical);
            item = WinCreateWindow(toolbar, kSeparator, "", 0, 0, 0, s.cx, s.cy, toolbar, HWND_TOP,
                                   TB_SEPARATOR, nullptr, nullptr);
        } else {
            auto button = std::make_unique<NuTBClass>();
            item = button->Create(ToolbarItem{items[i].id, hints[i].c_str()}, toolbar, cellFrame);
            if (item != NULLHANDLE) {
                ToolbarButtonList()->Add(std::move(button));
            }
        }
        // Failed items are kept as null handles, so the list stays as long as td->count, on which
        // the frame formatting relies.
        td->items.push_back(item);
        if (item == NULLHANDLE) {
            continue;
        }
        const SIZEL s = WindowSize(item);
        if (vertical) {
            width = std::max(width, s.cx);
            height += s.cy;
            // Each item sets the shared cross size again, so the last one created decides. A
            // separator made before the first button may have an older size, which FormatToolbar
            // corrects.
            g_separatorAlong = s.cx;
        } else {
            height = std::max(height, s.cy);
            width += s.cx;
            g_separatorAlong = s.cy;
        }
        g_separatorAcross = 7;
    }
    const POINTL border = BorderSize(toolbar);
    width += 2 * border.x;
    height += 2 * border.y;

    // From here the window owns the data, and ReleaseToolbar frees it. ToolbarFrameProc treats the
    // frame as a toolbar only once both the map entry and the window word are in place, so they
    // come before the call that sizes and shows it.
    ToolbarData* data = td.release();
    data->previousProcedure = WinSubclassWindow(toolbar, ToolbarFrameProc);
    Toolbars()[toolbar] = data;
    WinSetWindowPtr(toolbar, QWL_USER, data);

    SWP at{};
    WinQueryWindowPos(cellFrame, &at);
    WinSetWindowPos(toolbar, NULLHANDLE, at.x + 4, at.y + 4, width, height,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW);

    // Asked again because creating and showing windows runs other procedures, after which the
    // first answer may no longer hold. Floating toolbars are linked as well, so docking one later
    // needs no change to the list.
    if (CellData* again = QueryCellData(cellFrame)) {
        again->toolbars = new CellToolbar{toolbar, again->toolbars};
    }
    WinSendMsg(cellFrame, WM_UPDATEFRAME, MPVOID, MPVOID);
    return toolbar;
}
