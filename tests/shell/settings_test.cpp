/*
 * Checks how settings travel between memory and an INI-style text file, from the single line up to
 * the whole file. The lower tests use TTextIniFile alone: it parses on construction, answers and
 * changes in memory, and writes on Save or on destruction if modified. The SettingsTest cases go
 * through ReadSettingsFile and WriteSettingsFile, which carry a SettingsValues and a RecentFiles
 * list over that format. The last ones check which folder the file goes to and fail the operations
 * of a save one by one. Every test works in a scratch folder of its own, so none depends on
 * another.
 */
#include "document_core/recent.h"
#include "os/files.h"
#include "scratch.h"
#include "shell/settings.h"
#include "shell/textinis.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The section the security options add, with their defaults.
constexpr const char* kSecurityDefaults =
    "[Security]\r\nClipboardSeconds=10\r\nLockMinutes=5\r\nLockWithScreen=1\r\n\r\n";

// The list counts its entries from 1, so the loop runs up to and including Count(). The result is
// a plain vector that compares and prints whole.
std::vector<std::string> Entries(const RecentFiles& list) {
    std::vector<std::string> out;
    for (int i = 1; i <= list.Count(); ++i) {
        out.push_back(list.Entry(i));
    }
    return out;
}

class TextIniTest : public ::testing::Test {
protected:
    // The folder must stay declared before the file name: members are initialised in this order,
    // and the name is built from the folder.
    ScratchFolder dir;
    std::string file = dir / "test.ini";
};

// The s suffix on the text matters: it keeps the full length, so the zero byte and the "gone=1"
// behind it really reach the file. A plain literal would end at the zero.
TEST_F(TextIniTest, LinesEndAtEitherBreakAndEmptyLinesGo) {
    using namespace std::string_literals;
    // A zero byte ends the text.
    WriteBytes(file, "top=1\r\n\r\n[A]\rk=1\n\nm=2\r\n[b]\r\n\n\nz=9\0gone=1\r\n"s);
    TTextIniFile ini(file);
    // The empty section name stands for the lines before the first header.
    EXPECT_EQ(ini.ReadText("", "top", "-"), "1");
    // Both names differ in case from the file, which has "[A]" and "k".
    EXPECT_EQ(ini.ReadText("a", "K", "-"), "1");
    EXPECT_EQ(ini.ReadText("A", "m", "-"), "2");
    EXPECT_EQ(ini.ReadText("B", "z", "-"), "9");
    EXPECT_EQ(ini.ReadText("b", "gone", "-"), "-");
    // The nameless first section has no header; every section ends in one empty line.
    EXPECT_EQ(ini.Text(), "top=1\r\n\r\n[A]\r\nk=1\r\nm=2\r\n\r\n[b]\r\nz=9\r\n\r\n");
    // Text() already differs from the bytes on disk, as breaks and empty lines are made uniform.
    // That does not count as a change; only a write does.
    EXPECT_FALSE(ini.Modified());
    // An empty nameless section first keeps its header: without it, the nameless one after it
    // would read back as the first, and its keys would be found where they were not.
    WriteBytes(file, "[]\n[\nk=v\n");
    TTextIniFile empty(file);
    // Both sections have an empty name, and a lookup stops at the first. That one has no keys, so
    // the default comes back although the second holds k.
    EXPECT_EQ(empty.ReadText("", "k", "-"), "-");
    EXPECT_EQ(empty.Text(), "[]\r\n\r\n[]\r\nk=v\r\n\r\n");
}

