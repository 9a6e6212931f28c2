// The record container and the column table on a real page: loading, new, copied, moved and
// deleted records, sorting, the expiry filter, the detail columns under each display mode.

#include "document/record.h"
#include "model_fixture.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace modeltest;

// Walks the container's own list from CMA_FIRST through CMA_NEXT until it gives null. Invisible
// columns are in the list too, so an index counts hidden columns as well. The pointers belong to
// the container and must not be freed here.
std::vector<PFIELDINFO> ColumnsOf(HWND cnr) {
    std::vector<PFIELDINFO> columns;
    auto* f = static_cast<PFIELDINFO>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST))));
    while (f != nullptr) {
        columns.push_back(f);
        f = static_cast<PFIELDINFO>(PVOIDFROMMR(
            WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPFROMP(f), MPFROMSHORT(CMA_NEXT))));
    }
    return columns;
}

// Gives each title with its state as a suffix, hidden before read-only, so one comparison of
// string lists checks order, visibility and editability together.
std::vector<std::string> Titles(HWND cnr) {
    std::vector<std::string> titles;
    for (PFIELDINFO f : ColumnsOf(cnr)) {
        titles.push_back(static_cast<const char*>(f->pTitleData));
        if ((f->flData & CFA_INVISIBLE) != 0) {
            titles.back() += " (hidden)";
        }
        if ((f->flData & CFA_FIREADONLY) != 0) {
            titles.back() += " (read-only)";
        }
    }
    return titles;
}

// What a column shows for a record: the text at the column's offset.
std::string CellText(const ContainerRecord* r, const FIELDINFO* column) {
    // The container finds a cell by adding the column's byte offset to the record's address, and
    // this does the same. When a display mode points the password column at the mask, the change
    // shows here though the record's texts stay as they were. It suits text columns only: the icon
    // column's offset leads to a handle, not a string.
    const char* text =
        *reinterpret_cast<const PSZ*>(reinterpret_cast<const char*>(r) + column->offStruct);
    return text != nullptr ? text : "(none)";
}

class RecordContainerTest : public ModelTest {
protected:
    // Loads the page body into the shown page.
    void Load(const std::string& pageBody) {
        // The tree is kept in the fixture, so it stays alive until the test ends or the next Load
        // replaces it. A failing ASSERT here leaves only Load, not the test that called it.
        tree = Parse(DataText("<Page name=\"P\" info=\"I\">" + pageBody + "</Page>"));
        ASSERT_NE(tree, nullptr);
        const TDOMElement* page = FirstPageElement(DataRoot(tree.get()));
        Shown().LoadPage(CountItemNodes(page), page);
    }
    std::vector<ContainerRecord*> Records() { return Shown().Records(); }
    // Returns copies of the texts, so a list taken before a sort or a deletion can still be
    // compared afterwards.
    std::vector<std::string> Descriptions() {
        std::vector<std::string> out;
        for (ContainerRecord* r : Records()) {
            out.push_back(r->Field(FieldDescription));
        }
        return out;
    }

    std::unique_ptr<TXMLDocument> tree;
};

