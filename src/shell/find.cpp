/*
 * Narrows the notebook's pages to the records that match a typed text and steps through the
 * matches. A change in the field reaches Narrow through EN_CHANGE; it builds a new finder, points
 * every page at it, and writes the counts on the tabs and in the bar. All of this shares one
 * FindState, which owns the finder the pages point to, so pages must be moved off a finder before
 * it is freed. Opening the bar stores the pages' selections, and closing it lifts the narrowing
 * first and then gives them back.
 */
#include "shell/find.h"

#include "base/casefold.h"
#include "base/wipe.h"
#include "document/container.h"
#include "document/findfilter.h"
#include "document/pagemanager.h"
#include "pm/pm.h"
#include "resources/tool_ids.h"
#include "shell/application.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr PCSZ kBarClass = "Corvane.FindBar";
// The field's tint while nothing matches.
constexpr LONG kNoMatchColour = 0xFFC8C8;

bool Shown(const ContainerRecord* r) {
    return (r->core.flRecordAttr & CRA_FILTERED) == 0;
}

// The page and record pointers kept here own nothing and can outlive what they point to;
// RestoreSelections looks them up again before it uses them.
struct FindState {
    HWND bar = NULLHANDLE;
    // Each page's selected record as the bar opened, given back at Escape to a page that has
    // none then (a record selected while finding stays).
    std::vector<std::pair<ContainerClass*, ContainerRecord*>> selections;
    // The text applied to the pages, or null while the field is empty. Pages point to it.
    std::unique_ptr<FoldedFinder> finder;
    // Set while the field's text matches nothing. The finder may then still be that of an earlier
    // text, and this flag keeps FindNextMatch from walking the earlier matches.
    bool noMatch = false;
};

FindState& State() {
    static FindState state;
    return state;
}

HWND Field() {
    return WinWindowFromID(State().bar, IDC_FIND_FIELD);
}

// The handle alone is not enough: it stays set in the state after the window itself is gone.
bool BarExists() {
    return State().bar != NULLHANDLE && WinIsWindow(Application().hab, State().bar);
}

void SetTabText(const ContainerClass& page, const std::string& text) {
    WinSendMsg(PageManager().NotebookWindow(), BKM_SETTABTEXT, MPFROMLONG(page.PageId()),
               MPFROMP(text.c_str()));
}

void SetStatus(const std::string& text, bool noMatch) {
    State().noMatch = noMatch;
    WinSetWindowText(WinWindowFromID(State().bar, IDC_FIND_STATUS), text.c_str());
    const HWND field = Field();
    if (noMatch) {
        LONG colour = kNoMatchColour;
        WinSetPresParam(field, PP_BACKGROUNDCOLOR, sizeof colour, &colour);
    } else {
        WinRemovePresParam(field, PP_BACKGROUNDCOLOR);
    }
}

// Every page back to its expiry filter alone and its own name, and the finder let go.
void ClearFind() {
    FindState& s = State();
    CvPageManegerClass& pm = PageManager();
    for (std::size_t i = 0; i < pm.PageCount(); ++i) {
        ContainerClass* page = pm.Page(i);
        // Pages without a finder are skipped, so a second call changes nothing on them. The finder
        // is freed after the loop, when no page points to it any more.
        if (page->Find() != nullptr) {
            page->SetFind(nullptr);
            NarrowPage(*page, nullptr);
            SetTabText(*page, page->Name());
        }
    }
    s.finder.reset();
}

std::string CountText(ULONG n) {
    return n == 1 ? std::string("1 match") : std::to_string(n) + " matches";
}

