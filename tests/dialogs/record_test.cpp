// The record configuration dialog on the module's exchange record, as ConfigureRecord runs
// it: the dates and their steps, the check box, the fields, the drops.

#include "../document/scratch.h"
#include "base/dates.h"
#include "dialogs/record.h"
#include "dialogs/startup.h"
#include "document_core/schema.h"
#include "fixture.h"
#include "resources/dialog_ids.h"

#include <QColor>
#include <QImage>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Opens the record dialog on RecordExchange, the record shared by tests and dialog, works its
// controls from a script and then compares the record's buffers. SetUp resets the texts, the icon
// handle and the expiry flag, a test fills in what it needs, and Run queues the script before the
// modal call. OK gives 1 and writes the fields back, while Cancel gives 0. An icon chosen by drop
// or browsing is different: its name is in the record while the dialog is still open. Dates are
// compared as Ymd values read from the three spin buttons.
struct Ymd {
    LONG year;
    LONG month;
    LONG day;
    bool operator==(const Ymd&) const = default;
};

// Lets a failed comparison print a readable date such as 2030/2/14 instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Ymd& d) {
    return os << d.year << "/" << d.month << "/" << d.day;
}

Ymd Today() {
    int y = 0;
    int m = 0;
    int d = 0;
    DecodeDate(Date(), y, m, d);
    return {y, m, d};
}

LONG SpinShows(HWND dlg, ULONG id) {
    LONG value = 0;
    // A buffer length of 0 asks for the number rather than the text, stored through the LONG
    // pointer. SPBQ_DONOTUPDATE keeps the query from rewriting the field, so looking at a value
    // doesn't change it.
    WinSendDlgItemMsg(dlg, id, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return value;
}

Ymd Shown(HWND dlg) {
    return {SpinShows(dlg, IDC_RECORD_YEAR), SpinShows(dlg, IDC_RECORD_MONTH),
            SpinShows(dlg, IDC_RECORD_DAY)};
}

void TypeInto(HWND dlg, ULONG id, const std::string& text) {
    Retype(Item(dlg, id), text);
}

void Press(HWND dlg, ULONG id) {
    pmtest::ClickWindow(Item(dlg, id));
}

bool Ticked(HWND dlg, ULONG id) {
    // The query gives 1 for a ticked box, 0 for an unticked one and 2 for the indeterminate state,
    // so only a real tick counts.
    return LONGFROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) == 1;
}

// Copies the terminating null as well. The buffer's size isn't known here, so the caller must pass
// a text that fits: 4095 characters need 4096 bytes.
void Set(char* buffer, const std::string& text) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// The texts the dialog opens with, in its exchange record's buffers; those not named empty.
struct Texts {
    // The empty initializers let a test name just the texts it cares about with designated
    // initializers, in this declaration order.
    std::string icon{}, description{}, user{}, password{}, url{}, serial{}, memo{}, lastUpdate{},
        expiry{};
};

void Fill(const Texts& t) {
    // The order must follow the field numbers, because the loop below finds a text by position:
    // field number 1 takes byField[0], the icon, and number 9 takes byField[8], the expiry date. A
    // swapped pair would fill the wrong buffers without an error.
    const std::string* const byField[] = {&t.icon,     &t.description, &t.user,
                                          &t.password, &t.url,         &t.serial,
                                          &t.memo,     &t.lastUpdate,  &t.expiry};
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        Set(RecordDialogField(RecordExchange, field), *byField[field - 1]);
    }
}

class RecordDialogTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        InitializeDialogs();
        // RecordExchange outlives a single test, so texts left by an earlier one must be emptied
        // here. Tests fill in their own texts after this.
        Fill({});
        RecordExchange.iconHandle = NULLHANDLE;
        // True means the record does expire, the opposite sense of the "No Expiry" check box,
        // which therefore opens unticked.
        RecordExchange.expiryFlag = true;
    }

    ULONG Run(std::function<void(HWND)> script) {
        pmtest::AnswerDialog(std::move(script));
        // The record travels as the create parameter, and the dialog works on that same object, so
        // scripts can look at RecordExchange while the dialog is open.
        return WinDlgBox(HWND_DESKTOP, client, RecordDialogProc, NULLHANDLE, IDD_RECORD,
                         &RecordExchange);
    }

    // Opens at the expiry date, presses the buttons and gives what the spin buttons show.
    Ymd StepFrom(const std::string& expiry, const std::vector<ULONG>& buttons) {
        Set(RecordExchange.expiry_date, expiry);
        Ymd shown{};
        Run([&](HWND dlg) {
            for (ULONG b : buttons) {
                Press(dlg, b);
            }
            // Read before Cancel, since the spin buttons go away with the dialog. Cancelling also
            // leaves the expiry date in the record as it was set, so the steps show in the
            // returned value only.
            shown = Shown(dlg);
            Press(dlg, DID_CANCEL);
        });
        return shown;
    }
};

// The step is a number of days added to a date value, so an exact 30.0 keeps it from picking up a
// fraction of a day.
TEST_F(RecordDialogTest, TheThirtyDayStepIsExactlyThirtyDays) {
    EXPECT_EQ(ThirtyDayStep, 30.0);
}

TEST_F(RecordDialogTest, ThirtyDayStepsCrossMonthsYearsAndLeapDays) {
    struct Case {
        const char* expiry;
        std::vector<ULONG> buttons;
        Ymd shown;
    };
    // Counted by hand: January 15 has 16 days left in its month, so 30 days on is February 14.
    // March 10 back 30 days passes ten days to the end of February and then 20 more, giving
    // February 9 in leap year 2032 but February 8 in 2030. The last two cases show that steps add
    // up and that a step back undoes a step forward.
    const Case cases[] = {
        {"2030/01/15", {IDC_RECORD_PLUS30}, {2030, 2, 14}},
        {"2032/03/10", {IDC_RECORD_MINUS30}, {2032, 2, 9}},
        {"2030/03/10", {IDC_RECORD_MINUS30}, {2030, 2, 8}},
        {"2028/02/15", {IDC_RECORD_PLUS30}, {2028, 3, 16}},
        {"2029/12/20", {IDC_RECORD_PLUS30}, {2030, 1, 19}},
        {"2030/01/15", {IDC_RECORD_PLUS30, IDC_RECORD_PLUS30}, {2030, 3, 16}},
        {"2030/01/15", {IDC_RECORD_PLUS30, IDC_RECORD_MINUS30}, {2030, 1, 15}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepFrom(c.expiry, c.buttons), c.shown) << c.expiry;
    }
}

TEST_F(RecordDialogTest, StepsStartFromTheDateLastSetNotFromWhatWasTyped) {
    Set(RecordExchange.expiry_date, "2030/01/15");
    Run([](HWND dlg) {
        // Typing 20 changes what the field shows but not the date the steps count from. Thirty
        // days from the 15th is February 14; counting from the typed 20th would give February 19.
        TypeInto(dlg, IDC_RECORD_DAY, "20");
        Press(dlg, IDC_RECORD_PLUS30);
        EXPECT_EQ(Shown(dlg), (Ymd{2030, 2, 14}));
        // "Today" sets the date the next step starts from.
        Press(dlg, IDC_RECORD_TODAY);
        EXPECT_EQ(Shown(dlg), Today());
        Press(dlg, IDC_RECORD_MINUS30);
        int y = 0;
        int m = 0;
        int d = 0;
        // Date values count in days, so subtracting 30 gives the expected date directly, whatever
        // month today is in.
        DecodeDate(Date() - 30, y, m, d);
        EXPECT_EQ(Shown(dlg), (Ymd{y, m, d}));
        Press(dlg, DID_CANCEL);
    });
}

