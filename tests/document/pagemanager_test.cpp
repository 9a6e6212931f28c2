// The page manager: pages added and deleted with their menu entries, files opened and imported
// into pages and saved from them, the close check, the title and the clipboard copy.

#include "crypto/envelope.h"
#include "document/messages.h"
#include "document/record.h"
#include "model_fixture.h"
#include "os/files.h"
#include "resources/command_ids.h"

#include <cstring>

namespace {

using namespace modeltest;
using Items = std::vector<std::string>;

// Pages with one, two and no items, so a test can tell them apart by their records as well as by
// name. Bank has an empty description and Empty has no items, the two edge cases of loading, and
// the display mode comes after the last page.
std::string Pages3() {
    return DataText("<Page name=\"Mail\" info=\"Web mail\"><Item description=\"a\"/></Page>"
                    "<Page name=\"Bank\" info=\"\"><Item description=\"b\"/>"
                    "<Item description=\"c\"/></Page>"
                    "<Page name=\"Empty\" info=\"nothing\"/>"
                    "<DocumentLockState LockState=\"Hide\"/>");
}

// Each test starts with the single blank page that the base fixture puts on the notebook. The
// helpers read the menus, title and records back as plain values, so a whole state is compared in
// one expectation.
class PageManagerTest : public ModelTest {
protected:
    Items CopyTo() { return SubmenuItems(frame, IDM_COPY_TO); }
    Items MoveTo() { return SubmenuItems(frame, IDM_MOVE_TO); }
    std::string Title() {
        char text[512] = {};
        WinQueryWindowText(frame, sizeof text, text);
        return text;
    }
    // Turns the notebook itself by message instead of telling the manager, so ShownPage() has to
    // follow what the notebook shows.
    void TurnTo(const ContainerClass* page) {
        WinSendMsg(notebook, BKM_TURNTOPAGE, MPFROMLONG(page->PageId()), MPVOID);
    }
    std::vector<std::string> Descriptions(const ContainerClass* page) {
        std::vector<std::string> out;
        for (ContainerRecord* r : page->Records()) {
            out.push_back(r->Field(FieldDescription));
        }
        return out;
    }
};

TEST_F(PageManagerTest, ANewPageIsBlankInTheNotebookAndBothPageLists) {
    ContainerClass& first = Shown();
    EXPECT_EQ(TabText(first), "Blank");
    EXPECT_EQ(StatusText(first), "Blank");
    EXPECT_EQ(first.Name(), "Blank");
    EXPECT_EQ(first.Description(), "Blank");
    EXPECT_FALSE(first.IsPopulated());
    EXPECT_EQ(pages->ColumnCount(), 9);
    // An entry's id is the submenu's base plus the page's index: 3000 for copying and 4000 for
    // moving, so the second page gets 3001 and 4001.
    EXPECT_EQ(CopyTo(), Items{"3000 Blank"}) << "the placeholder is gone";
    EXPECT_EQ(MoveTo(), Items{"4000 Blank"});

    // Name and description of a new page are both "Blank", so the entries below read the same with
    // this option on.
    pages->SetUsePageDescriptionInMenus(true);
    ContainerClass* second = pages->AddPage(&kPageLayout);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pages->CurrentPage(), second);
    EXPECT_EQ(pages->PageById(second->PageId()), second);
    // An id that belongs to no page gives null, not some nearest page.
    EXPECT_EQ(pages->PageById(12345), nullptr);
    EXPECT_EQ(CopyTo(), (Items{"3000 Blank", "3001 Blank"}));
    EXPECT_EQ(MoveTo(), (Items{"4000 Blank", "4001 Blank"}));
    // Choosing the entry has to reach the frame as a command with the entry's own id, which is
    // what ties the choice to a page.
    ASSERT_TRUE(pmtest::ChooseMenuItem(frame, 4001));
    EXPECT_EQ(Commands(), std::vector<USHORT>{4001});
}

TEST_F(PageManagerTest, DeletingTheOnlyPageLeavesOneBlankPage) {
    Shown().NewRecord();
    // Taken before the delete, because the page object does not outlive it. The id that differs
    // afterwards shows that the page was replaced, not just emptied.
    const ULONG oldId = Shown().PageId();
    pages->DeletePage();
    ASSERT_EQ(pages->PageCount(), 1u);
    ContainerClass* page = pages->ShownPage();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->PageId(), oldId);
    EXPECT_EQ(TabText(*page), "Blank");
    EXPECT_TRUE(page->Records().empty());
    EXPECT_FALSE(page->IsPopulated());
    EXPECT_EQ(pages->CurrentPage(), page);
    // The notebook is asked for its own count, since a page left behind there would not show in
    // the manager's list.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGECOUNT, MPVOID, MPVOID)), 1);
    EXPECT_EQ(CopyTo(), Items{"3000 Blank"});
    EXPECT_EQ(MoveTo(), Items{"4000 Blank"});
}

