// A frame with a menu bar and accelerators, a notebook of two pages, each a container in the
// split details view with a context menu. Every command it receives is printed, so that the
// controls can be tried by hand or driven in a real window (xdotool under Xvfb).

#include "pm/pm.h"

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

// The ids come back to MainProc in WM_COMMAND, which acts on 264, 271 and 272 and only prints the
// others. A tilde marks the letter that picks an item from the keyboard.
constexpr MenuItemTemplate kFile[] = {
    {204, "~Open file"}, {205, "~Save..."}, {0, nullptr, MIS_SEPARATOR}, {264, "E~xit...(ctrl-w)"}};
constexpr MenuTemplate kFileMenu{kFile};
// Used twice, under Record in the menu bar and in the context menu, so the ids 431 and 432 reach
// MainProc from the first and PageProc from the second.
constexpr MenuItemTemplate kSort[] = {{431, "~Description"}, {432, "~User"}};
constexpr MenuTemplate kSortMenu{kSort};
constexpr MenuItemTemplate kView[] = {{271, "~Icon"}, {272, "~Detail"}};
constexpr MenuTemplate kViewMenu{kView};
constexpr MenuItemTemplate kRecord[] = {
    {291, "~New"}, {283, "~Sort", MIS_TEXT, 0, &kSortMenu}, {441, "U~RL Alt-r"}};
constexpr MenuTemplate kRecordMenu{kRecord};
constexpr MenuItemTemplate kBar[] = {{200, "~File", MIS_TEXT, 0, &kFileMenu},
                                     {290, "~Record", MIS_TEXT, 0, &kRecordMenu},
                                     {4, ""},
                                     {270, "~View", MIS_TEXT, 0, &kViewMenu}};
constexpr MenuTemplate kMenu{kBar, MS_ACTIONBAR};
constexpr MenuItemTemplate kContext[] = {{401, "~New Record"},
                                         {404, "~Sort", MIS_TEXT, 0, &kSortMenu},
                                         {0, nullptr, MIS_SEPARATOR},
                                         {403, "Record P~roperties"}};
constexpr MenuTemplate kContextMenu{kContext};
// Both keys carry ids that menu items have too, so Ctrl+W takes the same path as the exit item and
// only the source in mp2 tells them apart.
constexpr ACCEL kKeys[] = {{AF_CHAR | AF_CONTROL, 'w', 264}, {AF_CHAR | AF_ALT, 'r', 441}};
constexpr AccelTable kAccel{kKeys};

// core must stay first, because AddPage casts the container's PRECORDCORE to Entry*. The other
// fields lie in the extra bytes requested with each record and hold plain pointers to texts stored
// by Keep.
struct Entry {
    RECORDCORE core;
    PSZ user;
    PSZ url;
    PSZ memo;
};

HWND g_frame = NULLHANDLE;
HWND g_book = NULLHANDLE;
// Filled by AddPage, so that a View command changes the containers on both pages and not just the
// visible one.
std::vector<HWND> g_containers;
std::deque<std::string> g_texts; // the records' texts, which the application owns

// The returned pointer stays valid because push_back on a deque does not move the elements already
// there. A vector would move them as it grows, and short strings hold their characters in the
// object itself. Nothing is removed, so a text replaced by an edit stays until the program ends.
PSZ Keep(const std::string& s) {
    g_texts.push_back(s);
    return g_texts.back().data();
}