TEST_F(RecordDialogTest, OpensAtTheExpiryDateOrTodayWhenThereIsNone) {
    struct Case {
        const char* expiry;
        Ymd shown;
    };
    // Besides the empty forms, a well-shaped date that doesn't exist, February 30, and plain words
    // also fall back to today.
    const Case cases[] = {
        {"2031/07/04", {2031, 7, 4}}, {"----", Today()},    {"", Today()}, {" ", Today()},
        {"2031/02/30", Today()},      {"someday", Today()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepFrom(c.expiry, {}), c.shown) << '"' << c.expiry << '"';
    }
}

TEST_F(RecordDialogTest, TheSpinButtonsKeepTheirLimitsWhateverTheMonth) {
    // Chosen so that two spin buttons open at a limit: the year at its upper one, 2032, and the
    // day at its lower one, 1. February also shows that the day limit remains 31 in a shorter
    // month.
    Set(RecordExchange.expiry_date, "2032/02/01");
    Run([](HWND dlg) {
        struct Limits {
            ULONG id;
            LONG lower;
            LONG upper;
        };
        for (const Limits l : {Limits{IDC_RECORD_DAY, 1, 31}, Limits{IDC_RECORD_MONTH, 1, 12},
                               Limits{IDC_RECORD_YEAR, 2000, 2032}}) {
            LONG upper = 0;
            LONG lower = 0;
            // The upper limit comes back through the first parameter and the lower through the
            // second.
            WinSendDlgItemMsg(dlg, l.id, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower));
            EXPECT_EQ(lower, l.lower) << l.id;
            EXPECT_EQ(upper, l.upper) << l.id;
        }
        // Spinning as the user does stops at the limits.
        WinSetFocus(HWND_DESKTOP, Item(dlg, IDC_RECORD_YEAR));
        // The year is already 2032, so one more step up must neither pass the limit nor wrap round
        // to 2000.
        pmtest::PressKey(Item(dlg, IDC_RECORD_YEAR), VK_UP);
        EXPECT_EQ(SpinShows(dlg, IDC_RECORD_YEAR), 2032);
        WinSetFocus(HWND_DESKTOP, Item(dlg, IDC_RECORD_DAY));
        pmtest::PressKey(Item(dlg, IDC_RECORD_DAY), VK_DOWN);
        EXPECT_EQ(SpinShows(dlg, IDC_RECORD_DAY), 1);
        Press(dlg, DID_CANCEL);
    });
}

TEST_F(RecordDialogTest, OkReadsTheFieldsTheCheckBoxAndTheShownDate) {
    Fill({.description = "Bank",
          .user = "alice",
          .password = "pw",
          .url = "https://bank.example",
          .serial = "S-1",
          .memo = "memo",
          .lastUpdate = "2001/01/01",
          .expiry = "2030/01/15"});
    RecordExchange.expiryFlag = true;
    EXPECT_EQ(Run([](HWND dlg) {
                  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, IDC_RECORD_DESCRIPTION));
                  EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_DESCRIPTION)), "Bank");
                  EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_USER)), "alice");
                  // The password shows as typed.
                  EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_PASSWORD)), "pw");
                  EXPECT_EQ(WinQueryWindowULong(Item(dlg, IDC_RECORD_PASSWORD), QWL_STYLE) &
                                ES_UNREADABLE,
                            0u);
                  EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_URL)), "https://bank.example");
                  EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_SERIAL)), "S-1");
                  EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_MEMO)), "memo");
                  EXPECT_FALSE(Ticked(dlg, IDC_RECORD_NOEXPIRY));
                  TypeInto(dlg, IDC_RECORD_USER, "bob");
                  TypeInto(dlg, IDC_RECORD_PASSWORD, "");
                  TypeInto(dlg, IDC_RECORD_SERIAL, "S-2");
                  TypeInto(dlg, IDC_RECORD_URL, "https://other.example");
                  TypeInto(dlg, IDC_RECORD_MEMO, " ");
                  // The three parts are typed one by one and only the final combination counts.
                  // Day and month come back padded to two digits, as 2031/11/03.
                  TypeInto(dlg, IDC_RECORD_DAY, "3");
                  TypeInto(dlg, IDC_RECORD_MONTH, "11");
                  TypeInto(dlg, IDC_RECORD_YEAR, "2031");
                  // Ticking the box turns expiryFlag false on OK, but the date is still stored.
                  Press(dlg, IDC_RECORD_NOEXPIRY);
                  Press(dlg, DID_OK);
              }),
              1u);
    EXPECT_STREQ(RecordExchange.description, "Bank");
    EXPECT_STREQ(RecordExchange.user, "bob");
    EXPECT_STREQ(RecordExchange.password, "");
    EXPECT_STREQ(RecordExchange.URL, "https://other.example");
    EXPECT_STREQ(RecordExchange.serial_number, "S-2");
    EXPECT_STREQ(RecordExchange.memo, " ");
    // The date shown, also with "No Expiry" ticked; the last update is today.
    EXPECT_STREQ(RecordExchange.expiry_date, "2031/11/03");
    EXPECT_EQ(std::string(RecordExchange.last_update), DateToStr(Date()));
    EXPECT_FALSE(RecordExchange.expiryFlag);

    // A record that does not expire opens with the box ticked.
    EXPECT_EQ(Run([](HWND dlg) {
                  EXPECT_TRUE(Ticked(dlg, IDC_RECORD_NOEXPIRY));
                  Press(dlg, IDC_RECORD_NOEXPIRY);
                  Press(dlg, DID_OK);
              }),
              1u);
    EXPECT_TRUE(RecordExchange.expiryFlag);
}

