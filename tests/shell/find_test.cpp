// Find, the password generator, the password check and the expiry warning, driven through
// the scripted user in the real main window.

#include "crypto/generator.h"
#include "dialogs/settings.h"
#include "document/container.h"
#include "document/pagemanager.h"
#include "document_core/expirywarning.h"
#include "fixture.h"
#include "pm/container.h"
#include "pm/notebook.h"
#include "resources/command_ids.h"
#include "resources/dialog_ids.h"
#include "resources/tool_ids.h"
#include "shell/checks.h"
#include "shell/find.h"
#include "wordlist/wordlist.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Three pages; the searched text "ärzte" in several letter cases and fields, once only in a
// password (never searched).
const char* const kFindFile =
    "<Page name=\"Web\" info=\"Web sites\">"
    "<Item description=\"ÄRZTE Kammer\" user=\"anna\" password=\"p1\" expiry_date=\"2099/01/01\"/>"
    "<Item description=\"Mail\" user=\"bob\" password=\"ärzte\" expiry_date=\"2099/01/01\"/>"
    "<Item description=\"Forum\" user=\"carl\" memo=\"Für Ärzte\" expiry_date=\"2001/01/01\"/>"
    "<Item description=\"Shop\" user=\"dora\" password=\"p4\" expiry_date=\"2099/01/01\"/>"
    "</Page>"
    "<Page name=\"Home\" info=\"\">"
    "<Item description=\"Router\" user=\"admin\" password=\"p5\" expiry_date=\"2099/01/01\"/>"
    "</Page>"
    "<Page name=\"Work\" info=\"\">"
    "<Item description=\"Intranet\" URL=\"https://aerzte.example/ÄRZTE\" password=\"p6\""
    " expiry_date=\"2001/01/01\"/>"
    "<Item description=\"Wiki\" serial_number=\"ärzte-7\" password=\"p7\""
    " expiry_date=\"2099/01/01\"/>"
    "</Page>";

// The helpers look up windows, pages and texts afresh at each call and keep no handles, so they
// can be used before and after the find bar exists or the pages change. They need a started
// application: a test calls Open first, or writes its own file and calls Start.
class FindTest : public AppTest {
protected:
    // The pages become containers 0 (Web), 1 (Home) and 2 (Work), and the tests rely on these
    // indexes. The function returns void because the ASSERT macros leave it with a plain return.
    void Open() {
        WriteDataFile(dir / "keys.xml", DataFile(kFindFile));
        ASSERT_TRUE(Start({"keys.xml"}));
        ASSERT_EQ(PageCount(), 3u);
    }
    // The notebook knows a page by its id, not its position, so the index is translated through
    // the page manager first. The book writes into the buffer that BOOKTEXT points to; the buffer
    // starts zeroed, so a query that fails reads as an empty tab.
    std::string Tab(std::size_t page) const {
        char text[128] = {};
        BOOKTEXT bt{text, sizeof text};
        WinSendMsg(Notebook(), BKM_QUERYTABTEXT, MPFROMLONG(PageManager().Page(page)->PageId()),
                   MPFROMP(&bt));
        return text;
    }
    // Before the first find there may be no bar, and WinWindowFromID then gives NULLHANDLE, which
    // the first test checks against.
    HWND Bar() const { return WinWindowFromID(Notebook(), IDW_FIND_BAR); }
    HWND Field() const { return WinWindowFromID(Bar(), IDC_FIND_FIELD); }
    std::string Status() const {
        char text[64] = {};
        WinQueryWindowText(WinWindowFromID(Bar(), IDC_FIND_STATUS), sizeof text, text);
        return text;
    }
    // The text is added to what the field already holds. A test that wants a new search has to
    // clear the field first; one that wants to narrow the search types on. Draining the queue lets
    // the find react before anything is checked.
    void Type(const std::string& text) {
        pmtest::TypeText(Field(), text);
        pmtest::RunUntilIdle();
    }
    // Each state has its own text: "no page", "Web/none" for a page without a selection,
    // "Web/Shop" for a selected record. One string comparison thus checks both the page shown and
    // the record.
    std::string SelectedOnShownPage() const {
        const ContainerClass* page = PageManager().ShownPage();
        const ContainerRecord* r = page != nullptr ? page->SelectedRecord() : nullptr;
        return page == nullptr ? "no page"
               : r != nullptr  ? page->Name() + "/" + r->Field(FieldDescription)
                               : page->Name() + "/none";
    }
    // A tint is a background colour set on the field itself. QPF_NOINHERIT keeps a colour of the
    // owner from being taken for one, and the query returns a length of 0 when the field has none.
    bool Tinted() const {
        LONG colour = 0;
        ULONG found = 0;
        return WinQueryPresParam(Field(), PP_BACKGROUNDCOLOR, 0, &found, sizeof colour, &colour,
                                 QPF_NOINHERIT) != 0;
    }
};

