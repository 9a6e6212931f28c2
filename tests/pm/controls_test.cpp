// The basic controls, driven as a user drives them.

#include "fixture.h"
#include "pictures.h"
#include "pm/detail/core.h"

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>
#include <string>
#include <vector>

namespace {

// Creates each kind of control under an owner window, drives it with simulated keys, clicks and
// messages, and checks what it answers and what it tells its owner. The fixture's owner procedure
// appends WM_CONTROL, WM_COMMAND and WM_CHAR to a global log, and the tests filter that log by
// message after acting. SetUp empties the log, so counts and positions in it belong to one test.
// Where messages cannot tell enough, the tests look at the Qt widget behind the handle for its
// pixels, displayed text or accessibility data. The owner-drawn list has a second owner procedure
// with a log of its own, which its test resets itself.
struct Note {
    ULONG msg;
    USHORT id;
    // The notification code for WM_CONTROL, the source of the command for WM_COMMAND, and 0 for
    // WM_CHAR.
    USHORT code;
    USHORT vk;
    // Key flags such as KC_KEYUP; like vk, filled for WM_CHAR and 0 otherwise.
    USHORT fs;
};

// Global because a window procedure is a plain function with no way to reach the fixture object.
std::vector<Note> g_notes;

// The owner of the controls: records what they tell it.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CONTROL:
        g_notes.push_back({msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), 0, 0});
        return nullptr;
    case WM_COMMAND:
        // Unlike WM_CONTROL, the second value comes from mp2: the upper half of mp1 is not used
        // here.
        g_notes.push_back({msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), 0, 0});
        return nullptr;
    case WM_CHAR:
        g_notes.push_back({msg, 0, 0, SHORT2FROMMP(mp2), SHORT1FROMMP(mp1)});
        // TRUE reports the key as used. Passing it to WinDefWindowProc instead would send it on up
        // the owner chain.
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class ControlsTest : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        g_notes.clear();
        // Done before any control exists, because the bitmap and icon tests name their pictures by
        // number when they create the static.
        RegisterTestPictures();
        owner = MakeWindow(OwnerProc, HWND_DESKTOP, 50, 50, 400, 300);
        ASSERT_NE(owner, NULLHANDLE);
    }

    // The test window is both parent and owner: x and y count from its lower left corner, and
    // notifications arrive in OwnerProc. A failed creation is not asserted here; the caller gets
    // the NULLHANDLE.
    HWND Control(PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id) {
        return WinCreateWindow(owner, cls, text, style | WS_VISIBLE, x, y, cx, cy, owner, HWND_TOP,
                               id, nullptr, nullptr);
    }

    std::string Text(HWND hwnd) {
        // The size includes the terminator, so at most 255 bytes of text come back.
        char buffer[256];
        WinQueryWindowText(hwnd, sizeof buffer, buffer);
        return buffer;
    }

    // Returns copies in order of arrival, so back() is the latest note. The log keeps growing
    // during a test, and counts therefore include what earlier steps caused.
    std::vector<Note> Notes(ULONG msg) {
        std::vector<Note> result;
        for (const Note& n : g_notes) {
            if (n.msg == msg) {
                result.push_back(n);
            }
        }
        return result;
    }

    HWND owner = NULLHANDLE;
};

TEST_F(ControlsTest, EntryFieldTakesTypingWithinItsLimitAndTellsItsOwner) {
    const HWND entry = Control(WC_ENTRYFIELD, "", ES_MARGIN | ES_AUTOSCROLL, 10, 10, 200, 24, 7);
    WinSetFocus(HWND_DESKTOP, entry);
    pmtest::TypeText(entry, "hello");
    EXPECT_EQ(Text(entry), "hello");
    EXPECT_FALSE(Notes(WM_CONTROL).empty());
    EXPECT_EQ(Notes(WM_CONTROL).back().code, EN_CHANGE);
    EXPECT_EQ(Notes(WM_CONTROL).back().id, 7);

    WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(7), MPVOID);
    // Five characters are already there and the limit is 7, so "1" and "2" still fit and "345" is
    // dropped.
    pmtest::TypeText(entry, "12345");
    EXPECT_EQ(Text(entry), "hello12");

    // A text set by the program is never cut, whatever the limit.
    const std::string longText(40, 'x');
    // The limit of 7 is still in force here, and 40 characters go in all the same.
    WinSetWindowText(entry, longText.c_str());
    EXPECT_EQ(Text(entry), longText);
}