TEST_F(RecordDialogTest, APasswordTheDocumentHidesShowsMaskedUntilShowIsTicked) {
    Set(RecordExchange.password, "pw");
    // Masking is a style bit of the entry field, so it is read anew at each check and follows the
    // check box while the dialog is open.
    const auto hidden = [](HWND dlg) {
        return (WinQueryWindowULong(Item(dlg, IDC_RECORD_PASSWORD), QWL_STYLE) & ES_UNREADABLE) !=
               0;
    };
    // The document's setting decides only the opening state. It is set before Run because the
    // check box and the mask are compared as soon as the script starts.
    RecordExchange.hidePassword = true;
    EXPECT_EQ(Run([&](HWND dlg) {
                  EXPECT_TRUE(hidden(dlg));
                  EXPECT_FALSE(Ticked(dlg, IDC_RECORD_SHOWPASSWORD));
                  Press(dlg, IDC_RECORD_SHOWPASSWORD);
                  EXPECT_FALSE(hidden(dlg));
                  Press(dlg, IDC_RECORD_SHOWPASSWORD);
                  EXPECT_TRUE(hidden(dlg));
                  // Masked, it is still the password: typed, it is kept.
                  TypeInto(dlg, IDC_RECORD_PASSWORD, "new pw");
                  Press(dlg, DID_OK);
              }),
              1u);
    EXPECT_STREQ(RecordExchange.password, "new pw");
    // Shown by the document: "Show" ticked from the start.
    RecordExchange.hidePassword = false;
    Run([&](HWND dlg) {
        EXPECT_FALSE(hidden(dlg));
        EXPECT_TRUE(Ticked(dlg, IDC_RECORD_SHOWPASSWORD));
        Press(dlg, DID_CANCEL);
    });
}

