// Cells: frames whose children, split bar and toolbars are frame controls.

#include "layout/cell.h"

#include "layout/internal.h"
#include "layout/toolbar.h"
#include "pm/gpi.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr PCSZ kCellClient = "Zir.Cell.Client";
constexpr PCSZ kToolbarClient = "Zir.Tb.Client";
constexpr PCSZ kSeparator = "Zir.Tb.Separator";
// PaintBar gives the first line one colour and the rest the other, so 2 means one light and one
// dark line. ComputeSplit takes the same number of pixels from the children.
constexpr LONG kBarThickness = 2;

HAB g_hab = NULLHANDLE;

// What the kit attached to windows, by window: a stale or foreign first user word is never
// taken for ours.
std::unordered_map<HWND, CellData*>& Cells() {
    static std::unordered_map<HWND, CellData*> cells;
    return cells;
}

// The block that keeps the previous procedure of a window a description subclassed.
struct ProcedureBlock {
    PFNWP previousProcedure; // first, as for CellData: the first user word leads to it
    // What BlockKeeper calls, since the window itself has BlockKeeper as its procedure.
    PFNWP procedure;
};

std::unordered_map<HWND, ProcedureBlock*>& Blocks() {
    static std::unordered_map<HWND, ProcedureBlock*> blocks;
    return blocks;
}

// Map and user word both have to name the block. If something else has stored its own value in the
// word, the answer is null.
ProcedureBlock* BlockOf(HWND hwnd) {
    auto it = Blocks().find(hwnd);
    return it != Blocks().end() && WinQueryWindowPtr(hwnd, QWL_USER) == it->second ? it->second
                                                                                   : nullptr;
}

// Goes by the map alone, so the block is freed even when the user word no longer leads to it. A
// second call finds no entry and does nothing.
void ReleaseBlock(HWND hwnd) {
    auto it = Blocks().find(hwnd);
    if (it == Blocks().end()) {
        return;
    }
    delete it->second;
    Blocks().erase(it);
    WinSetWindowPtr(hwnd, QWL_USER, nullptr);
}

// Runs in front of a description's procedure, only to release the block with the window.
MRESULT BlockKeeper(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ProcedureBlock* block = BlockOf(hwnd);
    if (block == nullptr) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    // The procedure sees WM_DESTROY before the block is released, because it may still ask
    // CellPreviousProcedure for the way on. The block is not read after this call, which may have
    // destroyed the window.
    const MRESULT result = block->procedure(hwnd, msg, mp1, mp2);
    if (msg == WM_DESTROY) {
        ReleaseBlock(hwnd);
    }
    return result;
}

void AttachProcedure(HWND hwnd, PFNWP procedure) {
    auto* block = new (std::nothrow) ProcedureBlock{};
    if (block == nullptr) {
        return; // the window stays, without the subclassing
    }
    block->procedure = procedure;
    // Subclassed twice: this call yields the previous procedure, and the one at the end puts
    // BlockKeeper in front once the block can be found. With BlockKeeper in place before that, a
    // message would end in WinDefWindowProc instead of the window's own procedure.
    block->previousProcedure = WinSubclassWindow(hwnd, procedure);
    if (block->previousProcedure == nullptr) {
        delete block;
        return;
    }
    Blocks()[hwnd] = block;
    WinSetWindowPtr(hwnd, QWL_USER, block);
    WinSubclassWindow(hwnd, BlockKeeper);
}

// A stored handle can outlive its window, so it counts only while PM still reports a parent for
// it.
bool Exists(HWND hwnd) {
    return hwnd != NULLHANDLE && WinQueryWindow(hwnd, QW_PARENT) != NULLHANDLE;
}

// Read from the toolbar's own frame at each use, so that counting and formatting go by its state
// at that moment.
ULONG ToolbarFlags(HWND toolbar) {
    return LONGFROMMR(WinSendMsg(toolbar, CELLM_QUERYTOOLBARFLAGS, MPVOID, MPVOID)) & 0xFF;
}