MRESULT PageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_SIZE:
        WinSetWindowPos(WinWindowFromID(hwnd, 1009), NULLHANDLE, 0, 0, SHORT1FROMMP(mp2),
                        SHORT2FROMMP(mp2), SWP_SIZE | SWP_MOVE);
        return nullptr;
    case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == CN_CONTEXTMENU) {
            std::printf("context menu for %s\n",
                        mp2 != nullptr ? static_cast<PRECORDCORE>(mp2)->pszIcon : "no record");
            // The pointer position is in desktop coordinates, while the popup is placed relative
            // to its parent, the page, so the point is mapped first.
            POINTL pt;
            WinQueryPointerPos(HWND_DESKTOP, &pt);
            WinMapWindowPoints(HWND_DESKTOP, hwnd, &pt, 1);
            const HWND menu = WinLoadMenu(g_frame, NULLHANDLE, 400);
            // With the page as owner, the choice arrives in the WM_COMMAND case below and not in
            // MainProc.
            WinPopupMenu(hwnd, hwnd, menu, pt.x, pt.y, 0,
                         PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 |
                             PU_KEYBOARD);
        } else if (SHORT2FROMMP(mp1) == CN_ENTER) {
            std::printf("enter on %s\n", static_cast<NOTIFYRECORDENTER*>(mp2)->pRecord->pszIcon);
        } else if (SHORT2FROMMP(mp1) == CN_ENDEDIT) {
            char text[256];
            // The text is read from the edit field, cut to 255 characters by the buffer, and
            // stored with Keep. Writing through ppszText then makes the edited field point at the
            // stored copy.
            const auto* ed = static_cast<CNREDITDATA*>(mp2);
            WinQueryWindowText(WinWindowFromID(ed->hwndCnr, CID_MLE), sizeof text, text);
            *ed->ppszText = Keep(text);
            std::printf("edited: %s\n", text);
        }
        // Output to a pipe or file is buffered in blocks; without the flush a script driving the
        // window would wait for these lines.
        std::fflush(stdout);
        return nullptr;
    case WM_COMMAND:
        std::printf("page command %u\n", SHORT1FROMMP(mp1));
        std::fflush(stdout);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT MainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_SIZE:
        WinSetWindowPos(g_book, NULLHANDLE, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                        SWP_SIZE | SWP_MOVE);
        return nullptr;
    case WM_COMMAND: {
        const USHORT id = SHORT1FROMMP(mp1);
        std::printf("command %u (%s)\n", id,
                    SHORT1FROMMP(mp2) == CMDSRC_ACCELERATOR ? "accelerator" : "menu");
        std::fflush(stdout);
        if (id == 264) {
            // Posted, so that this message is finished first; WinGetMsg then returns false and the
            // loop in main ends.
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        } else if (id == 271 || id == 272) {
            for (HWND cnr : g_containers) {
                CNRINFO info{};
                info.cb = sizeof info;
                // The attribute word is replaced as a whole, so the titles flag is repeated for
                // both views. CMA_FLWINDOWATTR limits the change to this word, which leaves the
                // split bar and its columns as AddPage set them.
                info.flWindowAttr =
                    (id == 271 ? CV_ICON : CV_DETAIL | CV_MINI) | CA_DETAILSVIEWTITLES;
                WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
            }
        }
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void AddPage(const char* name, int records) {
    // The insert returns the page's id, by which the later notebook messages address the page.
    const ULONG id = LONGFROMMR(
        WinSendMsg(g_book, BKM_INSERTPAGE, MPVOID,
                   MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
    // The 10 by 10 size is only a start: BKA_AUTOPAGESIZE has the notebook size the page, and
    // PageProc then sizes the container to match.
    const HWND page = WinCreateWindow(g_book, "Demo.Page", "", WS_VISIBLE, 0, 0, 10, 10, g_book,
                                      HWND_TOP, 100, nullptr, nullptr);
    const HWND cnr = WinCreateWindow(page, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL, 0, 0, 10,
                                     10, page, HWND_TOP, 1009, nullptr, nullptr);
    g_containers.push_back(cnr);
    WinSendMsg(g_book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
    WinSendMsg(g_book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(name));
    WinSendMsg(g_book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id),
               MPFROMP((std::string(name) + " accounts").c_str()));

    auto* f = static_cast<PFIELDINFO>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(5), MPVOID)));
    const PFIELDINFO first = f;
    const char* titles[] = {"Icon", "Description", "User", "URL", "Memo"};
    // Tells the container where in a record each column finds its data. The entries run parallel
    // to titles, the first two in the shared core and the rest in Entry's own fields.
    const ULONG offsets[] = {offsetof(RECORDCORE, hptrIcon), offsetof(RECORDCORE, pszIcon),
                             offsetof(Entry, user), offsetof(Entry, url), offsetof(Entry, memo)};
    PFIELDINFO second = nullptr;
    for (int i = 0; i < 5; ++i) {
        f->flData = (i == 0 ? CFA_BITMAPORICON : CFA_STRING) | CFA_LEFT | CFA_HORZSEPARATOR |
                    (i == 1 ? 0 : CFA_SEPARATOR);
        f->flTitle = CFA_STRING | CFA_LEFT | CFA_FITITLEREADONLY;
        f->pTitleData = const_cast<char*>(titles[i]);
        f->offStruct = offsets[i];
        // Remembers the Description column, which becomes the last one left of the split bar: Icon
        // and Description on the left, User, URL and Memo on the right.
        second = i == 1 ? f : second;
        f = f->pNextFieldInfo;
    }
    // The count must equal the number of structures allocated above. CMA_FIRST is an order code
    // passed in a pointer field, not an address.
    FIELDINFOINSERT fii{sizeof fii, reinterpret_cast<PFIELDINFO>(CMA_FIRST), TRUE, 5};
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fii));
    CNRINFO info{};
    info.cb = sizeof info;
    info.flWindowAttr = CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES;
    info.pFieldInfoLast = second;
    info.xVertSplitbar = 180;
    WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info),
               MPFROMLONG(CMA_FLWINDOWATTR | CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
    const HPOINTER icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);
    // The first argument is only the room needed beyond RECORDCORE. The records come back as a
    // chain linked by preccNextRecord.
    auto* r = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Entry) - sizeof(RECORDCORE)),
                               MPFROMLONG(static_cast<ULONG>(records)))));
    for (int i = 0; i < records; ++i) {
        auto* e = reinterpret_cast<Entry*>(r);
        e->core.pszIcon = Keep(std::string(name) + " account " + std::to_string(i + 1));
        e->core.hptrIcon = icon;
        e->user = Keep("user" + std::to_string(i + 1));
        e->url = Keep("https://example.org/" + std::to_string(i + 1));
        e->memo = Keep("----");
        // Read before the insert, since the container may relink the record once it belongs to its
        // list.
        PRECORDCORE next = r->preccNextRecord;
        RECORDINSERT ri{sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP,
                        1};
        WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri));
        r = next;
    }
}

} // namespace