// Texts of every length around the slot sizes, released in an order unlike the one they
// were made in and made again into the freed places, each keeping its own bytes.
TEST(RecordTexts, EveryTextKeepsItsBytesWhileOthersComeAndGo) {
    auto textOf = [](std::size_t length, int round) {
        std::string t;
        for (std::size_t i = 0; i < length; ++i) {
            // The characters run from '!' to 'z', so no text contains a zero byte that would end
            // it early. Length 3 in round 0 gives offsets 3, 10 and 17, which is "$+2". Length and
            // round shift the pattern, so a text overwritten by a neighbour is likely to show.
            t.push_back(char('!' + (i * 7 + length + std::size_t(round)) % 90));
        }
        return t;
    };
    std::vector<std::pair<PSZ, std::string>> live;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t length = 0; length < 600; ++length) {
            // The step depends on the length, so sizes are used unevenly: length 0 steps by 1 and
            // is made 40 times, length 6 steps by 7 and is made 6 times.
            for (int copy = 0; copy < 40; copy += 1 + int(length % 7)) {
                const std::string t = textOf(length, round);
                live.emplace_back(NewRecordText(t), t);
            }
        }
        std::vector<std::pair<PSZ, std::string>> kept;
        for (std::size_t i = live.size(); i-- > 0;) {
            // Walks from the newest text to the oldest and releases about two thirds, each checked
            // just before it goes. The survivors stay live into the next round, where new texts
            // are made among them, and they are collected in reverse, so the order changes from
            // round to round.
            if ((i * 2654435761u) % 3 != 0) {
                ASSERT_STREQ(live[i].first, live[i].second.c_str());
                ReleaseRecordText(live[i].first);
            } else {
                kept.push_back(std::move(live[i]));
            }
        }
        live = std::move(kept);
        // The rounds ask for 0, 150 and 300 bytes. A request for 0 must still give one zero byte,
        // hence the max with 1. The fill leaves the last byte alone, so in round 1 the buffer
        // reads as 149 letters and can be checked like the other texts.
        PSZ buffer = NewRecordTextBuffer(std::size_t(round) * 150);
        const std::size_t size = std::max<std::size_t>(std::size_t(round) * 150, 1);
        EXPECT_EQ(std::string(buffer, size), std::string(size, '\0'));
        std::memset(buffer, 'b', size - 1);
        live.emplace_back(buffer, std::string(size - 1, 'b'));
    }
    for (auto& [text, expected] : live) {
        EXPECT_STREQ(text, expected.c_str());
        ReleaseRecordText(text);
    }
    // Releasing null or the shared mask must do nothing. The mask is a constant that stands in for
    // a text, so code that releases whatever a slot points at may pass it here.
    ReleaseRecordText(nullptr);
    ReleaseRecordText(const_cast<PSZ>(kPasswordMask));
    EXPECT_STREQ(kPasswordMask, "--------");
}