bool FirstShown(const CellData& cd) {
    return Exists(cd.firstChild) && (cd.flags & CELL_HIDEFIRST) == 0;
}

bool SecondShown(const CellData& cd) {
    return Exists(cd.secondChild) && (cd.flags & CELL_HIDESECOND) == 0;
}

// Children and attached toolbars: the controls the cell adds to its frame's.
ULONG ExtraControls(const CellData& cd) {
    ULONG count = (FirstShown(cd) ? 1U : 0U) + (SecondShown(cd) ? 1U : 0U);
    for (const CellToolbar* t = cd.toolbars; t != nullptr; t = t->next) {
        if ((ToolbarFlags(t->frame) & TB_ATTACHMASK) != 0) {
            ++count;
        }
    }
    return count;
}

struct Split {
    LONG first;
    LONG bar;
    LONG second;
};

// How t pixels divide between the children and the bar. A fixed size larger than the space
// is cut to it, and the bar's pixels come from the other child when one has too few, so
// that no size is ever negative.
Split ComputeSplit(const CellData& cd, LONG t) {
    t = std::max<LONG>(t, 0);
    Split s{0, 0, 0};
    const ULONG fl = cd.flags;
    // A fixed cell that names neither child, or whose fixed size is not positive, is divided by
    // its share like a movable one.
    if ((fl & CELL_FIXED) != 0 && (fl & (CELL_FIXEDFIRST | CELL_FIXEDSECOND)) != 0 &&
        cd.fixedSize > 0) {
        const LONG f = std::min(cd.fixedSize, t);
        if ((fl & CELL_FIXEDFIRST) != 0) {
            s.first = f;
            s.second = t - f;
        } else {
            s.second = f;
            s.first = t - f;
        }
    } else {
        // With 201 pixels and a share of 30 the first child gets 6030 / 100 = 60 and the second
        // the other 141. Taking the second as the difference loses no pixel to rounding.
        s.first = t * cd.share / 100;
        s.second = t - s.first;
    }
    if ((fl & CELL_SPLITBAR) != 0) {
        s.bar = std::min(kBarThickness, t);
        // A fixed first child pays for the bar itself: one of 100 pixels shows 98. Otherwise the
        // second child pays. With t = 2 and a share of 50 each has 1, the bar takes both, and the
        // three parts still add up to t.
        LONG& from = (fl & CELL_FIXEDFIRST) != 0 ? s.first : s.second;
        LONG& other = (fl & CELL_FIXEDFIRST) != 0 ? s.second : s.first;
        const LONG take = std::min(s.bar, from);
        from -= take;
        other -= s.bar - take;
    }
    return s;
}