// Narrows the pages to the field's text. A text nothing matches leaves the pages as they
// were and only tints the field.
void Narrow() {
    FindState& s = State();
    char buffer[4096] = {};
    WinQueryWindowText(Field(), sizeof buffer, buffer);
    const std::string_view typed(buffer);
    if (typed.empty()) {
        ClearFind();
        SetStatus("", false);
        return;
    }
    auto next = std::make_unique<FoldedFinder>(typed);
    // The typed text does not stay behind on the stack. The view above points into this buffer and
    // must not be read from here on.
    SecureWipe(buffer, sizeof buffer);
    CvPageManegerClass& pm = PageManager();
    // This first pass changes nothing and stops at the first page with a match, so a text without
    // one leaves pages, tabs and the current finder alone.
    bool any = false;
    for (std::size_t i = 0; i < pm.PageCount() && !any; ++i) {
        any = AnyRecordShows(*pm.Page(i), *next);
    }
    if (!any) {
        SetStatus("No match", true);
        return;
    }
    ULONG total = 0;
    for (std::size_t i = 0; i < pm.PageCount(); ++i) {
        ContainerClass* page = pm.Page(i);
        page->SetFind(next.get());
        const ULONG shown = NarrowPage(*page, next.get());
        total += shown;
        SetTabText(*page, page->Name() + " (" + std::to_string(shown) + ")");
    }
    // The move keeps the new finder's address, which the pages already hold, and frees the old
    // one. Doing this before the loop would leave pages pointing to a freed finder.
    s.finder = std::move(next);
    SetStatus(CountText(total), false);
}

// The children side by side: the label, the field (what is left), the status.
void LayOut(HWND bar) {
    SWP swp{};
    WinQueryWindowPos(bar, &swp);
    const LONG label = 48;
    const LONG status = 120;
    const LONG gap = 6;
    const LONG h = swp.cy - 6;
    // A bar 400 wide leaves 400 - 48 - 120 - 24 = 208 for the field; the status then starts at 274
    // and ends at 394, one gap from the edge. Below a width of 232 the field stays at 40.
    const LONG field = std::max<LONG>(swp.cx - label - status - 4 * gap, 40);
    WinSetWindowPos(WinWindowFromID(bar, IDC_FIND_LABEL), NULLHANDLE, gap, 3, label, h,
                    SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(WinWindowFromID(bar, IDC_FIND_FIELD), NULLHANDLE, 2 * gap + label, 3, field, h,
                    SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(WinWindowFromID(bar, IDC_FIND_STATUS), NULLHANDLE, 3 * gap + label + field, 3,
                    status, h, SWP_MOVE | SWP_SIZE);
}

MRESULT FindBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_SIZE:
        LayOut(hwnd);
        return nullptr;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IDC_FIND_FIELD && SHORT2FROMMP(mp1) == EN_CHANGE) {
            Narrow();
        }
        return nullptr;
    case WM_CHAR: {
        // The keys the field leaves to its owner.
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        if ((fs & KC_VIRTUALKEY) == 0 || (fs & KC_KEYUP) != 0) {
            break;
        }
        if (vk == VK_NEWLINE || vk == VK_ENTER) {
            FindNextMatch((fs & KC_SHIFT) != 0);
            return MRFROMLONG(TRUE);
        }
        if (vk == VK_ESC) {
            CloseFindBar();
            return MRFROMLONG(TRUE);
        }
        break;
    }
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

LONG BarHeight(HWND notebook) {
    const HPS hps = WinGetPS(notebook);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    // A font line of 16 gives a bar of 32, in which LayOut makes the children 26 high; a line
    // under 12 counts as 12.
    return std::max<LONG>(fm.lMaxBaselineExt, 12) + 16;
}

HWND CreateBar() {
    const HWND notebook = PageManager().NotebookWindow();
    const HAB hab = Application().hab;
    WinRegisterClass(hab, kBarClass, FindBarProc, CS_SIZEREDRAW, 4);
    const HWND bar = WinCreateWindow(notebook, kBarClass, "", 0, 0, 0, 400, BarHeight(notebook),
                                     notebook, HWND_TOP, IDW_FIND_BAR, nullptr, nullptr);
    if (bar == NULLHANDLE) {
        return NULLHANDLE;
    }
    WinCreateWindow(bar, WC_STATIC, "Find:", SS_TEXT | DT_RIGHT | DT_VCENTER | WS_VISIBLE, 0, 0, 0,
                    0, bar, HWND_TOP, IDC_FIND_LABEL, nullptr, nullptr);
    const HWND field =
        WinCreateWindow(bar, WC_ENTRYFIELD, "", ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE,
                        0, 0, 0, 0, bar, HWND_TOP, IDC_FIND_FIELD, nullptr, nullptr);
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(1024), MPVOID);
    WinCreateWindow(bar, WC_STATIC, "", SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE, 0, 0, 0, 0,
                    bar, HWND_TOP, IDC_FIND_STATUS, nullptr, nullptr);
    LayOut(bar);
    return bar;
}