TEST_F(ControlsTest, EntryFieldTypingStopsAtTheDefaultLimit) {
    const HWND entry = Control(WC_ENTRYFIELD, "", ES_MARGIN, 10, 10, 200, 24, 7);
    // Typing five characters more than fit makes the length stop at the limit instead of merely
    // reaching it.
    pmtest::TypeText(entry, std::string(ENTRYFIELD_DEFAULT_LIMIT + 5, 'a'));
    EXPECT_EQ(WinQueryWindowTextLength(entry), ENTRYFIELD_DEFAULT_LIMIT);
}

TEST_F(ControlsTest, KeysTheEntryFieldDoesNotUseGoToItsOwner) {
    const HWND entry = Control(WC_ENTRYFIELD, "", ES_MARGIN, 10, 10, 200, 24, 7);
    pmtest::PressKey(entry, VK_NEWLINE);
    pmtest::PressKey(entry, VK_ENTER);
    pmtest::PressKey(entry, VK_ESC);
    pmtest::PressKey(entry, VK_TAB);
    std::vector<USHORT> downs;
    bool sawKeyUp = false;
    // The owner hears of presses and releases alike. They are told apart by KC_KEYUP so that the
    // order of the presses can be compared on its own.
    for (const Note& n : Notes(WM_CHAR)) {
        if ((n.fs & KC_KEYUP) != 0) {
            sawKeyUp = true;
        } else {
            downs.push_back(n.vk);
            // Without this flag the vk value collected above would not count as a virtual key.
            EXPECT_NE(n.fs & KC_VIRTUALKEY, 0);
        }
    }
    EXPECT_EQ(downs, (std::vector<USHORT>{VK_NEWLINE, VK_ENTER, VK_ESC, VK_TAB}));
    EXPECT_TRUE(sawKeyUp);
    EXPECT_EQ(Text(entry), "");
}

// The procedure that was in place before DigitsOnly. It has to be set before the first key is
// typed, since DigitsOnly calls through it.
PFNWP g_entryPrevious = nullptr;

// Lets only digits through.
MRESULT DigitsOnly(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Messages without KC_CHAR carry no character to judge, so they pass through to the control,
    // as do messages other than WM_CHAR.
    if (msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_CHAR) != 0) {
        const USHORT ch = SHORT1FROMMP(mp2);
        if (ch < '0' || ch > '9') {
            // Answering TRUE without calling the previous procedure ends the key's journey here:
            // of "a1b2c3" the control receives the characters 1, 2 and 3.
            return MRFROMLONG(TRUE);
        }
    }
    return g_entryPrevious(hwnd, msg, mp1, mp2);
}

TEST_F(ControlsTest, ASubclassThatSwallowsKeysKeepsThemFromTheControl) {
    const HWND entry = Control(WC_ENTRYFIELD, "", ES_MARGIN, 10, 10, 200, 24, 7);
    g_entryPrevious = WinSubclassWindow(entry, DigitsOnly);
    pmtest::TypeText(entry, "a1b2c3");
    EXPECT_EQ(Text(entry), "123");
}

