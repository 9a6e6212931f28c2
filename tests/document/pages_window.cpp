/*
 * Builds a real frame window with a notebook and a page manager for tests, and records what the
 * window procedures receive. Build works in a fixed order: resources and layout classes, document
 * model, frame, notebook, then the page manager on the notebook. Commands that reach the main
 * client and notifications that reach a page's client go into two function-local static vectors,
 * which tests read back and Build empties.
 */
#include "pages_window.h"

#include "controls/menus.h"
#include "document/columns.h"
#include "pm/testing.h"
#include "resources/command_ids.h"
#include "resources/resources.h"

namespace modeltest {

namespace {

constexpr USHORT kNotebookId = 1004;

MRESULT MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        Commands().push_back(SHORT1FROMMP(mp1));
        return nullptr;
    }
    if (msg == WM_SIZE) {
        // The new client width and height come in the two halves of mp2. The notebook is created
        // only 10 by 10 and gets its real size here.
        WinSetWindowPos(WinWindowFromID(hwnd, kNotebookId), NULLHANDLE, 0, 0, SHORT1FROMMP(mp2),
                        SHORT2FROMMP(mp2), SWP_SIZE | SWP_MOVE);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

std::vector<Notification>& Notifications() {
    static std::vector<Notification> seen;
    return seen;
}

std::vector<USHORT>& Commands() {
    static std::vector<USHORT> seen;
    return seen;
}

MRESULT PageClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        // Only the pointer from mp2 is kept, not a copy of what it points to.
        Notifications().push_back({SHORT2FROMMP(mp1), PVOIDFROMMP(mp2)});
        return nullptr;
    }
    return CellCallPrevious(hwnd, msg, mp1, mp2);
}

bool PagesWindow::Build(HAB hab, LONG x, LONG y, LONG cx, LONG cy) {
    Notifications().clear();
    Commands().clear();
    RegisterApplicationResources();
    if (!RegisterLayoutClasses(hab)) {
        return false;
    }
    StartDocumentModel();
    WinRegisterClass(hab, "Test.Main", MainClientProc, CS_SIZEREDRAW, 4);
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MENU;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Test.Main", "Corvane1.5", 0, NULLHANDLE,
                               IDR_MAIN, &client);
    if (frame == NULLHANDLE) {
        return false;
    }
    notebook =
        WinCreateWindow(client, WC_NOTEBOOK, "", WS_VISIBLE | BKS_MAJORTABTOP | BKS_TABBEDDIALOG, 0,
                        0, 10, 10, client, HWND_TOP, kNotebookId, nullptr, nullptr);
    if (notebook == NULLHANDLE) {
        return false;
    }
    // The frame is sized after the notebook exists, so the WM_SIZE this causes in the client finds
    // a child to stretch.
    WinSetWindowPos(frame, NULLHANDLE, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    pages = std::make_unique<CvPageManegerClass>(notebook);
    pages->SetAnchorBlock(hab);
    pages->LoadMessages();
    pages->SetFrameWindow(frame);
    if (pages->AddPage(&kPageLayout) == nullptr) {
        return false;
    }
    // As start-up does: the placeholders go, then one entry per page.
    DeleteMenuItem(IDM_MOVE_TO_FIRST, IDM_MOVE_TO, MenuBar(frame));
    DeleteMenuItem(IDM_COPY_TO_FIRST, IDM_COPY_TO, MenuBar(frame));
    pages->ClearPageMenus();
    pages->RebuildPageMenus();
    pmtest::RunUntilIdle();
    return true;
}

void PagesWindow::Destroy() {
    // The page manager goes while the windows it was given still exist. Destroying the frame then
    // takes the client and notebook with it, and clearing the handles makes a second call
    // harmless.
    pages.reset();
    if (frame != NULLHANDLE) {
        WinDestroyWindow(frame);
    }
    frame = client = notebook = NULLHANDLE;
}

} // namespace modeltest
