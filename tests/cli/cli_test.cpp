// corvane-cli as a user runs it: the built program, its output, its exit status.

#include "base/dates.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The cheapest key settings a reader accepts, for every new strong file the tests make.
constexpr const char* kCheap = "--kdf-passes=1";
// The value is in KiB. It is the lowest one accepted: the usage test expects 8191 to be refused.
constexpr const char* kCheapMemory = "--kdf-memory=8192";

// What one finished run left behind. A status of -1 means that a signal ended it; 126 and 127 come
// from the forked child itself, when it could not enter the folder or start the program.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that is not there gives an empty string instead of a failure. The test with the killed
// saves relies on this for generations that do not exist yet.
std::string ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes are in the file before the next step starts a program that reads it.
void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// The result points into `args` and into a static vector, so it holds until the next call and as
// long as `args` lives unchanged. The callers use it in a forked child right before execv, where
// the vector is the child's own copy.
char** Argv(std::vector<std::string>& args) {
    static std::vector<char*> argv;
    argv.clear();
    // By convention the first argument is the program's own name. The cast is needed because execv
    // takes pointers to non-const characters; it does not write through them.
    argv.push_back(const_cast<char*>(CORVANE_CLI));
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    return argv.data();
}

// The environment of a terminal session without any display.
void LeaveNoDisplay() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
}

// Gives each test a scratch folder of its own and ways to run the program in it. The program is
// started with that folder as its working directory, so its arguments are bare file names, while
// the test's own file access goes through Path.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // An array, not a pointer to a literal, because mkdtemp writes the final name over the six
        // X in place.
        char pattern[] = "/tmp/corvane_cli_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        // This file ends in a line feed and "new" does not, so the tests cover both ways of
        // storing a phrase: one final line feed is not part of it.
        WriteBytes(Path("pass"), "pass phrase\n");
        WriteBytes(Path("new"), "new phrase");
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // The file enciphered as strong.crp and legacy.crp, with the pass phrase in "new".
    void EncipherBothWays(const std::string& from) {
        // The strong copy gets the cheapest settings because every later read of it has to derive
        // the key again. The legacy form takes no such settings; giving both is wrong usage.
        ASSERT_EQ(Invoke({"convert", from, "strong.crp", "--new-passphrase-file", "new", kCheap,
                          kCheapMemory})
                      .status,
                  0);
        ASSERT_EQ(
            Invoke({"convert", from, "legacy.crp", "--new-passphrase-file", "new", "--legacy"})
                .status,
            0);
    }

    // Runs the program in the scratch folder, with `input` as its standard input and without
    // a terminal.
    Outcome Invoke(std::vector<std::string> args, const std::string& input = {}) {
        // Input and output pass through files, not pipes, so neither process can block on a full
        // pipe and the parent may simply wait for the end.
        WriteBytes(Path(".in"), input);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid(); // no controlling terminal
            // The child leaves through _exit, which skips the exit handlers and buffered output it
            // inherited from the test program.
            if (::chdir(dir.c_str()) != 0) {
                ::_exit(126);
            }
            // Opened after the change of folder, so these plain names are the files that the
            // parent reaches through Path.
            const int in = ::open(".in", O_RDONLY);
            const int out = ::open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            // Done in the child, so the environment of the test program keeps its display
            // settings.
            LeaveNoDisplay();
            ::execv(CORVANE_CLI, Argv(args));
            ::_exit(127);
        }
        Outcome run;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The exit code is defined just for a normal exit, so a death by signal has to be told
        // apart first.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadBytes(Path(".out"));
        run.err = ReadBytes(Path(".err"));
        // Removed after each run, so that HiddenNames finds what the program left and not what
        // this method made.
        for (const char* name : {".in", ".out", ".err"}) {
            ::unlink(Path(name).c_str());
        }
        return run;
    }

    // Starts the program in the scratch folder without waiting for it; its output goes nowhere.
    pid_t Start(std::vector<std::string> args) {
        // The caller has to wait for the returned process. When this returns, the child may not
        // have reached execv yet, so an early kill can hit it before the program has begun.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            // Opened for reading and writing because the one descriptor stands in for standard
            // input and both outputs.
            const int null = ::open("/dev/null", O_RDWR);
            if (::chdir(dir.c_str()) != 0 || null < 0) {
                ::_exit(126);
            }
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            LeaveNoDisplay();
            ::execv(CORVANE_CLI, Argv(args));
            ::_exit(127);
        }
        return pid;
    }

    // A data file of about `bytes` in the writer's own form, so that converting it to plain
    // XML gives the same bytes again; its one page is named `version`.
    std::string WriterForm(const std::string& name, const std::string& version, std::size_t bytes) {
        // The text built here is just raw material: the program converts it into `name`, and the
        // bytes returned are those the program wrote.
        std::string text =
            "<?xml version=\"1.0\"?>\n<CorvaneData>\n  <Page name=\"" + version + "\" info=\"\">\n";
        // Records are added until the size is reached, so the text ends up slightly longer than
        // asked. The product gives each record a password of its own: record 2 of version A gets
        // A-15838.
        for (int i = 0; text.size() < bytes; ++i) {
            text += "    <Item description=\"Record " + std::to_string(i) +
                    "\" user=\"user\" password=\"" + version + "-" + std::to_string(i * 7919) +
                    "\" memo=\"a memo of some length to fill the file\"/>\n";
        }
        text += "  </Page>\n</CorvaneData>\n";
        WriteBytes(Path(".raw.xml"), text);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns a string.
        EXPECT_EQ(Invoke({"convert", ".raw.xml", name}).status, 0);
        ::unlink(Path(".raw.xml").c_str());
        return ReadBytes(Path(name));
    }

    // The hidden names in the scratch folder other than the test's own.
    std::vector<std::string> HiddenNames() const {
        // The names come in whatever order the folder yields them, so callers look at the count or
        // at emptiness, not at positions.
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* entry = ::readdir(d)) {
                const std::string name = entry->d_name;
                if (name[0] == '.' && name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            ::closedir(d);
        }
        return names;
    }

    // An absolute path without a final slash, empty until SetUp has run.
    std::string dir;
};