TEST_F(FindTest, TypingNarrowsEveryPageByFoldedTextAndEscapeBringsAllBack) {
    Open();
    // Shop does not match the text typed below, so the find hides the selected record. That makes
    // the selection after Escape a real test of restoring it.
    Select(Container(0), "Shop");
    pmtest::PressChar(Container(0), 'f', KC_CTRL);
    pmtest::RunUntilIdle();
    ASSERT_NE(Bar(), NULLHANDLE);
    EXPECT_TRUE(WinIsWindowVisible(Bar()));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field());
    // The bar sits under the page and over the status line.
    SWP bar{}, page{};
    WinQueryWindowPos(Bar(), &bar);
    WinQueryWindowPos(WinQueryWindow(Container(0), QW_PARENT), &page);
    // Presentation Manager counts y upwards from the bottom edge, so y + cy is the top of the bar
    // and has to meet the bottom of the page. A y above 0 leaves room for the status line
    // underneath.
    EXPECT_EQ(bar.y + bar.cy, page.y);
    EXPECT_GT(bar.y, 0);

    Type("ärzte");
    // The first matches by its description in capitals, Forum by its memo "Für Ärzte". Mail holds
    // the text in its password alone and must stay hidden.
    EXPECT_EQ(ShownDescriptions(Container(0)), (Strings{"ÄRZTE Kammer", "Forum"}))
        << "the password is not searched";
    EXPECT_EQ(ShownDescriptions(Container(1)), Strings{});
    // Here the matches come from other fields: the URL of Intranet and the serial number of Wiki.
    EXPECT_EQ(ShownDescriptions(Container(2)), (Strings{"Intranet", "Wiki"}));
    EXPECT_EQ(Tab(0), "Web (2)");
    EXPECT_EQ(Tab(1), "Home (0)");
    EXPECT_EQ(Tab(2), "Work (2)");
    // The status adds up the pages, 2 + 0 + 2, while each tab shows its own share.
    EXPECT_EQ(Status(), "4 matches");
    EXPECT_FALSE(Tinted());
    EXPECT_FALSE(Document().IsModified());

    // Upper case finds the lower; narrowing further after a typed character.
    pmtest::ClearText(Field());
    Type("KAMMER");
    EXPECT_EQ(ShownDescriptions(Container(0)), Strings{"ÄRZTE Kammer"});
    EXPECT_EQ(Status(), "1 match");

    pmtest::PressKey(Field(), VK_ESC);
    pmtest::RunUntilIdle();
    EXPECT_FALSE(WinIsWindowVisible(Bar()));
    EXPECT_EQ(ShownDescriptions(Container(0)), (Strings{"ÄRZTE Kammer", "Mail", "Forum", "Shop"}));
    EXPECT_EQ(ShownDescriptions(Container(2)), (Strings{"Intranet", "Wiki"}));
    EXPECT_EQ(Tab(0), "Web");
    EXPECT_EQ(Tab(1), "Home");
    // Nothing was selected by hand during the find, so Escape goes back to the record selected
    // before it. The second round below selects Mail meanwhile, and then that selection is the one
    // that stays.
    EXPECT_EQ(SelectedOnShownPage(), "Web/Shop") << "the selection before the find, given back";
    EXPECT_FALSE(Document().IsModified());

    // Opened again from the Page menu, the field is empty and a selection made in it stays.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_FIND));
    pmtest::RunUntilIdle();
    EXPECT_TRUE(WinIsWindowVisible(Bar()));
    Type("mail");
    Select(Container(0), "Mail");
    pmtest::PressKey(Field(), VK_ESC);
    pmtest::RunUntilIdle();
    EXPECT_EQ(SelectedOnShownPage(), "Web/Mail");
}