// The previous procedure places the frame's own controls and the client. Toolbars and children are
// then cut out of the client's entry, which is changed in place so that each step sees the space
// still free. What is left of the client at the end is the split bar.
MRESULT FormatCell(HWND hwnd, CellData& cd, MPARAM mp1, MPARAM mp2) {
    const ULONG n = SHORT1FROMMR(cd.previousProcedure(hwnd, WM_FORMATFRAME, mp1, mp2));
    auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
    // With nothing to add, the client keeps the whole area and cd.cell its former value.
    if (swp == nullptr || n < 1 || ExtraControls(cd) == 0) {
        return MRFROMSHORT(static_cast<USHORT>(n));
    }
    // The last entry stands in when none belongs to the client.
    SWP* c = &swp[n - 1];
    for (ULONG i = 0; i < n; ++i) {
        if (swp[i].hwnd == cd.client) {
            c = &swp[i];
        }
    }
    ULONG count = n;
    // The first window added goes behind the client and each further one behind the window added
    // before it.
    HWND behind = c->hwnd;
    const auto add = [&](HWND window, LONG x, LONG y, LONG cx, LONG cy) {
        swp[count++] = SWP{SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER,
                           x,
                           y,
                           std::max<LONG>(cx, 0),
                           std::max<LONG>(cy, 0),
                           behind,
                           window};
        behind = window;
    };

    // Top and bottom toolbars come first and so span the full width. PM counts y upward: from a
    // client at y 0 with height 400, a top toolbar of 30 goes to y 370 and leaves 370; a bottom
    // one of 20 then goes to y 0 and leaves 350 from y 20.
    for (const CellToolbar* t = cd.toolbars; t != nullptr; t = t->next) {
        const ULONG fl = ToolbarFlags(t->frame);
        if ((fl & (TB_TOP | TB_BOTTOM)) == 0) {
            continue;
        }
        const LONG h = std::min(QueryToolbarSize(t->frame).cy, std::max<LONG>(c->cy, 0));
        if ((fl & TB_TOP) != 0) {
            add(t->frame, c->x, c->y + c->cy - h, c->cx, h);
        } else {
            add(t->frame, c->x, c->y, c->cx, h);
            c->y += h;
        }
        c->cy -= h;
    }
    // Left and right toolbars get the height that remains between the top and bottom ones. A left
    // one also moves the free area's origin, while a right one just narrows it.
    for (const CellToolbar* t = cd.toolbars; t != nullptr; t = t->next) {
        const ULONG fl = ToolbarFlags(t->frame);
        if ((fl & (TB_LEFT | TB_RIGHT)) == 0) {
            continue;
        }
        const LONG w = std::min(QueryToolbarSize(t->frame).cx, std::max<LONG>(c->cx, 0));
        if ((fl & TB_LEFT) != 0) {
            add(t->frame, c->x, c->y, w, c->cy);
            c->x += w;
        } else {
            add(t->frame, c->x + c->cx - w, c->y, w, c->cy);
        }
        c->cx -= w;
    }
    // The area for both children and the bar, in frame coordinates. DragBar uses it as the limit
    // of the drag and as the whole of which the share is a part.
    cd.cell = RECTL{c->x, c->y, c->x + c->cx, c->y + c->cy};

    if (!FirstShown(cd) || !SecondShown(cd)) {
        // A child shown alone gets the whole area. The share is not touched and applies again once
        // both are shown.
        const HWND only = SecondShown(cd)  ? cd.secondChild
                          : FirstShown(cd) ? cd.firstChild
                                           : NULLHANDLE;
        if (only != NULLHANDLE) {
            add(only, c->x, c->y, c->cx, c->cy);
        }
        c->cy = 0;
        return MRFROMSHORT(static_cast<USHORT>(count));
    }

    const bool sideBySide = (cd.flags & CELL_KINDMASK) == CELL_SIDEBYSIDE;
    // Side by side with a width of 300, a share of 50 and a bar of 2, the first child takes 150,
    // the client becomes the bar at 150, and the second child gets 148 from 152 on.
    const Split s = ComputeSplit(cd, sideBySide ? c->cx : c->cy);
    if (sideBySide) {
        add(cd.firstChild, c->x, c->y, s.first, c->cy);
        add(cd.secondChild, c->x + s.first + s.bar, c->y, s.second, c->cy);
        if (s.bar > 0) {
            c->x += s.first;
            c->cx = s.bar;
        }
    } else {
        // Stacked, the first child is the lower one, since y grows upward.
        add(cd.firstChild, c->x, c->y, c->cx, s.first);
        add(cd.secondChild, c->x, c->y + s.first + s.bar, c->cx, s.second);
        if (s.bar > 0) {
            c->y += s.first;
            c->cy = s.bar;
        }
    }
    // Without a bar the children fill the area, so the client is shrunk to nothing.
    if (s.bar == 0) {
        c->cx = 0;
        c->cy = 0;
    }
    return MRFROMSHORT(static_cast<USHORT>(count));
}

std::vector<HWND> FloatingToolbars(const CellData& cd) {
    // A copy of the handles, which stays usable after the toolbar list is freed, as ReleaseCell
    // needs.
    std::vector<HWND> result;
    for (const CellToolbar* t = cd.toolbars; t != nullptr; t = t->next) {
        if (Exists(t->frame) && (ToolbarFlags(t->frame) & TB_ATTACHMASK) == 0) {
            result.push_back(t->frame);
        }
    }
    return result;
}