TEST_F(RecordContainerTest, NewPageColumnsAreTheNaturalOrderSplitAfterTheDescription) {
    ContainerClass& page = Shown();
    EXPECT_FALSE(page.HasColumns());
    page.UpdateColumns(); // nothing to update yet
    EXPECT_TRUE(ColumnsOf(page.ContainerWindow()).empty());

    page.SetupColumns();
    // If the second call inserted the columns again, the list below would hold eighteen titles
    // instead of nine.
    page.SetupColumns(); // once per container
    EXPECT_TRUE(page.HasColumns());
    EXPECT_EQ(
        Titles(page.ContainerWindow()),
        (std::vector<std::string>{"Icon", "Description", "User", "Password", "URL", "Serial Number",
                                  "Memo", "Last Update (read-only)", "Expiry Date (read-only)"}));
    const std::vector<PFIELDINFO> columns = ColumnsOf(page.ContainerWindow());
    EXPECT_EQ(columns[0]->flData & CFA_TYPEMASK, CFA_BITMAPORICON);
    EXPECT_EQ(columns[1]->flData & CFA_SEPARATOR, 0u) << "horizontal separator only";
    for (PFIELDINFO f : columns) {
        EXPECT_EQ(f->flTitle & CFA_FITITLEREADONLY, CFA_FITITLEREADONLY);
    }
    CNRINFO info{};
    WinSendMsg(page.ContainerWindow(), CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
    // pFieldInfoLast is the last column left of the split bar. With the description there, the
    // icon and the description stay in view while the columns from User onwards scroll on the
    // right.
    EXPECT_EQ(info.pFieldInfoLast, columns[1]);
    EXPECT_EQ(info.xVertSplitbar, 180);
    EXPECT_EQ(info.flWindowAttr, CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES);
}

TEST_F(RecordContainerTest, PasswordRuleFollowsTheDisplayModeAndKeepsTheSlot) {
    Load("<Item password=\"s3cret\"/><Item/>");
    ContainerClass& page = Shown();
    // This is a copy, so the edits count only once SetColumns hands it back, and that is done
    // before SetupColumns builds the columns. At counts from 1: position 3 here is index 2 in
    // ColumnsOf.
    ColumnTable table = page.Columns();
    std::swap(table.At(3), table.At(4)); // password first, then user
    table.At(4).visible = 0;             // the user's position hidden
    // The two dates trade places too, which proves that being read-only goes with the field and
    // not with positions 8 and 9.
    table.At(8).fieldId = FieldExpiryDate;
    table.At(9).fieldId = FieldLastUpdate;
    page.SetColumns(table);
    page.SetupColumns();
    const HWND cnr = page.ContainerWindow();
    const std::vector<ContainerRecord*> records = Records();
    ASSERT_EQ(records.size(), 2u);

    struct Case {
        LockState mode;
        std::vector<std::string> titles;
        std::string shown, shownEmpty;
    };
    const std::vector<std::string> tail = {"URL", "Serial Number", "Memo",
                                           "Expiry Date (read-only)", "Last Update (read-only)"};
    auto titles = [&](const std::string& password) {
        std::vector<std::string> t = {"Icon", "Description", password, "User (hidden)"};
        t.insert(t.end(), tail.begin(), tail.end());
        return t;
    };
    // Under LockHide both records show the same mask, so an empty password cannot be told from a
    // set one. Under LockNoDisp the column is hidden but still refers to the real text. The second
    // item has no password attribute, so its text is the placeholder "----".
    const Case cases[] = {
        {LockHide, titles("Password (read-only)"), "--------", "--------"},
        {LockNoDisp, titles("Password (hidden)"), "s3cret", "----"},
        {LockNormal, titles("Password"), "s3cret", "----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LockStateName(c.mode));
        pages->SetPasswordDisplayMode(c.mode);
        pages->UpdateAllColumns();
        EXPECT_EQ(Titles(cnr), c.titles);
        const PFIELDINFO password = ColumnsOf(cnr)[2];
        EXPECT_EQ(CellText(records[0], password), c.shown);
        EXPECT_EQ(CellText(records[1], password), c.shownEmpty);
        // Under LockNoDisp the column is invisible while the table still says 1. The mode is laid
        // over the user's choice and not stored in it, so going back to LockNormal shows the
        // column again.
        EXPECT_EQ(page.Columns().At(3).visible, 1) << "the table is never touched";
    }
}

TEST_F(RecordContainerTest, InPlaceEditingIsRefusedForTheMaskAndTheDates) {
    Load("<Item description=\"d\" user=\"u\" password=\"p\"/>");
    ContainerClass& page = Shown();
    page.SetupColumns();
    pmtest::RunUntilIdle();
    const HWND cnr = page.ContainerWindow();
    ContainerRecord* r = Records()[0];
    // Fetched once and used again after the mode changes, so the test relies on UpdateAllColumns
    // changing the existing columns in place and not replacing them.
    std::vector<PFIELDINFO> columns = ColumnsOf(cnr);
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &r->core, columns[2]));
    EXPECT_TRUE(pmtest::EditInPlace(cnr, &r->core, columns[3], "new", false)) << "normal";
    EXPECT_FALSE(pmtest::EditInPlace(cnr, &r->core, columns[7], "2001/01/01", false));
    pages->SetPasswordDisplayMode(LockHide);
    pages->UpdateAllColumns();
    EXPECT_FALSE(pmtest::EditInPlace(cnr, &r->core, columns[3], "new", false)) << "masked";
}

TEST_F(RecordContainerTest, DirectEditSlotsAreTheDescriptionAndUserToMemoOnly) {
    Load("<Item/>");
    ContainerClass& page = Shown();
    page.SetupColumns();
    ContainerRecord* r = Records()[0];
    const std::vector<PFIELDINFO> columns = ColumnsOf(page.ContainerWindow());
    // The slot is the address of the text pointer that an edit would replace. Without a column the
    // edit concerns the record's own title, which shares pszIcon with the description column, so
    // both calls give the same address.
    EXPECT_EQ(DirectEditSlot(r, nullptr), &r->core.pszIcon);
    EXPECT_EQ(DirectEditSlot(r, columns[1]), &r->core.pszIcon);
    for (std::int32_t field = FieldUser; field <= FieldMemo; ++field) {
        // Field numbers start at 1 and the vector at 0. In the natural order the user is the third
        // column, so FieldUser is matched with columns[2].
        EXPECT_EQ(DirectEditSlot(r, columns[static_cast<std::size_t>(field - 1)]), &r->text[field])
            << field;
    }
    EXPECT_EQ(DirectEditSlot(r, columns[7]), nullptr);
    EXPECT_EQ(DirectEditSlot(r, columns[8]), nullptr);
    pages->SetPasswordDisplayMode(LockHide);
    pages->UpdateAllColumns();
    // While the mask is shown there is no slot to edit, so an edit cannot put its text where the
    // mask or the hidden password belongs.
    EXPECT_EQ(DirectEditSlot(r, columns[3]), nullptr) << "the mask";

    StoreField(r->Text(FieldUser), "alice");
    EXPECT_STREQ(r->Field(FieldUser), "alice");
    // Null, an empty text and exactly one space count as blank. Two spaces do not, so the rule is
    // not a general trimming of white space.
    EXPECT_TRUE(IsBlank(nullptr));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(" "));
    EXPECT_FALSE(IsBlank("  "));
    EXPECT_FALSE(IsBlank("-"));
}