TEST_F(PageManagerTest, DeletingTheSecondOfThreeRenumbersTheMenuEntries) {
    ASSERT_TRUE(pages->OpenFile(File("three.xml", Pages3()), &kPageLayout));
    ContainerClass* second = pages->Page(1);
    // The page window is the parent of the container window. It is looked up now because second
    // must not be used once DeletePage() has run.
    const HWND window = WinQueryWindow(second->ContainerWindow(), QW_PARENT);
    // DeletePage() takes no argument: the page to go is the one turned to here, not the last one
    // loaded.
    TurnTo(second);
    ASSERT_EQ(pages->ShownPage(), second);
    pages->DeletePage();
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"Mail", "Empty"}));
    EXPECT_FALSE(WinIsWindow(hab, window)) << "the page window goes with its page";
    // Empty had index 2 and now has 1, so its entries move from 3002 and 4002 to 3001 and 4001,
    // with no gap in the ids.
    EXPECT_EQ(CopyTo(), (Items{"3000 Mail", "3001 Empty"}));
    EXPECT_EQ(MoveTo(), (Items{"4000 Mail", "4001 Empty"}));
}

TEST_F(PageManagerTest, OpeningThreePagesIntoTheUnpopulatedFirstPage) {
    pages->SetUsePageDescriptionInMenus(true);
    const std::string name = File("three.xml", Pages3());
    ASSERT_TRUE(pages->OpenFile(name, &kPageLayout));
    // Three names and no "Blank": the first page of the file went into the page that was there,
    // and two more were added.
    ASSERT_EQ(PageNames(), (std::vector<std::string>{"Mail", "Bank", "Empty"}));
    EXPECT_EQ(TabText(*pages->Page(0)), "Mail");
    EXPECT_EQ(StatusText(*pages->Page(0)), "Web mail");
    EXPECT_EQ(StatusText(*pages->Page(1)), "Bank") << "an empty description shows the name";
    EXPECT_EQ(Descriptions(pages->Page(1)), (std::vector<std::string>{"b", "c"}));
    // A page read from a file counts as populated even with no items, unlike a new blank page.
    // Saving writes populated pages, so an empty page of a file is not lost on the next save.
    EXPECT_TRUE(pages->Page(2)->IsPopulated());
    EXPECT_TRUE(pages->Page(2)->Records().empty());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(pages->Page(i)->HasColumns());
    }
    EXPECT_EQ(pages->PasswordDisplayMode(), LockHide);
    EXPECT_EQ(Title(), "CorvaneMini-----" + name);
    EXPECT_EQ(pages->Document().GetFileName(), name);
    EXPECT_EQ(pages->Document().Tree(), nullptr) << "the tree is freed";
    // Names until the next rebuild, whatever the option says.
    EXPECT_EQ(CopyTo(), (Items{"3000 Mail", "3001 Bank", "3002 Empty"}));
    // The rebuilt entries use the descriptions as they are stored. Bank's empty one gives "4001 "
    // with nothing after the blank, while its status line above falls back to the name.
    pages->ClearPageMenus();
    pages->RebuildPageMenus();
    EXPECT_EQ(MoveTo(), (Items{"4000 Web mail", "4001 ", "4002 nothing"}));
}

TEST_F(PageManagerTest, OpeningOrImportingNeverMixesWithRecordsOnAPage) {
    const std::string name = File("three.xml", Pages3());
    // One record makes the first page populated, so the file's three pages have to come after it
    // instead of filling it.
    Shown().NewRecord();
    ASSERT_TRUE(pages->OpenFile(name, &kPageLayout));
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"Blank", "Mail", "Bank", "Empty"}));
    EXPECT_EQ(Descriptions(pages->Page(0)), std::vector<std::string>{"New Record"});

    // Shown an empty page while the newest page, where loading starts, holds records: the
    // file still gets pages of its own.
    ContainerClass* empty = pages->AddPage(&kPageLayout);
    ContainerClass* newest = pages->AddPage(&kPageLayout);
    newest->NewRecord();
    TurnTo(empty);
    ASSERT_EQ(pages->ShownPage(), empty);
    ASSERT_TRUE(pages->ImportFile(name, &kPageLayout));
    // Four pages from before, the two blank ones just added, then the three of the import. Neither
    // blank page was filled: newest holds a record, and empty is not where loading starts.
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"Blank", "Mail", "Bank", "Empty", "Blank",
                                                     "Blank", "Mail", "Bank", "Empty"}));
    EXPECT_EQ(Descriptions(newest), std::vector<std::string>{"New Record"});
    EXPECT_FALSE(empty->IsPopulated());
}