// Floating toolbars stay in front of their cell. Top-level windows only rise to the top, so
// the frame takes its own place first and the toolbars then go above it.
void KeepToolbarsInFront(HWND hwnd, const CellData& cd, SWP* swp) {
    if (swp == nullptr || (swp->fl & SWP_ZORDER) == 0) {
        return;
    }
    const std::vector<HWND> floating = FloatingToolbars(cd);
    if (floating.empty()) {
        return;
    }
    // SWP_NOADJUST keeps this call from sending WM_ADJUSTWINDOWPOS again, which would lead back
    // here. SWP_ZORDER is then cleared in the caller's request, so that PM does not move the frame
    // a second time, above its toolbars.
    WinSetWindowPos(hwnd, swp->hwndInsertBehind, 0, 0, 0, 0, SWP_ZORDER | SWP_NOADJUST);
    swp->fl &= ~SWP_ZORDER;
    // Each goes to the very top, so the last one placed ends highest. Going backwards leaves the
    // first toolbar of the list in front.
    for (auto it = floating.rbegin(); it != floating.rend(); ++it) {
        WinSetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_NOADJUST);
    }
}

ULONG WindowId(HWND hwnd) {
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

// Searches the toolbars, then the frame itself, then each child with everything below it. Nested
// cells answer the same message, which makes the search recursive; with a repeated id the first
// window in this order is found.
HWND FindWindowInCell(HWND hwnd, const CellData& cd, ULONG id) {
    for (const CellToolbar* t = cd.toolbars; t != nullptr; t = t->next) {
        if (const HWND found =
                HWNDFROMMP(WinSendMsg(t->frame, CELLM_FINDWINDOW, MPFROMLONG(id), MPVOID))) {
            return found;
        }
    }
    if (WindowId(hwnd) == id) {
        return hwnd;
    }
    for (const HWND child : {cd.firstChild, cd.secondChild}) {
        if (!Exists(child)) {
            continue;
        }
        if (WindowId(child) == id) {
            return child;
        }
        if (const HWND found =
                HWNDFROMMP(WinSendMsg(child, CELLM_FINDWINDOW, MPFROMLONG(id), MPVOID))) {
            return found;
        }
    }
    return NULLHANDLE;
}

HWND FindOwningCell(HWND hwnd, const CellData& cd, ULONG id) {
    // The owner of this very window would be the cell above, which has compared its direct
    // children before asking them. The answer from here is therefore none.
    if (WindowId(hwnd) == id) {
        return NULLHANDLE;
    }
    for (const HWND child : {cd.firstChild, cd.secondChild}) {
        if (Exists(child) && WindowId(child) == id) {
            return hwnd;
        }
    }
    // A separate pass, so that a direct child with the id wins over a deeper window below the
    // first child.
    for (const HWND child : {cd.firstChild, cd.secondChild}) {
        if (!Exists(child)) {
            continue;
        }
        if (const HWND found =
                HWNDFROMMP(WinSendMsg(child, CELLM_FINDOWNINGCELL, MPFROMLONG(id), MPVOID))) {
            return found;
        }
    }
    return NULLHANDLE;
}

// Ends the cell's data with its frame; floating toolbars, which are not its children, go
// with it rather than float on without a window to serve.
void ReleaseCell(HWND hwnd) {
    auto it = Cells().find(hwnd);
    if (it == Cells().end()) {
        return;
    }
    CellData* cd = it->second;
    // Collected while the list still exists. The map entry and the user word go next, before any
    // toolbar is destroyed, so that messages sent during the destruction find no cell rather than
    // freed data.
    const std::vector<HWND> floating = FloatingToolbars(*cd);
    Cells().erase(it);
    WinSetWindowPtr(hwnd, QWL_USER, nullptr);
    for (CellToolbar* t = cd->toolbars; t != nullptr;) {
        CellToolbar* next = t->next;
        delete t;
        t = next;
    }
    delete cd;
    for (const HWND toolbar : floating) {
        WinDestroyWindow(toolbar);
    }
}

MRESULT CellFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    CellData* cd = QueryCellData(hwnd);
    if (cd == nullptr) {
        // Without the cell's data the previous procedure is not known, so the message goes to the
        // procedure registered for WC_FRAME.
        return layout::detail::CallFrameClass(hwnd, msg, mp1, mp2);
    }
    // Window ids are 16 bits wide, so the search messages compare only the low half of mp1.
    const ULONG id = LONGFROMMP(mp1) & 0xFFFF;
    switch (msg) {
    case WM_FORMATFRAME:
        return FormatCell(hwnd, *cd, mp1, mp2);
    case WM_QUERYFRAMECTLCOUNT:
        // PM's own count plus what FormatCell will append; the two messages have to agree.
        return MRFROMLONG(LONGFROMMR(cd->previousProcedure(hwnd, msg, mp1, mp2)) +
                          ExtraControls(*cd));
    case WM_ADJUSTWINDOWPOS:
        KeepToolbarsInFront(hwnd, *cd, static_cast<SWP*>(PVOIDFROMMP(mp1)));
        return cd->previousProcedure(hwnd, msg, mp1, mp2);
    case CELLM_FINDWINDOW:
        return MRFROMLONG(FindWindowInCell(hwnd, *cd, id));
    case CELLM_FINDOWNINGCELL:
        return MRFROMLONG(FindOwningCell(hwnd, *cd, id));
    case WM_DESTROY: {
        // The previous procedure finishes with the frame while the data still exists. After
        // ReleaseCell cd is a dangling pointer, so the result is fetched first.
        const MRESULT result = cd->previousProcedure(hwnd, msg, mp1, mp2);
        ReleaseCell(hwnd);
        return result;
    }
    default:
        return cd->previousProcedure(hwnd, msg, mp1, mp2);
    }
}

