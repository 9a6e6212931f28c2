// Against the real peer: a database made with keepassxc-cli comes into Corvane through its XML
// and its CSV export, and a file exported from Corvane goes into KeePassXC.

#include "base/dates.h"
#include "document_core/datafile.h"
#include "document_core/schema.h"
#include "exchange/exchange.h"
#include "exchange_test_util.h"
#include "scratch.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The line end belongs to it: the password is read as a line of standard input, and whatever else
// a command asks for follows on the next line.
constexpr char kPass[] = "peer pass\n";

// Both programs run inside the scratch folder, so the tests can pass bare file names and each test
// starts with an empty folder.
class Peer : public ::testing::Test {
protected:
    void SetUp() override {
        peer = FindProgram("keepassxc-cli");
        if (peer.empty()) {
            GTEST_SKIP() << "keepassxc-cli is not installed (Debian package keepassxc, which "
                            "scripts/setup.sh installs): the tests against the real peer need it";
        }
        SetShortDateFormat("yyyy/mm/dd");
        // KeePassXC keeps UTC times and we local dates; in UTC the two days agree.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    // keepassxc-cli with the database's password (and `more`) on its standard input.
    ProgramRun Kpxc(std::vector<std::string> args, const std::string& more = {}) {
        args.insert(args.begin(), peer);
        return RunProgram(args, kPass + more, dir.Path());
    }
    // ASSERT_EQ needs a function that returns void, and a failure ends just this helper, not the
    // test that called it. The first argument is the command's name and must be there for the
    // message.
    void KpxcOk(const std::vector<std::string>& args, const std::string& more = {}) {
        const ProgramRun run = Kpxc(args, more);
        ASSERT_EQ(run.status, 0) << args[0] << ": " << run.err;
    }
    // Gives the program an empty standard input, so these commands have to work without asking for
    // anything.
    ProgramRun Cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv{CORVANE_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, {}, dir.Path());
    }
    // The data file's pages; it must be XML that every tool reads.
    std::string DumpOf(const std::string& name) {
        EXPECT_EQ(XmllintErrors(ReadBytes(dir / name)), "") << name;
        ReadOutcome outcome = ReadOutcome::NotXmlText;
        const auto tree = ReadDataFile(dir / name, false, "", outcome);
        // A file that does not load gives a text that no expected dump equals, so the comparison
        // fails readably and no missing tree is dumped.
        return outcome == ReadOutcome::Loaded ? Dump(tree.get()) : "not a data file";
    }

    ScratchFolder dir;
    std::string peer;
};