// Pages from the shown one on (backwards: down), round to it again: the records find would
// go to, the first the one after the selected record.
struct Match {
    ContainerClass* page = nullptr;
    ContainerRecord* record = nullptr;
};

Match NextMatch(bool backwards) {
    CvPageManegerClass& pm = PageManager();
    const std::size_t n = pm.PageCount();
    ContainerClass* shown = pm.ShownPage();
    const int start = shown != nullptr ? pm.IndexOf(shown) : 0;
    if (n == 0 || start < 0) {
        return {};
    }
    const ContainerRecord* selected = shown != nullptr ? shown->SelectedRecord() : nullptr;
    // The shown page comes twice: first the records past the selected one, last the others.
    for (std::size_t step = 0; step <= n; ++step) {
        // Counting back as n - step % n keeps the unsigned sum from going below zero. With three
        // pages and page 1 shown, the order is 1, 2, 0, 1 forwards and 1, 0, 2, 1 backwards.
        const std::size_t offset = backwards ? n - step % n : step;
        ContainerClass* page = pm.Page((static_cast<std::size_t>(start) + offset) % n);
        std::vector<ContainerRecord*> records = page->Records();
        if (backwards) {
            std::reverse(records.begin(), records.end());
        }
        auto from = records.begin();
        auto to = records.end();
        if (page == shown && selected != nullptr) {
            // With records A, B, C and B selected, step 0 looks at C and the last step at A and B.
            // The selected record is thus tried last, and a sole match is found again. Backwards
            // the list is already reversed, so the same ranges hold.
            const auto at = std::find(records.begin(), records.end(), selected);
            if (step == 0) {
                from = at == records.end() ? records.begin() : at + 1;
            } else {
                to = at == records.end() ? records.end() : at + 1;
            }
        } else if (page == shown && step == n) {
            break; // nothing selected: the whole page was searched first
        }
        for (auto it = from; it != to; ++it) {
            if (Shown(*it)) {
                return {page, *it};
            }
        }
    }
    return {};
}