TEST_F(ControlsTest, UnreadableEntryFieldHidesWhatItHolds) {
    const HWND entry = Control(WC_ENTRYFIELD, "", ES_MARGIN | ES_UNREADABLE, 10, 10, 200, 24, 7);
    pmtest::TypeText(entry, "s3cret");
    // Hiding concerns the display; the program still reads the real text.
    EXPECT_EQ(Text(entry), "s3cret");
    // The cast gives null if the control is not built on a QLineEdit, and the assertion below then
    // stops the test before the pointer is used.
    const auto* edit = dynamic_cast<QLineEdit*>(pm::detail::FindWindow(entry)->widget);
    ASSERT_NE(edit, nullptr);
    // One displayed character for each of the six typed, so the length still shows though the
    // letters do not.
    EXPECT_EQ(edit->displayText().size(), 6);
    EXPECT_FALSE(edit->displayText().contains(QLatin1String("s3cret")));
}

TEST_F(ControlsTest, SecretFieldsAreReadAsPasswordFieldsWithoutTheirText) {
    struct Case {
        const char* name;
        ULONG style;
        bool secret;
    };
    const Case cases[] = {
        {"unreadable", ES_UNREADABLE, true},
        {"shown but secret", ES_SECRET, true},
        {"ordinary", 0, false},
    };
    // Counts up with each case, giving the three fields the ids 20, 21 and 22.
    ULONG id = 20;
    for (const Case& c : cases) {
        const HWND entry = Control(WC_ENTRYFIELD, "", ES_MARGIN | c.style, 10, 10, 200, 24, id++);
        pmtest::TypeText(entry, "s3cret");
        QAccessibleInterface* a =
            QAccessible::queryAccessibleInterface(pm::detail::FindWindow(entry)->widget);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->role(), QAccessible::EditableText) << c.name;
        EXPECT_EQ(a->state().passwordEdit, c.secret) << c.name;
        const QString value = a->text(QAccessible::Value);
        QAccessibleTextInterface* text = a->textInterface();
        // A widget may offer no text interface, in which case the readable text counts as empty.
        const QString readable =
            text != nullptr ? text->text(0, text->characterCount()) : QString();
        // Works in both directions: the secret fields must not give the text away, and the
        // ordinary one must, which proves that the query can see text at all.
        EXPECT_EQ(value.contains(QLatin1String("s3cret")), !c.secret) << c.name;
        EXPECT_EQ(readable.contains(QLatin1String("s3cret")), !c.secret) << c.name;
        EXPECT_EQ(Text(entry), "s3cret") << c.name << ": the program still reads it";
        // The next case is created at the same place, so this field makes room first.
        WinDestroyWindow(entry);
    }
}

TEST_F(ControlsTest, PushButtonsCommandTheirOwnerCheckBoxesNotifyIt) {
    const HWND push = Control(WC_BUTTON, "~OK", BS_PUSHBUTTON, 10, 10, 80, 30, 1);
    const HWND check = Control(WC_BUTTON, "Use", BS_AUTOCHECKBOX, 10, 50, 80, 24, 20);
    const HWND manual = Control(WC_BUTTON, "Manual", BS_CHECKBOX, 10, 80, 80, 24, 21);
    pmtest::ClickWindow(push);
    ASSERT_EQ(Notes(WM_COMMAND).size(), 1u);
    EXPECT_EQ(Notes(WM_COMMAND)[0].id, 1);
    EXPECT_EQ(Notes(WM_COMMAND)[0].code, CMDSRC_PUSHBUTTON);

    EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
    pmtest::ClickWindow(check);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, MPVOID, MPVOID)), 1u);
    // The push button's click added nothing here: it spoke through WM_COMMAND, and the check box
    // through WM_CONTROL.
    ASSERT_EQ(Notes(WM_CONTROL).size(), 1u);
    EXPECT_EQ(Notes(WM_CONTROL)[0].id, 20);
    EXPECT_EQ(Notes(WM_CONTROL)[0].code, BN_CLICKED);

    // Setting the state is the program's business: no notification, the old state back.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_SETCHECK, MPFROMSHORT(0), MPVOID)), 1u);
    // Still the one note from the click above, so BM_SETCHECK added none.
    EXPECT_EQ(Notes(WM_CONTROL).size(), 1u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);

    // A check box that is not automatic tells its owner and leaves its state alone.
    pmtest::ClickWindow(manual);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(manual, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
    // The count rises from 1 to 2 although the state stayed 0; changing it is left to the owner.
    EXPECT_EQ(Notes(WM_CONTROL).size(), 2u);

    // The space bar presses a focused check box too.
    WinSetFocus(HWND_DESKTOP, check);
    pmtest::PressKey(check, VK_SPACE);
    // BM_SETCHECK had put the state back to 0, so the key turns it to 1 again.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, MPVOID, MPVOID)), 1u);
}

