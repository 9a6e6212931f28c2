// Import and Export of the peers' files, driven through the main window as a user does it.

#include "document/container.h"
#include "document/record.h"
#include "document_core/expirywarning.h"
#include "fixture.h"
#include "os/files.h"
#include "pm/notebook.h"
#include "resources/command_ids.h"
#include "shell/exchangeflow.h"

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// These two texts act as keys: the tests pass them as the filter picked in the file dialog, and
// ExportChoiceFor tells the formats apart by them. They must stay equal to the filter names the
// export itself uses, or the choice falls back to the file name.
constexpr char kCsvExport[] = "CSV for KeePassXC, passwords in clear text (*.csv)";
constexpr char kKeePassExport[] = "KeePass 2 XML, passwords in clear text (*.xml)";

// The two rows differ on purpose. The first has a folder and a custom field, "PIN: 1", which has
// no column of its own; the second has neither, so its record has to land on a page the import
// names itself.
constexpr char kBitwardenCsv[] =
    "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
    "login_totp\n"
    "Social,,login,Forum,hi,PIN: 1,0,https://forum.example,ann,pw1,\n"
    ",,login,Router,,,0,http://192.168.1.1,admin,pw2,\n";

// With no page shown this gives an empty string, so a comparison fails with a readable message
// instead of going through a null pointer.
std::string ShownPageName(CvPageManegerClass& pm) {
    const ContainerClass* page = pm.ShownPage();
    return page == nullptr ? "" : page->Name();
}

TEST_F(AppTest, ImportOfAPeersFileAddsItsPagesAndSaysWhatCameIn) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    WriteBytes(dir / "bitwarden.csv", kBitwardenCsv);
    ASSERT_TRUE(Start({"keys.xml"}));
    // Both answers are set up before the menu item is chosen, because the file dialog and the
    // message box come up while the command runs and nothing else would close them.
    pmtest::AnswerFileDialog(dir / "bitwarden.csv");
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_OK, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_IMPORT));
    EXPECT_EQ(seen.title, "Import");
    EXPECT_EQ(seen.text, "Imported 2 records in 2 pages from the CSV file. 1 field without a "
                         "column of its own (such as TOTP, custom fields, tags, attachments or "
                         "history) went into the records' memos as \"name: value\" lines.");
    // Two pages were in keys.xml already, so the imported ones follow as containers 2 and 3, in
    // the order of the CSV rows.
    ASSERT_EQ(PageCount(), 4u);
    EXPECT_EQ(Descriptions(Container(2)), Strings{"Forum"});
    EXPECT_EQ(Descriptions(Container(3)), Strings{"Router"});
    const ContainerRecord* forum = Records(Container(2)).front();
    EXPECT_EQ(std::string(forum->Field(FieldPassword)), "pw1");
    // The memo keeps the row's own notes first and then gets one "name: value" line for the extra
    // field. This is the 1 field the summary counts.
    EXPECT_EQ(std::string(forum->Field(FieldMemo)), "hi\nPIN: 1");
    // The menu of target pages has to be rebuilt after an import: the new pages continue the
    // numbering at 3002, and the row without a folder shows up as "Imported".
    EXPECT_EQ(MenuItems(IDM_COPY_TO),
              (Strings{"3000 Web", "3001 Home", "3002 Social", "3003 Imported"}));
    EXPECT_EQ(ShownPageName(PageManager()), "Social") << "the first page that came in is shown";
    // The pages joined this document, which keeps its name.
    EXPECT_EQ(Title(), "CorvaneMini-----keys.xml");
    EXPECT_TRUE(Document().IsModified());
}

TEST_F(AppTest, AnImportedEntryThatExpiresSoonIsWarnedOfAfterTheSummary) {
    // The expiry is set at noon UTC, which is the same calendar date in nearly every time zone, so
    // the date expected in the warning does not depend on where the test runs.
    WriteBytes(dir / "peer.xml",
               "<KeePassFile><Root><Group><Name>Root</Name><Entry><Times><Expires>True</Expires>"
               "<ExpiryTime>2001-02-03T12:00:00Z</ExpiryTime></Times><String><Key>Title</Key>"
               "<Value>Old</Value></String></Entry></Group></Root></KeePassFile>");
    ExpiryWarningDays = 7;
    ASSERT_TRUE(Start());
    pmtest::AnswerFileDialog(dir / "peer.xml");
    pmtest::MessageBoxSeen summary;
    // The two boxes are answered in the order they appear, summary first and warning second. If
    // the import warned first, the texts would end up in the wrong variables and both comparisons
    // would fail.
    pmtest::AnswerMessageBox(MBID_OK, &summary);
    pmtest::MessageBoxSeen warning;
    pmtest::AnswerMessageBox(MBID_OK, &warning);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_IMPORT));
    // The queue is drained before the texts are read, so a warning raised only after the command
    // has returned is still seen.
    pmtest::RunUntilIdle();
    EXPECT_EQ(summary.text, "Imported 1 record in 1 page from the KeePass 2 XML file.");
    // An entry long past its date counts as "within 7 days" too and is marked as expired.
    EXPECT_EQ(warning.text, "1 record expires within 7 days:\nOld (2001/02/03, expired)");
}