TEST_F(RecordDialogTest, EnterInAOneLineFieldIsOkAndTheMemoTakesLineBreaks) {
    Set(RecordExchange.memo, "");
    EXPECT_EQ(Run([](HWND dlg) {
                  const HWND memo = Item(dlg, IDC_RECORD_MEMO);
                  WinSetFocus(HWND_DESKTOP, memo);
                  pmtest::TypeText(memo, "PIN 1234");
                  // In the memo this key is text and must not press OK. It is stored as a single
                  // line feed, as the comparison after the dialog shows.
                  pmtest::PressKey(memo, VK_NEWLINE);
                  pmtest::TypeText(memo, "safe in the hall");
                  EXPECT_TRUE(WinIsWindowVisible(dlg));
                  // The same key in a one-line field confirms. The result of 1 therefore comes
                  // from this field, after the visibility check has shown that the memo left the
                  // dialog open.
                  TypeInto(dlg, IDC_RECORD_USER, "carol");
                  pmtest::PressKey(Item(dlg, IDC_RECORD_USER), VK_NEWLINE);
              }),
              1u);
    EXPECT_STREQ(RecordExchange.memo, "PIN 1234\nsafe in the hall");
    EXPECT_STREQ(RecordExchange.user, "carol");
    // Enter on a focused button presses that button; the keypad's Enter is Enter too.
    EXPECT_EQ(Run([](HWND dlg) {
                  WinSetFocus(HWND_DESKTOP, Item(dlg, DID_CANCEL));
                  pmtest::PressKey(Item(dlg, DID_CANCEL), VK_NEWLINE);
              }),
              0u);
    EXPECT_EQ(Run([](HWND dlg) { pmtest::PressKey(Item(dlg, IDC_RECORD_URL), VK_ENTER); }), 1u);
}

TEST_F(RecordDialogTest, CancelReadsNothing) {
    Fill({.user = "alice", .lastUpdate = "2001/01/01", .expiry = "2030/01/15"});
    EXPECT_EQ(Run([](HWND dlg) {
                  TypeInto(dlg, IDC_RECORD_USER, "bob");
                  // Moves the shown date to 2030/02/14 without touching the record, which must
                  // still say 2030/01/15 after Cancel.
                  Press(dlg, IDC_RECORD_PLUS30);
                  Press(dlg, IDC_RECORD_NOEXPIRY);
                  Press(dlg, DID_CANCEL);
              }),
              0u);
    EXPECT_STREQ(RecordExchange.user, "alice");
    EXPECT_STREQ(RecordExchange.expiry_date, "2030/01/15");
    EXPECT_STREQ(RecordExchange.last_update, "2001/01/01");
    EXPECT_TRUE(RecordExchange.expiryFlag);
}

TEST_F(RecordDialogTest, ADayTheMonthLacksIsRefusedAndTheDialogStaysOpen) {
    struct Case {
        const char* day;
        const char* month;
        const char* year;
        const char* named; // in the message
        bool accepted;
    };
    // The spin buttons allow day 31 in every month, so impossible dates have to be caught on OK.
    // February 29 appears twice: refused in 2030 and accepted in leap year 2032.
    const Case cases[] = {
        {"31", "4", "2030", "31 in April 2030", false},
        {"30", "2", "2032", "30 in February 2032", false},
        {"29", "2", "2030", "29 in February 2030", false},
        {"29", "2", "2032", nullptr, true},
        {"31", "12", "2030", nullptr, true},
    };
    for (const Case& c : cases) {
        Set(RecordExchange.expiry_date, "2030/01/15");
        pmtest::MessageBoxSeen seen;
        // The answer is queued only when a message is expected and before OK is pressed, because
        // the message box is modal and holds up the script until it is answered.
        if (!c.accepted) {
            pmtest::AnswerMessageBox(MBID_OK, &seen);
        }
        bool open = false;
        EXPECT_EQ(Run([&](HWND dlg) {
                      TypeInto(dlg, IDC_RECORD_DAY, c.day);
                      TypeInto(dlg, IDC_RECORD_MONTH, c.month);
                      TypeInto(dlg, IDC_RECORD_YEAR, c.year);
                      Press(dlg, DID_OK);
                      // Lets waiting messages be handled before the window is checked, so that
                      // visibility tells whether OK really dismissed the dialog.
                      pmtest::RunUntilIdle();
                      open = WinIsWindowVisible(dlg) != FALSE;
                      // After a refusal the script must still end the dialog. Day 28 exists in
                      // every month, so the second OK succeeds and Run gives 1 for refused and
                      // accepted dates alike.
                      if (open) {
                          TypeInto(dlg, IDC_RECORD_DAY, "28");
                          Press(dlg, DID_OK);
                      }
                  }),
                  1u);
        EXPECT_EQ(open, !c.accepted) << c.day << "/" << c.month;
        if (!c.accepted) {
            EXPECT_EQ(seen.count, 1);
            EXPECT_EQ(seen.title, "Warning Message");
            EXPECT_NE(seen.text.find(c.named), std::string::npos) << seen.text;
            // A one-digit month has its null at index 1 and gets a leading zero. For month "4" of
            // 2030 the expected text is 2030/04/28, which also shows that the month and year
            // survived the refusal.
            EXPECT_EQ(std::string(RecordExchange.expiry_date),
                      std::string(c.year) + "/" + (c.month[1] ? "" : "0") + c.month + "/28");
        }
    }
}