TEST_F(ControlsTest, BitmapStaticIsAsLargeAsItsBitmapAndKeepsItsLowerLeftCorner) {
    // Created with no width and no height; the 16 by 24 found below come from the bitmap.
    const HWND bitmap = Control(WC_STATIC, "#502", SS_BITMAP, 30, 40, 0, 0, 3);
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(bitmap, &swp));
    EXPECT_EQ(swp.x, 30);
    EXPECT_EQ(swp.y, 40);
    EXPECT_EQ(swp.cx, 16);
    EXPECT_EQ(swp.cy, 24);
    const HBITMAP shown = LONGFROMMR(WinSendMsg(bitmap, SM_QUERYHANDLE, MPVOID, MPVOID));
    EXPECT_NE(shown, NULLHANDLE);
    // The presentation space is needed just for loading, and is released before the bitmap is
    // used.
    const HPS hps = WinGetPS(bitmap);
    const HBITMAP red = GpiLoadBitmap(hps, NULLHANDLE, kRedBitmap, 0, 0);
    WinReleasePS(hps);
    ASSERT_TRUE(WinSendMsg(bitmap, SM_SETHANDLE, MPFROMLONG(red), MPVOID));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bitmap, SM_QUERYHANDLE, MPVOID, MPVOID)), red);
    const QImage shot = pm::detail::FindWindow(bitmap)->widget->grab().toImage();
    // QImage counts rows from the top, PM from the bottom. Column 2 in the third row from the end
    // therefore lies near the lower left corner.
    EXPECT_EQ(QColor(shot.pixel(2, shot.height() - 3)), QColor(Qt::red));
    // The test loaded this bitmap itself and so deletes it, after the picture has been taken.
    GpiDeleteBitmap(red);
}

TEST_F(ControlsTest, IconStaticShowsThePointerCentred) {
    const HWND icon = Control(WC_STATIC, "#601", SS_ICON, 10, 10, 64, 64, 4);
    const HPOINTER p = LONGFROMMR(WinSendMsg(icon, SM_QUERYHANDLE, MPVOID, MPVOID));
    EXPECT_NE(p, NULLHANDLE);
    const QImage shot = pm::detail::FindWindow(icon)->widget->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(32, 32)), QColor(Qt::red));
    // The middle is red and the corner is not, which tells a centred picture from one that fills
    // the 64 by 64 window.
    EXPECT_NE(QColor(shot.pixel(2, 2)), QColor(Qt::red));
}

TEST_F(ControlsTest, SpinButtonTakesTypedTextOnlyWhenValidAndWithinItsLimits) {
    const HWND spin = Control(WC_SPINBUTTON, "", SPBS_MASTER | SPBS_NUMERICONLY | SPBS_JUSTRIGHT,
                              10, 10, 80, 26, 9);
    // The upper limit comes first: the allowed range is 4 to 9.
    ASSERT_TRUE(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(9), MPFROMLONG(4)));
    EXPECT_TRUE(WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(6), MPVOID));
    EXPECT_FALSE(WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(12), MPVOID));
    LONG value = 0;
    // A buffer size of 0 in mp2 asks for the number itself, so mp1 points to a LONG and not to
    // text. The 6 that comes back shows that the refused 12 left the value alone.
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    EXPECT_EQ(value, 6);

    WinSetFocus(HWND_DESKTOP, spin);
    WinSetWindowText(spin, "8");
    EXPECT_TRUE(
        WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
    EXPECT_EQ(value, 8);

    // One text below the range, one above it, one that is no number, and an empty one.
    for (const char* bad : {"3", "15", "x", ""}) {
        WinSetWindowText(spin, bad);
        // Cleared so that the 8 checked below must have been written by the query: even when it
        // answers FALSE it delivers the last valid value.
        value = 0;
        EXPECT_FALSE(
            WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)))
            << bad;
        EXPECT_EQ(value, 8) << bad;
    }

    // The arrow keys step within the limits.
    WinSetWindowText(spin, "9");
    // This query turns the text "9" into the current value, from which the arrow keys then step.
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    pmtest::PressKey(spin, VK_UP);
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    // Already at the upper limit, the value stays at 9 and does not wrap round to 4.
    EXPECT_EQ(value, 9);
    pmtest::PressKey(spin, VK_DOWN);
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    EXPECT_EQ(value, 8);
}

