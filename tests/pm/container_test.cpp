// The container, driven as the page window and the record container drive it and as a user
// does: records, columns, views, sort and filter, emphasis, in-place editing, notifications.

#include "fixture.h"
#include "pictures.h"
#include "pm/detail/core.h"
#include "pm/testrecord.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Entry = pmtest::AppRecord;
// Bytes requested behind each record's own part. With them a PRECORDCORE from CM_ALLOCRECORD can
// be cast to Entry, whose core member comes first; the tests cast in both directions.
constexpr ULONG kExtra = pmtest::kAppRecordExtra;
// One text shared by all filled records, not copied per record. Cells show it once a column's
// offStruct points at the mask member.
constexpr PCSZ kMask = "--------";

// One notification as the owner received it. Which members are set depends on the code; the others
// keep their defaults. Pointers are stored as they came, so tests compare identity, not contents.
struct CnrNote {
    USHORT code = 0;
    PVOID record = nullptr;
    PFIELDINFO field = nullptr;
    // Address of the text pointer inside the record, which tells the edited member apart: &e->user
    // for the user column, &e->core.pszIcon for the description.
    PSZ* slot = nullptr;
    // Length of the edited text without its terminator, 3 for "bob".
    ULONG cbText = 0;
    std::string editText; // what the edit window held at CN_ENDEDIT
    ULONG id = 0;
    ULONG mask = 0;
};
// Notifications in order of arrival. It is global because a window procedure is a plain function
// without access to the fixture; SetUp empties it for every test.
std::vector<CnrNote> g_notes;
// Makes OwnerProc throw on a title click. SetUp does not reset it, so the test that sets it also
// clears it.
bool g_titleFails = false;

// Turns each WM_CONTROL into a CnrNote and leaves other messages to the default procedure. The
// notification code sits in the upper half of mp1, while the meaning of mp2 changes with the code,
// hence the different casts below.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_CONTROL) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    CnrNote n;
    n.code = SHORT2FROMMP(mp1);
    switch (n.code) {
    case CN_BEGINEDIT:
    case CN_ENDEDIT: {
        auto* ed = static_cast<CNREDITDATA*>(PVOIDFROMMP(mp2));
        n.record = ed->pRecord;
        n.field = ed->pFieldInfo;
        n.slot = ed->ppszText;
        n.cbText = ed->cbText;
        n.id = ed->id;
        if (n.code == CN_ENDEDIT) {
            // The text has to be fetched during the notification, while the edit window still
            // exists; once editing is over the tests find no CID_MLE child any more.
            char buffer[256];
            WinQueryWindowText(WinWindowFromID(ed->hwndCnr, CID_MLE), sizeof buffer, buffer);
            n.editText = buffer;
        }
        break;
    }
    case CN_CONTEXTMENU:
        // Null when the request was made over empty space.
        n.record = PVOIDFROMMP(mp2);
        break;
    case CN_COLUMNTITLE:
        if (g_titleFails) {
            // Thrown before the push_back below, so a failed click leaves no note behind.
            throw std::runtime_error("the owner failed to sort");
        }
        n.field = static_cast<PFIELDINFO>(PVOIDFROMMP(mp2));
        break;
    case CN_ENTER:
        n.record = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2))->pRecord;
        break;
    case CN_EMPHASIS:
        n.record = static_cast<NOTIFYRECORDEMPHASIS*>(PVOIDFROMMP(mp2))->pRecord;
        n.mask = static_cast<NOTIFYRECORDEMPHASIS*>(PVOIDFROMMP(mp2))->fEmphasisMask;
        break;
    default:
        break;
    }
    g_notes.push_back(n);
    return nullptr;
}

// The sort comparison and filter predicate of the record container: bytes compared unsigned,
// the key and the flag passed by address.
SHORT CompareByField(PRECORDCORE a, PRECORDCORE b, PVOID key) {
    // Key 2 compares descriptions and any other value compares users. A null text counts as empty,
    // because strcmp must not be given a null pointer.
    const int k = *static_cast<int*>(key);
    const auto text = [k](PRECORDCORE r) -> const char* {
        const char* t = k == 2 ? r->pszIcon : reinterpret_cast<Entry*>(r)->user;
        return t != nullptr ? t : "";
    };
    const int c = std::strcmp(text(a), text(b));
    // strcmp may return any int, and narrowing that to SHORT could lose the sign or the
    // difference: 65536 would become 0, meaning equal. Reducing it to -1, 0 or 1 first avoids
    // this.
    return static_cast<SHORT>(c < 0 ? -1 : c > 0 ? 1 : 0);
}

// Lets a test prove how often the container asks the predicate. Tests zero it themselves before
// counting.
int g_filterCalls = 0;
// With the flag FALSE every record passes; with TRUE just those whose check member is not zero.
// The container hands the flag's address through untouched, so the type behind it must be BOOL.
BOOL CheckedOnly(PRECORDCORE r, PVOID flag) {
    ++g_filterCalls;
    return *static_cast<BOOL*>(flag) == FALSE || reinterpret_cast<Entry*>(r)->check != 0;
}

