/*
 * Keeps one sort field and direction for each page and applies them from two entrances, a menu
 * command and a title click, which both end in SortPage. That function updates the page's entry,
 * reorders the records and then has ShowSort bring the menu checks and the title arrow in line.
 * The menu is shared by all pages, so ShowSort has to run again when another page is shown.
 */
#include "shell/sorting.h"

#include "controls/menus.h"
#include "document/container.h"
#include "document/pagemanager.h"
#include "pm/container.h"
#include "resources/command_ids.h"
#include "shell/application.h"

#include <iterator>
#include <map>

namespace {

struct PageSort {
    LONG field = 0; // 0: not sorted
    bool descending = false;
};

// By notebook page id, which no other page ever gets; the sort is not stored with the file.
std::map<ULONG, PageSort> g_sorts;

// The sort menu's items, from IDM_SORT_ICON on, and their fields.
constexpr LONG kMenuFields[] = {FieldIcon, FieldDescription,  FieldUser,
                                FieldURL,  FieldSerialNumber, FieldLastUpdate};
// SortShownPage indexes the table by the command's distance from IDM_SORT_ICON, so a menu item
// without a field would read past its end. This checks the number of items, not their order.
static_assert(std::size(kMenuFields) == IDM_SORT_LAST_UPDATE - IDM_SORT_ICON + 1);

PFIELDINFO NextColumn(HWND cnr, PFIELDINFO after) {
    return static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(
        cnr, CM_QUERYDETAILFIELDINFO, MPFROMP(after), MPFROMSHORT(after ? CMA_NEXT : CMA_FIRST))));
}

// Columns are recognised by the offset of the record member they show, not by position or title.
// Null when the container has no such column, which ShowSort passes on as no sort column.
PFIELDINFO ColumnOf(HWND cnr, LONG field) {
    for (PFIELDINFO f = NextColumn(cnr, nullptr); f != nullptr; f = NextColumn(cnr, f)) {
        if (f->offStruct == FieldOffset(field)) {
            return f;
        }
    }
    return nullptr;
}

// The field a column shows; 0 for the password (and its mask), which nothing is sorted by.
LONG FieldOf(const FIELDINFO* column) {
    for (LONG field = FieldIcon; field <= kFieldCount; ++field) {
        if (field != FieldPassword && column->offStruct == FieldOffset(field)) {
            return field;
        }
    }
    return 0;
}

void ShowSort(ContainerClass* page) {
    // Looking up a page that was never sorted adds an entry with field 0, which clears the checks
    // and the arrow.
    const PageSort sort = page != nullptr ? g_sorts[page->PageId()] : PageSort{};
    for (std::size_t i = 0; i < std::size(kMenuFields); ++i) {
        SetMenuCheck(MainFrame(), IDM_PAGE, IDM_SORT, USHORT(IDM_SORT_ICON + i),
                     sort.field != 0 && kMenuFields[i] == sort.field);
    }
    if (page != nullptr) {
        const HWND cnr = page->ContainerWindow();
        WinSendMsg(cnr, CM_SETSORTCOLUMN,
                   MPFROMP(sort.field != 0 ? ColumnOf(cnr, sort.field) : nullptr),
                   MPFROMLONG(sort.descending ? TRUE : FALSE));
    }
}

void SortPage(ContainerClass* page, LONG field) {
    PageSort& sort = g_sorts[page->PageId()];
    // The direction must be worked out before the field is overwritten. Sorting by the same field
    // three times from the start gives ascending, descending, ascending; changing to another field
    // starts ascending again.
    sort.descending = sort.field == field && !sort.descending;
    sort.field = field;
    // Sort() is given no direction, so a descending order is made by sorting first and reversing
    // the result.
    page->Sort(field);
    if (sort.descending) {
        page->ReverseOrder();
    }
    ShowSort(page);
}

} // namespace

void SortShownPage(USHORT command) {
    ContainerClass* page = PageManager().ShownPage();
    if (page != nullptr && command >= IDM_SORT_ICON && command <= IDM_SORT_LAST_UPDATE) {
        SortPage(page, kMenuFields[command - IDM_SORT_ICON]);
    }
}

void ColumnTitleClicked(const void* column) {
    // A title the user could click is on the page the notebook shows.
    ContainerClass* page = PageManager().ShownPage();
    if (page == nullptr || column == nullptr) {
        return;
    }
    const HWND cnr = page->ContainerWindow();
    // The pointer is compared with the shown page's own columns and never read through directly,
    // so one belonging to another container matches nothing and is ignored.
    for (PFIELDINFO f = NextColumn(cnr, nullptr); f != nullptr; f = NextColumn(cnr, f)) {
        if (f == column) {
            if (const LONG field = FieldOf(f)) {
                SortPage(page, field);
            }
            return;
        }
    }
}

void ForgetPageSorts() {
    g_sorts.clear();
}

void ShowSortOfShownPage() {
    ShowSort(PageManager().ShownPage());
}