int main() {
    const HAB hab = WinInitialize(0);
    if (hab == NULLHANDLE) {
        return 1;
    }
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    // Registered before the frame exists, because WinCreateStdWindow looks up its menu and
    // accelerator table by the id 100. PageProc loads 400 when it is needed.
    RegisterMenuResource(100, &kMenu);
    RegisterMenuResource(400, &kContextMenu);
    RegisterAccelTableResource(100, &kAccel);
    WinRegisterClass(hab, "Demo.Main", MainProc, CS_SIZEREDRAW, 4);
    WinRegisterClass(hab, "Demo.Page", PageProc, CS_SIZEREDRAW, 4);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST |
                  FCF_MENU | FCF_ACCELTABLE;
    HWND client = NULLHANDLE;
    g_frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Demo.Main", "Controls", 0, NULLHANDLE,
                                 100, &client);
    g_book =
        WinCreateWindow(client, WC_NOTEBOOK, "", WS_VISIBLE | BKS_MAJORTABTOP | BKS_TABBEDDIALOG, 0,
                        0, 10, 10, client, HWND_TOP, 1004, nullptr, nullptr);
    AddPage("Personal", 30);
    AddPage("Work", 200);
    WinSetWindowPos(g_frame, NULLHANDLE, 50, 50, 800, 500,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    std::printf("ready\n");
    std::fflush(stdout);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &qmsg);
    }
    // Taken down in reverse order of creation, as the window needs the queue and the queue needs
    // the anchor block.
    WinDestroyWindow(g_frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