TEST_F(ControlsTest, ListBoxKeepsItemsAndOneSelection) {
    const HWND list = Control(WC_LISTBOX, "", 0, 10, 10, 150, 120, 11);
    for (const char* text : {"User", "Password", "URL"}) {
        // LIT_END appends, so the items keep the order of the list above. The cast fits the
        // constant into the 16 bits of a short parameter.
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(text));
    }
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID)), 3u);
    // The answer is read as signed, so that it can be compared with LIT_NONE.
    EXPECT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(
                  list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID))),
              LIT_NONE);
    ASSERT_TRUE(WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION,
                                    MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)),
              1u);
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE));
    // The search starts at the first item, so an item 1 still selected would be found before 2.
    // Getting 2 shows that the new selection replaced the old one.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYSELECTION,
                                    MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)),
              2u);
    // There are three items, with indexes 0 to 2, so 7 is refused.
    EXPECT_FALSE(WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(7), MPFROMLONG(TRUE)));
    // Selecting LIT_NONE clears the selection, which also prepares for the click at the end.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_NONE)), MPFROMLONG(TRUE));
    EXPECT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(
                  list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID))),
              LIT_NONE);
    ASSERT_TRUE(WinSendMsg(list, LM_SETITEMTEXT, MPFROMSHORT(0), MPFROMP("Memo")));
    char buffer[32];
    // mp1 carries the item's index and the size of the buffer; the answer is the length without
    // the terminator.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof buffer),
                                    MPFROMP(buffer))),
              4u);
    EXPECT_STREQ(buffer, "Memo");
    EXPECT_FALSE(Notes(WM_CONTROL).empty());
    // Selections made by message notify the owner too, unlike BM_SETCHECK on a check box.
    EXPECT_EQ(Notes(WM_CONTROL).back().code, LN_SELECT);

    // A click on the second row selects it.
    pmtest::Click(list, 20, 120 - 4 - 20 - 10);
    // The selection was cleared above, so an item found selected here got that way by the click.
    EXPECT_NE(static_cast<LONG>(LONGFROMMR(WinSendMsg(
                  list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID))),
              LIT_NONE);
}

// What DrawingOwner was asked. The two vectors grow together: entry i of each describes the same
// WM_DRAWITEM.
struct DrawLog {
    int measured = 0;
    std::vector<RECTL> rows;
    std::vector<ULONG> states;
};
DrawLog g_draw;

// Answers the measuring and drawing requests and leaves everything else to OwnerProc.
MRESULT DrawingOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MEASUREITEM) {
        ++g_draw.measured;
        // The row height, which the test finds again in the rectangles it is given.
        return MRFROM2SHORT(30, 0);
    }
    if (msg == WM_DRAWITEM) {
        auto* item = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
        g_draw.rows.push_back(item->rclItem);
        // Recorded before the state is cleared at the end of this branch; afterwards a selected
        // row would look like any other.
        g_draw.states.push_back(item->fsState);
        // A seventh of the row becomes a red mark, 20 wide in a row of 140, and the text gets the
        // rest.
        const LONG w = (item->rclItem.xRight - item->rclItem.xLeft) / 7;
        RECTL mark = item->rclItem;
        mark.xRight = mark.xLeft + w;
        WinFillRect(item->hps, &mark, CLR_RED);
        RECTL text = item->rclItem;
        text.xLeft += w;
        WinDrawText(item->hps, -1, "Row", &text, CLR_BLUE, CLR_WHITE,
                    DT_LEFT | DT_VCENTER | DT_ERASERECT);
        // Clearing both states tells the list that the selection has been dealt with, so it adds
        // no highlight of its own.
        item->fsState = item->fsStateOld = 0;
        return MRFROMLONG(TRUE);
    }
    return OwnerProc(hwnd, msg, mp1, mp2);
}

