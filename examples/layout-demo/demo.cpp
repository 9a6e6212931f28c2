/*
 * Builds a sample frame from a tree of constant cell definitions and attaches a toolbar to it.
 * CreateLayoutDemo registers resources and classes, creates the frame from the root cell, fills
 * the list and adds the toolbar. The root cell names DemoClientProc as its procedure, which
 * receives the commands and writes their ids into the status cell, found through the frame by its
 * id. The definitions point at one another, so a child stands before its parent.
 */
#include "demo.h"

#include "pm/pm.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "toolbarlayout/toolbarlayout.h"

#include <string>

namespace {

// Commands show in the status line; the exit button ends the demo; "Execute program" asks
// through a message box, to try the toolbar with a modal loop.
MRESULT DemoClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        const ULONG id = SHORT1FROMMP(mp1);
        const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
        const std::string text = "Command " + std::to_string(id);
        // Set before the message box opens, so the command's number already shows while the modal
        // loop runs. The answer to the box is not used.
        WinSetWindowText(CellWindowFromId(frame, kDemoStatus), text.c_str());
        if (id == IDM_EXIT) {
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        } else if (id == IDM_EXECUTE_PROGRAM) {
            WinMessageBox(HWND_DESKTOP, frame, "Run the program?", "Layout demo", 0,
                          MB_YESNO | MB_QUERY);
        }
        return nullptr;
    }
    return CellCallPrevious(hwnd, msg, mp1, mp2);
}

constexpr CellDef kList = {CELL_WINDOW, WC_LISTBOX, "",      WS_VISIBLE, kDemoList,
                           nullptr,     nullptr,    nullptr, nullptr,    0};
constexpr CellDef kNotes = {CELL_WINDOW,
                            WC_MLE,
                            "Drag the bars; the right button turns the movable one.\n"
                            "Drag the toolbar by its grip to float it or dock it at an edge;\n"
                            "double-click the grip of a floating toolbar to turn it.",
                            WS_VISIBLE | MLS_BORDER | MLS_WORDWRAP,
                            kDemoNotes,
                            nullptr,
                            nullptr,
                            nullptr,
                            nullptr,
                            0};
constexpr CellDef kStatus = {CELL_WINDOW, WC_STATIC, "Ready", WS_VISIBLE | SS_TEXT | DT_VCENTER,
                             kDemoStatus, nullptr,   nullptr, nullptr,
                             nullptr,     0};
// The first child is the lower one, so the status line sits under the notes. CELL_FIXEDFIRST holds
// it at the 28 in the last field while the notes take up the rest.
constexpr CellDef kRight = {CELL_STACKED | CELL_SPLITBAR | CELL_FIXED | CELL_FIXEDFIRST,
                            nullptr,
                            "",
                            0,
                            kDemoRight,
                            &kStatus,
                            &kNotes,
                            nullptr,
                            nullptr,
                            28};
// The root becomes the frame, so its style field holds FCF flags where the window cells have WS
// styles.
constexpr CellDef kMain = {CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_SHARE(3),
                           nullptr,
                           "Layout demo",
                           FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST,
                           kDemoFrame,
                           &kList,
                           &kRight,
                           nullptr,
                           DemoClientProc,
                           0};

} // namespace

HWND CreateLayoutDemo(HAB hab, PHWND toolbar) {
    RegisterApplicationResources();
    InitializeLayoutKit();
    if (!RegisterLayoutClasses(hab)) {
        return NULLHANDLE;
    }
    const HWND frame = CreateCell(&kMain, HWND_DESKTOP, NULLHANDLE);
    if (frame == NULLHANDLE) {
        return NULLHANDLE;
    }
    for (PCSZ item : {"Mail", "Bank", "Shop", "Work", "Travel"}) {
        WinSendMsg(CellWindowFromId(frame, kDemoList), LM_INSERTITEM,
                   MPFROMLONG(static_cast<ULONG>(LIT_END)), MPFROMP(item));
    }
    const HWND tb = CreateToolbar(frame, &ToolbarLayout);
    // The caller may pass null. A toolbar that could not be made is reported as NULLHANDLE here
    // while the frame is still returned, so the two results need separate checks.
    if (toolbar != nullptr) {
        *toolbar = tb;
    }
    return frame;
}