// Gives each test a recording owner window with a visible single-selection container filling it.
// The helpers send their messages to whatever cnr holds, so a test can aim them at another
// container by changing that member. The container keeps pointers to the record texts, and the
// fixture owns most of those texts until the test ends.
class ContainerTest : public PmTest {
protected:
    // Old notes are dropped before the windows are made. The pictures are registered before
    // WinLoadPointer asks for one of them by its id.
    void SetUp() override {
        PmTest::SetUp();
        g_notes.clear();
        RegisterTestPictures();
        owner = MakeWindow(OwnerProc, HWND_DESKTOP, 40, 40, 640, 360);
        cnr = WinCreateWindow(owner, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL, 0, 0, 640, 360,
                              owner, HWND_TOP, 1009, nullptr, nullptr);
        ASSERT_NE(cnr, NULLHANDLE);
        icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, kRedPointer);
    }

    // Stores a copy that lives as long as the fixture and returns a writable pointer to it, as
    // record members want a PSZ rather than a const pointer.
    PSZ Text(const std::string& s) {
        texts_.push_back(s);
        return texts_.back().data();
    }

    // Sets the application's members and leaves the record's size, link and attributes alone, so
    // it can be used in the middle of an allocated chain. check starts at 1, which lets a record
    // pass CheckedOnly until a test clears it.
    void Fill(Entry* e, const std::string& description, const std::string& user = "----",
              const std::string& password = "----") {
        e->core.pszIcon = Text(description);
        e->core.hptrIcon = icon;
        e->core.hptrMiniIcon = icon;
        e->iconPath = nullptr;
        e->user = Text(user);
        e->password = Text(password);
        e->url = Text("https://example.org/" + description);
        e->serial = Text("----");
        e->memo = Text("memo of " + description);
        e->lastUpdate = Text("2006/01/01");
        e->expiry = Text("2007/01/01");
        e->check = 1;
        e->mask = kMask;
    }

    // Allocates a single record, fills it while it is still outside the container, then appends
    // it. The pointer stays valid until the record is freed or the container is destroyed.
    Entry* Add(const std::string& description, const std::string& user = "----",
               const std::string& password = "----", BOOL redraw = TRUE) {
        auto* e = static_cast<Entry*>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(1))));
        Fill(e, description, user, password);
        Insert(&e->core, redraw);
        return e;
    }

    // Returns the number of records now in the container, or 0 if the insertion was refused. A
    // count above 1 takes further records along preccNextRecord, starting at r.
    MRESULT Insert(PRECORDCORE r, BOOL redraw = FALSE, PRECORDCORE after = nullptr,
                   ULONG count = 1) {
        // The position member holds either a record to insert behind or a small constant cast to a
        // pointer: CMA_END when no record is given, CMA_FIRST when a caller passes that instead.
        RECORDINSERT ri{sizeof(RECORDINSERT),
                        after != nullptr ? after : reinterpret_cast<PRECORDCORE>(CMA_END),
                        nullptr,
                        static_cast<ULONG>(redraw),
                        CMA_TOP,
                        count};
        return WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri));
    }

    // Follows the item order by asking for the first record and then for the successor of each one
    // until null comes back. Filtered records are included, so this shows what the container holds
    // and not what a view displays.
    std::vector<PRECORDCORE> Walk() {
        std::vector<PRECORDCORE> all;
        auto* r = static_cast<PRECORDCORE>(PVOIDFROMMR(
            WinSendMsg(cnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
        while (r != nullptr) {
            all.push_back(r);
            r = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
                cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
        }
        return all;
    }

    // A null text appears as an empty string, since std::string cannot be built from a null
    // pointer.
    std::vector<std::string> Descriptions() {
        std::vector<std::string> all;
        for (PRECORDCORE r : Walk()) {
            all.emplace_back(r->pszIcon != nullptr ? r->pszIcon : "");
        }
        return all;
    }

    // CMA_FIRST in place of a record starts the search at the beginning. The result is null when
    // nothing is selected.
    PRECORDCORE Selected() {
        return static_cast<PRECORDCORE>(PVOIDFROMMR(
            WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(reinterpret_cast<PVOID>(CMA_FIRST)),
                       MPFROMSHORT(CRA_SELECTED))));
    }

    // The final parameter names the one member to apply, so the zeros in the rest of the structure
    // do not overwrite other settings.
    void SetView(ULONG view) {
        CNRINFO info{};
        info.cb = sizeof info;
        info.flWindowAttr = view;
        WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
    }

    // The nine columns of a page, as the column table builds them.
    void SetupColumns() {
        auto* f = static_cast<PFIELDINFO>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(9), MPVOID)));
        // Keeps the head of the chain, because f moves on: DescribeAppColumns fills the nine
        // linked structures and returns what follows the last, which must be null if none is left
        // over.
        const PFIELDINFO first = f;
        f = pmtest::DescribeAppColumns(first, columns);
        EXPECT_EQ(f, nullptr);
        FIELDINFOINSERT fii{sizeof fii, reinterpret_cast<PFIELDINFO>(CMA_FIRST), TRUE, 9};
        EXPECT_EQ(
            LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fii))),
            9u);
        CNRINFO info{};
        info.cb = sizeof info;
        // columns[0] and columns[1] form the left pane, the remaining seven the right one, with
        // the split bar 180 pixels from the left edge.
        info.pFieldInfoLast = columns[1];
        info.xVertSplitbar = 180;
        WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info),
                   MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
    }

    // Searches by type among the container's child widgets; null as long as the container has made
    // no views.
    QListView* IconView() { return pm::detail::FindWindow(cnr)->widget->findChild<QListView*>(); }
    // The details view's left and right panes.
    std::vector<QTreeView*> Panes(HWND hwnd = NULLHANDLE) {
        // Both entries are null while the container has no views, so tests of hidden containers
        // check the pointer first.
        QWidget* w = pm::detail::FindWindow(hwnd != NULLHANDLE ? hwnd : cnr)->widget;
        return {w->findChild<QTreeView*>(QStringLiteral("left pane")),
                w->findChild<QTreeView*>(QStringLiteral("right pane"))};
    }
    // The texts a view shows in a column, row by row.
    static std::vector<std::string> Shown(QAbstractItemView* view, int column) {
        // Reads the model's display text, not the painted cells. A column that the pane hides
        // would therefore still yield its texts; hiding has to be checked separately with
        // isColumnHidden.
        std::vector<std::string> texts;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            texts.push_back(view->model()->index(row, column).data().toString().toStdString());
        }
        return texts;
    }
    // With 0 every recorded code is returned; otherwise one entry per note with that code, so the
    // size of the result serves as a count.
    std::vector<USHORT> Codes(USHORT only = 0) {
        std::vector<USHORT> codes;
        for (const CnrNote& n : g_notes) {
            if (only == 0 || n.code == only) {
                codes.push_back(n.code);
            }
        }
        return codes;
    }
    // Searches from the newest note backwards and returns null if the code never came. The pointer
    // leads into g_notes, so the next notification or a clear() can invalidate it.
    const CnrNote* Last(USHORT code) {
        for (auto it = g_notes.rbegin(); it != g_notes.rend(); ++it) {
            if (it->code == code) {
                return &*it;
            }
        }
        return nullptr;
    }

    HWND owner = NULLHANDLE;
    // Target of the helpers above; a test that redirects it to reach other containers puts it back
    // at the end.
    HWND cnr = NULLHANDLE;
    HPOINTER icon = NULLHANDLE;
    // In the detail panes columns[i] is model column i + 1: columns[2], the users, is column 3,
    // and columns[3], the passwords, is column 4.
    PFIELDINFO columns[9] = {};

private:
    // A deque, because push_back there leaves existing strings where they are. A growing vector
    // would move them, and a short text stored inside its string object would change address under
    // the record that points at it.
    std::deque<std::string> texts_;
};

TEST_F(ContainerTest, RecordsAreAllocatedWithTheApplicationsBytesBehindAndInsertedInOrder) {
    auto* first = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(4))));
    ASSERT_NE(first, nullptr);
    std::vector<Entry*> entries;
    // The records of one allocation are linked through preccNextRecord, and the last link is null,
    // so this loop must meet exactly the four that were requested.
    for (PRECORDCORE r = first; r != nullptr; r = r->preccNextRecord) {
        EXPECT_EQ(r->cb, sizeof(RECORDCORE));
        auto* e = reinterpret_cast<Entry*>(r);
        EXPECT_EQ(e->user, nullptr); // the extra bytes start zeroed
        EXPECT_EQ(e->mask, nullptr);
        entries.push_back(e);
    }
    ASSERT_EQ(entries.size(), 4u);
    // As a page is loaded: each filled, then inserted at the end without redrawing, the next
    // found through the allocation's link after inserting.
    const char* names[] = {"Bank", "Mail", "Shop", "Club"};
    PRECORDCORE r = first;
    ULONG inserted = 0;
    for (const char* name : names) {
        Fill(reinterpret_cast<Entry*>(r), name);
        // The returned totals run 1, 2, 3, 4.
        EXPECT_EQ(LONGFROMMR(Insert(r)), ++inserted);
        r = r->preccNextRecord;
    }
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Bank", "Mail", "Shop", "Club"}));
    // At the front, and after a given record.
    Entry* top = Add("Top", "", "", FALSE);
    // Add always appends, so the record is taken out again without CMA_FREE and then inserted
    // where the test wants it: Top at the front, Mid behind entries[1], which is Mail.
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&top), MPFROM2SHORT(1, 0));
    Insert(&top->core, TRUE, reinterpret_cast<PRECORDCORE>(CMA_FIRST));
    Entry* mid = Add("Mid", "", "", FALSE);
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&mid), MPFROM2SHORT(1, 0));
    Insert(&mid->core, TRUE, &entries[1]->core);
    EXPECT_EQ(Descriptions(),
              (std::vector<std::string>{"Top", "Bank", "Mail", "Mid", "Shop", "Club"}));
    CNRINFO info{};
    WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMSHORT(sizeof info));
    // Four records from the batch plus Top and Mid.
    EXPECT_EQ(info.cRecords, 6u);
    // The views hear of the batch when the loop runs.
    pmtest::RunUntilIdle();
    EXPECT_EQ(Shown(IconView(), 0),
              (std::vector<std::string>{"Top", "Bank", "Mail", "Mid", "Shop", "Club"}));

    // A record cannot go in twice, nor one of another container.
    EXPECT_EQ(LONGFROMMR(Insert(first)), 0u);
    const HWND other = WinCreateWindow(owner, WC_CONTAINER, "", 0, 0, 0, 10, 10, owner, HWND_TOP, 2,
                                       nullptr, nullptr);
    // Allocated by the other container, so cnr has to refuse it although it is not inserted
    // anywhere.
    auto* foreign = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(other, CM_ALLOCRECORD, MPFROMLONG(0), MPFROMLONG(1))));
    EXPECT_EQ(LONGFROMMR(Insert(foreign)), 0u);
    EXPECT_EQ(Walk().size(), 6u);
    // A batch with a bad record goes in not at all, and its good records stay free to go in.
    auto* pair = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(2))));
    PRECORDCORE second = pair->preccNextRecord;
    // The good record stands first and the bad one second, so the container has to check the whole
    // batch before linking anything. Had the first gone in already, inserting the pair again below
    // would be refused.
    pair->preccNextRecord = first; // already inserted
    EXPECT_EQ(LONGFROMMR(Insert(pair, TRUE, nullptr, 2)), 0u);
    pair->preccNextRecord = second;
    Fill(reinterpret_cast<Entry*>(pair), "Pair 1");
    Fill(reinterpret_cast<Entry*>(second), "Pair 2");
    // Six records before, two more with the repaired chain.
    EXPECT_EQ(LONGFROMMR(Insert(pair, TRUE, nullptr, 2)), 8u);
    EXPECT_EQ(Descriptions().back(), "Pair 2");
}