// Two pages with three records, the numbers the check tests expect. The text is already in the
// writer's form, so a trip through an encrypted file must give back these very bytes. The second
// record has no description, user or dates and holds a line break and a raw escape byte, which the
// list test needs.
constexpr char kTwoPages[] =
    "<?xml version=\"1.0\"?>\n"
    "<CorvaneData>\n"
    "  <Page name=\"Mail\" info=\"Web accounts\">\n"
    "    <Style Application=\"/usr/bin/mailer\">\n"
    "      <ColumnStyle>\n"
    "        <Column name=\"user\" order=\"3\" disp=\"TRUE\"/>\n"
    "      </ColumnStyle>\n"
    "    </Style>\n"
    "    <Item description=\"Mail box\" user=\"alice\" password=\"s3cret\" "
    "last_update=\"2006/01/31\" expiry_date=\"2006/07/31\"/>\n"
    // A line break in a value as the writer puts it, so that what goes through the tree
    // comes out byte for byte.
    "    <Item memo=\"two&#10;lines\" password=\"\x1b[31mred\"/>\n"
    "  </Page>\n"
    "  <Page name=\"Bank\" info=\"\">\n"
    "    <Item description=\"Card\" password=\"1234\"/>\n"
    "  </Page>\n"
    "  <DocumentLockState LockState=\"Hide\"/>\n"
    "</CorvaneData>\n";