TEST_F(FindTest, EnterAndF3GoForwardShiftF3BackTurningPagesAndGoingRound) {
    Open();
    pmtest::PressChar(Container(0), 'f', KC_CTRL);
    pmtest::RunUntilIdle();
    Type("ärzte");
    std::vector<std::string> visited;
    // Enter and F3 take turns to show that they do the same. There are four matches and five
    // steps, so the last step has to come round to the first match again.
    for (int i = 0; i < 5; ++i) {
        if (i % 2 == 0) {
            pmtest::PressKey(Field(), VK_NEWLINE);
        } else {
            pmtest::PressKey(Field(), VK_F3);
        }
        pmtest::RunUntilIdle();
        visited.push_back(SelectedOnShownPage());
    }
    // Home is passed over because it has no match, and the step from Forum to Intranet turns the
    // page.
    EXPECT_EQ(visited, (Strings{"Web/ÄRZTE Kammer", "Web/Forum", "Work/Intranet", "Work/Wiki",
                                "Web/ÄRZTE Kammer"}));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field()) << "typing goes on in the field";
    // Going back from the first match also wraps, to the last match on the last page.
    pmtest::PressKey(Field(), VK_F3, KC_SHIFT);
    pmtest::RunUntilIdle();
    EXPECT_EQ(SelectedOnShownPage(), "Work/Wiki");
    pmtest::PressKey(Field(), VK_F3, KC_SHIFT);
    pmtest::RunUntilIdle();
    EXPECT_EQ(SelectedOnShownPage(), "Work/Intranet");
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(FindTest, NothingFoundTintsTheFieldAndChangesNothingElse) {
    Open();
    pmtest::PressChar(Container(0), 'f', KC_CTRL);
    pmtest::RunUntilIdle();
    Type("kamm");
    EXPECT_EQ(ShownDescriptions(Container(0)), Strings{"ÄRZTE Kammer"});
    // The field now reads "kammx". With no match anywhere the pages keep the result for "kamm", so
    // a typing slip does not empty the view.
    Type("x");
    EXPECT_EQ(Status(), "No match");
    EXPECT_TRUE(Tinted());
    EXPECT_EQ(ShownDescriptions(Container(0)), Strings{"ÄRZTE Kammer"}) << "as it was";
    EXPECT_EQ(Tab(0), "Web (1)");
    // Although a record is still shown, F3 must not select it, since it does not match the text in
    // the field.
    pmtest::PressKey(Field(), VK_F3);
    pmtest::RunUntilIdle();
    EXPECT_EQ(SelectedOnShownPage(), "Web/none");
    // Taking the x away gives "kamm" again, and both the tint and the "No match" have to go.
    pmtest::PressKey(Field(), VK_BACKSPACE);
    pmtest::RunUntilIdle();
    EXPECT_FALSE(Tinted());
    EXPECT_EQ(Status(), "1 match");
}

