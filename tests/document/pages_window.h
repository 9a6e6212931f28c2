#pragma once

// The main window as the shell builds it, for the tests and benchmarks of what lives on it: a
// frame with menu bar 100 whose client keeps notebook 1004 filling it, and a page manager on
// the notebook with its first page laid out as the shell lays pages out (an inner cell holding
// container 1009, whose client procedure records the container's notifications).

#include "document/pagemanager.h"
#include "layout/cell.h"
#include "pm/pm.h"

#include <memory>
#include <vector>

namespace modeltest {

// The notifications the page windows' client received, newest last.
struct Notification {
    USHORT code;
    PVOID data;
};
std::vector<Notification>& Notifications();
// The commands the main frame's client received, newest last.
std::vector<USHORT>& Commands();

MRESULT PageClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

inline constexpr CellDef kContainerCell = {CELL_WINDOW,
                                           WC_CONTAINER,
                                           "",
                                           WS_VISIBLE | CCS_SINGLESEL,
                                           CvPageManegerClass::kContainerId,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           0};
inline constexpr CellDef kPageLayout = {
    CELL_STACKED, nullptr, "Notebook page", 0, 100, &kContainerCell,
    nullptr,      nullptr, PageClientProc,  0};

class PagesWindow {
public:
    // The application's resources, the layout classes and the document model first; then the
    // windows, shown and active at the place given, and the page manager with its first page
    // and the page menus as start-up leaves them. Forgets the notifications and commands seen
    // before. False when something could not be made.
    bool Build(HAB hab, LONG x = 20, LONG y = 20, LONG cx = 900, LONG cy = 500);
    // The page manager, then the windows.
    void Destroy();

    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND notebook = NULLHANDLE;
    std::unique_ptr<CvPageManegerClass> pages;
};

} // namespace modeltest