TEST_F(ContainerTest, RemovingKeepsTheRecordAndItsTextsUnlessAskedToFreeIt) {
    Entry* a = Add("A");
    Entry* b = Add("B");
    Entry* c = Add("C");
    // Kept to compare the address as well as the characters: removal must neither replace nor
    // release the caller's text.
    PSZ text = b->core.pszIcon;
    PRECORDCORE gone = &b->core;
    // The result is the number of records left, 3 - 1 = 2.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&gone),
                                    MPFROM2SHORT(1, CMA_INVALIDATE))),
              2u);
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(b->core.pszIcon, text);
    EXPECT_STREQ(b->core.pszIcon, "B");
    // Still the container's: it goes in again, here at the end.
    EXPECT_EQ(LONGFROMMR(Insert(&b->core, TRUE)), 3u);
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"A", "C", "B"}));
    // Removing a record that is not in it fails; freeing one that is in it too.
    PRECORDCORE both[] = {&a->core, &c->core};
    // A refusal must leave both records untouched, since the very same array is removed and freed
    // next. Three records minus these two leaves B.
    EXPECT_FALSE(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(both), MPFROMSHORT(2)));
    EXPECT_EQ(
        LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(both), MPFROM2SHORT(2, CMA_FREE))), 1u);
    auto* outside = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(1))));
    // Failure is reported as -1 because 0 is a valid answer, the container then being empty. The
    // cast makes the value signed again for the comparison.
    EXPECT_EQ(static_cast<LONG>(LONGFROMMR(
                  WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&outside), MPFROM2SHORT(1, 0)))),
              -1);
    // Freeing works here because this record was allocated but never inserted.
    EXPECT_TRUE(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(&outside), MPFROMSHORT(1)));
    // Count 0 removes them all.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE))), 0u);
    EXPECT_TRUE(Walk().empty());
    pmtest::RunUntilIdle();
    EXPECT_EQ(IconView()->model()->rowCount(), 0);
}

// Selection is checked in two places that must agree: the answer to the emphasis query and the
// CRA_SELECTED bit in the record itself. Clicks, program calls and removal all have to keep both
// in step.
TEST_F(ContainerTest, AtMostOneRecordIsSelectedAndTheOwnerHearsOfIt) {
    SetView(CV_ICON);
    Entry* a = Add("Alpha");
    Entry* b = Add("Beta");
    EXPECT_EQ(Selected(), nullptr);
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &a->core));
    EXPECT_EQ(Selected(), &a->core);
    EXPECT_NE(a->core.flRecordAttr & CRA_SELECTED, 0u);
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &b->core));
    EXPECT_EQ(Selected(), &b->core);
    EXPECT_EQ(a->core.flRecordAttr & CRA_SELECTED, 0u);
    // Naming a record asks for the next selected one behind it. Beta itself is selected but is
    // where the search starts, so the answer is null.
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(&b->core), MPFROMSHORT(CRA_SELECTED)),
              nullptr);
    const CnrNote* n = Last(CN_EMPHASIS);
    ASSERT_NE(n, nullptr);
    // The program selects too; the cursor follows the clicks.
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&a->core), MPFROM2SHORT(TRUE, CRA_SELECTED));
    EXPECT_EQ(Selected(), &a->core);
    EXPECT_EQ(b->core.flRecordAttr & CRA_SELECTED, 0u);
    // The call above set CRA_SELECTED alone, so the cursor remains on Beta, the record clicked
    // last.
    EXPECT_NE(b->core.flRecordAttr & CRA_CURSORED, 0u);
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&a->core), MPFROM2SHORT(FALSE, CRA_SELECTED));
    EXPECT_EQ(Selected(), nullptr);
    // A removed record is no longer selected.
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&b->core), MPFROM2SHORT(TRUE, CRA_SELECTED));
    PRECORDCORE gone = &b->core;
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&gone), MPFROM2SHORT(1, 0));
    EXPECT_EQ(Selected(), nullptr);
    // The removed record still exists, as CMA_FREE was not given, so its attribute bits can be
    // read and must have been cleared.
    EXPECT_EQ(b->core.flRecordAttr & CRA_SELECTED, 0u);
}

TEST_F(ContainerTest, RemovingManyRecordsLeavesTheOthersSelectionAlone) {
    SetView(CV_ICON);
    std::vector<PRECORDCORE> many;
    // Added first, so it is row 0 with the hundred doomed rows behind it.
    Entry* kept = Add("kept");
    for (int i = 0; i < 100; ++i) {
        many.push_back(&Add("r" + std::to_string(i), "", "", FALSE)->core);
    }
    pmtest::RunUntilIdle();
    // Selection and cursor are set separately, and the checks below look at both the selected row
    // and the current index after the bulk removal.
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&kept->core),
               MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
    // The count travels in a 16-bit half of the parameter. CMA_FREE also releases the records, so
    // the pointers in the vector must not be used afterwards.
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(many.data()),
               MPFROM2SHORT(static_cast<USHORT>(many.size()), CMA_FREE));
    EXPECT_EQ(Walk().size(), 1u);
    EXPECT_EQ(Selected(), &kept->core);
    EXPECT_TRUE(IconView()->selectionModel()->isRowSelected(0));
    EXPECT_EQ(IconView()->selectionModel()->currentIndex().row(), 0);
}