TEST_F(FindTest, ThePagesExpiryFilterStaysAndASaveWritesEveryRecordInOrder) {
    Open();
    // The command is a toggle for the page shown, so the three uses in this test turn the filter
    // on, off and on again.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SHOW_EXPIRED)); // Web: only the expired Forum
    EXPECT_EQ(ShownDescriptions(Container(0)), Strings{"Forum"});
    pmtest::PressChar(Container(0), 'f', KC_CTRL);
    pmtest::RunUntilIdle();
    Type("a");
    // Both must allow a record: Forum ("carl") holds an "a", ÄRZTE Kammer is not expired.
    EXPECT_EQ(ShownDescriptions(Container(0)), Strings{"Forum"});
    EXPECT_EQ(Tab(0), "Web (1)");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SHOW_EXPIRED)); // the filter off while finding
    // With the expiry filter off the find alone decides, and all four records hold an "a": in
    // Kammer, Mail, carl and dora. The count on the tab has to follow from 1 to 4.
    EXPECT_EQ(ShownDescriptions(Container(0)), (Strings{"ÄRZTE Kammer", "Mail", "Forum", "Shop"}));
    EXPECT_EQ(Tab(0), "Web (4)");
    // The filter goes back on so that both kinds of hiding are in force when the file is saved.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SHOW_EXPIRED));

    pmtest::ClearText(Field());
    Type("router");
    ASSERT_TRUE(Document().SaveFile());
    const std::string saved = ReadBytes(dir / "keys.xml");
    // Each search starts where the previous description was found, so the loop passes only if all
    // seven records are in the file and in their original order, hidden or not.
    std::size_t at = 0;
    for (const char* d : {"ÄRZTE Kammer", "Mail", "Forum", "Shop", "Router", "Intranet", "Wiki"}) {
        const std::size_t next = saved.find(std::string("description=\"") + d + "\"", at);
        ASSERT_NE(next, std::string::npos) << d << " in\n" << saved;
        at = next;
    }
    // While finding, the tab of Home carries a count such as "Home (1)". That is for display only
    // and must not get into the saved page name.
    EXPECT_EQ(saved.find("(1)"), std::string::npos) << "page names as they are";
    // Saving must not end the find: Home still shows its match afterwards.
    EXPECT_EQ(ShownDescriptions(Container(1)), Strings{"Router"});
}

// --- the generator --------------------------------------------------------------------------

std::string DlgText(HWND dlg, ULONG id) {
    char text[512] = {};
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}

// Whether the text is `count` words of the list joined by "-". A word of the list may hold a
// hyphen itself ("yo-yo", and "drop-down" beside "drop" and "down"), so counting the hyphens
// is not enough: every way of splitting the text is tried.
bool IsListWords(std::string_view text, int count) {
    // The words are looked up by binary search, which needs the list sorted in the order
    // string_view compares by.
    const std::span<const std::string_view> words = PassphraseWords();
    // made[i]: bit k set when text[0, i) is k words of the list.
    std::vector<std::uint64_t> made(text.size() + 1, 0);
    // The empty start of the text is zero words, so bit 0 is set. A 64-bit entry has room for
    // counts from 0 to 63.
    made[0] = 1;
    for (std::size_t start = 0; start < text.size(); ++start) {
        // A word can start only where an earlier round ended a run of whole words; an entry of 0
        // means no split of the text reaches this position.
        if (made[start] == 0 || (start > 0 && text[start - 1] != '-')) {
            continue;
        }
        for (std::size_t end = start + 1; end <= text.size(); ++end) {
            if ((end == text.size() || text[end] == '-') &&
                std::binary_search(words.begin(), words.end(), text.substr(start, end - start))) {
                // The shift turns "k words" into "k + 1 words", and the entry lands after the
                // hyphen, where the next word starts. For "drop-down", "drop" sets bit 1 at 5, the
                // whole text sets bit 1 at 9, and "down" from 5 sets bit 2 at 9. The last entry is
                // then 6, so the text passes both as one word and as two.
                made[end == text.size() ? end : end + 1] |= made[start] << 1;
            }
        }
    }
    return (made[text.size()] >> count & 1) != 0;
}