TEST_F(RecordContainerTest, LoadingFillsRecordsWithPlaceholdersTodayAndIconsThatLoad) {
    const std::string ico = scratch / "lower.ico";
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(ico), "ICO"));
    const std::string bmp = scratch / "picture.bmp";
    ASSERT_TRUE(picture.save(QString::fromStdString(bmp), "BMP"));

    Load("<Style Application=\"/usr/bin/true\"><ColumnStyle>"
         "<Column name=\"memo\" order=\"3\" disp=\"false\"/>"
         "<Column name=\"user\" order=\"7\" disp=\"TRUE\"/></ColumnStyle></Style>"
         "<Item/>"
         "<Item description=\"Mail\" icon=\"" +
         ico +
         "\" user=\"bob\" ExpireCheck=\"false\" last_update=\"2005/12/31\"/>"
         "<Item icon=\"" +
         bmp + "\"/><Item icon=\"New\"/><Item icon=\"/nowhere/gone.ICO\"/>");
    ContainerClass& page = Shown();
    EXPECT_TRUE(page.IsPopulated());
    EXPECT_EQ(page.Application(), "/usr/bin/true");
    // The style gives memo position 3 and user position 7, each other's natural places, so the
    // remaining columns keep theirs. Both "false" and "TRUE" are understood, whatever their case.
    EXPECT_EQ(page.Columns().At(3).fieldId, FieldMemo);
    EXPECT_EQ(page.Columns().At(3).visible, 0);
    EXPECT_EQ(page.Columns().At(7).fieldId, FieldUser);

    const std::vector<ContainerRecord*> r = Records();
    ASSERT_EQ(r.size(), 5u);
    const HPOINTER defaultIcon = DefaultRecordIcon();
    // An item without attributes.
    EXPECT_STREQ(r[0]->Field(FieldDescription), "----");
    for (std::int32_t field = FieldUser; field <= FieldMemo; ++field) {
        EXPECT_STREQ(r[0]->Field(field), "----") << field;
    }
    EXPECT_EQ(r[0]->Field(FieldLastUpdate), Today());
    EXPECT_EQ(r[0]->Field(FieldExpiryDate), Today());
    EXPECT_EQ(r[0]->expiryCheck, 1u);
    EXPECT_EQ(r[0]->Icon(), defaultIcon);
    // No path is kept for an item without an icon, though the record still shows the default
    // picture. A null text and the default handle therefore go together, as they do for the
    // dropped icons further down.
    EXPECT_EQ(r[0]->text[FieldIcon], nullptr);
    EXPECT_STREQ(r[0]->mask, "--------");
    // A lower-case .ico that loads.
    EXPECT_STREQ(r[1]->Field(FieldDescription), "Mail");
    EXPECT_STREQ(r[1]->Field(FieldIcon), ico.c_str());
    EXPECT_NE(r[1]->Icon(), defaultIcon);
    // The small and the large picture use one handle, so code that changes a record's icon has to
    // set both.
    EXPECT_EQ(r[1]->core.hptrMiniIcon, r[1]->Icon());
    EXPECT_EQ(r[1]->expiryCheck, 0u);
    EXPECT_STREQ(r[1]->Field(FieldLastUpdate), "2005/12/31");
    // A bitmap, the "New" of an unedited record, a missing icon file: dropped.
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(r[i]->text[FieldIcon], nullptr) << i;
        EXPECT_EQ(r[i]->Icon(), defaultIcon) << i;
    }
}