TEST_F(PageManagerTest, AFileThatCannotBeReadChangesNoPage) {
    pmtest::MessageBoxSeen seen;
    // The answer has to be in place before the call that raises the box; seen then tells how many
    // boxes came up and with what text.
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    EXPECT_FALSE(pages->OpenFile(scratch / "missing.xml", &kPageLayout));
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(pages->PageCount(), 1u);
    EXPECT_EQ(Title(), "Corvane1.5");
    EXPECT_FALSE(Shown().IsPopulated());
}

TEST_F(PageManagerTest, ImportKeepsTheDocumentsFormAndModeAndCannotReadAnEncryptedFile) {
    const std::string crp = scratch / "secret.crp";
    {
        // Enciphered with the same phrase the document is given below, so a wrong phrase cannot be
        // the reason why the import fails.
        TMemoryStream text;
        text.WriteText(Pages3());
        EncryptEnvelope(text, std::make_unique<TFileStream>(crp, FileMode::Create), "phrase",
                        EnvelopeCipher());
    }
    CvXMLDocClass& doc = pages->Document();
    // Name, encryption, phrase and display mode are all set to values that the imported files do
    // not have, so anything an import took over would show.
    pages->SetDocumentName(scratch / "mine.crp");
    doc.SetEncrypted(true);
    doc.SetPassPhrase("phrase");
    pages->SetPasswordDisplayMode(LockNoDisp);
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    EXPECT_FALSE(pages->ImportFile(crp, &kPageLayout)) << "read as plain text, not deciphered";
    EXPECT_EQ(seen.text, DocumentMessage(IDMSG_NOT_A_DATA_FILE)) << "and it says why";
    EXPECT_EQ(pages->PageCount(), 1u);
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_EQ(doc.GetFileName(), scratch / "mine.crp");

    ASSERT_TRUE(pages->ImportFile(File("plain.xml", Pages3()), &kPageLayout));
    // Three pages, not four: the failed import left the first page unpopulated, so this one could
    // still load into it.
    EXPECT_EQ(pages->PageCount(), 3u);
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_EQ(doc.GetPassPhrase(), "phrase");
    EXPECT_EQ(pages->PasswordDisplayMode(), LockNoDisp) << "the file's Hide is not taken";
}

TEST_F(PageManagerTest, SavingFromPagesWritesPopulatedPagesInOrderAndReadsBack) {
    ContainerClass& first = Shown();
    ContainerRecord* record = first.NewRecord();
    // Both values end in blanks, to show which field is trimmed on saving: the password comes back
    // as "pw  " and the serial number as "sn".
    StoreField(record->Text(FieldPassword), "pw  ");
    StoreField(record->Text(FieldSerialNumber), "sn \t");
    record->expiryCheck = 0;
    ColumnTable table = first.Columns();
    // Password moves from position 4 to 3 and user from 3 to 4. The flag is cleared after the
    // swap, so it is the user column that gets hidden; the other way round it would be the
    // password.
    std::swap(table.At(3), table.At(4));
    table.At(4).visible = 0;
    first.SetColumns(table);
    first.SetName("Mine");
    first.SetApplication("/bin/prog");
    pages->AddPage(&kPageLayout); // never populated: not saved
    pages->SetPasswordDisplayMode(LockHide);

    const std::string name = scratch / "saved.xml";
    pages->SetDocumentName(name);
    // No tree is built here: the document has to collect one from the pages by itself when it
    // saves.
    ASSERT_TRUE(pages->Document().SaveFile());
    pages->Document().FreeTree();
    const std::string text = ReadBytes(name);
    EXPECT_NE(text.find("<Column name=\"password\" order=\"3\" disp=\"TRUE\"/>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<Column name=\"user\" order=\"4\" disp=\"FALSE\"/>"), std::string::npos);
    EXPECT_NE(text.find("icon=\"New\""), std::string::npos);
    EXPECT_NE(text.find("password=\"pw  \""), std::string::npos) << "a password keeps its blanks";
    EXPECT_NE(text.find("serial_number=\"sn\""), std::string::npos) << "trimmed";
    EXPECT_NE(text.find("ExpireCheck=\"FALSE\""), std::string::npos);
    // The first page was renamed to "Mine", so this name could come from nothing but the page that
    // was never populated.
    EXPECT_EQ(text.find("name=\"Blank\""), std::string::npos);

    // A second manager on the same notebook and frame, with state of its own, so what it shows
    // below must come from the file and not from the pages that were saved.
    CvPageManegerClass again(notebook);
    again.SetFrameWindow(frame);
    ASSERT_NE(again.AddPage(&kPageLayout), nullptr);
    ASSERT_TRUE(again.OpenFile(name, &kPageLayout));
    ASSERT_EQ(again.PageCount(), 1u);
    const ContainerClass* read = again.Page(0);
    EXPECT_EQ(read->Name(), "Mine");
    EXPECT_EQ(read->Application(), "/bin/prog");
    EXPECT_EQ(read->Columns().At(3).fieldId, FieldPassword);
    EXPECT_EQ(read->Columns().At(4).visible, 0);
    EXPECT_EQ(again.PasswordDisplayMode(), LockHide);
    const ContainerRecord* back = read->Records().at(0);
    EXPECT_STREQ(back->Field(FieldDescription), "New Record");
    EXPECT_EQ(back->text[FieldIcon], nullptr) << "\"New\" names no icon file";
    EXPECT_STREQ(back->Field(FieldPassword), "pw  ");
    EXPECT_STREQ(back->Field(FieldSerialNumber), "sn");
    EXPECT_EQ(back->expiryCheck, 0u);
}