void TurnAndSelect(ContainerClass* page, ContainerRecord* record) {
    CvPageManegerClass& pm = PageManager();
    if (pm.ShownPage() != page) {
        WinSendMsg(pm.NotebookWindow(), BKM_TURNTOPAGE, MPFROMLONG(page->PageId()), MPVOID);
    }
    // The selection is also the position of the search: NextMatch keeps none of its own and starts
    // from the shown page's selected record.
    WinSendMsg(page->ContainerWindow(), CM_SETRECORDEMPHASIS, MPFROMP(&record->core),
               MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
}

// The selections as they are when the bar opens.
void KeepSelections() {
    FindState& s = State();
    s.selections.clear();
    CvPageManegerClass& pm = PageManager();
    for (std::size_t i = 0; i < pm.PageCount(); ++i) {
        ContainerClass* page = pm.Page(i);
        if (ContainerRecord* r = page->SelectedRecord()) {
            s.selections.emplace_back(page, r);
        }
    }
}

// Pages without a selection get theirs back, when page and record are still there.
void RestoreSelections() {
    FindState& s = State();
    CvPageManegerClass& pm = PageManager();
    for (const auto& [page, record] : s.selections) {
        // The page is looked up by its pointer before it is used, as it may have been removed
        // meanwhile. The record is likewise found in the page's list before Shown reads it.
        if (pm.IndexOf(page) < 0 || page->SelectedRecord() != nullptr) {
            continue;
        }
        const std::vector<ContainerRecord*> records = page->Records();
        if (std::find(records.begin(), records.end(), record) != records.end() && Shown(record)) {
            WinSendMsg(page->ContainerWindow(), CM_SETRECORDEMPHASIS, MPFROMP(&record->core),
                       MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
        }
    }
    s.selections.clear();
}

} // namespace

void ShowFindBar() {
    FindState& s = State();
    // Asking for the bar while it is shown must not store again, or selections made while finding
    // would replace the earlier ones.
    if (!FindBarShown()) {
        KeepSelections();
    }
    if (!BarExists()) {
        s.bar = CreateBar();
        if (s.bar == NULLHANDLE) {
            return;
        }
    }
    WinSendMsg(PageManager().NotebookWindow(), BKM_SETFOOTERWINDOW, MPFROMHWND(s.bar), MPVOID);
    const HWND field = Field();
    WinSetFocus(HWND_DESKTOP, field);
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, static_cast<USHORT>(-1)), MPVOID);
}

bool FindBarShown() {
    return BarExists() && WinIsWindowVisible(State().bar);
}

void FindNextMatch(bool backwards) {
    FindState& s = State();
    if (!FindBarShown() || s.finder == nullptr || s.noMatch) {
        return;
    }
    const Match m = NextMatch(backwards);
    if (m.record == nullptr) {
        return;
    }
    // Read before the page turns, since turning and selecting can move the focus.
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    TurnAndSelect(m.page, m.record);
    if (focus == Field()) {
        WinSetFocus(HWND_DESKTOP, focus); // typing goes on in the field
    }
}

void CloseFindBar() {
    if (!BarExists()) {
        return;
    }
    WinSetWindowText(Field(), ""); // empties the narrowing through EN_CHANGE
    // Covers the case that emptying the field sent no change message; after one, the pages are
    // already free of the finder.
    ClearFind();
    SetStatus("", false);
    // This has to follow the clearing, because a record still filtered out is not selected again.
    RestoreSelections();
    CvPageManegerClass& pm = PageManager();
    WinSendMsg(pm.NotebookWindow(), BKM_SETFOOTERWINDOW, MPVOID, MPVOID);
    if (ContainerClass* page = pm.ShownPage()) {
        WinSetFocus(HWND_DESKTOP, page->ContainerWindow());
    }
}

void RefreshFind() {
    if (FindBarShown()) {
        Narrow();
    }
}

void RevealRecord(ContainerClass* page, ContainerRecord* record) {
    if (page == nullptr || record == nullptr) {
        return;
    }
    // Each filter is lifted only if the record is still hidden at that point: first the find, then
    // the page's expiry filter. Selecting comes last, so that the record wins over a selection
    // CloseFindBar has just given back.
    if (!Shown(record) && State().finder != nullptr) {
        CloseFindBar();
    }
    if (!Shown(record) && page->ExpiryFilterOn()) {
        page->ToggleExpiryFilter();
    }
    TurnAndSelect(page, record);
}

void ReleaseFind() {
    FindState& s = State();
    // Without a page manager there are no pages to go through, and the finder is simply freed
    // below. The bar's handle is forgotten, not destroyed, so the next ShowFindBar creates a new
    // bar.
    if (s.finder != nullptr && Application().pageManager != nullptr) {
        ClearFind();
    }
    s.finder.reset();
    s.bar = NULLHANDLE;
    s.noMatch = false;
    s.selections.clear();
}