TEST_F(ContainerTest, SortingCallsTheComparisonWithTheKeyAndSetsTheItemOrder) {
    SetupColumns();
    SetView(CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
    for (const char* d : {"Zeta", "alpha", "", "Beta", "Zeta"}) {
        // Each user is its description with "u-" in front, which gives the later sort by user a
        // known result.
        Add(d, std::string("u-") + d);
    }
    // Two records are called Zeta, so their descriptions cannot tell them apart. The pointer to
    // the one inserted last, index 4 of 5, shows whether the sort keeps equal records in order.
    Entry* secondZeta = reinterpret_cast<Entry*>(Walk()[4]);
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&secondZeta->core),
               MPFROM2SHORT(TRUE, CRA_SELECTED));
    int key = 2; // lives in this frame: the comparison runs inside the message
    EXPECT_TRUE(WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(CompareByField)),
                           MPFROMP(&key)));
    // Bytes compared: upper case before lower case, the empty text first; equal keys keep
    // their order.
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"", "Beta", "Zeta", "Zeta", "alpha"}));
    // The first Zeta lands at index 2 and the second at index 3. The selection must have moved
    // with the record, so row 3 is the selected one in the pane.
    EXPECT_EQ(Walk()[3], &secondZeta->core);
    EXPECT_EQ(Selected(), &secondZeta->core);
    const std::vector<QTreeView*> panes = Panes();
    EXPECT_EQ(Shown(panes[0], 2), (std::vector<std::string>{"", "Beta", "Zeta", "Zeta", "alpha"}));
    EXPECT_TRUE(panes[0]->selectionModel()->isRowSelected(3));
    // With the same prefix on every user the order does not change; the check is that the right
    // pane, where column 3 shows, follows the item order too.
    key = 3;
    WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(CompareByField)), MPFROMP(&key));
    EXPECT_EQ(Shown(panes[1], 3),
              (std::vector<std::string>{"u-", "u-Beta", "u-Zeta", "u-Zeta", "u-alpha"}));
    // Without a comparison function the message is refused.
    EXPECT_FALSE(WinSendMsg(cnr, CM_SORTRECORD, MPVOID, MPFROMP(&key)));
}

TEST_F(ContainerTest, FilteringHidesWhatThePredicateRejectsUntilTheNextFilter) {
    SetView(CV_ICON | CV_MINI);
    Entry* kept = Add("kept");
    Entry* dropped = Add("dropped");
    Entry* also = Add("also kept");
    dropped->check = 0;
    // The record about to be hidden is selected first, so the filter also has to take the
    // selection away.
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&dropped->core),
               MPFROM2SHORT(TRUE, CRA_SELECTED));
    BOOL flag = TRUE;
    g_filterCalls = 0;
    EXPECT_TRUE(
        WinSendMsg(cnr, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(CheckedOnly)), MPFROMP(&flag)));
    // Three records, one question each.
    EXPECT_EQ(g_filterCalls, 3);
    EXPECT_EQ(Shown(IconView(), 0), (std::vector<std::string>{"kept", "also kept"}));
    EXPECT_NE(dropped->core.flRecordAttr & CRA_FILTERED, 0u);
    EXPECT_EQ(kept->core.flRecordAttr & CRA_FILTERED, 0u);
    // Hidden records still belong to the container: the walk (and so the save) finds them.
    EXPECT_EQ(Walk().size(), 3u);
    EXPECT_EQ(Selected(), nullptr) << "a hidden record is not selected";
    // Records that change meanwhile are not filtered again until the next filter.
    also->check = 0;
    pmtest::RunUntilIdle();
    EXPECT_EQ(Shown(IconView(), 0), (std::vector<std::string>{"kept", "also kept"}));
    flag = FALSE;
    WinSendMsg(cnr, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(CheckedOnly)), MPFROMP(&flag));
    EXPECT_EQ(Shown(IconView(), 0), (std::vector<std::string>{"kept", "dropped", "also kept"}));
    EXPECT_EQ(dropped->core.flRecordAttr & CRA_FILTERED, 0u);
    // Now the cleared check member of "also kept" counts as well, and just one row is left.
    flag = TRUE;
    WinSendMsg(cnr, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(CheckedOnly)), MPFROMP(&flag));
    EXPECT_EQ(Shown(IconView(), 0), (std::vector<std::string>{"kept"}));
    // A new record shows, whatever the last filter said.
    Add("new");
    pmtest::RunUntilIdle();
    EXPECT_EQ(Shown(IconView(), 0), (std::vector<std::string>{"kept", "new"}));
    // A null predicate shows every record.
    WinSendMsg(cnr, CM_FILTER, MPVOID, MPVOID);
    // Four rows: the three original records and the new one, regardless of their check values.
    EXPECT_EQ(IconView()->model()->rowCount(), 4);
}

TEST_F(ContainerTest, TheItemOrderIsReadAndSetWholeAsASortWouldSetIt) {
    SetupColumns();
    SetView(CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
    Entry* bank = Add("Bank");
    Entry* mail = Add("Mail");
    Entry* shop = Add("Shop");
    Entry* club = Add("Club");
    // Without an array the call reports just the number of records, which is how a caller learns
    // the size to provide.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_QUERYRECORDORDER, MPVOID, MPVOID)), 4u);
    PRECORDCORE some[2] = {};
    // The result is still the full count of 4 although only two entries are written, so a caller
    // can tell that its array was too short.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_QUERYRECORDORDER, MPFROMP(some), MPFROMLONG(2))), 4u);
    EXPECT_EQ(some[1], &mail->core) << "as many as there is room for";
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&mail->core), MPFROM2SHORT(TRUE, CRA_SELECTED));
    shop->check = 0;
    BOOL flag = TRUE;
    WinSendMsg(cnr, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(CheckedOnly)), MPFROMP(&flag));

    // The order has to name Shop as well, even though the filter hides it.
    PRECORDCORE order[4] = {&club->core, &shop->core, &mail->core, &bank->core};
    EXPECT_TRUE(WinSendMsg(cnr, CM_SETRECORDORDER, MPFROMP(order), MPFROMLONG(4)));
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Club", "Shop", "Mail", "Bank"}));
    PRECORDCORE read[4] = {};
    WinSendMsg(cnr, CM_QUERYRECORDORDER, MPFROMP(read), MPFROMLONG(4));
    EXPECT_TRUE(std::equal(read, read + 4, order));
    EXPECT_EQ(Selected(), &mail->core) << "the selection stays with its record";
    const std::vector<QTreeView*> panes = Panes();
    EXPECT_EQ(Shown(panes[0], 2), (std::vector<std::string>{"Club", "Mail", "Bank"}))
        << "the filtered record stays hidden";
    // Shop takes no row, so Mail, third in the item order, is row 1 of the pane.
    EXPECT_TRUE(panes[0]->selectionModel()->isRowSelected(1));

    // Anything but every record once changes nothing, and leaves no trace for the next call.
    PRECORDCORE twice[4] = {&club->core, &club->core, &mail->core, &bank->core};
    PRECORDCORE freed[4] = {&club->core, &shop->core, &mail->core, nullptr};
    EXPECT_FALSE(WinSendMsg(cnr, CM_SETRECORDORDER, MPFROMP(twice), MPFROMLONG(4)));
    EXPECT_FALSE(WinSendMsg(cnr, CM_SETRECORDORDER, MPFROMP(freed), MPFROMLONG(4)));
    EXPECT_FALSE(WinSendMsg(cnr, CM_SETRECORDORDER, MPFROMP(order), MPFROMLONG(3)));
    EXPECT_FALSE(WinSendMsg(cnr, CM_SETRECORDORDER, MPVOID, MPFROMLONG(4)));
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Club", "Shop", "Mail", "Bank"}));
    PRECORDCORE back[4] = {&bank->core, &mail->core, &shop->core, &club->core};
    // Success straight after four refusals shows that the failed attempts left no marks on the
    // records that would make a correct order look wrong.
    EXPECT_TRUE(WinSendMsg(cnr, CM_SETRECORDORDER, MPFROMP(back), MPFROMLONG(4)));
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Bank", "Mail", "Shop", "Club"}));
}