TEST_F(RecordContainerTest, APageLoadedWithoutACountHasTheRecordsACountGives) {
    // Around the sizes the records come in without a count (16, 32, 64, ... 256 a time).
    for (int items : {0, 1, 15, 16, 17, 48, 49, 700}) {
        std::string body;
        for (int i = 0; i < items; ++i) {
            body += "<Item description=\"d" + std::to_string(i) + "\" user=\"u" +
                    std::to_string(i) + "\"/>";
        }
        auto counted = Parse(DataText("<Page>" + body + "</Page>"));
        const TDOMElement* element = FirstPageElement(DataRoot(counted.get()));
        ContainerClass* every = pages->AddPage(&kPageLayout);
        ContainerClass* byCount = pages->AddPage(&kPageLayout);
        every->LoadPage(ContainerClass::kEveryItem, element);
        byCount->LoadPage(CountItemNodes(element), element);
        const std::vector<ContainerRecord*> a = every->Records();
        const std::vector<ContainerRecord*> b = byCount->Records();
        ASSERT_EQ(a.size(), std::size_t(items));
        ASSERT_EQ(b.size(), std::size_t(items));
        for (int i = 0; i < items; ++i) {
            EXPECT_STREQ(a[std::size_t(i)]->Field(FieldDescription),
                         b[std::size_t(i)]->Field(FieldDescription));
            // The user is compared with the source text and not only with the other page, so a
            // mistake made by both ways of loading would still be noticed.
            EXPECT_STREQ(a[std::size_t(i)]->Field(FieldUser), ("u" + std::to_string(i)).c_str());
        }
        EXPECT_TRUE(every->IsPopulated());
    }
    // A count below the items' number still stops there.
    auto tree3 = Parse(DataText("<Page><Item/><Item/><Item/></Page>"));
    const TDOMElement* three = FirstPageElement(DataRoot(tree3.get()));
    ContainerClass* two = pages->AddPage(&kPageLayout);
    // The count is a limit and not a hint: with 2 given for three items, the third is left out.
    two->LoadPage(2, three);
    EXPECT_EQ(two->Records().size(), 2u);
}

TEST_F(RecordContainerTest, APageWithoutItemsIsPopulatedAndEmpty) {
    Load("");
    // Populated means that a load has taken place, not that there are records. A page that was
    // never loaded reports false, as the next test checks.
    EXPECT_TRUE(Shown().IsPopulated());
    EXPECT_TRUE(Records().empty());
}

TEST_F(RecordContainerTest, NewRecordCarriesNewTextsTodayAndTheDefaultIcon) {
    ContainerClass& page = Shown();
    EXPECT_FALSE(page.IsPopulated());
    // A new record can be made on a page that was never loaded, and doing so marks the page as
    // populated.
    ContainerRecord* r = page.NewRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(page.IsPopulated());
    EXPECT_EQ(Records(), std::vector<ContainerRecord*>{r});
    EXPECT_STREQ(r->Field(FieldDescription), "New Record");
    // The icon text is the word "New" and no path, so the picture is the default one. Loading
    // drops the same word again, as the loading test shows. The other texts are "New" as well, not
    // the "----" that a loaded item gets for a missing attribute.
    EXPECT_STREQ(r->Field(FieldIcon), "New");
    for (std::int32_t field = FieldUser; field <= FieldMemo; ++field) {
        EXPECT_STREQ(r->Field(field), "New");
    }
    EXPECT_EQ(r->Field(FieldLastUpdate), Today());
    EXPECT_EQ(r->Field(FieldExpiryDate), Today());
    EXPECT_EQ(r->expiryCheck, 1u);
    EXPECT_EQ(r->Icon(), DefaultRecordIcon());
}