TEST_F(RecordDialogTest, TextsOf4095CharactersComeBackWhole) {
    const std::string longText(4095, 'm');
    Fill({.description = longText, .memo = longText});
    Run([](HWND dlg) {
        // The memo is already full at 4095 characters, so this extra one must be turned away and
        // not push out or cut anything.
        pmtest::TypeText(Item(dlg, IDC_RECORD_MEMO), "x");
        Press(dlg, DID_OK);
    });
    EXPECT_EQ(std::string(RecordExchange.memo), longText);
    EXPECT_EQ(std::string(RecordExchange.description), longText);
}

// Asks the static control for the handle it displays, so tests can compare icons by handle rather
// than by pixels.
HPOINTER BoxShows(HWND dlg) {
    return LONGFROMMR(WinSendMsg(Item(dlg, IDC_RECORD_ICON), SM_QUERYHANDLE, MPVOID, MPVOID));
}

HPOINTER DefaultIcon() {
    // The handle is returned after being released and serves for comparison only. Callers must not
    // draw with it or destroy it again.
    const HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IDP_DEFAULT_RECORD_ICON);
    // The handle is shared: the one the dialog shows is the same.
    WinDestroyPointer(icon);
    return icon;
}

class RecordDropTest : public RecordDialogTest {
protected:
    void SetUp() override {
        RecordDialogTest::SetUp();
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(QColor(200, 30, 30));
        // Two differently coloured icons give each file a picture of its own. The capital
        // extension of the second checks that an icon file is recognized whatever the case of its
        // name.
        key = scratch / "key.ico";
        lock = scratch / "Lock.ICO";
        ASSERT_TRUE(picture.save(QString::fromStdString(key), "ICO"));
        picture.fill(QColor(30, 30, 200));
        ASSERT_TRUE(picture.save(QString::fromStdString(lock), "ICO"));
        notIcon = scratch / "notes.txt";
        WriteBytes(notIcon, "not an icon");
        // An icon file by its name that does not exist.
        gone = scratch / "gone.ico";
    }

    // Drops on the icon box's middle.
    bool DropOnBox(HWND dlg, const std::vector<std::string>& files) {
        // The drop point is relative to the window that receives it, so half the width and height
        // hit the middle and the box's own position isn't needed.
        SWP box{};
        WinQueryWindowPos(Item(dlg, IDC_RECORD_ICON), &box);
        return pmtest::DropFiles(Item(dlg, IDC_RECORD_ICON), box.cx / 2, box.cy / 2, files);
    }

    ScratchFolder scratch;
    std::string key;
    std::string lock;
    std::string notIcon;
    std::string gone;
};

// With no icon named, the dialog fills in "40" itself; OK on an untouched dialog is enough to
// store it.
TEST_F(RecordDropTest, ARecordWithoutAnIconOpensWith40AndTheDefaultIcon) {
    EXPECT_EQ(Run([](HWND dlg) {
                  EXPECT_EQ(BoxShows(dlg), DefaultIcon());
                  Press(dlg, DID_OK);
              }),
              1u);
    EXPECT_STREQ(RecordExchange.icon, "40");
}