TEST_F(ContainerTest, AHiddenContainerMakesItsViewsWhenItFirstShowsOrIsAskedWhereARecordIs) {
    // Two containers that do not show, filled, sorted, filtered and selected as a page that
    // is not on top is.
    const HWND visible = cnr;
    // Created without WS_VISIBLE, unlike the fixture's own container.
    const HWND hidden[2] = {WinCreateWindow(owner, WC_CONTAINER, "", CCS_SINGLESEL, 0, 0, 640, 360,
                                            owner, HWND_TOP, 7, nullptr, nullptr),
                            WinCreateWindow(owner, WC_CONTAINER, "", CCS_SINGLESEL, 0, 0, 640, 360,
                                            owner, HWND_TOP, 8, nullptr, nullptr)};
    for (HWND h : hidden) {
        // Aims the fixture's helpers at this container. SetupColumns also overwrites columns, so
        // after the loop that array describes the second hidden container.
        cnr = h;
        SetupColumns();
        SetView(CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
        Add("Shop");
        Entry* bank = Add("Bank");
        Add("Mail")->check = 0;
        WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&bank->core),
                   MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
        // By description the order becomes Bank, Mail, Shop; the filter then hides Mail, whose
        // check member is 0.
        int key = 2;
        WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(CompareByField)),
                   MPFROMP(&key));
        BOOL flag = TRUE;
        WinSendMsg(cnr, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(CheckedOnly)), MPFROMP(&flag));
        pmtest::RunUntilIdle();
        // The event loop has run idle by now, so views that were merely delayed would exist
        // already.
        EXPECT_EQ(Panes(h)[0], nullptr) << "no views yet";
        EXPECT_EQ(pm::detail::FindWindow(h)->widget->findChild<QListView*>(), nullptr);
        EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Bank", "Mail", "Shop"}));
        EXPECT_EQ(Selected(), &bank->core);
    }
    // Shown: the views come with the records in their order, the selection and the filter.
    WinShowWindow(hidden[0], TRUE);
    pmtest::RunUntilIdle();
    std::vector<QTreeView*> panes = Panes(hidden[0]);
    ASSERT_NE(panes[0], nullptr);
    EXPECT_EQ(Shown(panes[0], 2), (std::vector<std::string>{"Bank", "Shop"}));
    // Bank was selected and given the cursor before any view existed, so both have to be handed
    // over when the pane is made.
    EXPECT_TRUE(panes[0]->selectionModel()->isRowSelected(0));
    EXPECT_EQ(panes[0]->currentIndex().row(), 0);
    EXPECT_TRUE(panes[1]->isVisible()) << "split after the description column";
    // Asked where a record is while still hidden: made then, and the answer is the one the
    // shown container gives for the same record.
    cnr = hidden[1];
    // The first record in item order is Bank in both containers, which makes the two answers
    // comparable.
    QUERYRECORDRECT q{sizeof q, Walk()[0], FALSE, CMA_TEXT};
    RECTL hiddenRect{};
    EXPECT_TRUE(WinSendMsg(hidden[1], CM_QUERYRECORDRECT, MPFROMP(&hiddenRect), MPFROMP(&q)));
    // The query alone brought the panes into being; the container has still not been shown.
    EXPECT_NE(Panes(hidden[1])[0], nullptr);
    cnr = hidden[0];
    q.pRecord = Walk()[0];
    RECTL shownRect{};
    EXPECT_TRUE(WinSendMsg(hidden[0], CM_QUERYRECORDRECT, MPFROMP(&shownRect), MPFROMP(&q)));
    // Window coordinates grow upward here, so the height is yTop minus yBottom.
    EXPECT_EQ(hiddenRect.yTop - hiddenRect.yBottom, shownRect.yTop - shownRect.yBottom);
    cnr = visible;
}

TEST_F(ContainerTest, TheSplitDetailsViewHoldsTheFirstColumnsLeftAndScrollsTheRestOnItsOwn) {
    SetupColumns();
    SetView(CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
    // Forty rows do not fit into the 360 pixels of the container, so there is something to scroll
    // vertically.
    for (int i = 0; i < 40; ++i) {
        Add("Record " + std::to_string(i), "user" + std::to_string(i), "secret");
    }
    pmtest::RunUntilIdle();
    const std::vector<QTreeView*> panes = Panes();
    ASSERT_EQ(panes.size(), 2u);
    QTreeView* left = panes[0];
    QTreeView* right = panes[1];
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
    EXPECT_FALSE(IconView()->isVisible());
    // Columns 1 and 2 on the left, the others on the right; the split bar 180 pixels in.
    EXPECT_FALSE(left->isColumnHidden(1));
    EXPECT_FALSE(left->isColumnHidden(2));
    // Model column 3 belongs to columns[2], the first one behind the split, so it must be hidden
    // on the left and shown on the right.
    EXPECT_TRUE(left->isColumnHidden(3));
    EXPECT_TRUE(right->isColumnHidden(2));
    EXPECT_FALSE(right->isColumnHidden(3));
    EXPECT_EQ(left->width(), 180);
    // Read through the left pane's model although the column is hidden there: hiding concerns the
    // pane, not the model.
    EXPECT_EQ(left->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Password"));
    EXPECT_EQ(Shown(right, 4)[0], "secret");

    // The right pane scrolls sideways alone, up and down with the left one.
    right->horizontalScrollBar()->setValue(0);
    WinSendMsg(cnr, CM_HORZSCROLLSPLITWINDOW, MPFROMSHORT(CMA_RIGHT), MPFROMLONG(60));
    // The bar was set to 0 first, so its value now equals the 60 pixels scrolled.
    EXPECT_EQ(right->horizontalScrollBar()->value(), 60);
    EXPECT_EQ(left->horizontalScrollBar()->value(), 0);
    // At x = 400 the wheel turns over the right pane, beyond the split at 180, and the left pane
    // has to follow.
    pmtest::Wheel(cnr, 400, 200, -3);
    EXPECT_GT(right->verticalScrollBar()->value(), 0);
    EXPECT_EQ(left->verticalScrollBar()->value(), right->verticalScrollBar()->value());

    // Masked and hidden, as the password display modes make it: the column shows the mask
    // text the records point at, then disappears; its data stays.
    columns[3]->offStruct = offsetof(Entry, mask);
    columns[3]->flData |= CFA_FIREADONLY;
    // The columns are edited directly in memory, so the container has to be told to read them
    // again.
    WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, MPVOID, MPVOID);
    EXPECT_EQ(Shown(right, 4)[0], "--------");
    columns[3]->flData |= CFA_INVISIBLE;
    WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, MPVOID, MPVOID);
    EXPECT_TRUE(right->isColumnHidden(4));
    // Undoes both flags and the offset together; the password text returns because the records
    // kept it all along.
    columns[3]->flData &= ~(CFA_INVISIBLE | CFA_FIREADONLY);
    columns[3]->offStruct = offsetof(Entry, password);
    WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, MPVOID, MPVOID);
    EXPECT_FALSE(right->isColumnHidden(4));
    EXPECT_EQ(Shown(right, 4)[0], "secret");

    // The columns are found from the first one on, through their links.
    auto* f = static_cast<PFIELDINFO>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST))));
    int count = 0;
    for (; f != nullptr; f = f->pNextFieldInfo) {
        // The links must give the columns in the order in which they were inserted.
        EXPECT_EQ(f, columns[count]);
        ++count;
    }
    EXPECT_EQ(count, 9);
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPFROMP(columns[8]), MPFROMSHORT(CMA_NEXT)),
              nullptr);
    CNRINFO info{};
    WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMSHORT(sizeof info));
    EXPECT_EQ(info.cFields, 9u);
    EXPECT_EQ(info.pFieldInfoLast, columns[1]);
    EXPECT_EQ(info.xVertSplitbar, 180);
}