TEST_F(FindTest, TheRecordDialogsGenerateButtonFillsThePassword) {
    Open();
    ContainerRecord* shop = Select(Container(0), "Shop");
    std::string generated, strength, passphrase;
    // The answers are nested like the dialogs: the generator opens from the record dialog, so its
    // answer is set up inside the outer one, just before the click on Generate. The results go
    // into variables outside the lambdas, because the checks on them come after the record dialog
    // has closed.
    pmtest::AnswerDialog([&](HWND record) {
        pmtest::AnswerDialog([&](HWND gen) {
            // The strength readings are collected in one string, separated by " / ", and compared
            // together at the end. This first one belongs to the options the dialog opens with.
            strength = DlgText(gen, IDC_GENERATOR_STRENGTH);
            // Fewer characters, no symbols: the password and its strength follow at once.
            const HWND length = WinWindowFromID(gen, IDC_GENERATOR_LENGTH);
            WinSetFocus(HWND_DESKTOP, length);
            pmtest::ClearText(length);
            pmtest::TypeText(length, "12");
            pmtest::ClickWindow(WinWindowFromID(gen, IDC_GENERATOR_SYMBOLS));
            pmtest::RunUntilIdle();
            generated = DlgText(gen, IDC_GENERATOR_RESULT);
            strength += " / " + DlgText(gen, IDC_GENERATOR_STRENGTH);
            // Every kind off: the dialog says why and OK does nothing.
            for (ULONG id : {IDC_GENERATOR_UPPER, IDC_GENERATOR_LOWER, IDC_GENERATOR_DIGITS}) {
                pmtest::ClickWindow(WinWindowFromID(gen, id));
            }
            pmtest::RunUntilIdle();
            strength += " / " + DlgText(gen, IDC_GENERATOR_STRENGTH);
            EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(gen, DID_OK)));
            // Digits alone come back, which enables OK again. The password read next replaces the
            // earlier one and is what the record must receive.
            pmtest::ClickWindow(WinWindowFromID(gen, IDC_GENERATOR_DIGITS));
            pmtest::RunUntilIdle();
            generated = DlgText(gen, IDC_GENERATOR_RESULT);
            pmtest::ClickWindow(WinWindowFromID(gen, DID_OK));
        });
        pmtest::ClickWindow(WinWindowFromID(record, IDC_RECORD_GENERATE));
        pmtest::RunUntilIdle();
        EXPECT_EQ(DlgText(record, IDC_RECORD_PASSWORD), generated);
        // A second run remembers the options; the passphrase mode gives words.
        pmtest::AnswerDialog([&](HWND gen) {
            // The length of 12 was typed in the first run, so finding it here shows that the
            // options outlive the dialog.
            EXPECT_EQ(DlgText(gen, IDC_GENERATOR_RESULT).size(), 12u);
            pmtest::ClickWindow(WinWindowFromID(gen, IDC_GENERATOR_PHRASE));
            pmtest::RunUntilIdle();
            passphrase = DlgText(gen, IDC_GENERATOR_RESULT);
            strength += " / " + DlgText(gen, IDC_GENERATOR_STRENGTH);
            pmtest::ClickWindow(WinWindowFromID(gen, DID_CANCEL));
        });
        pmtest::ClickWindow(WinWindowFromID(record, IDC_RECORD_GENERATE));
        pmtest::RunUntilIdle();
        EXPECT_EQ(DlgText(record, IDC_RECORD_PASSWORD), generated) << "Cancel leaves it";
        pmtest::ClickWindow(WinWindowFromID(record, DID_OK));
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_CONFIGURE_RECORD));
    pmtest::RunUntilIdle();
    PasswordRecipe twelve;
    twelve.length = 12;
    twelve.symbols = false;
    PasswordRecipe phrase;
    phrase.words = 6;
    // The expected strengths come from the program's own RecipeBits, rounded to whole bits, so the
    // test checks that the dialog shows the right recipe and not the formula itself. A default
    // PasswordRecipe has to match the options the dialog first opens with.
    const auto bits = [](const PasswordRecipe& r) {
        return "Strength: " + std::to_string(std::lround(RecipeBits(r, 7776))) + " bits";
    };
    EXPECT_EQ(strength, bits(PasswordRecipe{}) + " / " + bits(twelve) +
                            " / Choose at least one kind of character / " + bits(phrase));
    ASSERT_EQ(generated.size(), 12u) << generated;
    // Besides showing that only digits were drawn, this checks that 0 and 1 are left out.
    EXPECT_EQ(generated.find_first_not_of("23456789"), std::string::npos) << generated;
    // The password reaches the record only through OK in the record dialog, so this covers the
    // whole way from the generator to the document.
    EXPECT_STREQ(shop->Field(FieldPassword), generated.c_str());
    EXPECT_TRUE(IsListWords(passphrase, 6)) << passphrase;
    // A draw with a hyphenated word counts right, and a count that is not there is refused.
    EXPECT_TRUE(IsListWords("yo-yo-cognitive-skipper-coke-unhelpful-astute", 6));
    EXPECT_FALSE(IsListWords("yo-yo-cognitive-skipper-coke-unhelpful-astute", 7));
    EXPECT_FALSE(IsListWords("cognitive-skipper-zzzz", 3));
}