// An expiring entry with a custom field and tags, which keepassxc-cli cannot make with "add":
// it comes in from the peer's own XML import and is merged into the database.
constexpr char kSeed[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<KeePassFile><Root><Group><Name>Root</Name>\n"
    "<Group><Name>Expiring</Name><Notes>Soon gone</Notes>\n"
    "<Entry><Times><LastModificationTime>2025-03-01T10:00:00Z</LastModificationTime>"
    "<Expires>True</Expires><ExpiryTime>2027-06-30T12:00:00Z</ExpiryTime></Times>"
    "<Tags>work</Tags>"
    "<String><Key>Title</Key><Value>Licence</Value></String>"
    "<String><Key>Password</Key><Value>k3y</Value></String>"
    "<String><Key>PIN</Key><Value>9876</Value></String></Entry>\n"
    "</Group></Group></Root></KeePassFile>\n";

// Fills a database through the peer's own commands, exports it as XML and as CSV, and imports
// both. The entries made with "add" must come out the same either way, so they share one expected
// text; the seeded entry shows what the CSV loses.
TEST_F(Peer, ADatabaseMadeByThePeerComesInWithEveryFieldFromItsXmlAndItsCsv) {
    // Creating a database asks for the password twice: the first line comes from Kpxc, the repeat
    // from the second argument.
    KpxcOk({"db-create", "-q", "-p", "peer.kdbx"}, kPass);
    KpxcOk({"mkdir", "-q", "peer.kdbx", "Mail"});
    // The parent group has to exist already, hence "Mail" before "Mail/Work".
    KpxcOk({"mkdir", "-q", "peer.kdbx", "Mail/Work"});
    KpxcOk({"mkdir", "-q", "peer.kdbx", "Bank"});
    // Here "-p" asks for the entry's password, which is the line after the one that opens the
    // database.
    KpxcOk({"add", "-q", "-u", "root-user", "--url", "https://top.example", "--notes",
            "first line\nsecond line", "-p", "peer.kdbx", "Top"},
           "T0p!\n");
    // Quotes, "<", "&", a comma, line breaks and non-ASCII letters test the XML escapes and the
    // CSV quoting at once. A hex escape in C++ runs on while hex digits follow, so the character
    // after each one must not be such a digit.
    KpxcOk({"add", "-q", "-u", "\xC3\xA9lise", "--url", "https://mail.example/?a=1&b=2", "--notes",
            "Ligne 1\nLigne 2 \xC2\xAB\xC3\xBC\xC2\xBB", "-p", "peer.kdbx",
            "Mail/Work/Bo\xC3\xAEte \xE6\x97\xA5\xE6\x9C\xAC"},
           "s\xC3\xA9<cr&t\"', x\n");
    KpxcOk({"add", "-q", "-u", "me", "-p", "peer.kdbx", "Bank/Card"}, "1234\n");
    WriteBytes(dir / "seed.xml", kSeed);
    KpxcOk({"import", "-q", "-p", "seed.xml", "seed.kdbx"}, kPass);
    // Merges the second database into the first. "-s" says that both have the same credentials, so
    // one password line is enough.
    KpxcOk({"merge", "-q", "-s", "peer.kdbx", "seed.kdbx"});

    const ProgramRun xml = Kpxc({"export", "-q", "-f", "xml", "peer.kdbx"});
    ASSERT_EQ(xml.status, 0) << xml.err;
    WriteBytes(dir / "peer-export.xml", xml.out);
    const ProgramRun csv = Kpxc({"export", "-q", "-f", "csv", "peer.kdbx"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    WriteBytes(dir / "peer-export.csv", csv.out);

    const ProgramRun fromXml = Cli({"import", "peer-export.xml", "from-xml.xml"});
    ASSERT_EQ(fromXml.status, 0) << fromXml.err;
    // The four pages are the root group, "Mail/Work", "Bank" and "Expiring"; "Mail" has no entries
    // of its own and gives none. The two fields without a column are the seed's tags and its PIN.
    EXPECT_EQ(fromXml.out,
              "Imported 4 records in 4 pages from the KeePass 2 XML file. 2 fields without a "
              "column of their own (such as TOTP, custom fields, tags, attachments or history) "
              "went into the records' memos as \"name: value\" lines.\n");
    // What the entries made with "add" have, through either export.
    const std::string added =
        "[Imported|]\n"
        "  Top|root-user|T0p!|https://top.example|----|first line\nsecond line|today|"
        "today|off\n"
        "[Mail/Work|]\n"
        "  Bo\xC3\xAEte \xE6\x97\xA5\xE6\x9C\xAC|\xC3\xA9lise|s\xC3\xA9<cr&t\"', x|"
        "https://mail.example/?a=1&b=2|----|Ligne 1\nLigne 2 \xC2\xAB\xC3\xBC\xC2\xBB|"
        "today|today|off\n"
        "[Bank|]\n"
        "  Card|me|1234|----|----|----|today|today|off\n";
    EXPECT_EQ(DumpOf("from-xml.xml"),
              added +
                  "[Expiring|Soon gone]\n"
                  "  Licence|----|k3y|----|----|Tags: work\nPIN: 9876|2025/03/01|2027/06/30|on\n");

    // The CSV has no group notes, expiry, tags or custom fields.
    const ProgramRun fromCsv = Cli({"import", "peer-export.csv", "from-csv.xml"});
    ASSERT_EQ(fromCsv.status, 0) << fromCsv.err;
    // The seed's change date survives the CSV. Its expiry falls back to today with the check off,
    // and the memo stays empty without the tags and the PIN.
    EXPECT_EQ(DumpOf("from-csv.xml"),
              added + "[Expiring|]\n"
                      "  Licence|----|k3y|----|----|----|2025/03/01|today|off\n");
}

// Goes the other way round: a file saved by our own code is exported, imported by the peer,
// queried there, and at last exported by the peer and read again by our importer.
TEST_F(Peer, AFileFromCorvaneGoesIntoThePeer) {
    auto tree = NewDataTree();
    TDOMElement* root = tree->DocumentElement();
    // The slash in the page name becomes nesting in the peer: "Work" is listed inside "Mail"
    // below.
    TDOMElement* mail = AppendPageElement(root, "Mail/Work", "Web accounts");
    AppendPageStyle(mail, "", NaturalColumnTable());
    AddRecord(mail,
              {"Box \xC3\xA9", "al\"ice", "a<b&c>d'e", "https://m.example/?a=1&b=2", "SN-7",
               "line 1\nline 2 \xE6\x97\xA5", "2024/02/29", "2027/01/31"},
              true);
    TDOMElement* bank = AppendPageElement(root, "Bank", "");
    AppendPageStyle(bank, "", NaturalColumnTable());
    // The record without serial, memo or expiry: the empty texts must come back as "----", and the
    // empty expiry date as today.
    AddRecord(bank, {"Card", "me", "1234", "", "", "", "2023/12/31", ""}, false);
    AppendDocumentLockState(root, LockNormal);
    ASSERT_TRUE(SaveDataFile(tree.get(), dir / "ours.xml", SaveOptions{}).Saved());

    const ProgramRun exported =
        Cli({"export", "ours.xml", "to-peer.xml", "--format", "keepass-xml"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err,
              "to-peer.xml holds every password in clear text: keep it safe, and delete it once "
              "it has been imported.\n");
    // The mask leaves the permission bits alone. A file with passwords in clear text must be
    // readable and writable by its owner only.
    EXPECT_EQ(ModeOf(dir / "to-peer.xml") & 0777, 0600u);
    KpxcOk({"import", "-q", "-p", "to-peer.xml", "imported.kdbx"}, kPass);

    const ProgramRun listed = Kpxc({"ls", "-q", "-R", "imported.kdbx"});
    EXPECT_EQ(listed.out, "Mail/\n  Work/\n    Box \xC3\xA9\nBank/\n  Card\n");
    // "-s" shows protected values in clear, and the attributes come out in the order asked for,
    // one after the other. The notes take two lines, so "SN-7", kept as a custom attribute, is on
    // the seventh.
    const ProgramRun box =
        Kpxc({"show", "-q", "-s", "-a", "Title", "-a", "UserName", "-a", "Password", "-a", "URL",
              "-a", "Notes", "-a", "Serial number", "imported.kdbx", "Mail/Work/Box \xC3\xA9"});
    EXPECT_EQ(box.out, "Box \xC3\xA9\nal\"ice\na<b&c>d'e\nhttps://m.example/?a=1&b=2\nline 1\n"
                       "line 2 \xE6\x97\xA5\nSN-7\n");
    const ProgramRun card = Kpxc(
        {"show", "-q", "-s", "-a", "UserName", "-a", "Password", "imported.kdbx", "Bank/Card"});
    EXPECT_EQ(card.out, "me\n1234\n");

    // What the peer keeps of dates and expiry, read back through its own export.
    const ProgramRun again = Kpxc({"export", "-q", "-f", "xml", "imported.kdbx"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The temporary import result lives until the whole expression has been evaluated, so the tree
    // is still there while Dump reads it.
    EXPECT_EQ(Dump(exchange::ImportText(again.out, "again.xml").tree.get()),
              "[Mail/Work|Web accounts]\n"
              "  Box \xC3\xA9|al\"ice|a<b&c>d'e|https://m.example/?a=1&b=2|SN-7|line 1\n"
              "line 2 \xE6\x97\xA5|2024/02/29|2027/01/31|on\n"
              "[Bank|]\n"
              "  Card|me|1234|----|----|----|2023/12/31|today|off\n");
}

} // namespace