TEST_F(ContainerTest, AClickOnAColumnTitleTellsTheOwnerAndTheArrowIsTheOwnersToSet) {
    SetupColumns();
    SetView(CV_DETAIL | CA_DETAILSVIEWTITLES);
    Add("Bank", "bob");
    pmtest::RunUntilIdle();
    QHeaderView* right = Panes()[1]->header();
    // A title of either pane names its column.
    for (PFIELDINFO column : {columns[2], columns[1], columns[4]}) {
        ASSERT_TRUE(pmtest::ClickColumnTitle(cnr, column));
        const CnrNote* note = Last(CN_COLUMNTITLE);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->field, column);
        EXPECT_FALSE(right->isSortIndicatorShown()) << "no arrow until the owner sets one";
    }
    EXPECT_TRUE(WinSendMsg(cnr, CM_SETSORTCOLUMN, MPFROMP(columns[2]), MPFROMLONG(TRUE)));
    EXPECT_TRUE(right->isSortIndicatorShown());
    // Section 3 is columns[2]. The TRUE passed above asks for the descending arrow.
    EXPECT_EQ(right->sortIndicatorSection(), 3);
    EXPECT_EQ(right->sortIndicatorOrder(), Qt::DescendingOrder);
    ASSERT_TRUE(pmtest::ClickColumnTitle(cnr, columns[4]));
    EXPECT_EQ(right->sortIndicatorSection(), 3) << "the click does not move the owner's arrow";
    // A column description that this container never allocated must be refused, and the arrow has
    // to stay where it was.
    FIELDINFO stranger{};
    EXPECT_FALSE(WinSendMsg(cnr, CM_SETSORTCOLUMN, MPFROMP(&stranger), MPVOID));
    EXPECT_EQ(right->sortIndicatorSection(), 3);
    // A null column takes the arrow away.
    EXPECT_TRUE(WinSendMsg(cnr, CM_SETSORTCOLUMN, MPVOID, MPVOID));
    EXPECT_FALSE(right->isSortIndicatorShown());

    // An owner that fails on the click: shown as any failure is, and the titles work on.
    g_titleFails = true;
    pmtest::MessageBoxSeen seen;
    // The answer has to be arranged before the click, because the message box opens while the
    // click is still being handled.
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    ASSERT_TRUE(pmtest::ClickColumnTitle(cnr, columns[2]));
    // Reset straight after the failing click so that the owner records notes again.
    g_titleFails = false;
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, "the owner failed to sort");
    EXPECT_EQ(seen.title, "Error Message");
    ASSERT_TRUE(pmtest::ClickColumnTitle(cnr, columns[3]));
    // The failed click left no note, and this column differs from those clicked before, so the
    // match can only come from the latest click.
    EXPECT_EQ(Last(CN_COLUMNTITLE)->field, columns[3]);

    SetView(CV_ICON);
    EXPECT_FALSE(pmtest::ClickColumnTitle(cnr, columns[2])) << "the icon view has no titles";
}

TEST_F(ContainerTest, TheIconViewShowsEachRecordsIconWithItsTextUnder) {
    SetView(CV_ICON | CA_DETAILSVIEWTITLES);
    Entry* e = Add("Bank");
    Add("Mail");
    pmtest::RunUntilIdle();
    QListView* view = IconView();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->iconSize(), QSize(32, 32));
    RECTL r{};
    // The same query structure is used twice, first for the icon's rectangle and then, with
    // fsExtent changed, for the text's.
    QUERYRECORDRECT q{sizeof q, &e->core, FALSE, CMA_ICON};
    ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, MPFROMP(&r), MPFROMP(&q)));
    RECTL t{};
    q.fsExtent = CMA_TEXT;
    ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, MPFROMP(&t), MPFROMP(&q)));
    // y grows upward, so "under" means that the top of the text is no higher than the bottom of
    // the icon.
    EXPECT_LE(t.yTop, r.yBottom) << "the text lies under the icon";
    // A point on the record finds it; empty space finds none.
    QUERYRECFROMRECT qr{sizeof qr, RECTL{r.xLeft + 4, r.yBottom + 4, r.xLeft + 6, r.yBottom + 6},
                        CMA_PARTIAL | CMA_ITEMORDER};
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORDFROMRECT, MPFROMP(reinterpret_cast<PVOID>(CMA_FIRST)),
                         MPFROMP(&qr)),
              &e->core);
    // Near the lower right corner of the 640 pixel wide container, far from its two records.
    qr.rect = RECTL{600, 10, 610, 20};
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORDFROMRECT, MPFROMP(reinterpret_cast<PVOID>(CMA_FIRST)),
                         MPFROMP(&qr)),
              nullptr);
}

TEST_F(ContainerTest, TheBackgroundColourComesFromThePresentationParameter) {
    SetView(CV_ICON);
    Add("Bank");
    pmtest::RunUntilIdle();
    // Samples one pixel of the rendered widget near its lower right corner, away from the single
    // record, so that it shows plain background. Qt counts y from the top, and the mask drops the
    // alpha byte.
    const auto pixel = [this] {
        const QImage image = pm::detail::FindWindow(cnr)->widget->grab().toImage();
        return image.pixelColor(600, 340).rgb() & 0xFFFFFF;
    };
    // The default colour depends on the palette in use, so it is measured rather than written
    // down.
    const QRgb normal = pixel();
    LONG magenta = 0xFFAAFF;
    WinSetPresParam(cnr, PP_BACKGROUNDCOLOR, sizeof magenta, &magenta);
    // Red and blue are equal in this colour, so their byte order plays no part in the result.
    EXPECT_EQ(pixel(), 0xFFAAFFu);
    LONG restore = -17;
    WinSetPresParam(cnr, PP_BACKGROUNDCOLOR, sizeof restore, &restore);
    EXPECT_EQ(pixel(), normal);
}

