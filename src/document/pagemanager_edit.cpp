// The page manager's operations for undo and redo.

#include "document/pagemanager.h"
#include "pm/notebook.h"

#include <algorithm>

// AddPage can only append, so the page is filled at the end of the list and then moved to its
// index. It remains the current page wherever it lands.
ContainerClass* CvPageManegerClass::RestorePage(const PageImage& image, std::size_t index,
                                                const CellDef* pageLayout) {
    ContainerClass* page = AddPage(pageLayout);
    if (page == nullptr) {
        return nullptr;
    }
    page->SetName(image.name);
    page->SetDescription(image.description);
    page->SetApplication(image.application);
    page->SetColumns(image.columns);
    if (image.populated) {
        page->SetPopulated();
    }
    ContainerRecord* after = nullptr;
    for (const RecordImage& record : image.records) {
        // Each record goes in after the last one that succeeded, so a failed insertion is skipped
        // without disturbing the order of the rest.
        if (ContainerRecord* r = page->InsertImage(record, after)) {
            after = r;
        }
    }
    PresentPage(*page);
    // An index past the end is clamped: 5 with three pages, the new one included, becomes 2.
    MovePage(pages_.size() - 1, std::min(index, pages_.size() - 1));
    return page;
}

void CvPageManegerClass::MovePage(std::size_t from, std::size_t to) {
    // Even without a move the lists are rebuilt, because RestorePage relies on it to replace the
    // "Blank" entries AddPage made.
    if (from >= pages_.size() || to >= pages_.size() || from == to) {
        ClearPageMenus();
        RebuildPageMenus();
        return;
    }
    ClearPageMenus();
    ContainerClass* page = pages_[from].get();
    // The notebook has no move: the page goes and comes back at its place, with its window
    // (which deleting a notebook page only hides), its tab and its status line.
    const ULONG oldId = page->PageId();
    const HWND window = static_cast<HWND>(
        LONGFROMMR(WinSendMsg(notebook_, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(oldId), MPVOID)));
    char tab[1024] = {};
    BOOKTEXT tabText{tab, sizeof tab};
    WinSendMsg(notebook_, BKM_QUERYTABTEXT, MPFROMLONG(oldId), MPFROMP(&tabText));
    char status[1024] = {};
    BOOKTEXT statusText{status, sizeof status};
    WinSendMsg(notebook_, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(oldId), MPFROMP(&statusText));

    std::unique_ptr<ContainerClass> moving = std::move(pages_[from]);
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(from));
    WinSendMsg(notebook_, BKM_DELETEPAGE, MPFROMLONG(oldId), MPFROMSHORT(BKA_SINGLE));
    // The page is already out of pages_, so to - 1 is the neighbour it must follow. Moving A from
    // 0 to 2 in A, B, C leaves B, C; A goes after pages_[1], which is C, giving B, C, A.
    const ULONG newId =
        to == 0 ? LONGFROMMR(WinSendMsg(
                      notebook_, BKM_INSERTPAGE, MPVOID,
                      MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_FIRST)))
                : LONGFROMMR(WinSendMsg(
                      notebook_, BKM_INSERTPAGE, MPFROMLONG(pages_[to - 1]->PageId()),
                      MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_NEXT)));
    // Without the new id PageById would no longer find the page.
    page->SetPageId(newId);
    WinSendMsg(notebook_, BKM_SETPAGEWINDOWHWND, MPFROMLONG(newId), MPFROMHWND(window));
    WinSendMsg(notebook_, BKM_SETTABTEXT, MPFROMLONG(newId), MPFROMP(tab));
    WinSendMsg(notebook_, BKM_SETSTATUSLINETEXT, MPFROMLONG(newId), MPFROMP(status));
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    RebuildPageMenus();
}
