#pragma once

// Windows built from static cell descriptions. A leaf cell is an ordinary window; an inner
// cell is a frame whose two children share its area side by side or stacked, by a share in
// percent or with one child of fixed size, with an optional split bar between them (its
// client window) and toolbars along its edges. The children, the bar and the toolbars are
// all frame controls: the cell takes part in the frame's own formatting.

#include "pm/frame.h"
#include "pm/win.h"

// Messages of cell frames and toolbars, in the application's range.
constexpr ULONG CELLM_FINDWINDOW = 0x2000;        // mp1 id; reply the window with that id, or 0
constexpr ULONG CELLM_QUERYTOOLBARFLAGS = 0x2001; // reply a toolbar's flags (TB_*)
constexpr ULONG CELLM_FINDOWNINGCELL = 0x2002;    // mp1 id; reply the cell frame holding it, or 0

// CellDef flags.
constexpr ULONG CELL_WINDOW = 0x0000;     // a leaf: one window of any class
constexpr ULONG CELL_SIDEBYSIDE = 0x0001; // first child left, second right, vertical bar
constexpr ULONG CELL_STACKED = 0x0002;    // first child at the bottom, second on top
constexpr ULONG CELL_NONE = 0x0003;       // nothing is created
constexpr ULONG CELL_KINDMASK = 0x0003;
constexpr ULONG CELL_SPLITBAR = 0x0004;
constexpr ULONG CELL_FIXED = 0x0008;      // one child keeps the fixed size; the bar stays put
constexpr ULONG CELL_FIXEDFIRST = 0x0010; // the bar's pixels are then taken from the first
constexpr ULONG CELL_FIXEDSECOND = 0x0020;
constexpr ULONG CELL_HIDEFIRST = 0x0040;
constexpr ULONG CELL_HIDESECOND = 0x0080;
constexpr ULONG CELL_SHAREMASK = 0x0F00;
// The first child's initial share: n × 10 percent for n from 1 to 9, else 50 percent.
constexpr ULONG CELL_SHARE(ULONG n) {
    return (n & 0xF) << 8;
}

// One node of a layout description (static data; the kit never changes it).
struct CellDef {
    ULONG flags;
    PCSZ windowClass; // of a leaf
    PCSZ text;        // a leaf's window text; an inner cell's title
    ULONG style;      // a leaf's window style; an inner cell's frame creation flags (FCF_*)
    ULONG id;         // low 16 bits
    const CellDef* firstChild;
    const CellDef* secondChild;
    PFNWP frameProcedure;  // a leaf: subclasses it; an inner cell: replaces the cell-frame one
    PFNWP clientProcedure; // an inner cell: subclasses its client
    LONG fixedSize;        // pixels, of the fixed child
};

// A toolbar attached to a cell; newest first.
struct CellToolbar {
    HWND frame;
    CellToolbar* next;
};

// Attached to every inner cell's frame (QWL_USER) for as long as the frame lives.
struct CellData {
    PFNWP previousProcedure; // of the frame, before the kit's
    RECTL cell;              // what the toolbars left, frame coordinates, at the last formatting
    ULONG flags;             // low 8 bits of the description's, changed by the split bar
    LONG share;              // percent of the first child
    LONG fixedSize;
    HWND client;
    HWND firstChild;
    HWND secondChild;
    CellToolbar* toolbars;
    PFNWP replacement; // the description's frame procedure, when it replaces the kit's
};

// Registers "Zir.Cell.Client", "Zir.Tb.Client" and "Zir.Tb.Separator" and keeps the anchor
// block for the toolbars. Once, before any cell is made.
BOOL RegisterLayoutClasses(HAB hab);
HAB LayoutAnchorBlock();

// Builds the window tree of the description; gives its top window (the frame, for an inner
// cell) or NULLHANDLE.
HWND CreateCell(const CellDef* def, HWND parent, HWND owner);

// The window with that id anywhere in the cell tree (toolbars included), or NULLHANDLE.
HWND CellWindowFromId(HWND cellFrame, ULONG id);

// The cell data of a frame the kit made, or null for any other window.
CellData* QueryCellData(HWND frame);

// For the procedures a description installs: the procedure that was in place before them
// (the window's first user word keeps it), and a call of it that falls back on the default.
PFNWP CellPreviousProcedure(HWND hwnd);
MRESULT CellCallPrevious(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Moves a copy of the rectangle (in hwnd's coordinates) with the pointer, inside the boundary
// (desktop coordinates; null for -3000 to 3000 both ways). 1: moved, and rect holds the new
// position in desktop coordinates; -1: released where it started; 0: cancelled.
LONG DragRectangle(const RECTL* boundary, RECTL* rect, HWND hwnd);