TEST_F(RecordContainerTest, SortingComparesUnsignedBytesCaseSensitively) {
    Load("<Item description=\"apple\" last_update=\"2006/01/01\" URL=\"b\"/>"
         "<Item description=\"\xC3\xA9t\xC3\xA9\" last_update=\"2005/12/31\" URL=\"a\"/>"
         "<Item description=\"Zebra\" last_update=\"2006/01/02\" URL=\"c\"/>"
         "<Item description=\"x\" last_update=\"2005/01/01\"/>");
    StoreField(Records()[3]->Text(FieldDescription), ""); // as the record dialog stores it
    // 'Z' is 0x5A, 'a' is 0x61 and the accented letter starts with 0xC3, which gives the order
    // below. With signed bytes 0xC3 would be negative and come before 'Z'.
    Shown().Sort(FieldDescription);
    EXPECT_EQ(Descriptions(),
              (std::vector<std::string>{"", "Zebra", "apple", "\xC3\xA9t\xC3\xA9"}));
    // Dates are compared as text. Year, month and day stand in that order with fixed widths, so
    // the text order is also the order in time.
    Shown().Sort(FieldLastUpdate);
    EXPECT_EQ(Descriptions(),
              (std::vector<std::string>{"", "\xC3\xA9t\xC3\xA9", "apple", "Zebra"}));
    Shown().Sort(FieldURL);
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"", "\xC3\xA9t\xC3\xA9", "apple", "Zebra"}))
        << "\"----\" sorts before letters";
}

TEST_F(RecordContainerTest, SortGivesTheOrderOfCompareRecordsAndKeepsEqualKeysInPlace) {
    // user: short keys, many equal; URL: long shared prefixes, ending just before, at and
    // after every eighth byte, with bytes above 0x7F, equal keys among them; memo: one key
    // shared by all but a few, longer than any radix depth.
    const std::string shared(300, 'm');
    std::string body;
    for (int i = 0; i < 400; ++i) {
        // Lengths run from 0 to 40. Item 2 gets 33 letters and a "C", item 1 gets 37 letters and a
        // two-byte accented letter, item 4 gets 25 letters and nothing more. Item 168 has the same
        // URL as item 4, which gives equal keys far apart.
        const int length = (i * 37) % 41;
        std::string url(std::size_t(length), 'u');
        if (i % 4 != 0) {
            url += i % 8 == 1 ? "\xC3\xA9" : std::string(1, char('A' + (i * 13) % 3));
        }
        // Only the eight items divisible by 50 get a digit, so these keys differ from the others
        // no earlier than byte 301. The other 392 are equal and must keep their order.
        const std::string memo = shared + (i % 50 == 0 ? std::to_string(i % 3) : "");
        body += "<Item description=\"" + std::to_string(i) + "\" user=\"" +
                std::string(1, char('a' + (i * 7) % 5)) + (i % 3 == 0 ? "" : "x") + "\" URL=\"" +
                url + "\" memo=\"" + memo + "\"/>";
    }
    Load(body);
    ContainerClass& page = Shown();
    for (LONG key : {FieldUser, FieldURL, FieldMemo, FieldLastUpdate, FieldIcon}) {
        page.Sort(FieldDescription); // unique keys: the same start each time
        const std::vector<ContainerRecord*> start = Records();
        // The container's own sort with CompareRecords supplies the expected order, from the same
        // start that Sort gets below. The key is passed by address, which works because WinSendMsg
        // returns only after the sort is done.
        WinSendMsg(page.ContainerWindow(), CM_SORTRECORD,
                   MPFROMP(reinterpret_cast<PVOID>(CompareRecords)), MPFROMP(&key));
        const std::vector<ContainerRecord*> expected = Records();
        page.Sort(FieldDescription);
        ASSERT_EQ(Records(), start);
        page.Sort(key);
        EXPECT_EQ(Records(), expected) << key;
        // No item has a last update or an icon, so these two keys are the same for all records and
        // must leave the order alone. The other three keys must change it, or the comparison above
        // would prove little.
        EXPECT_EQ(key != FieldLastUpdate && key != FieldIcon, expected != start)
            << "equal keys keep their order";
    }
}