TEST_F(PageManagerTest, PagesGivenBackAsTheyLoadOpenAsTheWholeTreeWould) {
    // A file with pages, comments between them and the display mode after them; opened once
    // with each page's tree given back after it is loaded, once whole.
    std::string body;
    // Five pages of 200 items, each with a password that needs an entity decoded. The comments
    // stand between the pages as siblings, so giving a page back must not lose the way to the next
    // one.
    for (int p = 0; p < 5; ++p) {
        body += "<Page name=\"P" + std::to_string(p) + "\" info=\"I" + std::to_string(p) + "\">";
        for (int i = 0; i < 200; ++i) {
            body += "<Item description=\"d" + std::to_string(i) + "\" password=\"a&amp;b" +
                    std::to_string(i) + "\"/>";
        }
        body += "</Page><!-- after " + std::to_string(p) + " -->";
    }
    body += "<DocumentLockState LockState=\"Hide\"/>";
    const std::string name = scratch / "pages.xml";
    WriteBytes(name, DataText(body));
    std::vector<std::string> saved;
    // The first pass gives pages back from 0 on. The second has the largest size_t as its bound,
    // which nothing reaches, so that tree stays whole until the file is open.
    for (std::size_t from : {std::size_t(0), std::size_t(-1)}) {
        CvPageManegerClass opened(notebook);
        opened.SetFrameWindow(frame);
        opened.Document().SetDiscardFrom(from);
        ASSERT_NE(opened.AddPage(&kPageLayout), nullptr);
        ASSERT_TRUE(opened.OpenFile(name, &kPageLayout));
        EXPECT_EQ(opened.Document().Tree(), nullptr) << "the tree goes after opening";
        ASSERT_EQ(opened.PageCount(), 5u);
        EXPECT_EQ(opened.Page(4)->Description(), "I4");
        // The last record of a middle page: "a&amp;b199" in the file has to read as "a&b199"
        // although the trees of earlier pages may already be gone.
        EXPECT_STREQ(opened.Page(2)->Records().at(199)->Field(FieldPassword), "a&b199");
        EXPECT_EQ(opened.PasswordDisplayMode(), LockHide);
        // saved.size() is 0 in the first pass and 1 in the second, so the copies are copy0.xml and
        // copy1.xml and neither overwrites the other.
        const std::string copy = scratch / ("copy" + std::to_string(saved.size()) + ".xml");
        opened.SetDocumentName(copy);
        ASSERT_TRUE(opened.Document().SaveFile());
        saved.push_back(ReadBytes(copy));
    }
    // Comparing the saved bytes covers every page and record that the spot checks above leave out.
    EXPECT_EQ(saved[0], saved[1]);
}