// --- the password check ---------------------------------------------------------------------

TEST_F(FindTest, CheckPasswordsListsTheFindingsAndADoubleClickGoesToTheRecord) {
    // Forum and Router share a password across two pages, Shop has a weak one, and Wifi has none
    // and is expired as well, so one record yields two findings.
    WriteDataFile(dir / "keys.xml",
                  DataFile("<Page name=\"Web\" info=\"\">"
                           "<Item description=\"Forum\" password=\"x7#Qp9!vR2&amp;mK4$z\""
                           " expiry_date=\"2099/01/01\"/>"
                           "<Item description=\"Shop\" password=\"Shadow2024\""
                           " expiry_date=\"2099/01/01\"/>"
                           "</Page><Page name=\"Home\" info=\"\">"
                           "<Item description=\"Router\" password=\"x7#Qp9!vR2&amp;mK4$z\""
                           " expiry_date=\"2099/01/01\"/>"
                           "<Item description=\"Wifi\" expiry_date=\"2001/02/03\"/>"
                           "</Page>"));
    ASSERT_TRUE(Start({"keys.xml"}));
    Strings lines;
    std::string summary;
    pmtest::AnswerDialog([&](HWND dlg) {
        summary = DlgText(dlg, IDC_CHECK_SUMMARY);
        const HWND list = WinWindowFromID(dlg, IDC_CHECK_LIST);
        const ULONG n = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
        for (ULONG i = 0; i < n; ++i) {
            char text[256] = {};
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                       MPFROMP(text));
            lines.push_back(text);
        }
        // The line of the reused password on the page not shown.
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
        // A list box reports Enter to its owner with the same notification as a double click, so
        // the key can stand for the mouse here.
        pmtest::PressKey(list, VK_NEWLINE);
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_CHECK_PASSWORDS));
    pmtest::RunUntilIdle();
    // The findings are grouped by kind, not by record: Wifi appears under "No password" and again
    // under "Expired".
    EXPECT_EQ(lines, (Strings{"Reused (group 1): Web: Forum", "Reused (group 1): Home: Router",
                              "Weak: Web: Shop", "No password: Home: Wifi",
                              "Expired: Home: Wifi (2001/02/03)"}));
    // The sum is 2 + 1 + 1 + 1 = 5 findings, but only 4 records, because Wifi counts twice.
    EXPECT_EQ(summary, "5 findings in 4 records: 2 reused, 1 weak, 1 without a password, 1 "
                       "expired.");
    EXPECT_EQ(SelectedOnShownPage(), "Home/Router");
    EXPECT_FALSE(Document().IsModified());
    // The list may name records but must not show a password; "x7#" is how the reused one begins.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("x7#"), std::string::npos);
    }
}