TEST_F(RecordContainerTest, ExpiryFilterShowsOnlyRecordsThatExpiredAndColoursTheBackground) {
    struct Case {
        const char* description;
        std::string attributes;
        bool shown;
    };
    // A record counts as expired from its expiry date on: yesterday and today are shown, tomorrow
    // is not. A single space stays blank and hides the record, while a missing date is loaded as
    // today and shows it. A missing ExpireCheck counts as on, so only the first row switches the
    // check off.
    const Case cases[] = {
        {"check off, long past", "expiry_date=\"2001/01/01\" ExpireCheck=\"FALSE\"", false},
        {"blank", "expiry_date=\" \"", false},
        {"tomorrow", "expiry_date=\"" + DaysFromToday(1) + "\"", false},
        {"yesterday", "expiry_date=\"" + DaysFromToday(-1) + "\"", true},
        {"today, from midnight on", "expiry_date=\"" + Today() + "\"", true},
        {"not a date", "expiry_date=\"soon\"", false},
        {"empty reads as today", "", true},
    };
    std::string body;
    for (const Case& c : cases) {
        body += std::string("<Item description=\"") + c.description + "\" " + c.attributes + "/>";
    }
    Load(body);
    ContainerClass& page = Shown();
    const HWND cnr = page.ContainerWindow();
    auto background = [&] {
        LONG colour = 0;
        ULONG id = 0;
        // QPF_NOINHERIT keeps the query to the container itself, so a colour set on its owner
        // cannot be mistaken for one the filter has set.
        WinQueryPresParam(cnr, PP_BACKGROUNDCOLOR, 0, &id, sizeof colour, &colour, QPF_NOINHERIT);
        return colour;
    };

    page.ToggleExpiryFilter();
    EXPECT_TRUE(page.ExpiryFilterOn());
    EXPECT_EQ(background(), 0xFFAAFF);
    const std::vector<ContainerRecord*> records = Records();
    ASSERT_EQ(records.size(), std::size(cases)) << "filtered records stay in the walk";
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Filtering only sets CRA_FILTERED and removes nothing, so Records still gives every
        // record in loading order and index i fits row i of the cases.
        EXPECT_EQ((records[i]->core.flRecordAttr & CRA_FILTERED) == 0, cases[i].shown)
            << cases[i].description;
    }

    page.ToggleExpiryFilter();
    EXPECT_FALSE(page.ExpiryFilterOn());
    EXPECT_EQ(background(), -17);
    for (ContainerRecord* r : Records()) {
        EXPECT_EQ(r->core.flRecordAttr & CRA_FILTERED, 0u);
    }
}

TEST_F(RecordContainerTest, CopiesOwnTheirTextsAndMovedRecordsLiveOnlyOnTheTarget) {
    Load("<Item description=\"Bank\" user=\"alice\" password=\"pw\" ExpireCheck=\"FALSE\"/>");
    ContainerClass& source = Shown();
    ContainerClass* target = pages->AddPage(&kPageLayout);
    ASSERT_NE(target, nullptr);
    ContainerRecord* original = Records()[0];

    ContainerRecord* copy = target->InsertCopy(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(target->IsPopulated());
    StoreField(copy->Text(FieldUser), "mallory");
    StoreField(copy->Text(FieldDescription), "Copy");
    EXPECT_STREQ(original->Field(FieldUser), "alice");
    EXPECT_STREQ(original->Field(FieldDescription), "Bank");
    EXPECT_STREQ(copy->Field(FieldPassword), "pw");
    // Each copied text has an address of its own, which is why changing the copy left the original
    // alone. The icon handle, checked next, is shared and not duplicated.
    EXPECT_NE(copy->text[FieldPassword], original->text[FieldPassword]);
    EXPECT_EQ(copy->Icon(), original->Icon());
    EXPECT_EQ(copy->expiryCheck, 0u);

    Select(source, original);
    // Saved now because original is gone after DeleteSelected and must not be read again. The
    // address is compared later to show that the text itself changed hands.
    const PSZ password = original->text[FieldPassword];
    ContainerRecord* moved = target->InsertMoved(original);
    ASSERT_NE(moved, nullptr);
    // InsertMoved leaves the old record on the source page, and this removes it, which is why it
    // was selected first. The texts now belong to the moved record, so deleting the old one must
    // not release them; the checks below read them after the deletion.
    source.DeleteSelected();
    EXPECT_TRUE(source.Records().empty());
    ASSERT_EQ(target->Records().size(), 2u);
    EXPECT_EQ(moved->text[FieldPassword], password) << "the texts moved, not copied";
    EXPECT_STREQ(moved->Field(FieldDescription), "Bank");
    EXPECT_STREQ(moved->Field(FieldUser), "alice");
    EXPECT_EQ(moved->expiryCheck, 0u);
}

TEST_F(RecordContainerTest, DeleteSelectedRemovesTheClickedRecordOnly) {
    Load("<Item description=\"one\"/><Item description=\"two\"/><Item description=\"three\"/>");
    ContainerClass& page = Shown();
    page.SetupColumns();
    pmtest::RunUntilIdle();
    page.DeleteSelected(); // nothing selected
    EXPECT_EQ(Descriptions().size(), 3u);
    // The middle record is chosen so that taking the first or the last by mistake would show in
    // the list that remains.
    ASSERT_TRUE(pmtest::ClickRecord(page.ContainerWindow(), &Records()[1]->core));
    EXPECT_EQ(page.SelectedRecord(), Records()[1]);
    page.DeleteSelected();
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"one", "three"}));
    // The selection is empty after the deletion and does not pass to a neighbour, so a second
    // DeleteSelected would remove nothing.
    EXPECT_EQ(page.SelectedRecord(), nullptr);
}

} // namespace

