// corvane-cli import and export as a user runs them: the program, its output and status, and
// the files it leaves.

#include "base/dates.h"
#include "document_core/datafile.h"
#include "exchange_test_util.h"
#include "os/files.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Both group paths start with "Root/", which the import drops, so the pages come out as Mail and
// Bank. Only Card has a TOTP value, and that is the "1 field without a column" the summary counts.
constexpr char kCsv[] =
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
    "\"Last Modified\",\"Created\"\n"
    "\"Root/Mail\",\"Box\",\"al\",\"p<w\",\"\",\"\",\"\",\"0\",\"2025-01-02T00:00:00Z\",\"\"\n"
    "\"Root/"
    "Bank\",\"Card\",\"me\",\"1234\",\"\",\"\",\"otp\",\"0\",\"2025-01-03T00:00:00Z\",\"\"\n";

// The display mode stands after the last page, so an import has to put its pages in between.
// Router carries no expiry attributes; Dump shows it as today|on, while records that come from the
// CSV end in today|off.
constexpr char kExisting[] =
    "<?xml version=\"1.0\"?>\n<CorvaneData>\n"
    "  <Page name=\"Home\" info=\"\">\n"
    "    <Item description=\"Router\" password=\"r\" last_update=\"2020/01/01\"/>\n"
    "  </Page>\n"
    "  <DocumentLockState LockState=\"Hide\"/>\n"
    "</CorvaneData>\n";

// gtest builds a new fixture object for every test, so each test starts in its own scratch folder
// with only pass and peer.csv in it. Tests run the program through Cli and then read the files it
// left, through DumpOf or byte by byte.
class CliExchange : public ::testing::Test {
protected:
    void SetUp() override {
        // DumpOf prints dates by this setting, and the expected dumps are written in it. UTC, set
        // next, keeps the CSV's midnight times on their own day: 2025-01-02T00:00:00Z has to come
        // out as 2025/01/02.
        SetShortDateFormat("yyyy/mm/dd");
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The line break at the end is not part of the pass phrase: DumpOf opens the encrypted
        // file with "pass phrase" alone.
        WriteBytes(dir / "pass", "pass phrase\n");
        WriteBytes(dir / "peer.csv", kCsv);
    }
    // Runs the program with the scratch folder as its working folder, so tests pass bare file
    // names and look for the same files under dir.
    ProgramRun Cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv{CORVANE_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, {}, dir.Path());
    }
    // An empty pass phrase means the file is read as a plain one. A file that does not load gives
    // a text no expected dump equals, so the comparison fails with a readable reason instead of
    // using a tree that was not loaded.
    std::string DumpOf(const std::string& name, const std::string& passPhrase = {}) {
        // Starts as a failure, so only a read that reports Loaded leads to a dump.
        ReadOutcome outcome = ReadOutcome::NotXmlText;
        const auto tree = ReadDataFile(dir / name, !passPhrase.empty(), passPhrase, outcome);
        return outcome == ReadOutcome::Loaded ? Dump(tree.get()) : "not a data file";
    }
    ScratchFolder dir;
};