TEST_F(PageManagerTest, TheCloseCheckAsksOnlyWhenThereIsSomethingToSave) {
    CvXMLDocClass& doc = pages->Document();
    // Modified and with a record, so the missing file name is the one reason left not to ask.
    doc.SetModified();
    Shown().NewRecord();
    EXPECT_TRUE(pages->CanClose()) << "no file name: never asks";

    pages->SetDocumentName(scratch / "keys.xml");
    doc.ClearModified();
    EXPECT_TRUE(pages->CanClose()) << "not modified";

    doc.SetModified();
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    EXPECT_FALSE(pages->CanClose());
    EXPECT_EQ(seen.text, "Do you want to save this file?");
    // Cancel leaves the document as it was: still modified, so the next check asks again, and with
    // no tree kept from the attempt.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.Tree(), nullptr);

    pmtest::AnswerMessageBox(MBID_NO, &seen);
    EXPECT_TRUE(pages->CanClose());
    EXPECT_FALSE(FileExists(scratch / "keys.xml"));

    // Set again so that the Yes case starts from a modified document, whatever the No before it
    // did to the flag.
    doc.SetModified();
    pmtest::AnswerMessageBox(MBID_YES, &seen);
    EXPECT_TRUE(pages->CanClose());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_NE(ReadBytes(scratch / "keys.xml").find("New Record"), std::string::npos);
    // One box each for Cancel, No and Yes. The count runs on in the same seen across the three
    // answers.
    EXPECT_EQ(seen.count, 3);
}

TEST_F(PageManagerTest, NothingToSaveWhenNoPageEverHeldARecord) {
    pages->SetDocumentName(scratch / "keys.xml");
    // The name and the modified flag would both allow a question here, so the lack of a populated
    // page is what prevents it.
    pages->Document().SetModified();
    pages->AddPage(&kPageLayout);
    EXPECT_FALSE(pages->AnyPopulated());
    EXPECT_FALSE(pages->AskToSave());
    EXPECT_TRUE(pages->CanClose());
}

TEST_F(PageManagerTest, ClipboardGetsTheStoredTextOfTheSelectedRecord) {
    ASSERT_TRUE(pages->OpenFile(
        File("one.xml", DataText("<Page name=\"P\"><Item password=\"\" user=\"u\"/>"
                                 "<Item password=\"real\" memo=\"m\" URL=\"https://x\" "
                                 "serial_number=\"42\"/></Page>")),
        &kPageLayout));
    ContainerClass& page = Shown();
    // A known text goes in first, so a copy that fails can be seen to leave the clipboard alone
    // instead of emptying it.
    pages->CopyToClipboard("before");
    EXPECT_FALSE(pages->CopySelectedField(FieldPassword)) << "no selection";
    EXPECT_EQ(pmtest::ClipboardText(), "before");

    pmtest::RunUntilIdle();
    ASSERT_TRUE(pmtest::ClickRecord(page.ContainerWindow(), &page.Records()[0]->core));
    EXPECT_TRUE(pages->CopySelectedField(FieldPassword));
    // The first record's password is stored as an empty string, and an empty field is copied as
    // "----".
    EXPECT_EQ(pmtest::ClipboardText(), "----");

    Select(page, page.Records()[1]);
    // Hide changes what the columns show, not what is copied: the loop below still expects "real".
    // The second record has no user attribute, so that field gives "----" like an empty one.
    pages->SetPasswordDisplayMode(LockHide);
    pages->UpdateAllColumns();
    const std::pair<std::int32_t, const char*> fields[] = {{FieldPassword, "real"},
                                                           {FieldUser, "----"},
                                                           {FieldSerialNumber, "42"},
                                                           {FieldMemo, "m"},
                                                           {FieldURL, "https://x"}};
    for (const auto& [field, text] : fields) {
        pages->CopySelectedField(field);
        EXPECT_EQ(pmtest::ClipboardText(), text) << field;
    }
}

TEST_F(PageManagerTest, TheContainerTellsThePageWindowAndTheKeptPopupIsReplaced) {
    ContainerClass& page = Shown();
    ContainerRecord* record = page.NewRecord();
    page.SetupColumns();
    pmtest::RunUntilIdle();
    ASSERT_TRUE(pmtest::RightClickRecord(page.ContainerWindow(), &record->core));
    ASSERT_FALSE(Notifications().empty());
    EXPECT_EQ(Notifications().back().code, CN_CONTEXTMENU);
    EXPECT_EQ(Notifications().back().data, &record->core);
    EXPECT_EQ(page.SelectedRecord(), record);

    // Loading the same menu twice gives two windows, so the handles tell which of them is kept.
    const HWND first = WinLoadMenu(frame, NULLHANDLE, 100);
    const HWND second = WinLoadMenu(frame, NULLHANDLE, 100);
    pages->SetContextMenu(first);
    pages->SetContextMenu(second);
    // Setting a new popup destroys the one kept before, so a caller must not use or destroy a menu
    // after handing over its successor.
    EXPECT_FALSE(WinIsWindow(hab, first));
    EXPECT_EQ(pages->ContextMenu(), second);
}

} // namespace