// --- the expiry warning ---------------------------------------------------------------------

TEST_F(FindTest, OpeningAFileWarnsOfTheRecordsAboutToExpireExpiredFirst) {
    // The dates are counted from today so that they stay on their side of the 7-day limit whenever
    // the test runs: 3 days is inside it, 30 days outside.
    const std::string soon = DateToStr(Date() + 3);
    const std::string later = DateToStr(Date() + 30);
    WriteDataFile(dir / "keys.xml",
                  DataFile("<Page name=\"Web\" info=\"\">"
                           "<Item description=\"Bank\" expiry_date=\"" +
                           soon +
                           "\"/>"
                           "<Item description=\"Far\" expiry_date=\"" +
                           later +
                           "\"/>"
                           "<Item description=\"Old\" expiry_date=\"2001/02/03\"/>"
                           "<Item description=\"Off\" expiry_date=\"2001/02/03\""
                           " ExpireCheck=\"FALSE\"/>"
                           "</Page>"));
    ExpiryWarningDays = 7;
    pmtest::MessageBoxSeen seen;
    // The box comes up while the file is being opened, so its answer has to be in place before
    // Start.
    pmtest::AnswerMessageBox(MBID_OK, &seen);
    ASSERT_TRUE(Start({"keys.xml"}));
    EXPECT_EQ(seen.count, 1);
    // Old stands after Bank in the file but comes first here because it has expired. Far is beyond
    // the limit, and Off has its expiry check turned off, so neither is counted.
    EXPECT_EQ(seen.text,
              "2 records expire within 7 days:\nOld (2001/02/03, expired)\nBank (" + soon + ")");
    EXPECT_EQ(seen.title, "Warning Message");
    EXPECT_FALSE(Document().IsModified());

    // The minute's check warns again only on a new day.
    WinSendMsg(MainClient(), WM_TIMER, MPFROMSHORT(IDT_EXPIRY_WARNING), MPVOID);
    EXPECT_EQ(seen.count, 1);
    // Moving the remembered day back to yesterday makes the next timer message look like the first
    // one of a new day.
    SetLastExpiryWarningDay(Date() - 1);
    pmtest::AnswerMessageBox(MBID_OK, &seen);
    WinSendMsg(MainClient(), WM_TIMER, MPFROMSHORT(IDT_EXPIRY_WARNING), MPVOID);
    pmtest::RunUntilIdle();
    EXPECT_EQ(seen.count, 2);

    // The setting from the settings dialog: 0 turns it off, and no box comes at an import.
    pmtest::AnswerDialog([](HWND dlg) {
        const HWND days = WinWindowFromID(dlg, IDC_SETTINGS_EXPIRYDAYS);
        LONG shown = 0;
        // SPBQ_DONOTUPDATE reads the spin button without changing what it shows. The 7 proves that
        // the dialog starts from the current setting before the test sets it to 0.
        WinSendMsg(days, SPBM_QUERYVALUE, MPFROMP(&shown), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
        EXPECT_EQ(shown, 7);
        WinSendMsg(days, SPBM_SETCURRENTVALUE, MPFROMLONG(0), MPVOID);
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SETTINGS));
    pmtest::RunUntilIdle();
    EXPECT_EQ(ExpiryWarningDays, 0);
    // The same file is imported again because it holds a record that would be warned of, so a
    // count that stays at 2 is due to the setting and not to a lack of expired records.
    pmtest::AnswerFileDialog(dir / "keys.xml");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_IMPORT));
    pmtest::RunUntilIdle();
    EXPECT_EQ(seen.count, 2) << "no box at the import";
    WriteSettings();
    // The 0 has to be written out like any other value, so that the warning stays off at the next
    // start. The lines of the settings file end in CR LF.
    EXPECT_NE(ReadBytes(settingsFile).find("[Reminders]\r\nExpiryWarningDays=0\r\n"),
              std::string::npos);
}

} // namespace