TEST_F(ContainerTest, EditingInPlaceGivesTheOwnerTheEditWindowsTextAndStoresNothing) {
    SetupColumns();
    SetView(CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
    Entry* e = Add("Bank", "alice", "secret");
    pmtest::RunUntilIdle();
    ASSERT_TRUE(pmtest::EditInPlace(cnr, &e->core, columns[2], "bob"));
    // The pointer leads into g_notes and is used before the next edit adds notes; later checks
    // call Last again.
    const CnrNote* end = Last(CN_ENDEDIT);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->record, &e->core);
    EXPECT_EQ(end->field, columns[2]);
    EXPECT_EQ(end->slot, &e->user);
    EXPECT_EQ(end->editText, "bob");
    // Three letters, the terminator not counted.
    EXPECT_EQ(end->cbText, 3u);
    // The id names the pane in which the edit took place: right for the user column, left for the
    // description further down.
    EXPECT_EQ(end->id, CID_RIGHTDVWND);
    EXPECT_STREQ(e->user, "alice") << "the owner stores the text, not the container";
    // The editor is a child window that lives only while editing, so finding none means that the
    // edit is over.
    EXPECT_EQ(WinWindowFromID(cnr, CID_MLE), NULLHANDLE);
    EXPECT_EQ(Codes(CN_BEGINEDIT).size(), 1u);

    // The description column in the left pane; its text lives in the record's own part.
    ASSERT_TRUE(pmtest::EditInPlace(cnr, &e->core, columns[1], "Savings"));
    EXPECT_EQ(Last(CN_ENDEDIT)->slot, &e->core.pszIcon);
    EXPECT_EQ(Last(CN_ENDEDIT)->id, CID_LEFTDVWND);
    EXPECT_EQ(Last(CN_ENDEDIT)->editText, "Savings");

    // Escape ends editing without a word to the owner.
    g_notes.clear();
    // The final argument false leaves the editor with Escape instead of accepting the text.
    ASSERT_TRUE(pmtest::EditInPlace(cnr, &e->core, columns[6], "never", false));
    EXPECT_TRUE(Codes(CN_ENDEDIT).empty());
    EXPECT_EQ(WinWindowFromID(cnr, CID_MLE), NULLHANDLE);

    // The icon column shows no text: F2 there (where the cursor of a record chosen from the
    // keyboard stands) edits the record's first text column, the description.
    g_notes.clear();
    ASSERT_TRUE(pmtest::EditInPlace(cnr, &e->core, columns[0], "Loans"));
    EXPECT_EQ(Last(CN_ENDEDIT)->slot, &e->core.pszIcon);
    EXPECT_EQ(Last(CN_ENDEDIT)->editText, "Loans");

    // Read-only columns open no editor.
    g_notes.clear();
    // This column comes read-only from the column table, while the next one becomes so through a
    // flag set here.
    EXPECT_FALSE(pmtest::EditInPlace(cnr, &e->core, columns[7], "2020/01/01"));
    columns[3]->flData |= CFA_FIREADONLY;
    WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, MPVOID, MPVOID);
    EXPECT_FALSE(pmtest::EditInPlace(cnr, &e->core, columns[3], "x"));
    // Nor a read-only record.
    e->core.flRecordAttr |= CRA_RECORDREADONLY;
    EXPECT_FALSE(pmtest::EditInPlace(cnr, &e->core, columns[2], "x"));
    // Covers all three refusals above: the owner must not even be told that an edit begins.
    EXPECT_TRUE(Codes(CN_BEGINEDIT).empty());
}

TEST_F(ContainerTest, ASlowClickOnTheSelectedRecordEditsItsTextAndADoubleClickEntersIt) {
    SetView(CV_ICON);
    Entry* e = Add("Bank");
    pmtest::RunUntilIdle();
    // The first click selects the record. Only a click on a record that is already selected asks
    // for an edit.
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &e->core));
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &e->core)); // the text of the selected record
    // Until the double click interval has passed, the second click could still be the first half
    // of a double click, so the editor opens after it. The extra 150 ms give the timer room.
    pmtest::RunFor(QApplication::doubleClickInterval() + 150);
    const HWND edit = WinWindowFromID(cnr, CID_MLE);
    ASSERT_NE(edit, NULLHANDLE);
    char text[32];
    WinQueryWindowText(edit, sizeof text, text);
    EXPECT_STREQ(text, "Bank");
    pmtest::TypeText(edit, "Vault");
    // Moving the focus away ends the edit as Enter does.
    const HWND other = WinCreateWindow(owner, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 50, 20, owner,
                                       HWND_TOP, 5, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, other);
    pmtest::RunUntilIdle();
    ASSERT_NE(Last(CN_ENDEDIT), nullptr);
    EXPECT_EQ(Last(CN_ENDEDIT)->editText, "Vault");
    // The icon view has no columns, so the field is null and the edited text is the record's own.
    EXPECT_EQ(Last(CN_ENDEDIT)->field, nullptr);
    EXPECT_EQ(Last(CN_ENDEDIT)->slot, &e->core.pszIcon);
    EXPECT_EQ(WinWindowFromID(cnr, CID_MLE), NULLHANDLE);

    // A double click on the selected record enters it and opens no editor, then or later.
    g_notes.clear();
    ASSERT_TRUE(pmtest::DoubleClickRecord(cnr, &e->core));
    // Waits out the same delay as before, so that an editor opened late by one of the two clicks
    // would be noticed.
    pmtest::RunFor(QApplication::doubleClickInterval() + 150);
    EXPECT_EQ(Codes(CN_ENTER).size(), 1u);
    EXPECT_EQ(Last(CN_ENTER)->record, &e->core);
    EXPECT_EQ(WinWindowFromID(cnr, CID_MLE), NULLHANDLE);
    EXPECT_TRUE(Codes(CN_BEGINEDIT).empty());
}

TEST_F(ContainerTest, EnterAndTheContextMenuNameTheRightRecord) {
    SetView(CV_ICON);
    Entry* a = Add("Alpha");
    Entry* b = Add("Beta");
    pmtest::RunUntilIdle();
    // A right click on a record names it, and selects it.
    ASSERT_TRUE(pmtest::RightClickRecord(cnr, &b->core));
    ASSERT_NE(Last(CN_CONTEXTMENU), nullptr);
    EXPECT_EQ(Last(CN_CONTEXTMENU)->record, &b->core);
    EXPECT_EQ(Selected(), &b->core);
    // On empty space it names none.
    pmtest::RightClick(cnr, 620, 20);
    pmtest::RunUntilIdle();
    EXPECT_EQ(Last(CN_CONTEXTMENU)->record, nullptr);
    // The keyboard's request names the selected record.
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &a->core));
    pmtest::ContextMenuKey(cnr);
    EXPECT_EQ(Last(CN_CONTEXTMENU)->record, &a->core);
    // Shift+F10 is the second keyboard way to ask for the menu, and it has to name the selected
    // record like the menu key.
    pmtest::PressKey(cnr, VK_F10, KC_SHIFT);
    EXPECT_EQ(Last(CN_CONTEXTMENU)->record, &a->core);
    // Enter on the selected record.
    g_notes.clear();
    pmtest::PressKey(cnr, VK_NEWLINE);
    // Exactly one notification, since a doubled one would make the owner open the record twice.
    ASSERT_EQ(Codes(CN_ENTER).size(), 1u);
    EXPECT_EQ(Last(CN_ENTER)->record, &a->core);
}

TEST_F(ContainerTest, MiniRecordsHaveTheSmallerOwnPart) {
    // CCS_MINIRECORDCORE makes this container allocate the smaller structure. The fixture's Insert
    // works on cnr with full records, so the messages are sent by hand here.
    const HWND mini =
        WinCreateWindow(owner, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL | CCS_MINIRECORDCORE, 0,
                        0, 300, 200, owner, HWND_TOP, 3, nullptr, nullptr);
    auto* r = static_cast<PMINIRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(mini, CM_ALLOCRECORD, MPFROMLONG(16), MPFROMLONG(2))));
    ASSERT_NE(r, nullptr);
    // cb carries the size of the record's own part, which tells the two kinds of record apart.
    EXPECT_EQ(r->cb, sizeof(MINIRECORDCORE));
    EXPECT_NE(r->preccNextRecord, nullptr);
    r->pszIcon = const_cast<PSZ>("mini");
    RECORDINSERT ri{sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, TRUE, CMA_TOP, 2};
    // The second text is set through the link before inserting; the count of 2 then takes both
    // records in with one message.
    r->preccNextRecord->pszIcon = const_cast<PSZ>("second");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mini, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri))), 2u);
    auto* list = pm::detail::FindWindow(mini)->widget->findChild<QListView*>();
    EXPECT_EQ(Shown(list, 0), (std::vector<std::string>{"mini", "second"}));
}