TEST_F(RecordDropTest, AnIconFileOpensWithItsIcon) {
    Set(RecordExchange.icon, key);
    Run([&](HWND dlg) {
        // Loading the same file again is expected to give the handle the box already shows. The
        // handle is checked for null first, because two failed loads would compare equal too.
        const HPOINTER icon = WinLoadFileIcon(key.c_str(), FALSE);
        EXPECT_NE(icon, NULLHANDLE);
        EXPECT_EQ(BoxShows(dlg), icon);
        WinFreeFileIcon(icon);
        Press(dlg, DID_CANCEL);
    });
    // Names that hold no icon file get the default icon.
    Set(RecordExchange.icon, gone);
    Run([&](HWND dlg) {
        EXPECT_EQ(BoxShows(dlg), DefaultIcon());
        Press(dlg, DID_CANCEL);
    });
    Set(RecordExchange.icon, notIcon);
    Run([&](HWND dlg) {
        EXPECT_EQ(BoxShows(dlg), DefaultIcon());
        Press(dlg, DID_CANCEL);
    });
}

TEST_F(RecordDropTest, TheIconBoxTakesTheFirstOfSeveralFilesAndShowsOnlyIcons) {
    EXPECT_EQ(Run([&](HWND dlg) {
                  // The order of the list matters. Only the first name is taken, and the record
                  // holds it at once, before OK is pressed.
                  EXPECT_TRUE(DropOnBox(dlg, {lock, key, notIcon}));
                  EXPECT_STREQ(RecordExchange.icon, lock.c_str());
                  const HPOINTER icon = WinLoadFileIcon(lock.c_str(), FALSE);
                  EXPECT_EQ(BoxShows(dlg), icon);
                  // Gives back the test's own load. Afterwards the value is used only to compare
                  // with what the box still shows.
                  WinFreeFileIcon(icon);
                  // No icon: the name is taken, the box keeps what it shows.
                  for (const std::string& name : {notIcon, gone}) {
                      EXPECT_TRUE(DropOnBox(dlg, {name}));
                      EXPECT_STREQ(RecordExchange.icon, name.c_str());
                      EXPECT_EQ(BoxShows(dlg), icon);
                  }
                  EXPECT_TRUE(DropOnBox(dlg, {key}));
                  Press(dlg, DID_OK);
              }),
              1u);
    EXPECT_STREQ(RecordExchange.icon, key.c_str());
}

TEST_F(RecordDropTest, BrowseChoosesTheIconFileAsADropDoes) {
    Set(RecordExchange.icon, lock);
    pmtest::FileDialogSeen seen;
    EXPECT_EQ(Run([&](HWND dlg) {
                  // Must come before the button press, which returns only after the file dialog
                  // has been answered.
                  pmtest::AnswerFileDialog(key, &seen);
                  Press(dlg, IDC_RECORD_BROWSEICON);
                  EXPECT_STREQ(RecordExchange.icon, key.c_str());
                  const HPOINTER icon = WinLoadFileIcon(key.c_str(), FALSE);
                  EXPECT_EQ(BoxShows(dlg), icon);
                  WinFreeFileIcon(icon);
                  // Cancel keeps what there is.
                  pmtest::CancelFileDialog();
                  Press(dlg, IDC_RECORD_BROWSEICON);
                  EXPECT_STREQ(RecordExchange.icon, key.c_str());
                  Press(dlg, DID_OK);
              }),
              1u);
    // These details come from the first file dialog, the one given the seen record. At that time
    // the icon was still the lock file in the scratch folder.
    EXPECT_EQ(seen.title, "Choose an icon");
    // It starts beside the icon the record had.
    EXPECT_EQ(seen.folder + "/", scratch / "");
}