TEST_F(AppTest, AFileThatCannotBeImportedIsExplainedAndChangesNothing) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    WriteBytes(dir / "broken.csv", "Title,Password\nok,1\n\"open,2\n");
    WriteBytes(dir / "notes.txt", "just some notes\n");
    ASSERT_TRUE(Start({"keys.xml"}));
    const std::pair<std::string, std::string> cases[] = {
        {dir / "broken.csv", "In " + dir / "broken.csv" +
                                 " (line 3 pos 1): the quoted field that starts here has no "
                                 "closing quote"},
        {dir / "notes.txt", dir / "notes.txt" + " is in no format Corvane imports. Corvane "
                                                "imports its own data files, CSV files as "
                                                "KeePassXC, Bitwarden and web browsers write "
                                                "them, the XML export of KeePass 2 and KeePassXC, "
                                                "and Bitwarden's unencrypted JSON export."},
    };
    // Both files go through the same running window, so the second round also checks that the
    // first failure left nothing behind.
    for (const auto& [file, message] : cases) {
        pmtest::AnswerFileDialog(file);
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_IMPORT));
        EXPECT_EQ(seen.title, "Error Message");
        EXPECT_EQ(seen.text, message);
        EXPECT_EQ(PageCount(), 2u);
        EXPECT_EQ(Title(), "CorvaneMini-----keys.xml");
        EXPECT_FALSE(Document().IsModified());
    }
}

TEST_F(AppTest, ExportToAPeersFormatWarnsFirstAndWritesAnOwnerOnlyFile) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    // Cancel at the warning writes nothing.
    pmtest::AnswerFileDialog(dir / "out", kCsvExport);
    // The name was given as "out" without an extension; the warning already speaks of "out.csv",
    // so the extension is added from the chosen filter before the user is asked.
    pmtest::MessageBoxSeen warning;
    pmtest::AnswerMessageBox(MBID_CANCEL, &warning);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXPORT));
    EXPECT_EQ(warning.title, "Warning Message");
    EXPECT_EQ(warning.text, dir / "out.csv" + " will hold every password in clear text, readable "
                                              "by anyone who can read the file. Delete it once it "
                                              "has been imported. Export?");
    EXPECT_FALSE(FileExists(dir / "out.csv"));

    pmtest::AnswerFileDialog(dir / "out", kCsvExport);
    pmtest::AnswerMessageBox(MBID_OK);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXPORT));
    const std::string csv = ReadBytes(dir / "out.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
              "\"Last Modified\",\"Created\"");
    // The memo's line break stays inside the quoted field, so a record can span several lines of
    // the file. The serial number has no column in this format and follows the memo as a "name:
    // value" line.
    EXPECT_NE(csv.find("\"Root/Web\",\"Mail\",\"alice\",\"mail-pw\",\"https://mail.example/\","
                       "\"the mail memo\nSerial number: M-1\""),
              std::string::npos);
    // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(ModeOf(dir / "out.csv") & 0777, 0600u);

    // KeePass XML by its filter; an existing file is replaced only after asking.
    WriteBytes(dir / "peer.xml", "old");
    pmtest::AnswerFileDialog(dir / "peer.xml", kKeePassExport);
    pmtest::AnswerMessageBox(MBID_OK);
    // Two boxes come up here: the clear-text warning, answered with OK, and then the overwrite
    // question. No at the second must leave the old bytes untouched.
    pmtest::MessageBoxSeen overwrite;
    pmtest::AnswerMessageBox(MBID_NO, &overwrite);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXPORT));
    EXPECT_EQ(overwrite.text, "A file by that name exists! Overwrite?");
    EXPECT_EQ(ReadBytes(dir / "peer.xml"), "old");
    pmtest::AnswerFileDialog(dir / "peer.xml", kKeePassExport);
    pmtest::AnswerMessageBox(MBID_OK);
    pmtest::AnswerMessageBox(MBID_YES);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXPORT));
    EXPECT_NE(ReadBytes(dir / "peer.xml").find("<KeePassFile>"), std::string::npos);
    // A file that replaces an existing one must end up owner-only as well, whatever mode the old
    // one had.
    EXPECT_EQ(ModeOf(dir / "peer.xml") & 0777, 0600u);

    // The document is as it was.
    EXPECT_EQ(Title(), "CorvaneMini-----keys.xml");
    // An export is not a "save as": the document keeps its own file name, stays unmodified and
    // holds no tree afterwards.
    EXPECT_EQ(Document().GetFileName(), "keys.xml");
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(Document().Tree(), nullptr);
    EXPECT_EQ(PageCount(), 2u);
}

TEST(ExportChoice, TheFilterChoosesTheFormatAndOtherwiseTheName) {
    // The first three rows keep the name and vary only the filter, so they show that a format's
    // filter outranks the extension. The last three leave the choice to the name: the extension is
    // compared without regard to case, "All files (*)" names no format, and a name that is not a
    // CSV gives the data file.
    const struct {
        const char* name;
        const char* type;
        ExportChoice choice;
    } cases[] = {
        {"/tmp/a.xml", kCsvExport, ExportChoice::Csv},
        {"/tmp/a.xml", kKeePassExport, ExportChoice::KeePassXml},
        {"/tmp/a.xml", nullptr, ExportChoice::DataFile},
        {"/tmp/a.crp", nullptr, ExportChoice::DataFile},
        {"/tmp/a.CSV", nullptr, ExportChoice::Csv},
        {"/tmp/a.csv", "All files (*)", ExportChoice::Csv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportChoiceFor(c.name, c.type), c.choice) << c.name;
    }
}

} // namespace