TEST_F(TextIniTest, KeysAreExactTextBeforeTheFirstEquals) {
    WriteBytes(file, "[window]\r\n"
                     "; a comment\r\n"
                     "WIDTH=800\r\n"
                     "Height =600\r\n"
                     "x=1=2\r\n"
                     "x=3\r\n"
                     "y=\r\n"
                     "[unclosed\r\n"
                     "k=v\r\n");
    // A header's name is what lies between its first and last character, whatever the last one is.
    // So "[unclosed" opens the section "unclose", and k is found there.
    TTextIniFile ini(file);
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"window", "Width", "800"},   // any letter case
        {"WINDOW", "width", "800"},   //
        {"window", "Height", "-"},    // its key is "Height "
        {"window", "Height ", "600"}, //
        {"window", "x", "1=2"},       // the first line wins; the value keeps its "="
        {"window", "y", "-"},         // an empty value gives the default
        {"window", "; a comment", "-"},
        {"window", "", ""}, // an empty key gives nothing, not even the default
        {"unclose", "k", "v"},
        {"missing", "k", "-"},
    };
    for (const auto& c : cases) {
        // The section and key are printed on failure, since every row fails at this same line.
        EXPECT_EQ(ini.ReadText(c.section, c.key, "-"), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(TextIniTest, NumbersAndFlagsFallBackOnBadText) {
    WriteBytes(file, "[n]\r\na=-12\r\nb=12x\r\nc= 3\r\nd=99999999999\r\ne=5\r\nf=0\r\n");
    TTextIniFile ini(file);
    EXPECT_EQ(ini.ReadNumber("n", "a", 7), -12);
    // The whole value has to be a number: "12x" is not cut to 12, and the blank before the 3 in
    // the next case is refused too.
    EXPECT_EQ(ini.ReadNumber("n", "b", 7), 7);
    EXPECT_EQ(ini.ReadNumber("n", "c", 7), 7);
    // 99999999999 is all digits but beyond 2147483647, so it gives the default and not a wrapped
    // or clamped number.
    EXPECT_EQ(ini.ReadNumber("n", "d", 7), 7);
    EXPECT_EQ(ini.ReadNumber("n", "none", 7), 7);
    // A flag is read as a number, and anything but 0 is true, so 5 counts as set.
    EXPECT_TRUE(ini.ReadFlag("n", "e", false));
    EXPECT_FALSE(ini.ReadFlag("n", "f", true));
    EXPECT_TRUE(ini.ReadFlag("n", "none", true));
    // "12x" is no number, so the flag falls back to the default given here, false.
    EXPECT_FALSE(ini.ReadFlag("n", "b", false));
}

TEST_F(TextIniTest, WritesReplaceAppendAndDeleteInPlace) {
    WriteBytes(file, "[s]\r\n#keep\r\nKey=old\r\nkey=second\r\nother=1\r\n");
    {
        TTextIniFile ini(file);
        // Only the first match is replaced, so "Key=old" becomes "key=new" while "key=second"
        // stays. Reading also takes the first match, so the new value is the one found.
        ini.WriteText("S", "key", "new"); // the first line, spelled as the caller spells it
        // Writing an empty value removes the line. Nothing is lost by that, because reading an
        // empty value gives the default just as a missing key does.
        ini.WriteText("s", "other", "");  // deleted
        ini.WriteText("s", "added", "a");
        ini.WriteText("t", "k", "v");  // a new section goes to the end
        ini.WriteText("", "top", "1"); // a new nameless one to the front
        // An empty key is dropped without an error; the expected text below has no trace of it.
        ini.WriteText("s", "", "ignored");
        EXPECT_TRUE(ini.Modified());
    } // saved here
    EXPECT_EQ(ReadBytes(file), "top=1\r\n\r\n"
                               "[s]\r\n#keep\r\nkey=new\r\nkey=second\r\nadded=a\r\n\r\n"
                               "[t]\r\nk=v\r\n\r\n");
    // A save that left a temporary file behind would show up in this listing.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"test.ini"}); // nothing left beside it
}

TEST_F(TextIniTest, AnUnmodifiedObjectLeavesTheFileAlone) {
    // Bare line feeds and blank lines would not survive a save, so identical bytes prove that the
    // destructor wrote nothing.
    WriteBytes(file, "[s]\n\n\nk=v\n");
    { TTextIniFile ini(file); }
    EXPECT_EQ(ReadBytes(file), "[s]\n\n\nk=v\n");
    { TTextIniFile ini(dir / "none.ini"); }
    // An object for a file that does not exist must not create it just by being opened and closed.
    EXPECT_FALSE(FileExists(dir / "none.ini"));
}

TEST_F(TextIniTest, TheNameIsMadeAbsoluteAtCreation) {
    TTextIniFile ini("rel.ini"); // the scratch folder is the current directory
    EXPECT_EQ(ini.FileName(), dir / "rel.ini");
    ini.WriteText("a", "b", "c");
    // The current directory changes between creation and save. A name resolved only at the save
    // would now lead to "/rel.ini".
    SetCurrentDir("/");
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(dir / "rel.ini"), "[a]\r\nb=c\r\n\r\n");
}

TEST_F(TextIniTest, SavedFilesAreOwnerOnlyAndALinkStaysALink) {
    // With this mask an ordinary new file would come out as 0644, so 0600 below can only be asked
    // for by the save itself. Setting it also makes the test independent of the mask it is run
    // with.
    const mode_t mask = ::umask(022);
    {
        TTextIniFile ini(file);
        ini.WriteText("a", "b", "c");
    }
    EXPECT_EQ(ModeOf(file) & 0777, 0600u) << "whatever the umask lets through";
    // Settings kept elsewhere through a link: the file it leads to gets the new text.
    ASSERT_TRUE(CreateDirectories(dir / "kept"));
    ASSERT_EQ(::rename(file.c_str(), (dir / "kept/real.ini").c_str()), 0);
    // The link's target is relative and counts from the link's own folder, so the save has to
    // follow it from there.
    ASSERT_EQ(::symlink("kept/real.ini", file.c_str()), 0);
    {
        TTextIniFile ini(file);
        ini.WriteText("a", "b", "d");
    }
    ::umask(mask);
    struct stat st {};
    // lstat looks at the link itself. With stat the target would be reported, and a link replaced
    // by a plain file would go unnoticed.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(dir / "kept/real.ini"), "[a]\r\nb=d\r\n\r\n");
    // The file behind the link is owner-only too, not just one created directly.
    EXPECT_EQ(ModeOf(dir / "kept/real.ini") & 0777, 0600u);
}

TEST_F(TextIniTest, AFileThatCannotBeReadIsNeverReplaced) {
    // A folder in place of the file: it cannot be read, and must not be replaced either.
    ASSERT_TRUE(CreateDirectories(file));
    TTextIniFile ini(file);
    // Opening does not fail when the file cannot be read; the object is simply empty and gives
    // defaults.
    EXPECT_EQ(ini.ReadText("a", "b", "d"), "d");
    ini.WriteText("a", "b", "c");
    // Refusing here protects what could not be read: the object never saw the old content, so
    // saving would replace it with the one new key.
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(DirectoryExists(file));
}

TEST_F(TextIniTest, AFailedSaveKeepsTheOldFile) {
    WriteBytes(file, "[a]\r\nb=old\r\n");
    TTextIniFile ini(file);
    ini.WriteText("a", "b", "new");
    {
        // The simulated full disk lasts only to the end of this block, so the checks after it read
        // the folder normally.
        FullDiskAt full(4);
        EXPECT_FALSE(ini.Save());
    }
    EXPECT_EQ(ReadBytes(file), "[a]\r\nb=old\r\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"test.ini"});
    // After a failed save the change still counts as unsaved, so a later save can try again. The
    // file is checked before the object is destroyed, as the destructor would write it.
    EXPECT_TRUE(ini.Modified());
}

// --- the settings file ------------------------------------------------------------------

class SettingsTest : public ::testing::Test {
protected:
    // Only the window's geometry is set here, as SettingsValues is given it by its user. The other
    // fields keep the values the type itself starts with.
    SettingsValues Defaults() const {
        SettingsValues v;
        v.x = 160;
        v.y = 100;
        v.width = 960;
        v.height = 600;
        return v;
    }
    // Reading starts from the defaults and overwrites what the file has valid values for, so a
    // missing key shows up as its default. The recent files go into the member, where a test can
    // look at them or hand them on to a write.
    SettingsValues Read() {
        SettingsValues v = Defaults();
        ReadSettingsFile(file, v, recent);
        return v;
    }

    ScratchFolder dir;
    std::string file = dir / "cvcfg.ini";
    RecentFiles recent;
};

TEST_F(SettingsTest, NoFileKeepsEveryDefault) {
    const SettingsValues v = Read();
    EXPECT_EQ(v.x, 160);
    EXPECT_EQ(v.width, 960);
    // This value and the flags below come from SettingsValues itself; Defaults() does not set
    // them.
    EXPECT_EQ(v.generations, 4);
    EXPECT_FALSE(v.useBackupPath);
    EXPECT_FALSE(v.usePageDescription);
    EXPECT_EQ(v.backupPath, "");
    EXPECT_EQ(recent.Count(), 0);
}

TEST_F(SettingsTest, AFirstWriteHasTheKeysInTheirOrder) {
    SettingsValues v = Defaults();
    // A window may lie partly off the screen, so a negative position has to be kept as it is.
    v.y = -5;
    // With no document name and an empty list there is no [RecentUse] section, and an empty backup
    // path leaves no "path" line.
    EXPECT_TRUE(WriteSettingsFile(file, v, recent, ""));
    EXPECT_EQ(ReadBytes(file),
              std::string("[window]\r\nx=160\r\ny=-5\r\nWidth=960\r\nHeight=600\r\n\r\n"
                          "[Backup]\r\nGeneration=4\r\nisUsePath=0\r\nisUseStatus=0\r\n\r\n"
                          "[Reminders]\r\nExpiryWarningDays=7\r\n\r\n") +
                  kSecurityDefaults);

    v.backupPath = "/backups";
    v.useBackupPath = true;
    v.generations = 7;
    // This write meets the file of the first one. The values change where they stand, "path" is
    // added at the end of its section, and the new [RecentUse] goes to the end of the file with
    // the document's full name.
    EXPECT_TRUE(WriteSettingsFile(file, v, recent, "keys.crp"));
    EXPECT_EQ(ReadBytes(file),
              std::string("[window]\r\nx=160\r\ny=-5\r\nWidth=960\r\nHeight=600\r\n\r\n"
                          "[Backup]\r\nGeneration=7\r\nisUsePath=1\r\nisUseStatus=0\r\n"
                          "path=/backups\r\n\r\n"
                          "[Reminders]\r\nExpiryWarningDays=7\r\n\r\n") +
                  kSecurityDefaults + "[RecentUse]\r\nRecentFile1=" + dir / "keys.crp" +
                  "\r\n\r\n");
}

TEST_F(SettingsTest, GeometryKeysMatchInAnyCaseButNotWithABlank) {
    WriteBytes(file, "[WINDOW]\r\nX=1\r\nY=2\r\nWIDTH=300\r\nHeight =400\r\n");
    const SettingsValues v = Read();
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.width, 300);
    EXPECT_EQ(v.height, 600); // "Height " is another key
}

TEST_F(SettingsTest, GenerationsStayWithinFourToNine) {
    const struct {
        const char* stored;
        std::int32_t read;
    } cases[] = {{"12", 9}, {"2", 4}, {"-1", 4}, {"many", 4}, {"4", 4}, {"9", 9}, {"6", 6}};
    for (const auto& c : cases) {
        // Numbers outside the range go to its nearer end, 12 to 9 and 2 to 4. "many" is no number
        // and gives the default, which is also 4.
        WriteBytes(file, std::string("[Backup]\r\nGeneration=") + c.stored + "\r\n");
        EXPECT_EQ(Read().generations, c.read) << c.stored;
    }
}

TEST_F(SettingsTest, ExpiryWarningDaysStayWithinZeroToAYear) {
    const struct {
        const char* stored;
        std::int32_t read;
    } cases[] = {{"0", 0}, {"30", 30}, {"-3", 0}, {"400", 365}, {"soon", 7}};
    for (const auto& c : cases) {
        WriteBytes(file, std::string("[Reminders]\r\nExpiryWarningDays=") + c.stored + "\r\n");
        // Here the two cases can be told apart: -3 is a number and is raised to 0, and 400 is
        // lowered to 365, but "soon" is none and gives the default 7.
        EXPECT_EQ(Read().expiryWarningDays, c.read) << c.stored;
    }
    ::unlink(file.c_str());
    // The file is removed first, so this is the value without any file and not one left from the
    // last row.
    EXPECT_EQ(Read().expiryWarningDays, 7) << "the default";
}

TEST_F(SettingsTest, AFlagReadAsANumberIsWrittenBackAsOne) {
    WriteBytes(file, "[Backup]\r\nisUsePath=5\r\nisUseStatus=1\r\npath=/b\r\n");
    SettingsValues v = Read();
    EXPECT_TRUE(v.useBackupPath);
    EXPECT_TRUE(v.usePageDescription);
    EXPECT_EQ(v.backupPath, "/b");
    v.backupPath.clear(); // an empty path removes its line
    ASSERT_TRUE(WriteSettingsFile(file, v, recent, ""));
    const std::string text = ReadBytes(file);
    EXPECT_NE(text.find("isUsePath=1\r\n"), std::string::npos) << text;
    // The search minds letter case, so the capital P in "isUsePath=" does not match and only a
    // real "path=" line would be found.
    EXPECT_EQ(text.find("path="), std::string::npos) << text;
}

TEST_F(SettingsTest, HandEditsSurviveWithoutTheirBlankLines) {
    WriteBytes(file, "; written by hand\r\n"
                     "\r\n"
                     "[window]\r\n"
                     "\r\n"
                     "x=5\r\n"
                     "; geometry\r\n"
                     "\r\n"
                     "\r\n"
                     "[Extra]\r\n"
                     "keep=me\r\n");
    // The line above the first header belongs to the nameless section, which is why it stays in
    // front when the file is written.
    SettingsValues v = Read();
    EXPECT_EQ(v.x, 5);
    ASSERT_TRUE(WriteSettingsFile(file, v, recent, ""));
    // x stays where it was, and the missing geometry keys follow the last line of their section,
    // here the comment. Sections that were missing altogether come after [Extra].
    EXPECT_EQ(ReadBytes(file),
              "; written by hand\r\n\r\n"
              "[window]\r\nx=5\r\n; geometry\r\ny=100\r\nWidth=960\r\nHeight=600\r\n"
              "\r\n"
              "[Extra]\r\nkeep=me\r\n\r\n"
              "[Backup]\r\nGeneration=4\r\nisUsePath=0\r\nisUseStatus=0\r\n\r\n"
              "[Reminders]\r\nExpiryWarningDays=7\r\n\r\n" +
                  std::string(kSecurityDefaults));
}

TEST_F(SettingsTest, RecentFilesAreRenumberedAndExtraKeysStay) {
    WriteBytes(file, "[RecentUse]\r\n"
                     "RecentFile1=/d/a.xml\r\n"
                     "RecentFile2=/d/b.xml\r\n"
                     "RecentFile4=/d/d.xml\r\n"
                     "RecentFile5=/D/A.XML\r\n"   // a repeat: dropped
                     "RecentFile6=/d/f.xml\r\n"); // only keys 1 to 5 count
    SettingsValues v = Read();
    // The gap at key 3 does not end the reading, so d.xml moves up to third place. The repeat is
    // recognised although its letter case differs.
    EXPECT_EQ(Entries(recent), (std::vector<std::string>{"/d/a.xml", "/d/b.xml", "/d/d.xml"}));
    // The three names are written to keys 1 to 3. Key 3 is new and so lands after the section's
    // last line, while 4, 5 and 6 are not touched.
    ASSERT_TRUE(WriteSettingsFile(file, v, recent, ""));
    // The sections this file already had keep their place.
    EXPECT_EQ(ReadBytes(file), "[RecentUse]\r\n"
                               "RecentFile1=/d/a.xml\r\n"
                               "RecentFile2=/d/b.xml\r\n"
                               "RecentFile4=/d/d.xml\r\n"
                               "RecentFile5=/D/A.XML\r\n"
                               "RecentFile6=/d/f.xml\r\n"
                               "RecentFile3=/d/d.xml\r\n\r\n"
                               "[window]\r\nx=160\r\ny=100\r\nWidth=960\r\nHeight=600\r\n\r\n"
                               "[Backup]\r\nGeneration=4\r\nisUsePath=0\r\nisUseStatus=0\r\n\r\n"
                               "[Reminders]\r\nExpiryWarningDays=7\r\n\r\n" +
                                   std::string(kSecurityDefaults));
}

TEST_F(SettingsTest, TheSecurityOptionsKeepASectionOfTheirOwn) {
    const struct {
        const char* stored;
        std::int32_t seconds;
        std::int32_t minutes;
        bool screen;
    } cases[] = {
        {"", 10, 5, true},
        {"ClipboardSeconds=0\r\nLockMinutes=0\r\nLockWithScreen=0\r\n", 0, 0, false},
        {"clipboardseconds=45\r\nLOCKMINUTES=30\r\n", 45, 30, true},
        {"ClipboardSeconds=-3\r\nLockMinutes=99999\r\nLockWithScreen=7\r\n", 0, 1440, true},
        {"ClipboardSeconds=soon\r\nLockMinutes=\r\n", 10, 5, true},
    };
    for (const auto& c : cases) {
        // One row per kind of value: missing, zero, other letter case, out of range and
        // unreadable. Zero is kept as zero and does not turn into the default, -3 is raised to 0,
        // and 99999 minutes are lowered to 1440.
        WriteBytes(file, std::string("[Security]\r\n") + c.stored);
        const SettingsValues v = Read();
        EXPECT_EQ(v.guard.clipboardSeconds, c.seconds) << c.stored;
        EXPECT_EQ(v.guard.lockMinutes, c.minutes) << c.stored;
        EXPECT_EQ(v.guard.lockWithScreen, c.screen) << c.stored;
    }
    // Written into the section where it stands, around the user's own lines.
    WriteBytes(file, "[Security]\r\n; mine\r\nLockMinutes=2\r\nOther=x\r\n[window]\r\nx=1\r\n");
    SettingsValues v = Read();
    v.guard.clipboardSeconds = 30;
    v.guard.lockWithScreen = false;
    ASSERT_TRUE(WriteSettingsFile(file, v, recent, ""));
    const std::string expected =
        "[Security]\r\n; mine\r\nLockMinutes=2\r\nOther=x\r\nClipboardSeconds=30\r\n"
        "LockWithScreen=0\r\n\r\n[window]\r\nx=1\r\n";
    // Only the beginning is compared, because the geometry keys and sections the file lacked are
    // added after it.
    EXPECT_EQ(ReadBytes(file).substr(0, expected.size()), expected);
}

TEST_F(SettingsTest, TheDocumentGoesFirstAsAFullName) {
    for (const char* name : {"/d/1.xml", "/d/2.xml", "/d/3.xml", "/d/4.xml"}) {
        recent.AppendRecentFile(name);
    }
    // The name is made absolute and its ".." resolved, although no folder "sub" exists here.
    // Together with the four names before it this fills the list to five.
    ASSERT_TRUE(WriteSettingsFile(file, Defaults(), recent, "sub/../new.xml"));
    EXPECT_EQ(Entries(recent), (std::vector<std::string>{dir / "new.xml", "/d/1.xml", "/d/2.xml",
                                                         "/d/3.xml", "/d/4.xml"}));
    // A second, empty list takes what is read back, so the comparison cannot be met by names
    // already in memory.
    RecentFiles again;
    SettingsValues v = Defaults();
    ReadSettingsFile(file, v, again);
    EXPECT_EQ(Entries(again), Entries(recent));
}

TEST_F(SettingsTest, AListThatShrinksLeavesItsLastKey) {
    for (const char* name : {"/d/1.xml", "/d/2.xml", "/d/3.xml", "/d/4.xml", "/d/5.xml"}) {
        recent.AppendRecentFile(name);
    }
    ASSERT_TRUE(WriteSettingsFile(file, Defaults(), recent, ""));
    ASSERT_TRUE(WriteSettingsFile(file, Defaults(), recent, "/d/1.xml")); // full, already first
    // The list was full, so its last name, /d/5.xml, gave way even though /d/1.xml was in it
    // already and only kept its place. That leaves four.
    EXPECT_EQ(recent.Count(), 4);
    RecentFiles again;
    SettingsValues v = Defaults();
    ReadSettingsFile(file, v, again);
    // Key 5 still names /d/5.xml: it was never removed, and it repeats nothing.
    EXPECT_EQ(Entries(again), (std::vector<std::string>{"/d/1.xml", "/d/2.xml", "/d/3.xml",
                                                        "/d/4.xml", "/d/5.xml"}));
}

TEST_F(SettingsTest, AnUnwritableFileDoesNotStopTheWrite) {
    // A plain file stands where the path needs a folder, so the folder cannot be made. Unlike
    // taking away permissions, this also fails for root.
    const std::string inFile = dir / "file/cvcfg.ini";
    WriteBytes(dir / "file", "not a folder");
    EXPECT_FALSE(WriteSettingsFile(inFile, Defaults(), recent, ""));
}

TEST(SettingsPath, BesideAWritableProgramElseInTheConfigFolder) {
    ScratchFolder dir;
    ASSERT_TRUE(CreateDirectories(dir / "bin"));
    // A program folder that can be written to wins, even with both a config folder and a home
    // folder given.
    EXPECT_EQ(SettingsFilePathFor(dir / "bin/corvane", "/cfg", "/home/u"), dir / "bin/cvcfg.ini");

    const std::string missing = dir / "none/corvane";
    EXPECT_EQ(SettingsFilePathFor(missing, "/cfg", "/home/u"), "/cfg/corvane/cvcfg.ini");
    // The slash at the end must not be doubled in the result.
    EXPECT_EQ(SettingsFilePathFor(missing, "/cfg/", "/home/u"), "/cfg/corvane/cvcfg.ini");
    EXPECT_EQ(SettingsFilePathFor(missing, nullptr, "/home/u"),
              "/home/u/.config/corvane/cvcfg.ini");
    EXPECT_EQ(SettingsFilePathFor(missing, "", "/home/u"), "/home/u/.config/corvane/cvcfg.ini");
    // A relative config folder counts as none, just as null and the empty string do, since it
    // would change with the current directory.
    EXPECT_EQ(SettingsFilePathFor(missing, "rel", "/home/u"), "/home/u/.config/corvane/cvcfg.ini");
    // With neither folder known the path beside the program is all that is left, although its
    // folder does not exist.
    EXPECT_EQ(SettingsFilePathFor(missing, nullptr, nullptr), dir / "none/cvcfg.ini");

    if (::geteuid() != 0) { // root may write anywhere
        // 0555 takes away the right to write but leaves the folder there, which is a different
        // case from the missing one above. The mode is set back afterwards so the scratch folder
        // can be emptied.
        ASSERT_EQ(::chmod((dir / "bin").c_str(), 0555), 0);
        EXPECT_EQ(SettingsFilePathFor(dir / "bin/corvane", "/cfg", nullptr),
                  "/cfg/corvane/cvcfg.ini");
        ::chmod((dir / "bin").c_str(), 0755);
    }
}

TEST(SettingsPath, TheConfigFolderIsMadeWhenFirstWritten) {
    ScratchFolder dir;
    RecentFiles recent;
    // The pointer from c_str() is good until the end of this statement, so the temporary outlives
    // the call that uses it.
    const std::string file =
        SettingsFilePathFor(dir / "none/corvane", (dir / "cfg").c_str(), nullptr);
    ASSERT_EQ(file, dir / "cfg/corvane/cvcfg.ini");
    // Finding the path makes nothing; it is the write that creates both "cfg" and "corvane" in it.
    EXPECT_TRUE(WriteSettingsFile(file, SettingsValues{}, recent, ""));
    EXPECT_TRUE(FileExists(file));
}

// Every file operation of writing the settings, failed in turn with each error, by either
// kind of new file: the file holds the old text or the new one, and nothing else is left.
TEST(SettingsFaults, NoFailingOperationLosesTheSettings) {
    ScratchFolder folder;
    const std::string file = folder / "cvcfg.ini";
    const std::string oldText = "[window]\r\nx=1\r\n\r\n";
    // Each round covers one of the two ways of making the new file, and the errors are run through
    // in full for both.
    for (const bool unnamed : {true, false}) {
        for (const int error : {ENOSPC, EIO, EACCES}) {
            // The loop has no upper limit because the number of operations is not fixed here. If a
            // save takes 6, runs 1 to 6 fail one each, and run 7 counts only 6 and ends the loop.
            for (int n = 1;; ++n) {
                // Each run needs the old text again, as the one before may have saved the new one,
                // at the latest in its object's destructor.
                WriteBytes(file, oldText, 0600);
                // Reading happens before the fault is set up, so only the operations of the save
                // are counted.
                TTextIniFile ini(file);
                ini.WriteNumber("window", "x", 2);
                bool saved = false;
                int reported = 0;
                int count = 0;
                {
                    FailingOperation fault(n, error, unnamed, folder.Path() + "/");
                    saved = ini.Save();
                    // errno is taken straight after the save, before the end of the block or any
                    // other call can change it.
                    reported = errno;
                    count = fault.count;
                }
                const std::string run = std::string(std::strerror(error)) + " at " +
                                        std::to_string(n) + (unnamed ? "" : ", named");
                EXPECT_EQ(folder.List(), std::vector<std::string>{"cvcfg.ini"}) << run;
                // A failing operation need not make the save fail. What matters is that the answer
                // and the file agree: the new text after true, the old text after false.
                EXPECT_EQ(ReadBytes(file), saved ? ini.Text() : oldText) << run;
                if (!saved) {
                    EXPECT_EQ(reported, error) << run;
                }
                // Fewer than n operations took place, so nothing was failed in this run and the
                // save has to succeed.
                if (count < n) {
                    EXPECT_TRUE(saved) << run;
                    break;
                }
            }
        }
    }
}

} // namespace