// In front of a description's frame procedure that replaces the kit's: releases the cell's
// data with the frame.
MRESULT ReplacementKeeper(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    CellData* cd = QueryCellData(hwnd);
    if (cd == nullptr || cd->replacement == nullptr) {
        return layout::detail::CallFrameClass(hwnd, msg, mp1, mp2);
    }
    // The replacement runs without CellFrameProc in the chain: previousProcedure is what the frame
    // had before either was installed. The cell messages and the formatting of children are thus
    // up to the replacement.
    const MRESULT result = cd->replacement(hwnd, msg, mp1, mp2);
    if (msg == WM_DESTROY) {
        ReleaseCell(hwnd);
    }
    return result;
}

// --- the split bar ----------------------------------------------------------------------

void PaintBar(HWND hwnd, const CellData& cd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    const bool sideBySide = (cd.flags & CELL_KINDMASK) == CELL_SIDEBYSIDE;
    const bool fixed = (cd.flags & CELL_FIXED) != 0;
    // Light before dark looks raised along a vertical bar, dark below light along a
    // horizontal one; a fixed bar is drawn the other way round, sunken.
    const bool whiteFirst = sideBySide != fixed;
    for (LONG i = 0; i < kBarThickness; ++i) {
        GpiSetColor(hps, (i == 0) == whiteFirst ? CLR_WHITE : CLR_BLACK);
        if (sideBySide) {
            const POINTL from{r.xLeft + i, r.yBottom};
            // The top and right edges of a PM rectangle lie outside it, while GpiLine draws its
            // end point, hence the 1 subtracted.
            const POINTL to{r.xLeft + i, r.yTop - 1};
            GpiMove(hps, &from);
            GpiLine(hps, &to);
        } else {
            const POINTL from{r.xLeft, r.yBottom + i};
            const POINTL to{r.xRight - 1, r.yBottom + i};
            GpiMove(hps, &from);
            GpiLine(hps, &to);
        }
    }
    WinEndPaint(hps);
}