TEST_F(RecordDropTest, TheIconGroupBoxTakesDropsOnItsEdgesAndRefusesThemOnePixelOutside) {
    struct Case {
        LONG dx; // from the left edge, or from the right edge when right
        LONG dy; // from the bottom edge, or from the top edge when top
        bool right;
        bool top;
        bool accepted;
    };
    // The edges belong to the box on all four sides, including x + cx and y + cy. With dx 1 from
    // the right edge the drop lands at x + cx + 1 and is refused; with dx 0 it is accepted. The
    // refused cases move 5 pixels along the other axis, so that just one coordinate lies outside.
    const Case cases[] = {
        {0, 0, false, false, true},   {0, 0, true, true, true},     {0, 0, true, false, true},
        {0, 0, false, true, true},    {-1, 5, false, false, false}, {1, 5, true, false, false},
        {5, -1, false, false, false}, {5, 1, false, true, false},
    };
    for (const Case& c : cases) {
        Set(RecordExchange.icon, "");
        Run([&](HWND dlg) {
            SWP r{};
            // The group box position is relative to the dialog, and so is the drop, which goes to
            // the dialog window rather than to a control.
            WinQueryWindowPos(Item(dlg, IDC_RECORD_ICONGROUP), &r);
            const LONG x = c.right ? r.x + r.cx + c.dx : r.x + c.dx;
            const LONG y = c.top ? r.y + r.cy + c.dy : r.y + c.dy;
            EXPECT_EQ(pmtest::DropFiles(dlg, x, y, {key}), c.accepted) << x << "," << y;
            Press(dlg, DID_OK);
        });
        // The empty icon name became "40" on opening, so a refused drop leaves that value for OK
        // to keep.
        EXPECT_STREQ(RecordExchange.icon, c.accepted ? key.c_str() : "40");
    }
}

TEST_F(RecordDialogTest, LaidOutAsItsTemplateSays) {
    Fill({.description = "Bank of Somewhere",
          .user = "alice",
          .password = "correct horse battery staple",
          .url = "https://bank.example/login",
          .serial = "----",
          .memo = "PIN in the safe",
          .expiry = "2031/07/04"});
    Run([](HWND dlg) {
        Screenshot(dlg, "dialog-record.png");
        EXPECT_EQ(TextOf(dlg), "Record Configuration");
        SWP group{};
        SWP box{};
        WinQueryWindowPos(Item(dlg, IDC_RECORD_ICONGROUP), &group);
        WinQueryWindowPos(Item(dlg, IDC_RECORD_ICON), &box);
        // The icon shows inside its group box.
        EXPECT_GE(box.x, group.x);
        EXPECT_LE(box.x + box.cx, group.x + group.cx);
        EXPECT_GE(box.y, group.y);
        EXPECT_LE(box.y + box.cy, group.y + group.cy);
        // The fields from the description down, one under the other, the dates below them.
        const ULONG fields[] = {IDC_RECORD_DESCRIPTION, IDC_RECORD_USER, IDC_RECORD_PASSWORD,
                                IDC_RECORD_SERIAL,      IDC_RECORD_URL,  IDC_RECORD_MEMO,
                                IDC_RECORD_DAY};
        // Starts at 1 because each field is compared with the one before it. Since y grows
        // upwards, the lower field's top edge, y + cy, must stay below the upper one's y, which
        // rules out overlap as well as a wrong order.
        for (std::size_t i = 1; i < std::size(fields); ++i) {
            SWP above{};
            SWP below{};
            WinQueryWindowPos(Item(dlg, fields[i - 1]), &above);
            WinQueryWindowPos(Item(dlg, fields[i]), &below);
            EXPECT_LT(below.y + below.cy, above.y) << fields[i];
        }
        SWP expires{};
        SWP day{};
        SWP today{};
        SWP ok{};
        WinQueryWindowPos(Item(dlg, IDC_RECORD_EXPIRYGROUP), &expires);
        WinQueryWindowPos(Item(dlg, IDC_RECORD_DAY), &day);
        WinQueryWindowPos(Item(dlg, IDC_RECORD_TODAY), &today);
        WinQueryWindowPos(Item(dlg, DID_OK), &ok);
        // The day field has to lie inside the expiry group from bottom to top edge, while the OK
        // button's top edge must stay under the whole group.
        EXPECT_GT(day.y, expires.y);
        EXPECT_LT(day.y + day.cy, expires.y + expires.cy);
        EXPECT_GT(today.y, expires.y);
        EXPECT_LT(ok.y + ok.cy, expires.y);
        Press(dlg, DID_CANCEL);
    });
}

} // namespace