TEST_F(ControlsTest, OwnerDrawnListAsksItsOwnerForHeightAndRows) {
    g_draw = DrawLog{};
    const HWND drawingOwner = MakeWindow(DrawingOwner, HWND_DESKTOP, 50, 50, 300, 300, 2);
    const HWND list = WinCreateWindow(drawingOwner, WC_LISTBOX, "", WS_VISIBLE | LS_OWNERDRAW, 10,
                                      10, 140, 200, drawingOwner, HWND_TOP, 12, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP("x"));
    }
    // Selected before the picture is taken, so that the second row is drawn as selected.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
    // Grabbing paints the widget, and the painting is what makes the list send WM_DRAWITEM.
    const QImage shot = pm::detail::FindWindow(list)->widget->grab().toImage();
    EXPECT_EQ(g_draw.measured, 1);
    // At least three, because a row may be painted more than once.
    ASSERT_GE(g_draw.rows.size(), 3u);
    for (const RECTL& r : g_draw.rows) {
        EXPECT_EQ(r.yTop - r.yBottom, 30);
    }
    // The first row is at the top: its rectangle is the highest.
    EXPECT_GT(g_draw.rows[0].yBottom, g_draw.rows[1].yBottom);
    EXPECT_EQ(g_draw.states[1], TRUE);
    // What the owner drew shows, and no highlight of the list's own over it.
    const RECTL& second = g_draw.rows[1];
    const pm::detail::Window* w = pm::detail::FindWindow(list);
    // The picture covers the whole widget, while the row rectangles count from the list's inner
    // area. This is where that area begins within the picture.
    const QPoint inList =
        w->widget->mapFromGlobal(pm::detail::FindWindow(list)
                                     ->widget->findChild<QWidget*>("qt_scrollarea_viewport")
                                     ->mapToGlobal(QPoint(0, 0)));
    const int vh = w->widget->findChild<QWidget*>("qt_scrollarea_viewport")->height();
    // Turns a height above the bottom into a row below the top. With an inner height of 200 and
    // yTop at 170, the row starts 30 down, and the 5 more land inside it.
    const int qy = inList.y() + vh - second.yTop + 5;
    EXPECT_EQ(QColor(shot.pixel(inList.x() + 2, qy)), QColor(Qt::red));
}

TEST_F(ControlsTest, MultiLineEntryKeepsLinesAndTakesEnterAndTab) {
    const HWND mle = Control(WC_MLE, "", MLS_BORDER | MLS_WORDWRAP, 10, 10, 200, 100, 13);
    WinSetWindowText(mle, "one\ntwo");
    EXPECT_EQ(Text(mle), "one\ntwo");
    WinSetFocus(HWND_DESKTOP, mle);
    pmtest::PressKey(mle, VK_NEWLINE);
    pmtest::TypeText(mle, "x");
    pmtest::PressKey(mle, VK_TAB);
    // Searched for anywhere in the text, so the check does not depend on where the cursor stood.
    EXPECT_NE(Text(mle).find("x\t"), std::string::npos);
    // Releases may reach the owner, presses may not: here Enter and Tab are input, whereas the
    // single-line field hands them on.
    for (const Note& n : Notes(WM_CHAR)) {
        EXPECT_NE(n.fs & KC_KEYUP, 0) << "the text took every key press";
    }
}

} // namespace