TEST_F(Cli, WrongUsageExitsWithTwoAndTheUsage) {
    // Besides missing and surplus arguments these are options on a command or target they do not
    // fit, repeated options, and two phrases that would both have to come from standard input. The
    // numbers lie outside their ranges: one pass and 8192 KiB are accepted elsewhere, so 0 and
    // 8191 sit right below the limits, and 4194305 KiB is one above 4 GiB.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"show", "a.xml"},
        {"check"},
        {"check", "a.xml", "b.xml"},
        {"convert", "a.xml"},
        {"check", "a.xml", "--passphrase", "secret"},
        {"check", "a.xml", "--show-passwords"},
        {"list", "a.xml", "--show-passwords=yes"},
        {"cat", "a.crp", "--generations", "4"},
        {"convert", "a.xml", "b.xml", "--generations", "3"},
        {"convert", "a.xml", "b.xml", "--generations=10"},
        {"convert", "a.xml", "b.xml", "--generations", "four"},
        {"convert", "a.xml", "b.xml", "--backup-dir"},
        {"convert", "a.xml", "b.xml", "--backup-dir="},
        {"convert", "a.crp", "b.crp", "--passphrase-file", "-", "--new-passphrase-file", "-"},
        {"check", "a.xml", "--passphrase-file", "pass", "--passphrase-file", "pass"},
        {"info"},
        {"info", "a.xml", "--passphrase-file", "pass"},
        {"check", "a.xml", "--legacy"},
        {"convert", "a.xml", "b.xml", "--legacy"},
        {"convert", "a.xml", "b.crp", "--legacy=yes"},
        {"convert", "a.xml", "b.xml", "--kdf-memory", "8192"},
        {"convert", "a.xml", "b.crp", "--legacy", "--kdf-passes", "2"},
        {"convert", "a.xml", "b.crp", "--kdf-passes", "0"},
        {"convert", "a.xml", "b.crp", "--kdf-passes=65"},
        {"convert", "a.xml", "b.crp", "--kdf-memory", "8191"},
        {"convert", "a.xml", "b.crp", "--kdf-memory=4194305"},
    };
    // The XML source exists and is valid, so a status of 2 for it comes from the command line and
    // not from reading the file.
    WriteBytes(Path("a.xml"), kTwoPages);
    for (const auto& args : cases) {
        const Outcome run = Invoke(args);
        std::string line;
        // Joins the arguments for the failure messages, since the cases have no names.
        for (const auto& arg : args) {
            line += arg + " ";
        }
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_NE(run.err.find("Usage:\n  corvane-cli cat FILE"), std::string::npos) << line;
        EXPECT_EQ(run.out, "") << line;
    }
    // Usage that was asked for is a success and goes to standard output, while after a mistake it
    // goes to standard error.
    const Outcome help = Invoke({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // asks whether the text begins with the word.
    EXPECT_EQ(help.out.rfind("Usage:\n", 0), 0u);
}

TEST_F(Cli, CheckCountsPagesAndRecordsOrSaysWhyTheFileIsUnusable) {
    WriteBytes(Path("a.xml"), kTwoPages);
    Outcome run = Invoke({"check", "a.xml"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "ok: 2 pages, 3 records\n");
    EXPECT_EQ(run.err, "");

    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    // The reasons are compared whole. Position 8 in the first one is the quotation mark: two
    // blanks, the bracket and the four letters of Page take up 1 to 7. One blank before the
    // declaration or a root name in other letter case is enough for a refusal, and ten bytes that
    // are not XML are taken for an encrypted file.
    const Case cases[] = {
        {"syntax.xml", "<?xml version=\"1.0\"?>\n<CorvaneData>\n  <Page\"/>\n</CorvaneData>\n",
         "In <Stream> (line 3 pos 8): Expected letter, \"_\" or \":\" for name, found \"\"\""},
        {"blank.xml", " <?xml version=\"1.0\"?><CorvaneData/>", "blank.xml is not a data file"},
        {"root.xml", "<?xml version=\"1.0\"?><corvanedata/>", "root.xml is not a data file"},
        {"short.crp", "0123456789", "The pass phrase is wrong, or the file is damaged."},
    };
    for (const Case& c : cases) {
        WriteBytes(Path(c.name), c.bytes);
        // The phrase matters for the .crp case alone, which would otherwise have to ask on a
        // terminal that is not there; with the XML files the option is accepted and has no effect.
        run = Invoke({"check", c.name, "--passphrase-file", "pass"});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.reason + "\n") << c.name;
        EXPECT_EQ(run.out, "") << c.name;
    }
    run = Invoke({"check", "missing.xml"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot open file \"missing.xml\". No such file or directory\n");
    // XML text is plain whatever its name: no pass phrase is asked for.
    WriteBytes(Path("plain.crp"), kTwoPages);
    run = Invoke({"check", "plain.crp"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok: 2 pages, 3 records\n");
}

TEST_F(Cli, ConvertRoundTripsThroughTheEncryptedFormWithAnyPassPhraseSource) {
    WriteBytes(Path("a.xml"), kTwoPages);
    Outcome run =
        Invoke({"convert", "a.xml", "b.crp", "--new-passphrase-file", "new", kCheap, kCheapMemory});
    ASSERT_EQ(run.status, 0) << run.err;
    // A conversion that succeeds says nothing on either output, so anything here would be an
    // unexpected warning.
    EXPECT_EQ(run.out + run.err, "");
    struct stat st {};
    ASSERT_EQ(::stat(Path("b.crp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string cipher = ReadBytes(Path("b.crp"));
    // A page name stands in clear text in the source, so finding it here would mean that the
    // content was not enciphered.
    EXPECT_EQ(cipher.find("Mail"), std::string::npos);

    // "-" reads standard input; the whole content is the pass phrase.
    run = Invoke({"cat", "b.crp", "--passphrase-file", "-"}, "new phrase");
    EXPECT_EQ(run.status, 0) << run.err;
    // The yardstick for the rest of this test: the plain copy and the re-encrypted ones must all
    // give this same text.
    const std::string text = run.out;
    EXPECT_NE(text.find("<Page name=\"Bank\" info=\"\">"), std::string::npos) << text;
    run = Invoke({"cat", "b.crp", "--passphrase-file=-"}, "new phrase\n\n");
    EXPECT_EQ(run.status, 1) << "only one line feed is dropped";
    EXPECT_EQ(run.err, "The pass phrase is wrong, or the file is damaged.\n");

    // Back to plain: the text of the tree, as the application writes it.
    run = Invoke({"convert", "b.crp", "c.xml", "--passphrase-file", "new"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(Path("c.xml")), text);
    EXPECT_EQ(Invoke({"cat", "c.xml"}).out, text);

    // From encrypted to encrypted the pass phrase stays unless a new one is given.
    ASSERT_EQ(Invoke({"convert", "b.crp", "d.CRP", "--passphrase-file", "new"}).status, 0);
    // The upper-case extension selects the encrypted form too, so a phrase is needed. Without an
    // option or a terminal there is no way to get one, which counts as wrong usage and not as a
    // failed read.
    EXPECT_EQ(Invoke({"cat", "d.CRP"}, "").status, 2) << "no terminal to ask on";
    EXPECT_EQ(Invoke({"cat", "d.CRP", "--passphrase-file", "new"}).out, text);
    // The old phrase opens the source and the new one seals the target, so the two options have to
    // stay apart when both are given.
    ASSERT_EQ(Invoke({"convert", "d.CRP", "e.crp", "--passphrase-file", "new",
                      "--new-passphrase-file", "pass", kCheap, kCheapMemory})
                  .status,
              0);
    EXPECT_EQ(Invoke({"cat", "e.crp", "--passphrase-file", "pass"}).out, text);
}

TEST_F(Cli, CatWritesAPlainFileAsItIs) {
    // Ten bytes with a zero in the middle, hence the explicit length. The content is no data file
    // at all, and cat still passes it through, because it does not parse plain files.
    WriteBytes(Path("notes.txt"), std::string("any\0bytes\n", 10));
    const Outcome run = Invoke({"cat", "notes.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("any\0bytes\n", 10));
}

TEST_F(Cli, ConvertKeepsGenerationsOfTheTargetAndFailsCleanly) {
    WriteBytes(Path("a.xml"), kTwoPages);
    // Seven saves are one creation and six replacements, one more than the five generations kept
    // by default. A BK6 would therefore appear if the oldest copy were not dropped.
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(Invoke({"convert", "a.xml", "out.xml"}).status, 0);
    }
    for (const char* name : {"out.BK1", "out.BK5"}) {
        EXPECT_EQ(::access(Path(name).c_str(), F_OK), 0) << name;
    }
    EXPECT_NE(::access(Path("out.BK6").c_str(), F_OK), 0);
    ASSERT_EQ(::mkdir(Path("backups").c_str(), 0700), 0);
    // out.xml exists by now, so all eight saves replace a version. With 6 given, the copies run up
    // to BK7 and no further, so the option's number is not the highest suffix.
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(
            Invoke({"convert", "a.xml", "out.xml", "--generations", "6", "--backup-dir", "backups"})
                .status,
            0);
    }
    EXPECT_EQ(::access(Path("backups/out.BK7").c_str(), F_OK), 0);
    EXPECT_NE(::access(Path("backups/out.BK8").c_str(), F_OK), 0);

    // A target that cannot be created: no work file, nothing else written.
    ASSERT_EQ(::mkdir(Path("folder.xml").c_str(), 0700), 0);
    // A folder already has the target's name, which no save can replace with a file.
    Outcome run = Invoke({"convert", "a.xml", "folder.xml"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot create file \"folder.xml\". Is a directory\n");
    EXPECT_NE(::access(Path("WORKFILE.xml").c_str(), F_OK), 0);
    // A source that is not a data file writes nothing.
    WriteBytes(Path("other.xml"), "<?xml version=\"1.0\"?><Other/>");
    // The source is read and judged before the target is touched, so the failure leaves no new.xml
    // behind.
    run = Invoke({"convert", "other.xml", "new.xml"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "other.xml is not a data file\n");
    EXPECT_NE(::access(Path("new.xml").c_str(), F_OK), 0);
}

TEST_F(Cli, ConvertWritesTheStrongEnvelopeUnlessToldAndInfoTellsTheForm) {
    WriteBytes(Path("a.xml"), kTwoPages);
    struct Case {
        // These options are appended to a fixed convert command; `form` is the line that info must
        // then print.
        std::vector<std::string> options;
        std::string form;
    };
    const Case cases[] = {
        {{kCheap, kCheapMemory}, "format 2.0 (Argon2id t=1 m=8192 KiB p=1, XChaCha20-Poly1305)"},
        {{"--kdf-passes", "2", "--kdf-memory", "9000"},
         "format 2.0 (Argon2id t=2 m=9000 KiB p=1, XChaCha20-Poly1305)"},
        {{"--legacy"}, "legacy encrypted (SHA-256 key, Blowfish-CBC)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert", "a.xml", "b.crp", "--new-passphrase-file",
                                         "new"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(Invoke(args).status, 0) << c.form;
        // No phrase is given here: the form and the key settings stand unencrypted in the file, so
        // info can tell them without opening it.
        const Outcome info = Invoke({"info", "b.crp"});
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.out, c.form + "\n");
        // Equal to the source byte for byte, because kTwoPages is already written as the program
        // writes it.
        EXPECT_EQ(Invoke({"cat", "b.crp", "--passphrase-file", "new"}).out, kTwoPages) << c.form;
        ::unlink(Path("b.crp").c_str());
    }
    EXPECT_EQ(Invoke({"info", "a.xml"}).out, "plain xml\n");

    // The same pass phrase and no new settings: the same salt and settings, a new nonce.
    ASSERT_EQ(
        Invoke({"convert", "a.xml", "b.crp", "--new-passphrase-file", "new", kCheap, kCheapMemory})
            .status,
        0);
    ASSERT_EQ(Invoke({"convert", "b.crp", "c.crp", "--passphrase-file", "new"}).status, 0);
    // The first 36 bytes are 8 of mark and version, three settings of 4 bytes and 16 of salt; the
    // next 24 are the nonce. With the same phrase, salt and settings the key is the same too, and
    // XChaCha20-Poly1305 loses its protection when a nonce is used twice under one key.
    const std::string b = ReadBytes(Path("b.crp")), c = ReadBytes(Path("c.crp"));
    EXPECT_EQ(b.substr(0, 36), c.substr(0, 36));
    EXPECT_NE(b.substr(36, 24), c.substr(36, 24));
    // Read by its content whatever its name, as a restored backup would be.
    ASSERT_EQ(::rename(Path("c.crp").c_str(), Path("c.BK1").c_str()), 0);
    const Outcome run = Invoke({"check", "c.BK1", "--passphrase-file", "new"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok: 2 pages, 3 records\n");
}

TEST_F(Cli, InfoReadsOnlyTheHeaderAndSaysWhatItRefuses) {
    // A header as the defaults give it; nothing after it is needed to tell the form.
    std::string header("CVX\r\n\x1a\x02\x00", 8);
    // Writes a number with its lowest byte first, as the header stores it: 262144 is 0x40000 and
    // becomes 00 00 04 00.
    const auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    // Passes, memory and lanes in this order, then 40 filler bytes in the place of salt and nonce.
    // With the 8 bytes before them the header is 60 bytes long.
    header += le32(3) + le32(262144) + le32(1) + std::string(40, '\x5a');
    // Sixteen more filler bytes follow the header. They authenticate nothing, so the success below
    // shows that info does not try to verify the file.
    WriteBytes(Path("defaults.crp"), header + std::string(16, 't'));
    Outcome run = Invoke({"info", "defaults.crp"});
    EXPECT_EQ(run.out, "format 2.0 (Argon2id t=3 m=262144 KiB p=1, XChaCha20-Poly1305)\n");
    EXPECT_EQ(run.status, 0);

    std::string huge = header;
    // Offset 12 is the memory setting, after 8 bytes of mark and version and 4 bytes of passes.
    huge.replace(12, 4, le32(0xFFFFFFFF)); // 4 TiB
    WriteBytes(Path("huge.crp"), huge + std::string(16, 't'));
    std::string newer = header;
    // Byte 6 is the major version, which turns format 2.0 into 3.0.
    newer[6] = 3;
    WriteBytes(Path("newer.crp"), newer);
    WriteBytes(Path("tiny.crp"), "0123456789");
    // The reasons are compared as beginnings, so the file name and system message after "Cannot
    // open file" need not be repeated.
    const std::pair<const char*, std::string> refused[] = {
        {"huge.crp", "The file asks for key settings outside what Corvane accepts"},
        {"newer.crp", "The file was made by a newer version of Corvane (format 3.0)"},
        {"tiny.crp", "not a data file"},
        {"missing.crp", "Cannot open file"},
    };
    for (const auto& [name, reason] : refused) {
        run = Invoke({"info", name});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err.rfind(reason, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "") << name;
    }
    // The 4 TiB header is refused by every reader before any derivation is tried.
    run = Invoke({"check", "huge.crp", "--passphrase-file", "pass"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("The file asks for key settings outside", 0), 0u) << run.err;
}

TEST_F(Cli, AWrongPassPhraseOrADamagedFileFailsTheSameWayAndWritesNothing) {
    WriteBytes(Path("a.xml"), kTwoPages);
    EncipherBothWays("a.xml");
    std::string damaged = ReadBytes(Path("strong.crp"));
    // One flipped bit near the end. The phrase for this file is the right one, so nothing but the
    // check of the content itself can notice the change.
    damaged[damaged.size() - 20] ^= 1;
    WriteBytes(Path("damaged.crp"), damaged);
    // The first two are opened with a phrase they were not made with, the damaged one with its
    // own.
    const std::pair<const char*, const char*> files[] = {
        {"strong.crp", "pass"}, {"legacy.crp", "pass"}, {"damaged.crp", "new"}};
    for (const auto& [name, passFile] : files) {
        for (const char* command : {"cat", "check", "list"}) {
            const Outcome run = Invoke({command, name, "--passphrase-file", passFile});
            EXPECT_EQ(run.status, 1) << command << " " << name;
            EXPECT_EQ(run.err, "The pass phrase is wrong, or the file is damaged.\n") << name;
            // Nothing may be printed before the refusal, not even by cat on the damaged file,
            // where the phrase is right and a decrypted beginning would be at hand.
            EXPECT_EQ(run.out, "") << command << " " << name;
        }
        // The target differs from the source in form and is new, so any trace of it would come
        // from this failed run.
        const Outcome run =
            Invoke({"convert", name, "out.crp", "--passphrase-file", passFile, "--legacy"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err, "The pass phrase is wrong, or the file is damaged.\n") << name;
        EXPECT_NE(::access(Path("out.crp").c_str(), F_OK), 0) << name;
    }
    // The counterpart: the right phrase opens both files, so the refusals above were due to the
    // phrase and not to how the files were made.
    for (const char* name : {"strong.crp", "legacy.crp"}) {
        EXPECT_EQ(Invoke({"cat", name, "--passphrase-file", "new"}).out, kTwoPages) << name;
    }
}

TEST_F(Cli, CatStreamsATextOfManyPiecesFromEitherEnvelopeAndTellsAFullOutput) {
    // Long enough for many of the pieces a file is read in, with a last one cut short.
    std::string text = "<?xml version=\"1.0\"?>\n<CorvaneData>\n";
    // Every page is written in the writer's own form, so that the encrypted copies, which go
    // through the parsed tree, still compare equal to this text.
    for (int i = 0; text.size() < 300000; ++i) {
        text += "  <Page name=\"p" + std::to_string(i) + "\"/>\n";
    }
    text += "</CorvaneData>\n";
    WriteBytes(Path("big.xml"), text);
    EncipherBothWays("big.xml");
    for (const char* name : {"big.xml", "strong.crp", "legacy.crp"}) {
        const Outcome run = Invoke({"cat", name, "--passphrase-file", "new"});
        EXPECT_EQ(run.status, 0) << name << run.err;
        // A plain truth test, because EXPECT_EQ would print some 300000 bytes twice on failure.
        EXPECT_TRUE(run.out == text) << name;
        // Standard output that takes nothing.
        const pid_t pid = ::fork();
        // Forked by hand, since Invoke sends standard output to a file and this case needs a
        // device that refuses it.
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0) {
                ::_exit(126);
            }
            // Opening this device succeeds and writing to it fails, so the error can surface as
            // late as the last flush. A program that ignored it would report success for lost
            // output.
            const int full = ::open("/dev/full", O_WRONLY);
            const int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(full, 1);
            ::dup2(err, 2);
            LeaveNoDisplay();
            std::vector<std::string> args = {"cat", name, "--passphrase-file", "new"};
            ::execv(CORVANE_CLI, Argv(args));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An output that cannot be written is an ordinary failure with status 1, and the message
        // must reach standard error even so.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << name;
        EXPECT_EQ(ReadBytes(Path(".err")), "cannot write to standard output\n") << name;
    }
}

// The tests' own writer and reader of the strong envelope, made from its layout table alone.
int Peer(const std::string& dir, const std::string& arguments) {
    // The two macros are string literals that the compiler joins with the text around them. Paths
    // are quoted for the shell, while `arguments` is passed as it is, so that its redirections
    // work and take place in the scratch folder.
    const std::string command =
        "cd '" + dir + "' && '" CORVANE_PYTHON "' '" CORVANE_FORMAT2_PEER "' " + arguments;
    // This is the raw status from system, not an exit code, so callers should compare it with 0
    // and nothing else.
    return std::system(command.c_str());
}

TEST_F(Cli, FilesOfAnIndependentImplementationOpenAndItOpensOurs) {
    WriteBytes(Path("a.xml"), kTwoPages);
    // The same text as in "new": what the peer seals with this file, the program must open with
    // that one.
    WriteBytes(Path("phrase"), "new phrase");
    // The numbers after the phrase file are passes and memory in KiB; the second file uses other
    // values, which info has to read back below.
    ASSERT_EQ(Peer(dir, "seal phrase 1 8192 < a.xml > peer.crp"), 0);
    ASSERT_EQ(Peer(dir, "seal phrase 2 8200 < a.xml > peer.BK1"), 0);
    Outcome run = Invoke({"check", "peer.crp", "--passphrase-file", "new"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ok: 2 pages, 3 records\n");
    EXPECT_EQ(Invoke({"cat", "peer.BK1", "--passphrase-file", "new"}).out, kTwoPages);
    EXPECT_EQ(Invoke({"info", "peer.BK1"}).out,
              "format 2.0 (Argon2id t=2 m=8200 KiB p=1, XChaCha20-Poly1305)\n");

    ASSERT_EQ(Invoke({"convert", "peer.crp", "ours.crp", "--passphrase-file", "new",
                      "--new-passphrase-file", "pass", kCheap, kCheapMemory})
                  .status,
              0);
    // Without a line feed, unlike "pass": the program drops that final byte before it uses the
    // phrase, so the key comes from these eleven characters.
    WriteBytes(Path("pass phrase"), "pass phrase");
    ASSERT_EQ(Peer(dir, "open 'pass phrase' < ours.crp > ours.xml"), 0);
    EXPECT_EQ(ReadBytes(Path("ours.xml")), Invoke({"cat", "a.xml"}).out);
    // The file "phrase" holds another phrase than the one ours.crp was sealed with. Without this
    // check a peer that accepts anything would pass the test.
    EXPECT_NE(Peer(dir, "open phrase < ours.crp > wrong.xml 2>/dev/null"), 0);
}

TEST_F(Cli, ListShowsTheFieldsAsReadWithPasswordsMaskedUnlessAsked) {
    WriteBytes(Path("a.xml"), kTwoPages);
    // Records without dates are listed with the current day, so the expected table has to be built
    // from it. The spacing below relies on the default format giving ten characters.
    const std::string today = DateToStr(Date());
    Outcome run = Invoke({"list", "a.xml"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A column is as wide as its widest cell or heading, with two blanks between columns. Missing
    // fields show four dashes and passwords eight, whatever their length: six characters and four
    // look the same here, so the mask gives no length away. The line break in the memo is shown as
    // a backslash and an n.
    const std::string expected =
        "Page: Mail\n"
        "Description: Web accounts\n"
        "Program: /usr/bin/mailer\n"
        "  Description  User   Password  URL   Serial Number  Memo        Last Update  Expiry "
        "Date\n"
        "  Mail box     alice  --------  ----  ----           ----        2006/01/31   2006/07/31\n"
        "  ----         ----   --------  ----  ----           two\\nlines  " +
        today + "   " + today +
        "\n"
        "\n"
        "Page: Bank\n"
        "Description: \n"
        "  Description  User  Password  URL   Serial Number  Memo  Last Update  Expiry Date\n"
        "  Card         ----  --------  ----  ----           ----  " +
        today + "   " + today + "\n";
    EXPECT_EQ(run.out, expected);
    run = Invoke({"list", "a.xml", "--show-passwords"});
    // With the passwords shown the column grows to 11 for the escaped one of the second record.
    // The six characters here are thus followed by seven blanks, and the search needs four of
    // them.
    EXPECT_NE(run.out.find("alice  s3cret    "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\\x1b[31mred"), std::string::npos) << "no escape reaches the terminal";
    // The raw byte must not appear anywhere, since a terminal would take it as the start of a
    // command and not as text.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

TEST_F(Cli, ListColumnsFollowTheWidthsTheTerminalShows) {
    // Under UTF-8: a wide character takes two columns, an escape as many as it has bytes, a
    // byte that does not decode one.
    WriteBytes(Path("w.xml"), "<?xml version=\"1.0\"?>\n<CorvaneData><Page name=\"W\">"
                              "<Item user=\"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\"/>"
                              "<Item user=\"\xc3\xa9\x01\"/>"
                              "<Item user=\"\xffz\"/>"
                              "</Page></CorvaneData>\n");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // The program inherits LC_ALL from this process. It is unset again before the first assertion,
    // so a failure cannot carry the setting into the tests that follow.
    const Outcome run = Invoke({"list", "w.xml"});
    ::unsetenv("LC_ALL");
    ASSERT_EQ(run.status, 0) << run.err;
    // Three wide characters make the column six wide, so the four letters of the heading get two
    // blanks of padding and two of gap.
    EXPECT_NE(run.out.find("  User    Password"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e  --------"), std::string::npos)
        << run.out;
    // One column for the letter and four for the escape make five, so one blank of padding comes
    // before the gap of two.
    EXPECT_NE(run.out.find("  \xc3\xa9\\x01   --------"), std::string::npos) << run.out;
    // The byte that does not decode and the letter take one column each, which leaves four blanks
    // of padding and two of gap.
    EXPECT_NE(run.out.find("  \xffz      --------"), std::string::npos) << run.out;
}

// The program on a terminal of its own; what the user types goes in, what it shows comes out.
class Terminal {
public:
    // forkpty makes the new terminal the child's standard input, both outputs and controlling
    // terminal, while the parent keeps the other end in master_. `args` is taken by value, so that
    // Argv can point into strings that belong to this call.
    explicit Terminal(const std::string& dir, std::vector<std::string> args) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) {
                ::_exit(126);
            }
            LeaveNoDisplay();
            ::execv(CORVANE_CLI, Argv(args));
            ::_exit(127);
        }
    }
    // Closing this end hangs up the terminal of a program that is still running. It does not
    // collect the process; that is what Wait is for.
    ~Terminal() {
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    // Reads until the text has appeared (or a few seconds have gone by).
    bool WaitFor(const std::string& text) {
        // The limit is looked at between reads, and each of those waits at most 200 ms, so the
        // call returns soon after the ten seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The search covers all that was shown since the start, so waiting a second time for the
        // same prompt would succeed at once on the old one.
        while (shown_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !ReadSome()) {
                return false;
            }
        }
        return true;
    }
    // Call this after WaitFor has seen the prompt: until the program has switched echo off, typed
    // text would be shown and the tests for its absence would fail. The text needs its line feed,
    // because a terminal in line mode hands over whole lines.
    void Type(const std::string& text) {
        ASSERT_EQ(::write(master_, text.data(), text.size()), ssize_t(text.size()));
    }
    // Reads up to the end first, so that the program cannot get stuck on a full terminal buffer,
    // and then returns its exit code, or -1 after a signal.
    int Wait() {
        while (ReadSome()) {
        }
        // ReadSome may have collected the process already; a second waitpid would then find no
        // such child.
        if (!reaped_) {
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    const std::string& Shown() const { return shown_; }

private:
    // True means that it is worth calling again, even if nothing was read this time; false means
    // that the program or its side of the terminal is gone.
    bool ReadSome() {
        pollfd p{master_, POLLIN, 0};
        // A timeout or an interrupted poll, not the end: the program may just be busy, for example
        // with deriving a key.
        if (::poll(&p, 1, 200) <= 0) {
            // Still running: keep waiting. Gone: keep its status for Wait.
            if (reaped_ || ::waitpid(pid_, &status_, WNOHANG) != 0) {
                // waitpid gives 0 while the child runs; with anything else there is nothing left
                // to wait for later.
                reaped_ = true;
                return false;
            }
            return true;
        }
        char buffer[256];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        // On Linux reading this end fails once the last user of the terminal has closed it, so an
        // error here is the ordinary end of the output.
        if (n <= 0) {
            return false;
        }
        shown_.append(buffer, std::size_t(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    // Holds a real status once reaped_ is set, and not before.
    int status_ = 0;
    bool reaped_ = false;
    // Prompts, output and echoed input of the whole session, which lets a test prove that a typed
    // phrase was not shown.
    std::string shown_;
};

TEST_F(Cli, PassPhrasesAreAskedOnTheTerminalWithoutEcho) {
    WriteBytes(Path("a.xml"), kTwoPages);
    {
        Terminal t(dir, {"convert", "a.xml", "b.crp", kCheap, kCheapMemory});
        ASSERT_TRUE(t.WaitFor("New pass phrase for b.crp: ")) << t.Shown();
        t.Type("typed secret\n");
        ASSERT_TRUE(t.WaitFor("Repeat the pass phrase: ")) << t.Shown();
        t.Type("typed secret\n");
        EXPECT_EQ(t.Wait(), 0) << t.Shown();
        // The terminal's echo would be part of the shown text, so its absence proves that echo was
        // off at both prompts.
        EXPECT_EQ(t.Shown().find("typed secret"), std::string::npos) << t.Shown();
    }
    {
        // Opens the file made in the block before, which shows that the typed line feed did not
        // become part of the phrase.
        Terminal t(dir, {"check", "b.crp"});
        ASSERT_TRUE(t.WaitFor("Pass phrase for b.crp: ")) << t.Shown();
        t.Type("typed secret\n");
        EXPECT_EQ(t.Wait(), 0);
        EXPECT_NE(t.Shown().find("ok: 2 pages, 3 records"), std::string::npos) << t.Shown();
        EXPECT_EQ(t.Shown().find("typed secret"), std::string::npos) << t.Shown();
    }
    {
        Terminal t(dir, {"convert", "a.xml", "c.crp", kCheap, kCheapMemory});
        ASSERT_TRUE(t.WaitFor("New pass phrase for c.crp: "));
        t.Type("one\n");
        ASSERT_TRUE(t.WaitFor("Repeat the pass phrase: "));
        t.Type("two\n");
        // A mismatch is a failure with status 1 and not wrong usage, and no target may exist after
        // it.
        EXPECT_EQ(t.Wait(), 1);
        EXPECT_NE(t.Shown().find("the pass phrases do not match"), std::string::npos);
        EXPECT_NE(::access(Path("c.crp").c_str(), F_OK), 0);
    }
}

// Saves killed at any moment while they overwrite a file of a few megabytes: afterwards the
// target and every generation hold one whole version, the work files of at most the last
// killed save are there, and the next save that runs to its end leaves none.
TEST_F(Cli, ConvertKilledAtAnyMomentLosesNothingAndLeavesNoWorkFile) {
    const std::string a = WriterForm("a.xml", "A", 2 << 20);
    const std::string b = WriterForm("b.xml", "B", 2 << 20);
    // With equal texts the check for a whole version could not fail on a mixture of the two.
    ASSERT_NE(a, b);
    // How long one save takes here, so that the kills fall all over it.
    const auto start = std::chrono::steady_clock::now();
    // This timed save also creates out.xml, so from the first kill on there is a data file that
    // must not get lost.
    ASSERT_EQ(Invoke({"convert", "a.xml", "out.xml"}).status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    // The fixed seed repeats the same sequence of draws, though the moments still scale with the
    // time measured on this machine.
    std::mt19937 random(20061);
    // Reaches a quarter past the measured time: if a save took 40 ms, the kills fall between 0 and
    // 50 ms, so that the last steps of a save are hit as well.
    std::uniform_int_distribution<long> moment(0, took.count() * 5 / 4);
    // A few hundred rounds where saves are quick, a few seconds where they are not.
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int completed = 0;
    int round = 0;
    // At least 60 rounds are run even when the four seconds are over, and at most 300 however
    // quick they are.
    for (; round < 300 && (round < 60 || std::chrono::steady_clock::now() < budget); ++round) {
        // The source alternates, so that a file pieced together from the old and the new version
        // would match neither text.
        const pid_t pid = Start({"convert", round % 2 == 0 ? "b.xml" : "a.xml", "out.xml"});
        ::usleep(useconds_t(moment(random)));
        ::kill(pid, SIGKILL);
        // The child has not been collected before this point, so the kill above could not hit a
        // stranger that was given the same process id, even if the save had already ended.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Counts the runs that ended by themselves before the signal reached them.
        completed += WIFEXITED(status) ? 1 : 0;
        for (const char* name :
             {"out.xml", "out.BK1", "out.BK2", "out.BK3", "out.BK4", "out.BK5"}) {
            // Empty when the file does not exist, which is allowed for a generation and not for
            // the data file.
            const std::string bytes = ReadBytes(Path(name));
            const bool whole = bytes == a || bytes == b;
            // Generations come into being as the rounds go; the data file is always there.
            ASSERT_TRUE(whole || (bytes.empty() && std::string(name) != "out.xml"))
                << "round " << round << ": " << name << " holds " << bytes.size() << " bytes";
        }
        // A lock file and the new, the old and the oldest file of one save at most.
        ASSERT_LE(HiddenNames().size(), 4u) << "round " << round;
    }
    // A save left alone has to clear away what the killed ones left, besides doing its own work.
    ASSERT_EQ(Invoke({"convert", "b.xml", "out.xml"}).status, 0);
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(Path("out.xml")), b);
    // If all runs had ended before their kill, the checks above would have proved nothing about
    // interrupted saves.
    EXPECT_LT(completed, round) << "some saves were killed";
}

// Two saves of one file at once: one waits for the other, so both versions are kept, one as
// the file and one as its first generation, and the version before them as the second.
TEST_F(Cli, TwoConvertsOntoOneFileAtOnceKeepBothVersions) {
    // Files of 1 MiB make a save long enough for the two processes to overlap.
    const std::string a = WriterForm("a.xml", "A", 1 << 20);
    const std::string b = WriterForm("b.xml", "B", 1 << 20);
    const std::string c = WriterForm("out.xml", "C", 1 << 20);
    // What out.xml held before the round; two saves later it must have moved down to the second
    // generation.
    std::string previous = c;
    for (int round = 0; round < 8; ++round) {
        // Both are started before either is waited for. Which one gets to save first is left open,
        // and the checks below accept both orders.
        const pid_t first = Start({"convert", "a.xml", "out.xml"});
        const pid_t second = Start({"convert", "b.xml", "out.xml"});
        for (const pid_t pid : {first, second}) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // Waiting for the other save must not turn into a failure: both have to report
            // success.
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        const std::string now = ReadBytes(Path("out.xml"));
        // A multiset compares the two files without regard to which save came last. If one save
        // had overlooked the other, one of the two versions would be missing here.
        const std::multiset<std::string> kept = {now, ReadBytes(Path("out.BK1"))};
        // The inner parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_TRUE((kept == std::multiset<std::string>{a, b})) << "round " << round;
        EXPECT_TRUE(ReadBytes(Path("out.BK2")) == previous) << "round " << round;
        previous = now;
    }
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
}

TEST_F(Cli, ConvertWarnsWhenNoBackupCanBeMadeAndStillSaves) {
    WriteBytes(Path("a.xml"), kTwoPages);
    ASSERT_EQ(Invoke({"convert", "a.xml", "out.xml"}).status, 0);
    // The missing folder costs the backup and not the save: the status stays 0 and the trouble is
    // told on standard error alone.
    const Outcome run = Invoke({"convert", "a.xml", "out.xml", "--backup-dir", "missing"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "warning: \"out.xml\" was saved, but no backup of its previous version "
                       "could be made: the backup folder \"missing\" is not there.\n");
    const Outcome pipe = [&] {
        // Opening a named pipe for writing blocks until somebody reads from it, so a program that
        // tried would hang the test here. The check is an EXPECT because the lambda returns a
        // value.
        EXPECT_EQ(::mkfifo(Path("pipe.xml").c_str(), 0600), 0);
        return Invoke({"convert", "a.xml", "pipe.xml"});
    }();
    EXPECT_EQ(pipe.status, 1) << "refused at once, never opened for writing";
    EXPECT_EQ(pipe.err, "Cannot save to \"pipe.xml\": it is a named pipe, not a regular file.\n");
}

TEST_F(Cli, FindShowsTheMatchingRecordsLikeListInAnyLetterCase) {
    // One record matches in its description, one in its memo and one in its password alone, and
    // the second page has no match, so each rule of the search has a record that would reveal its
    // absence.
    WriteBytes(Path("a.xml"),
               "<?xml version=\"1.0\"?>\n<CorvaneData>\n"
               "  <Page name=\"Web\" info=\"\">\n"
               "    <Item description=\"ÄRZTE Kammer\" user=\"bob\" password=\"aerzte\"/>\n"
               "    <Item description=\"Forum\" memo=\"Für Ärzte\" password=\"x\"/>\n"
               "    <Item description=\"Shop\" password=\"ärzte\"/>\n"
               "  </Page>\n"
               "  <Page name=\"Bank\" info=\"\">\n"
               "    <Item description=\"Card\"/>\n"
               "  </Page>\n"
               "</CorvaneData>\n");
    Outcome run = Invoke({"find", "a.xml", "ärzte"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Page: Web\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("ÄRZTE Kammer  bob   --------"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Für Ärzte"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Shop"), std::string::npos) << "the password is not searched";
    EXPECT_EQ(run.out.find("Bank"), std::string::npos) << "pages without a match are left out";
    run = Invoke({"find", "a.xml", "KAMMER", "--show-passwords"});
    // The option uncovers the password in the result, although the password itself is not
    // searched.
    EXPECT_NE(run.out.find("bob   aerzte"), std::string::npos) << run.out;
    run = Invoke({"find", "a.xml", "nowhere"});
    // Finding nothing is no error. The note goes to standard error, so a script that reads the
    // output simply gets no lines.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("No record holds \"nowhere\""), std::string::npos);
    EXPECT_EQ(Invoke({"find", "a.xml"}).status, 2);
}

TEST_F(Cli, AuditListsFindingsWithoutShowingAPassword) {
    // Forum and Mail share a strong password, Shop has a weak one and a date long past, and Wifi
    // has none. The dates far ahead keep the other records out of the expired group.
    WriteBytes(Path("a.xml"), "<?xml version=\"1.0\"?>\n<CorvaneData>\n"
                              "  <Page name=\"Web\" info=\"\">\n"
                              "    <Item description=\"Forum\" password=\"x7#Qp9!vR2&amp;mK4$z\" "
                              "expiry_date=\"2099/01/01\"/>\n"
                              "    <Item description=\"Mail\" password=\"x7#Qp9!vR2&amp;mK4$z\" "
                              "expiry_date=\"2099/01/01\"/>\n"
                              "    <Item description=\"Shop\" password=\"Shadow2024\" "
                              "expiry_date=\"2001/02/03\"/>\n"
                              "    <Item description=\"Wifi\" expiry_date=\"2099/01/01\"/>\n"
                              "  </Page>\n"
                              "</CorvaneData>\n");
    Outcome run = Invoke({"audit", "a.xml"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The findings are ordered by kind and not by record, so Shop appears twice, as weak and as
    // expired.
    EXPECT_EQ(run.out, "Reused (group 1): Web: Forum\n"
                       "Reused (group 1): Web: Mail\n"
                       "Weak: Web: Shop\n"
                       "No password: Web: Wifi\n"
                       "Expired: Web: Shop (2001/02/03)\n");
    // These are the first characters of the shared password: the group number has to tell that it
    // is reused, without showing it.
    EXPECT_EQ(run.out.find("x7#"), std::string::npos);
    // The same password used once is not reused, and the record has its expiry check switched off,
    // so nothing is left to report. The count of one also tests the singular.
    WriteBytes(Path("b.xml"), "<?xml version=\"1.0\"?>\n<CorvaneData><Page name=\"P\">"
                              "<Item password=\"x7#Qp9!vR2&amp;mK4$z\" ExpireCheck=\"FALSE\"/>"
                              "</Page></CorvaneData>\n");
    run = Invoke({"audit", "b.xml"});
    EXPECT_EQ(run.out, "No reused, weak, empty or expired passwords in 1 record\n");
}

TEST_F(Cli, GeneratePrintsTheAskedNumberOfPasswordsOrRefusesTheRecipe) {
    Outcome run = Invoke({"generate", "--count", "50", "--length", "12", "--no-symbols"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        ASSERT_EQ(line.size(), 12u) << line;
        for (char c : line) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can have.
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << line;
            // Characters that are easily confused are left out unless --allow-look-alikes is
            // given.
            ASSERT_EQ(std::string("0Oo1lI").find(c), std::string::npos) << line;
        }
    }
    EXPECT_EQ(n, 50);
    run = Invoke({"generate", "--words", "4"});
    ASSERT_EQ(run.status, 0);
    // Four words need three hyphens between them; more are accepted.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '-') >= 3, true) << run.out;
    // With the other three classes switched off, digits remain, and a single class is still a
    // valid recipe.
    run = Invoke({"generate", "--allow-look-alikes", "--no-upper", "--no-lower", "--no-symbols",
                  "--length", "128"});
    ASSERT_EQ(run.status, 0);
    // 128 characters and the line feed.
    EXPECT_EQ(run.out.size(), 129u);
    // Too short, a value missing, too few words, a count of zero, no characters left to choose
    // from, and an argument that generate does not take.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"generate", "--length", "7"},
             {"generate", "--length"},
             {"generate", "--words", "2"},
             {"generate", "--count", "0"},
             {"generate", "--no-upper", "--no-lower", "--no-digits", "--no-symbols"},
             {"generate", "extra"}}) {
        run = Invoke(bad);
        // The last argument is enough to tell the cases apart in a message.
        EXPECT_EQ(run.status, 2) << bad.back();
        EXPECT_EQ(run.out, "") << bad.back();
        EXPECT_NE(run.err.find("Usage:"), std::string::npos) << bad.back();
    }
}

} // namespace

namespace {

// A line of /proc/PID/limits: "Max core file size  0  0  bytes".
std::string CoreLimit(pid_t pid) {
    // Read from the kernel's view of the other process. If the process or the line is not there,
    // the result is "(none)", which a caller that polls simply treats as not yet.
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max core file size", 0) == 0) {
            // "Max core file size" is 18 characters long, so the soft and the hard limit come
            // next. They are kept as text because a limit can also read "unlimited".
            std::istringstream fields(line.substr(18));
            std::string soft;
            std::string hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    }
    return "(none)";
}

TEST_F(Cli, WritesNoCoreFileWhileItHoldsAPassPhrase) {
    WriteBytes(Path("a.xml"), kTwoPages);
    ASSERT_EQ(Invoke({"convert", "a.xml", "b.crp", "--new-passphrase-file", "new"}).status, 0);
    // Started with core files allowed, so that only the program itself can forbid them.
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    // An ordinary process cannot raise a hard limit of zero, so the program would start with core
    // files forbidden and the test could not tell who did it.
    if (core.rlim_max == 0) {
        GTEST_SKIP() << "core files are forbidden here already";
    }
    // It waits for the pass phrase on a pipe that this test holds.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Raises the soft limit as far as allowed, so that zero is not simply inherited.
        core.rlim_cur = core.rlim_max;
        ::setrlimit(RLIMIT_CORE, &core);
        ::close(pipeFds[1]);
        ::dup2(pipeFds[0], 0);
        // The child closed its copy of the write end above; while it held one, its own standard
        // input would not come to an end.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        LeaveNoDisplay();
        std::vector<std::string> args{"check", "b.crp", "--passphrase-file", "-"};
        ::execv(CORVANE_CLI, Argv(args));
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    std::string limit;
    // Polls for up to two seconds, 200 times 10 ms, because the program needs a moment to start
    // and set its limits. The value seen last is kept for the message below.
    for (int i = 0; i < 200 && (limit = CoreLimit(pid)) != "0 0"; ++i) {
        ::usleep(10 * 1000);
    }
    // Both limits have to be zero: with the hard one gone too, an ordinary process cannot allow
    // core files again.
    EXPECT_EQ(limit, "0 0");
    // Sent after the limits were seen, so they were in place before the phrase entered the
    // process. Closing the pipe then ends the input, which the program needs since it reads the
    // whole of it.
    ASSERT_EQ(::write(pipeFds[1], "new phrase", 10), 10);
    ::close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A normal exit shows that the program was alive and waiting for the phrase all along, and
    // that it works under these limits.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