TEST_F(ContainerTest, AHundredThousandRecordsScrollAndClickLikeAFew) {
    SetupColumns();
    SetView(CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
    constexpr ULONG kCount = 100000;
    // All records come from one allocation, linked together, so the loop needs no further
    // allocation messages.
    auto* r = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(kCount))));
    ASSERT_NE(r, nullptr);
    // Every record points at this one string. Using Fill would store several texts per record,
    // hundreds of thousands in all.
    static const std::string user = "someone";
    PRECORDCORE last = nullptr;
    for (ULONG i = 0; i < kCount; ++i) {
        auto* e = reinterpret_cast<Entry*>(r);
        e->core.pszIcon = const_cast<PSZ>(i + 1 == kCount ? "The last one" : "A record");
        e->user = const_cast<PSZ>(user.c_str());
        e->core.hptrIcon = icon;
        last = r;
        // The link is read before the record is handed to the container.
        PRECORDCORE next = r->preccNextRecord;
        // Inserted without asking for a redraw; the views catch up in the single run of the event
        // loop below.
        Insert(r);
        r = next;
    }
    pmtest::RunUntilIdle();
    EXPECT_EQ(Panes()[0]->model()->rowCount(), static_cast<int>(kCount));
    ASSERT_TRUE(pmtest::ClickRecord(cnr, last, columns[1]));
    EXPECT_EQ(Selected(), last);
    // Clicking the last record must have brought it into view, which takes the scroll bar far from
    // its start.
    EXPECT_GT(Panes()[1]->verticalScrollBar()->value(), 1000);
    // Home has to move the selection as well as the scroll position, all the way back to the first
    // record.
    pmtest::PressKey(cnr, VK_HOME);
    EXPECT_EQ(Panes()[1]->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Selected(), Walk().front());
}

TEST_F(ContainerTest, ScreenshotsOfTheIconAndTheSplitDetailsView) {
    SetupColumns();
    const char* names[] = {"Bank", "Mail", "Shop", "Club", "Work VPN", "Library card"};
    std::vector<Entry*> entries;
    for (const char* name : names) {
        entries.push_back(Add(name, std::string(name) + " user", "p4ssw0rd"));
    }
    // The owner and the container get the same new size, so the container still fills the picture.
    WinSetWindowPos(owner, NULLHANDLE, 0, 0, 640, 300, SWP_SIZE);
    WinSetWindowPos(cnr, NULLHANDLE, 0, 0, 640, 300, SWP_SIZE | SWP_MOVE);
    SetView(CV_ICON | CA_DETAILSVIEWTITLES);
    WinSendMsg(cnr, CM_ARRANGE, MPVOID, MPVOID);
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&entries[1]->core),
               MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
    pmtest::RunUntilIdle();
    EXPECT_TRUE(pmtest::GrabPng(owner, pmtest::ArtifactPath("container-icon-view.png")));

    // The details view with the password masked and the serial number hidden.
    columns[3]->offStruct = offsetof(Entry, mask);
    columns[3]->flData |= CFA_FIREADONLY;
    columns[5]->flData |= CFA_INVISIBLE;
    WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, MPVOID, MPVOID);
    SetView(CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
    pmtest::RunUntilIdle();
    EXPECT_TRUE(pmtest::GrabPng(owner, pmtest::ArtifactPath("container-details-split.png")));
    EXPECT_EQ(Shown(Panes()[1], 4)[0], "--------");
    EXPECT_TRUE(Panes()[1]->isColumnHidden(6));
    // The third picture differs from the second only in its background colour.
    LONG magenta = 0xFFAAFF;
    WinSetPresParam(cnr, PP_BACKGROUNDCOLOR, sizeof magenta, &magenta);
    EXPECT_TRUE(pmtest::GrabPng(owner, pmtest::ArtifactPath("container-details-filtered.png")));
}

TEST_F(ContainerTest, ASecretColumnIsNeverReadToAssistiveTechnology) {
    SetupColumns();
    // Flagged before the records and the visible details view come in, so no cell is ever set up
    // without the mark.
    columns[3]->flData |= CFA_SECRET;
    WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, MPVOID, MPVOID);
    SetView(CV_DETAIL | CA_DETAILSVIEWTITLES);
    Entry* e = Add("Bank", "bob", "hunter2");
    pmtest::RunUntilIdle();
    QTreeView* right = Panes()[1];
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(right);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // The right pane's columns: the model's, the left pane's hidden in it.
    const auto cellText = [&](int column) {
        // Asks for the cell the way a screen reader would, through the table interface and the
        // cell's name. A missing cell gives "?" instead of a null dereference.
        QAccessibleInterface* cell = table->tableInterface()->cellAt(0, column);
        return cell != nullptr ? cell->text(QAccessible::Name).toStdString() : std::string("?");
    };
    // Also proves that the lookup reaches real cells, which the checks on the secret column rely
    // on.
    EXPECT_EQ(cellText(3), "bob") << "an ordinary column is read as it shows";
    EXPECT_EQ(cellText(4).find("hunter2"), std::string::npos);
    EXPECT_FALSE(cellText(4).empty()) << "the cell still says what it is";
    EXPECT_EQ(Shown(right, 4)[0], "hunter2") << "the screen shows it as before";

    // Its in-place editor is a password field too.
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &e->core, columns[3]));
    pmtest::PressKey(cnr, VK_F2);
    const HWND editor = WinWindowFromID(cnr, CID_MLE);
    ASSERT_NE(editor, NULLHANDLE);
    QAccessibleInterface* field =
        QAccessible::queryAccessibleInterface(pm::detail::FindWindow(editor)->widget);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->state().passwordEdit);
    // An empty value and no text interface: the two other routes by which the typed text could be
    // read out are closed as well.
    EXPECT_EQ(field->text(QAccessible::Value), QString());
    EXPECT_EQ(field->textInterface(), nullptr);
    // Escape ends the edit, so the CID_MLE window found next belongs to the user column.
    pmtest::PressKey(editor, VK_ESC);
    pmtest::RunUntilIdle();
    // The user column's editor is an ordinary one.
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &e->core, columns[2]));
    pmtest::PressKey(cnr, VK_F2);
    const HWND plain = WinWindowFromID(cnr, CID_MLE);
    ASSERT_NE(plain, NULLHANDLE);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(pm::detail::FindWindow(plain)->widget)
                     ->state()
                     .passwordEdit);
    pmtest::PressKey(plain, VK_ESC);
}

TEST_F(ContainerTest, DestroyingTheContainerReleasesWhatItAllocated) {
    // Records inserted, removed, never inserted; columns inserted and not: all go with it
    // (the sanitizer build checks that nothing leaks).
    SetupColumns();
    Add("in");
    Entry* out = Add("out");
    PRECORDCORE gone = &out->core;
    // Removed without CMA_FREE, so the record is outside the list but still owned by the
    // container.
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&gone), MPFROM2SHORT(1, 0));
    // The returned pointers are dropped on purpose, here and for the columns below; after this the
    // container alone can release them.
    WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(10));
    WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(3), MPVOID);
    EXPECT_TRUE(WinDestroyWindow(cnr));
    EXPECT_FALSE(WinIsWindow(hab, cnr));
}

} // namespace