TEST_F(CliExchange, ImportMakesANewDataFileOrAddsToAnExistingOneThroughTheBackups) {
    // One pass and 8192 KiB keep the key derivation cheap for a test, and they are values that can
    // be recognised in the output of info below.
    const ProgramRun made = Cli({"import", "peer.csv", "new.crp", "--passphrase-file", "pass",
                                 "--kdf-passes=1", "--kdf-memory=8192"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "Imported 2 records in 2 pages from the CSV file. 1 field without a "
                        "column of its own (such as TOTP, custom fields, tags, attachments or "
                        "history) went into the records' memos as \"name: value\" lines.\n");
    EXPECT_EQ(DumpOf("new.crp", "pass phrase"),
              "[Mail|]\n  Box|al|p<w|----|----|----|2025/01/02|today|off\n"
              "[Bank|]\n  Card|me|1234|----|----|TOTP: otp|2025/01/03|today|off\n");
    const ProgramRun text = Cli({"cat", "new.crp", "--passphrase-file", "pass"});
    EXPECT_EQ(XmllintErrors(text.out), "");
    // The mask leaves just the permission bits: read and write for the owner, nothing for group
    // and others.
    EXPECT_EQ(ModeOf(dir / "new.crp") & 0777, 0600u);
    // Into the encrypted file again: it keeps its form and key, and gains the pages.
    const std::string form = Cli({"info", "new.crp"}).out;
    // No pass phrase is given to info, so the key derivation settings must be readable without
    // one.
    EXPECT_NE(form.find("t=1 m=8192 KiB"), std::string::npos) << form;
    // This run names no --kdf options. The unchanged info text after it shows that the file's own
    // settings are kept, not replaced by defaults.
    ASSERT_EQ(Cli({"import", "peer.csv", "new.crp", "--passphrase-file", "pass"}).status, 0);
    EXPECT_EQ(Cli({"info", "new.crp"}).out, form);
    // Pages of the same name are not merged: Mail and Bank from the first import plus Mail and
    // Bank from the second make 4 pages with one record each.
    EXPECT_EQ(Cli({"check", "new.crp", "--passphrase-file", "pass"}).out,
              "ok: 4 pages, 4 records\n");

    WriteBytes(dir / "keys.xml", kExisting);
    const ProgramRun added = Cli({"import", "peer.csv", "keys.xml"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(DumpOf("keys.xml"), "[Home|]\n  Router|----|r|----|----|----|2020/01/01|today|on\n"
                                  "[Mail|]\n  Box|al|p<w|----|----|----|2025/01/02|today|off\n"
                                  "[Bank|]\n  Card|me|1234|----|----|TOTP: otp|2025/01/03|today|"
                                  "off\n");
    // The end tag is part of the searched text, so this fails if a page is appended after the
    // display mode.
    EXPECT_NE(ReadBytes(dir / "keys.xml")
                  .find("  <DocumentLockState LockState=\"Hide\"/>\n"
                        "</CorvaneData>"),
              std::string::npos)
        << "the file keeps its display mode, last";
    // The backup holds the bytes from before the import, not a rewritten form of them.
    EXPECT_EQ(ReadBytes(dir / "keys.BK1"), kExisting);
    EXPECT_EQ(XmllintErrors(ReadBytes(dir / "keys.xml")), "");

    // A file without records writes nothing.
    WriteBytes(dir / "empty.csv", "Title,Password\n");
    const ProgramRun none = Cli({"import", "empty.csv", "keys.xml"});
    EXPECT_EQ(none.out, "The file holds no records: nothing was imported.\n");
    // A second backup generation would show that keys.xml had been saved again for an import that
    // brought nothing.
    EXPECT_FALSE(FileExists(dir / "keys.BK2"));

    // A plain data file is a source too.
    const ProgramRun again = Cli({"import", "keys.xml", "copy.xml"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Comparing with keys.xml is enough, as its dump was checked in full above. Router's "on" and
    // the imported records' "off" must both survive the copy.
    EXPECT_EQ(DumpOf("copy.xml"), DumpOf("keys.xml"));
}

TEST_F(CliExchange, ImportOfWhatItCannotReadSaysWhyAndWritesNothing) {
    WriteBytes(dir / "bad.csv", "Title,Password\nx,1,2\n");
    WriteBytes(dir / "notes.txt", "hello\n");
    WriteBytes(dir / "target.txt", "not a data file\n");
    // The length 9 is needed because the fourth byte is a NUL, where a plain C string would end.
    // With the filler the file is 73 bytes long.
    WriteBytes(dir / "locked.crp",
               std::string("\x93\x11\x42\x00\x17\x2a\x33\x44\x55", 9) + std::string(64, '\x7f'));
    // Arguments with the exact error text expected. The entry for missing.csv has no text, and the
    // loop then only looks for the file's name in the error output.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"import", "bad.csv", "out.xml"},
         "In bad.csv (line 2): 3 fields where the header has 2\n"},
        {{"import", "notes.txt", "out.xml"},
         "notes.txt is in no format Corvane imports. Corvane imports its own data files, CSV "
         "files as KeePassXC, Bitwarden and web browsers write them, the XML export of KeePass 2 "
         "and KeePassXC, and Bitwarden's unencrypted JSON export.\n"},
        {{"import", "locked.crp", "out.xml"},
         "locked.crp is an encrypted data file; import reads the files of other password "
         "keepers and plain data files (convert it to a plain one first)\n"},
        {{"import", "missing.csv", "out.xml"}, ""},
        {{"import", "peer.csv", "target.txt"}, "target.txt is not a data file\n"},
    };
    for (const auto& [args, message] : cases) {
        const ProgramRun run = Cli(args);
        // Status 1 stands for input that could not be used; wrong usage gives 2, as the last test
        // checks.
        EXPECT_EQ(run.status, 1) << args[1];
        if (!message.empty()) {
            EXPECT_EQ(run.err, message);
        } else {
            EXPECT_NE(run.err.find("missing.csv"), std::string::npos) << run.err;
        }
        EXPECT_FALSE(FileExists(dir / "out.xml")) << args[1];
    }
    // This target exists before the run, so the check for out.xml does not cover it; its bytes
    // must be the same after the refusal.
    EXPECT_EQ(ReadBytes(dir / "target.txt"), "not a data file\n");
}

TEST_F(CliExchange, ExportWritesThePeersFormatOwnerOnlyAndWarnsOfTheClearText) {
    WriteBytes(dir / "keys.xml", kExisting);
    // The .csv ending is enough to choose the format. An .xml target needs --format, as below, and
    // without it counts as wrong usage.
    const ProgramRun csv = Cli({"export", "keys.xml", "out.csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The warning goes to the error output although the export succeeds with status 0.
    EXPECT_EQ(csv.err, "out.csv holds every password in clear text: keep it safe, and delete it "
                       "once it has been imported.\n");
    EXPECT_EQ(ReadBytes(dir / "out.csv"),
              "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
              "\"Last Modified\",\"Created\"\n"
              "\"Root/Home\",\"Router\",\"\",\"r\",\"\",\"\",\"\",\"0\",\"2020-01-01T00:00:00Z\","
              "\"\"\n");
    EXPECT_EQ(ModeOf(dir / "out.csv") & 0777, 0600u);

    // From an encrypted file, over an existing one.
    ASSERT_EQ(Cli({"convert", "keys.xml", "keys.crp", "--new-passphrase-file", "pass",
                   "--kdf-passes=1", "--kdf-memory=8192"})
                  .status,
              0);
    // The old file is readable by everyone. After the export it must be 0600, so the mode of a
    // file that is written over is not kept.
    WriteBytes(dir / "out.xml", "old", 0644);
    const ProgramRun xml =
        Cli({"export", "keys.crp", "out.xml", "--format=keepass-xml", "--passphrase-file", "pass"});
    ASSERT_EQ(xml.status, 0) << xml.err;
    EXPECT_NE(ReadBytes(dir / "out.xml").find("<Value ProtectInMemory=\"True\">r</Value>"),
              std::string::npos);
    EXPECT_EQ(ModeOf(dir / "out.xml") & 0777, 0600u);
    EXPECT_EQ(XmllintErrors(ReadBytes(dir / "out.xml")), "");
    // The complete list also shows that no backup of the old out.xml, with or without passwords,
    // was made.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"keys.crp", "keys.xml", "out.csv", "out.xml",
                                                    "pass", "peer.csv"}))
        << "no work file left behind";
}

TEST_F(CliExchange, WrongUsageExitsWithTwoAndTheUsage) {
    // Most of the named files do not exist, yet the status is 2 and not 1, so usage is checked
    // before a source is read. --format belongs to export alone, and neither command takes
    // --generations.
    const std::vector<std::vector<std::string>> cases = {
        {"import", "peer.csv"},
        {"import", "a", "b", "c"},
        {"import", "peer.csv", "x.xml", "--format", "csv"},
        {"import", "peer.csv", "x.xml", "--generations", "3"},
        {"export", "x.xml", "y.xml"},
        {"export", "x.xml", "y.csv", "--format", "json"},
        {"export", "x.xml", "y.csv", "--generations", "4"},
        {"export", "x.xml", "y.csv", "--format"},
        {"import", "peer.csv", "x.crp"}, // no pass phrase and no terminal to ask on
        {"import", "peer.csv", "x.xml", "--legacy"},
        {"import", "peer.csv", "x.crp", "--kdf-passes", "0", "--passphrase-file", "pass"},
    };
    for (const auto& args : cases) {
        const ProgramRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << args.back();
        // Looks for the head of the usage text and for a later line of it, so a message with only
        // the start of the usage does not pass.
        EXPECT_NE(run.err.find("Usage:\n  corvane-cli cat FILE"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("corvane-cli import SRC DEST"), std::string::npos);
    }
    // Two of the cases aim at x.crp, one without a pass phrase and one with zero passes; neither
    // may leave a file.
    EXPECT_FALSE(FileExists(dir / "x.crp"));
}

} // namespace