void DragBar(HWND hwnd, HWND frame) {
    CellData* cd = QueryCellData(frame);
    RECTL bar;
    WinQueryWindowRect(hwnd, &bar);
    // Copied and mapped to desktop coordinates, because DragRectangle expects the boundary in them
    // and also returns the bar in them. The two can then be subtracted directly below.
    RECTL boundary = cd->cell;
    WinMapWindowPoints(frame, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&boundary), 2);
    // Both a failed or cancelled drag (0) and one that ended where it began (-1) leave the share
    // alone.
    if (DragRectangle(&boundary, &bar, hwnd) != 1) {
        return;
    }
    cd = QueryCellData(frame); // the tracking loop ran everything else meanwhile
    if (cd == nullptr) {
        return;
    }
    const bool sideBySide = (cd->flags & CELL_KINDMASK) == CELL_SIDEBYSIDE;
    const LONG a = sideBySide ? bar.xLeft - boundary.xLeft : bar.yBottom - boundary.yBottom;
    const LONG t = sideBySide ? boundary.xRight - boundary.xLeft : boundary.yTop - boundary.yBottom;
    if (t <= 0) {
        return;
    }
    // A bar dropped 100 pixels into an area of 400 gives a share of 25. The limits of 2 and 98
    // keep the bar away from the edges, so that neither child is dragged down to a share of
    // nothing.
    cd->share = std::clamp<LONG>(a * 100 / t, 2, 98);
    // Makes the frame format again, which is when FormatCell applies the new share.
    WinSendMsg(frame, WM_UPDATEFRAME, MPVOID, MPVOID);
}

ULONG SwapBits(ULONG flags, ULONG a, ULONG b) {
    // Both bits are read before either is cleared. A flag set alone moves to the other bit; with
    // both or neither set the result equals the input.
    const bool hasA = (flags & a) != 0;
    const bool hasB = (flags & b) != 0;
    flags &= ~(a | b);
    return flags | (hasA ? b : 0) | (hasB ? a : 0);
}

void TurnSplit(HWND frame, CellData& cd) {
    const ULONG kind = cd.flags & CELL_KINDMASK;
    if (kind == CELL_SIDEBYSIDE) {
        std::swap(cd.firstChild, cd.secondChild);
    }
    cd.flags =
        (cd.flags & ~CELL_KINDMASK) | (kind == CELL_SIDEBYSIDE ? CELL_STACKED : CELL_SIDEBYSIDE);
    cd.flags = SwapBits(cd.flags, CELL_HIDEFIRST, CELL_HIDESECOND);
    cd.flags = SwapBits(cd.flags, CELL_FIXEDFIRST, CELL_FIXEDSECOND);
    WinSendMsg(frame, WM_UPDATEFRAME, MPVOID, MPVOID);
}

