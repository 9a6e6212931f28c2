#pragma once

// Toolbars: a small frame holding a row or column of bitmap buttons and separators, with a
// grip at its leading end, attached to an edge of a cell (cell.h) or floating in front of it.
// A button shows the bitmap resource of its id, posts WM_COMMAND with its id to the cell
// frame when released, and shows a hint bubble after the pointer has rested on it 700 ms.

#include "layout/cell.h"

#include <memory>
#include <string>
#include <vector>

// Toolbar flags (the low 8 bits count; the reply to CELLM_QUERYTOOLBARFLAGS).
constexpr ULONG TB_VERTICAL = 0x02; // a column with the grip at the top; else a row
constexpr ULONG TB_LEFT = 0x10;     // attached at the cell's left edge
constexpr ULONG TB_TOP = 0x20;
constexpr ULONG TB_RIGHT = 0x40;
constexpr ULONG TB_BOTTOM = 0x80;
constexpr ULONG TB_ATTACHMASK = 0xF8; // none set: floating

constexpr ULONG TB_SEPARATOR = 0x7001; // item id of a separator
constexpr ULONG TB_BUBBLEID = 0x7002;  // window id of the hint bubble
constexpr ULONG TB_HINTMAX = 32;       // characters of a hint text

struct ToolbarItem {
    ULONG id;  // command, bitmap and hint string id; TB_SEPARATOR; 0 ends the list
    PCSZ hint; // null or empty: the string resource of the id
};

struct ToolbarDef {
    ULONG flags;
    ULONG id; // of the toolbar frame
    const ToolbarItem* items;
};

// Attached to the toolbar frame (QWL_USER).
struct ToolbarData {
    PFNWP previousProcedure;
    HWND cell; // the cell frame; owner of the buttons
    ULONG flags;
    ULONG count;
    HWND bubble;
    std::vector<HWND> items; // buttons and separators in description order
};

// One object per button; the button window's procedure hands every message to it.
class NuTBClass {
public:
    NuTBClass() = default;
    NuTBClass(const NuTBClass&) = delete;
    NuTBClass& operator=(const NuTBClass&) = delete;
    virtual ~NuTBClass() = default;

    // A bitmap static of the item's id, as large as its bitmap, subclassed by this object.
    virtual HWND Create(const ToolbarItem& item, HWND parent, HWND owner);
    // A one-pixel frame on the rectangle's inner edges, raised or sunken.
    virtual void DrawFrame(HPS hps, const RECTL& rect, BOOL raised);
    virtual MRESULT HandleMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    virtual HBITMAP QueryBitmap();

    ULONG Id() const { return id_; }
    HWND Window() const { return window_; }
    const std::string& Hint() const { return hint_; }

private:
    void Hover(HWND hwnd, LONG x, LONG y);
    void Leave(HWND hwnd);
    void ShowBubble(HWND hwnd);
    void StopTimers(HWND hwnd);
    bool PointerInside(HWND hwnd) const;
    void PaintFrame(HWND hwnd, BOOL raised);
    void RepaintPlain(HWND hwnd);

    ULONG id_ = 0;
    HWND window_ = NULLHANDLE;
    std::string hint_;
    ULONG highlighted_ = 0;
    ULONG captured_ = 0;
    ULONG timerRunning_ = 0;
    ULONG watching_ = 0; // the bubble's check that the pointer is still over the button
    ULONG pressed_ = 0;  // pressed since the pointer came: no more hints until it leaves
    PFNWP previous_ = nullptr;
};

// Every button ever made, in creation order.
class NuTBListClass {
public:
    void Add(std::unique_ptr<NuTBClass> button);
    // The last button with that id, or null.
    NuTBClass* FindById(ULONG id) const;

private:
    std::vector<std::unique_ptr<NuTBClass>> buttons_;
};

// The layout kit's module start-up: makes the empty list of toolbar buttons.
void InitializeLayoutKit();
NuTBListClass* ToolbarButtonList();

// Builds the toolbar on a cell frame and attaches it there; gives the toolbar frame, or
// NULLHANDLE when cellFrame is not a cell frame or the toolbar cannot be built.
HWND CreateToolbar(HWND cellFrame, const ToolbarDef* def);

// The toolbar's size for its items and orientation, border included.
SIZEL QueryToolbarSize(HWND toolbar);