namespace {

using namespace modeltest;

// Pictures to look at: a page in the details view, columns reordered and partly hidden,
// under each display mode.
TEST_F(ModelTest, ScreenshotsOfTheDetailsViewUnderEachDisplayMode) {
    // Positions 3 to 9 are each given once, with URL and serial number hidden. The items mix
    // filled, empty and missing attributes, so the pictures show real texts and placeholders side
    // by side.
    auto tree = Parse(DataText(
        "<Page name=\"Mail\" info=\"Web mail accounts\"><Style Application=\"\"><ColumnStyle>"
        "<Column name=\"password\" order=\"3\" disp=\"TRUE\"/>"
        "<Column name=\"user\" order=\"4\" disp=\"TRUE\"/>"
        "<Column name=\"expiry_date\" order=\"5\" disp=\"TRUE\"/>"
        "<Column name=\"URL\" order=\"6\" disp=\"FALSE\"/>"
        "<Column name=\"serial_number\" order=\"7\" disp=\"FALSE\"/>"
        "<Column name=\"memo\" order=\"8\" disp=\"TRUE\"/>"
        "<Column name=\"last_update\" order=\"9\" disp=\"TRUE\"/>"
        "</ColumnStyle></Style>"
        "<Item description=\"Post office\" user=\"alice\" password=\"tr0ub4dor\" "
        "memo=\"main account\" expiry_date=\"2030/01/31\" last_update=\"2024/05/01\"/>"
        "<Item description=\"Forum\" user=\"alice_b\" password=\"\" memo=\"\"/>"
        "<Item description=\"Bank\" user=\"4711\" password=\"correct horse\" "
        "memo=\"card PIN elsewhere\" expiry_date=\"2001/01/01\"/></Page>"));
    ContainerClass& page = Shown();
    const TDOMElement* element = FirstPageElement(DataRoot(tree.get()));
    page.LoadPage(CountItemNodes(element), element);
    page.SetupColumns();
    WinSendMsg(notebook, BKM_SETTABTEXT, MPFROMLONG(page.PageId()), MPFROMP("Mail"));
    WinSendMsg(notebook, BKM_SETSTATUSLINETEXT, MPFROMLONG(page.PageId()),
               MPFROMP("Web mail accounts"));
    for (LockState mode : {LockNormal, LockHide, LockNoDisp}) {
        pages->SetPasswordDisplayMode(mode);
        // Setting the mode alone is not enough: the columns take it over in UpdateAllColumns, and
        // the pending messages are then worked off so that the picture shows the new state.
        pages->UpdateAllColumns();
        pmtest::RunUntilIdle();
        const std::string name =
            pmtest::ArtifactPath(std::string("model-details-") + LockStateName(mode) + ".png");
        // The test checks only that a picture was made; whether it looks right is left to the eye.
        // The mode's name is part of the file name, so the three pictures do not overwrite each
        // other.
        EXPECT_TRUE(pmtest::GrabPng(frame, name)) << name;
    }
}

} // namespace