MRESULT SplitBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    CellData* cd = QueryCellData(frame);
    // The client gets messages before CreateInnerCell has attached the data, and may get some
    // after its release. These, and windows of this class that are not the cell's client, are
    // handled by default.
    if (cd == nullptr || cd->client != hwnd) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    const bool movable = (cd->flags & CELL_FIXED) == 0;
    switch (msg) {
    case WM_PAINT:
        PaintBar(hwnd, *cd);
        return nullptr;
    case WM_MOUSEMOVE:
        if (movable) {
            const bool sideBySide = (cd->flags & CELL_KINDMASK) == CELL_SIDEBYSIDE;
            WinSetPointer(
                HWND_DESKTOP,
                WinQuerySysPointer(HWND_DESKTOP, sideBySide ? SPTR_SIZEWE : SPTR_SIZENS, FALSE));
            // Returning here keeps the default procedure from setting its own pointer over the
            // sizing one.
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_BUTTON1DOWN:
        if (movable) {
            // Dragging runs a message loop in which the cell may be destroyed, so cd is not read
            // after this call.
            DragBar(hwnd, frame);
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_BUTTON2DOWN:
        if (movable) {
            TurnSplit(frame, *cd);
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
        return nullptr;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

LONG InitialShare(ULONG flags) {
    // The share field counts tenths: 3 gives 30 percent. Anything outside 1 to 9, zero included,
    // gives an even split.
    const ULONG n = (flags & CELL_SHAREMASK) >> 8;
    return n >= 1 && n <= 9 ? static_cast<LONG>(n * 10) : 50;
}

HWND CreateInnerCell(const CellDef& d, HWND parent, HWND owner) {
    auto* cd = new (std::nothrow) CellData{};
    if (cd == nullptr) {
        return NULLHANDLE;
    }
    // Only the low byte is kept. The share field above it is turned into cd->share, which dragging
    // changes later.
    cd->flags = d.flags & 0xFF;
    if ((d.flags & (CELL_FIXED | CELL_FIXEDFIRST | CELL_FIXEDSECOND)) != 0) {
        cd->fixedSize = d.fixedSize;
    }
    cd->share = InitialShare(d.flags);

    ULONG style = WS_VISIBLE;
    if ((d.style & (FCF_MINBUTTON | FCF_MAXBUTTON)) != 0) {
        style |= WS_ANIMATE;
    }
    ULONG createFlags = d.style;
    HWND client = NULLHANDLE;
    const HWND frame = WinCreateStdWindow(parent, style, &createFlags, kCellClient, d.text, 0,
                                          NULLHANDLE, d.id, &client);
    // The data is not in the map yet, so nothing else would free it.
    if (frame == NULLHANDLE) {
        delete cd;
        return NULLHANDLE;
    }
    cd->client = client;
    WinSetOwner(frame, owner);

    // The data goes on the frame as soon as the frame's procedure needs it, so that the
    // frame formats soundly at every moment of the building.
    if (d.frameProcedure != nullptr) {
        cd->replacement = d.frameProcedure;
        // As in AttachProcedure, the first call fetches the previous procedure and the second puts
        // the keeper in front of the replacement.
        cd->previousProcedure = WinSubclassWindow(frame, d.frameProcedure);
        WinSubclassWindow(frame, ReplacementKeeper);
    } else {
        cd->previousProcedure = WinSubclassWindow(frame, CellFrameProc);
    }
    // Entered in the map and the user word together, since QueryCellData wants both. From here on
    // WM_DESTROY frees the data, and this function must not delete it.
    Cells()[frame] = cd;
    WinSetWindowPtr(frame, QWL_USER, cd);

    if (d.clientProcedure != nullptr && client != NULLHANDLE) {
        // The description's procedure then runs in front of SplitBarProc and reaches it through
        // CellCallPrevious.
        AttachProcedure(client, d.clientProcedure);
    }
    // Children are owned by the outermost owner given, passed down unchanged through nested cells;
    // without one, each cell's frame owns its children.
    HWND childOwner = frame;
    if (owner != NULLHANDLE) {
        WinSetOwner(client, owner);
        childOwner = owner;
    }
    const HWND first = CreateCell(d.firstChild, frame, childOwner);
    const HWND second = CreateCell(d.secondChild, frame, childOwner);
    // Creating the children sends messages that may destroy the frame and its data with it, so cd
    // is looked up anew instead of being used again.
    if (CellData* again = QueryCellData(frame)) {
        again->firstChild = first;
        again->secondChild = second;
    }
    return frame;
}

} // namespace

namespace layout::detail {

// Asks PM for the class procedure instead of relying on the window, whose current procedure is the
// subclassing one that calls this; sending the message on to that would recurse.
MRESULT CallFrameClass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    CLASSINFO info{};
    if (WinQueryClassInfo(WinQueryAnchorBlock(hwnd), WC_FRAME, &info) &&
        info.pfnWindowProc != nullptr) {
        return info.pfnWindowProc(hwnd, msg, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace layout::detail

BOOL RegisterLayoutClasses(HAB hab) {
    g_hab = hab;
    // Registration stops at the first class that fails, and classes registered before it stay. The
    // 4 extra bytes make room for the user word in which the cells and blocks keep their pointer.
    const bool ok =
        WinRegisterClass(hab, kCellClient, SplitBarProc, CS_SIZEREDRAW, 4) &&
        WinRegisterClass(hab, kToolbarClient, layout::detail::GripProcedure, CS_SIZEREDRAW, 4) &&
        WinRegisterClass(hab, kSeparator, layout::detail::SeparatorProcedure, CS_SIZEREDRAW, 4);
    return ok ? TRUE : FALSE;
}

HAB LayoutAnchorBlock() {
    return g_hab;
}

HWND CreateCell(const CellDef* def, HWND parent, HWND owner) {
    // A missing description is a normal case: it ends the recursion from CreateInnerCell and
    // leaves that child empty.
    if (def == nullptr) {
        return NULLHANDLE;
    }
    switch (def->flags & CELL_KINDMASK) {
    case CELL_WINDOW: {
        // Created without a size; the parent cell's FormatCell gives it one.
        const HWND hwnd = WinCreateWindow(parent, def->windowClass, def->text, def->style, 0, 0, 0,
                                          0, owner, HWND_TOP, def->id, nullptr, nullptr);
        if (hwnd != NULLHANDLE && def->frameProcedure != nullptr) {
            AttachProcedure(hwnd, def->frameProcedure);
        }
        return hwnd;
    }
    case CELL_NONE:
        return NULLHANDLE;
    // Each kind other than a plain window or none becomes a frame of its own, with children
    // created in turn.
    default:
        return CreateInnerCell(*def, parent, owner);
    }
}

// The search runs in the frame's procedure, so a frame with a replacement procedure answers in its
// own way.
HWND CellWindowFromId(HWND cellFrame, ULONG id) {
    return HWNDFROMMP(WinSendMsg(cellFrame, CELLM_FINDWINDOW, MPFROMLONG(id), MPVOID));
}

// Null for a window that is not a cell, for a released one and for one whose user word was
// overwritten. Callers that let messages run have to ask again instead of keeping the pointer.
CellData* QueryCellData(HWND frame) {
    auto it = Cells().find(frame);
    return it != Cells().end() && WinQueryWindowPtr(frame, QWL_USER) == it->second ? it->second
                                                                                   : nullptr;
}

// Serves both kinds of subclassed window: cell frames through their data, others through their
// block. Null means that the kit holds no previous procedure for the window.
PFNWP CellPreviousProcedure(HWND hwnd) {
    if (const CellData* cd = QueryCellData(hwnd)) {
        return cd->previousProcedure;
    }
    if (const ProcedureBlock* block = BlockOf(hwnd)) {
        return block->previousProcedure;
    }
    return nullptr;
}

MRESULT CellCallPrevious(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (const PFNWP previous = CellPreviousProcedure(hwnd)) {
        return previous(hwnd, msg, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Lets the user move a rectangle of hwnd without resizing it. Returns 1 when it moved, with rect
// then in desktop coordinates; -1 when it ended where it started and 0 when tracking failed or was
// cancelled, both leaving rect unchanged.
LONG DragRectangle(const RECTL* boundary, RECTL* rect, HWND hwnd) {
    if (rect == nullptr) {
        return 0;
    }
    RECTL start = *rect;
    // The rectangle is mapped as two points, its lower left and upper right corners.
    WinMapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&start), 2);
    TRACKINFO ti{};
    ti.cxBorder = ti.cyBorder = 1;
    ti.cxGrid = ti.cyGrid = 1;
    ti.cxKeyboard = ti.cyKeyboard = 1;
    ti.rclTrack = start;
    ti.rclBoundary = boundary != nullptr ? *boundary : RECTL{-3000, -3000, 3000, 3000};
    // Equal smallest and largest sizes hold the rectangle at its present size. TF_ALLINBOUNDARY
    // keeps the whole of it inside the boundary, which has to be in desktop coordinates already.
    ti.ptlMinTrackSize = POINTL{start.xRight - start.xLeft, start.yTop - start.yBottom};
    ti.ptlMaxTrackSize = ti.ptlMinTrackSize;
    ti.fs = TF_MOVE | TF_GRID | TF_ALLINBOUNDARY;
    if (!WinTrackRect(HWND_DESKTOP, NULLHANDLE, &ti)) {
        return 0;
    }
    const RECTL& r = ti.rclTrack;
    if (r.xLeft == start.xLeft && r.yBottom == start.yBottom && r.xRight == start.xRight &&
        r.yTop == start.yTop) {
        return -1;
    }
    *rect = r;
    return 1;
}
