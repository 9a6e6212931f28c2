/*
 * Saves small data trees and reads them back, checking the bytes, modes, folder listings, messages
 * and outcomes that a user of the data file would meet. A test marks each version by the name of
 * its page: Tree puts the name in, Save writes it, and VersionOf fetches it again, so a listing
 * with a few VersionOf calls shows which save stands in which generation. Save and VersionOf must
 * agree on the pass phrase "pass" and on whether a name means an encrypted file. File names are
 * mostly relative, so they count on the fixture's scratch folder being the current directory.
 * Saves within a test build on one another, so their order matters.
 */
#include "base/exception.h"
#include "base/stream.h"
#include "crypto/envelope.h"
#include "crypto/strong.h"
#include "document_core/backup.h"
#include "document_core/datafile.h"
#include "document_core/schema.h"
#include "os/replace.h"
#include "scratch.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A data tree whose one page is named `version`, so that saves can be told apart.
std::unique_ptr<TXMLDocument> Tree(const std::string& version) {
    auto tree = NewDataTree();
    TDOMElement* page = AppendPageElement(tree->DocumentElement(), version, "info");
    AppendPageStyle(page, "", NaturalColumnTable());
    TDOMElement* item = AppendItemElement(page);
    WriteItemField(item, FieldDescription, "Mail box");
    // The ampersand and quotes must be escaped in an attribute, so a round trip proves the
    // escaping too. The word "s3cret" is what the round-trip test searches for in enciphered
    // bytes.
    WriteItemField(item, FieldPassword, "s3cret & \"more\"");
    AppendDocumentLockState(tree->DocumentElement(), LockHide);
    return tree;
}

// Trees are compared through their written text, which covers structure, attributes and order in
// one string comparison. The length comes from the stream, so nothing depends on a terminator.
std::string TextOf(TXMLDocument* tree) {
    TMemoryStream stream;
    WriteXMLStream(tree, stream);
    return std::string(stream.Memory(), std::size_t(stream.Size()));
}

// The page name of the data file's version on disk ("" when it does not read).
std::string VersionOf(const std::string& name, bool encrypted) {
    ReadOutcome outcome;
    try {
        auto tree = ReadDataFile(name, encrypted, "pass", outcome);
        return tree == nullptr ? "" : AttributeOf(FirstPageElement(DataRoot(tree.get())), "name");
    } catch (const Exception&) {
        // A file that cannot be opened, deciphered or parsed gives "" just as a refused one does.
        // An expectation on a version then fails with a readable difference instead of ending the
        // test by an exception.
        return "";
    }
}

// Goes by the name alone, so it suits data files and plain backups. A backup of "keys.crp" is
// called "keys.BK1", which does not look encrypted, and needs the other overload with true.
std::string VersionOf(const std::string& name) {
    return VersionOf(name, IsEncryptedFileName(name));
}

// The form and the pass phrase are overwritten here, so setting them in the options has no effect;
// the legacy envelope, the backup place and the callback pass through. Tests that need another
// form, key or tree call SaveDataFile directly.
SaveResult Save(const std::string& name, const std::string& version, SaveOptions options = {}) {
    options.encrypted = IsEncryptedFileName(name);
    options.passPhrase = "pass";
    return SaveDataFile(Tree(version).get(), name, options);
}

class DataFile : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Lives as long as the test, so the strong keys drawn meanwhile use kCheapKdf; the round-trip
    // test checks this on the key it gets back.
    CheapKeys cheap;
};

TEST_F(DataFile, EveryFormRoundTripsTheTreeAndIsOwnerOnly) {
    struct Case {
        const char* name;
        bool legacy;
        DataForm form;
        // For the strong form the offsets checked in these tests account for 60 of the 76 bytes:
        // 20 before the salt, 16 of salt and 24 of nonce. What follows is therefore 16 bytes
        // longer than the text.
        std::size_t overhead; // bytes beyond the text
    };
    // "keys.crp" and "KEYS.CRP" must be two files, so the scratch folder has to be on a file
    // system that tells case apart.
    const Case cases[] = {
        {"keys.xml", false, DataForm::Plain, 0},
        {"keys", false, DataForm::Plain, 0},
        {"keys.crp", false, DataForm::Strong, 76},
        {"KEYS.CRP", true, DataForm::Legacy, 16},
    };
    for (const Case& c : cases) {
        const auto tree = Tree("v1");
        SaveOptions options;
        options.encrypted = IsEncryptedFileName(c.name);
        options.passPhrase = "pass";
        options.legacyEnvelope = c.legacy;
        const SaveResult result = SaveDataFile(tree.get(), c.name, options);
        ASSERT_EQ(result.status, SaveStatus::Saved) << c.name << ": " << result.error;
        EXPECT_EQ(result.fileName, c.name);
        EXPECT_EQ(ModeOf(c.name), 0600u) << c.name;
        const std::string bytes = ReadBytes(c.name);
        // Exact sizes show that the text is neither padded nor compressed: a legacy file is 16
        // bytes longer than the same tree saved as plain text.
        EXPECT_EQ(bytes.size(), c.overhead + TextOf(tree.get()).size()) << c.name;
        if (options.encrypted) {
            EXPECT_EQ(bytes.find("s3cret"), std::string::npos) << c.name;
            // The legacy form carries no such magic, so this is what tells the two envelopes apart
            // when a file is read.
            EXPECT_EQ(StartsWithStrongMagic(bytes.data(), bytes.size()), !c.legacy) << c.name;
        } else {
            EXPECT_EQ(bytes, TextOf(tree.get())) << c.name;
        }
        ReadOutcome outcome;
        ReadDetails details;
        const auto back = ReadDataFile(c.name, options.encrypted, "pass", outcome, &details);
        ASSERT_EQ(outcome, ReadOutcome::Loaded) << c.name;
        EXPECT_EQ(TextOf(back.get()), TextOf(tree.get())) << c.name;
        EXPECT_EQ(details.form, c.form) << c.name;
        // A key comes back only from the strong form; for plain and legacy files the pointer must
        // stay null.
        ASSERT_EQ(details.key != nullptr, c.form == DataForm::Strong) << c.name;
        if (details.key != nullptr) {
            EXPECT_EQ(details.key->Kdf(), kCheapKdf);
            // The salt stands in the file as it is, at bytes 20 to 35, so it can be compared with
            // that of the key that opened the file.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(details.key->Salt()), 16),
                      bytes.substr(20, 16));
        }
        TMemoryStream text;
        // The text-only read must yield the same deciphered text as the tree gives when written,
        // without the caller having to build a tree.
        EXPECT_EQ(ReadDataFileText(c.name, options.encrypted, "pass", text), ReadOutcome::Loaded);
        EXPECT_EQ(std::string(text.Memory(), std::size_t(text.Size())), TextOf(tree.get()));
    }
    // The listing is in byte order, which puts upper case before lower case. It also shows that
    // four first saves leave neither backups nor work files behind.
    EXPECT_EQ(folder.List(), (Names{"KEYS.CRP", "keys", "keys.crp", "keys.xml"}));
}

// What another XML reader (libxml2's xmllint) makes of an attribute of the data file's first
// item; nullopt when xmllint is not installed.
std::optional<std::string> XmllintItemAttribute(const std::string& file, const std::string& name) {
    // The shell's own lookup answers by its exit status, so a machine without the tool gives
    // nullopt rather than an empty value that would look like a wrong result.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        return std::nullopt;
    }
    // XPath's string() takes the first node of the set, hence the first item's attribute. Both
    // names go between single quotes unescaped, so callers must pass names that hold no quote.
    const std::string command =
        "xmllint --xpath 'string(//Item/@" + name + ")' '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buffer[256];
    // fread may return fewer bytes than asked for, so exactly n are appended each time; zero ends
    // the loop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    pclose(pipe);
    // It ends what it prints with a line feed of its own.
    if (!out.empty() && out.back() == '\n') {
        // Only one is taken off, so a line feed that belongs to the end of the value would remain.
        out.pop_back();
    }
    return out;
}

TEST_F(DataFile, LineBreaksInAValueSurviveEveryFormAndAnotherReader) {
    // Holds a lone line feed, a carriage return with line feed, a tab and an empty line: the white
    // space that XML attribute normalization would change if it stood there unescaped.
    const std::string memo = "PIN 1234\nin the safe\r\n\tsecond drawer\n\nend";
    // Plain, the strong envelope and the legacy one.
    const struct {
        const char* name;
        bool legacy;
    } forms[] = {{"memo.xml", false}, {"memo.crp", false}, {"legacy.crp", true}};
    for (const auto& [name, legacy] : forms) {
        auto tree = Tree("v1");
        WriteItemField(
            static_cast<TDOMElement*>(FirstItemNode(FirstPageElement(DataRoot(tree.get())))),
            FieldMemo, memo);
        SaveOptions options;
        options.encrypted = IsEncryptedFileName(name);
        options.passPhrase = "pass";
        options.legacyEnvelope = legacy;
        ASSERT_TRUE(SaveDataFile(tree.get(), name, options).Saved()) << name;
        ReadOutcome outcome;
        const auto back = ReadDataFile(name, options.encrypted, "pass", outcome);
        ASSERT_EQ(outcome, ReadOutcome::Loaded) << name;
        EXPECT_EQ(ReadItemField(FirstItemNode(FirstPageElement(DataRoot(back.get()))), FieldMemo),
                  memo)
            << name;
    }
    const std::string plain = ReadBytes("memo.xml");
    // Each break must be a character reference, since a reader keeps those as they are. The pair
    // after "safe" has to appear as &#13;&#10;, or the carriage return would be lost on reading.
    EXPECT_NE(
        plain.find("memo=\"PIN 1234&#10;in the safe&#13;&#10;&#9;second drawer&#10;&#10;end\""),
        std::string::npos)
        << plain;
    // A conformant reader sees the same line breaks: as they stood in a value it would have
    // made spaces of them.
    const auto other = XmllintItemAttribute("memo.xml", "memo");
    if (!other) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    EXPECT_EQ(*other, memo);

    // A file written before, with a line feed standing in the value, reads as it did.
    WriteBytes("old.xml", "<?xml version=\"1.0\"?>\n<CorvaneData><Page name=\"p\">"
                          "<Item memo=\"one\ntwo\"/></Page></CorvaneData>\n");
    ReadOutcome outcome;
    const auto old = ReadDataFile("old.xml", false, "", outcome);
    ASSERT_EQ(outcome, ReadOutcome::Loaded);
    // This reader keeps a bare line feed, where attribute normalization would give "one two".
    // Older files with bare breaks therefore do not lose them.
    EXPECT_EQ(ReadItemField(FirstItemNode(FirstPageElement(DataRoot(old.get()))), FieldMemo),
              "one\ntwo");
}

TEST_F(DataFile, AKeyGivenIsUsedAndEverySaveDrawsANewNonce) {
    // The key is drawn once and used for both saves, so any difference between the two files comes
    // from the saving and not from the key.
    const auto key = StrongKey::Draw("pass");
    SaveOptions options;
    options.encrypted = true;
    // No pass phrase is set beside it: a given key is enough for saving.
    options.key = key;
    ASSERT_TRUE(SaveDataFile(Tree("v1").get(), "keys.crp", options).Saved());
    const std::string first = ReadBytes("keys.crp");
    ASSERT_TRUE(SaveDataFile(Tree("v1").get(), "keys.crp", options).Saved());
    const std::string second = ReadBytes("keys.crp");
    // Bytes 0 to 35 belong to the key, its settings and salt, and so repeat. Bytes 36 to 59 are
    // the nonce, and from 60 on the enciphered text differs although both trees are the same.
    EXPECT_EQ(first.substr(0, 36), second.substr(0, 36)) << "the same salt and settings";
    EXPECT_EQ(first.substr(20, 16), std::string(reinterpret_cast<const char*>(key->Salt()), 16));
    EXPECT_NE(first.substr(36, 24), second.substr(36, 24)) << "a new nonce";
    EXPECT_NE(first.substr(60), second.substr(60));
    // The salt is in the file, so the pass phrase alone opens what was saved with a ready key.
    EXPECT_EQ(VersionOf("keys.crp"), "v1");
}

TEST_F(DataFile, ReadingTellsWhatTheFileIs) {
    struct Case {
        const char* what;
        std::string bytes;
        ReadOutcome outcome;
    };
    // These refusals are outcomes, not exceptions, and come with a null tree. The magic is built
    // with an explicit length of 8 because it ends in a zero byte, which a plain string literal
    // conversion would drop.
    const Case cases[] = {
        {"a data file", "<?xml version=\"1.0\"?>\n<CorvaneData/>\n", ReadOutcome::Loaded},
        {"a blank before the declaration", " <?xml version=\"1.0\"?><CorvaneData/>",
         ReadOutcome::NotXmlText},
        {"a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><CorvaneData/>",
         ReadOutcome::NotXmlText},
        {"shorter than the declaration's start", "<?xm", ReadOutcome::NotXmlText},
        {"an empty file", "", ReadOutcome::NotXmlText},
        {"another root", "<?xml version=\"1.0\"?><Other/>", ReadOutcome::WrongRoot},
        {"the root in another case", "<?xml version=\"1.0\"?><corvanedata/>",
         ReadOutcome::WrongRoot},
        {"the strong envelope's magic", std::string("CVX\r\n\x1a\x02\0", 8) + std::string(100, 'x'),
         ReadOutcome::Enciphered},
    };
    for (const Case& c : cases) {
        WriteBytes("file.xml", c.bytes);
        ReadOutcome outcome;
        const auto tree = ReadDataFile("file.xml", false, "", outcome);
        // The root's name is compared with case, and the declaration must be the first bytes of
        // the file: one blank or a byte-order mark before it is enough for NotXmlText.
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(tree != nullptr, c.outcome == ReadOutcome::Loaded) << c.what;
    }
}

TEST_F(DataFile, ReadingPassesOnWhatTheReaderAndTheEnvelopeRaise) {
    ReadOutcome outcome;
    WriteBytes("bad.xml", "<?xml version=\"1.0\"?>\n<CorvaneData>\n  <Page\n");
    try {
        ReadDataFile("bad.xml", false, "", outcome);
        ADD_FAILURE() << "no error";
    } catch (const EXMLReadError& error) {
        EXPECT_EQ(error.Kind(), XMLErrorKind::ExpectedName) << error.Message();
        EXPECT_EQ(error.Line(), 4);
        EXPECT_EQ(error.Position(), 1);
    }
    EXPECT_THROW(ReadDataFile("missing.xml", false, "", outcome), EFOpenError);
    // A folder can be opened for reading on some systems and fail only later; here it must count
    // as a file that does not open.
    EXPECT_THROW(ReadDataFile(folder.Path(), false, "", outcome), EFOpenError);
    // The name is 9 characters long with a zero byte after "bad.xml". Cut at that byte it would
    // name the existing bad file and raise a parse error, so EFOpenError shows that the whole name
    // was judged.
    EXPECT_THROW(ReadDataFile(std::string("bad.xml\0x", 9), false, "", outcome), EFOpenError);
}

TEST_F(DataFile, AWrongPassPhraseAndDamageAreOneErrorInEitherEnvelope) {
    ASSERT_TRUE(Save("strong.crp", "v1").Saved());
    SaveOptions legacy;
    legacy.legacyEnvelope = true;
    ASSERT_TRUE(Save("legacy.crp", "v1", legacy).Saved());
    const std::string strong = ReadBytes("strong.crp");
    // One missing byte at the end must be noticed, not answered with a shortened text.
    WriteBytes("cut.crp", strong.substr(0, strong.size() - 1));
    // Ten bytes are fewer than the 16 that the legacy envelope adds, and the next file has exactly
    // 16, which leaves nothing for a text. Neither carries the strong magic.
    WriteBytes("short.crp", "0123456789");
    WriteBytes("sixteen.crp", std::string(16, 'x'));
    const std::pair<const char*, const char*> cases[] = {
        {"strong.crp", "wrong"}, {"legacy.crp", "wrong"}, {"cut.crp", "pass"},
        {"short.crp", "pass"},   {"sixteen.crp", "pass"},
    };
    for (const auto& [name, passPhrase] : cases) {
        ReadOutcome outcome;
        try {
            ReadDataFile(name, true, passPhrase, outcome);
            ADD_FAILURE() << "read " << name;
        } catch (const EWrongPassPhrase& error) {
            // The same words for all five cases: a wrong pass phrase and a damaged file are not
            // told apart for the user.
            EXPECT_EQ(error.Message(), "The pass phrase is wrong, or the file is damaged.");
        }
        TMemoryStream text;
        EXPECT_THROW(ReadDataFileText(name, true, passPhrase, text), EWrongPassPhrase) << name;
        // A failed read must leave the caller's stream empty, so that no partly deciphered text
        // can be taken for a result.
        EXPECT_EQ(text.Size(), 0) << name;
    }
}

TEST_F(DataFile, ContentDecidesTheFormAndAPlainReadOpensNoEnvelope) {
    ASSERT_TRUE(Save("keys.crp", "v1").Saved());
    SaveOptions legacy;
    legacy.legacyEnvelope = true;
    ASSERT_TRUE(Save("old.crp", "v1", legacy).Saved());
    ASSERT_TRUE(Save("plain.xml", "v1").Saved());
    // Backups keep the base name: the content tells what they are.
    ASSERT_EQ(std::rename("keys.crp", "keys.BK1"), 0);
    EXPECT_EQ(ProbeDataFile("keys.BK1"), FileContent::Strong);
    // Without a magic of its own a legacy file cannot be recognized. That is why a plain read of
    // it below gives NotXmlText, while the strong file gives Enciphered.
    EXPECT_EQ(ProbeDataFile("old.crp"), FileContent::Other);
    EXPECT_EQ(ProbeDataFile("plain.xml"), FileContent::Xml);
    EXPECT_THROW(ProbeDataFile("missing.crp"), EFOpenError);
    EXPECT_EQ(VersionOf("keys.BK1", true), "v1");
    EXPECT_EQ(VersionOf("plain.xml", true), "v1") << "XML is plain whatever was asked";
    ReadOutcome outcome;
    EXPECT_EQ(ReadDataFile("keys.BK1", false, "", outcome), nullptr);
    EXPECT_EQ(outcome, ReadOutcome::Enciphered);
    EXPECT_EQ(ReadDataFile("old.crp", false, "", outcome), nullptr);
    EXPECT_EQ(outcome, ReadOutcome::NotXmlText);
    TMemoryStream text;
    EXPECT_EQ(ReadDataFileText("old.crp", false, "", text), ReadOutcome::NotXmlText);
    // Even with NotXmlText the stream receives the file's bytes unchanged, so a caller can look at
    // what was there.
    EXPECT_EQ(std::string(text.Memory(), std::size_t(text.Size())), ReadBytes("old.crp"));
}

TEST_F(DataFile, SavesRotateTheGenerationsBesideTheDataFile) {
    ASSERT_TRUE(Save("keys.xml", "v1").Saved());
    EXPECT_EQ(folder.List(), (Names{"keys.xml"})) << "the first save makes no backup";
    ASSERT_TRUE(Save("keys.xml", "v2").Saved());
    EXPECT_EQ(folder.List(), (Names{"keys.BK1", "keys.xml"}));
    EXPECT_EQ(VersionOf("keys.BK1"), "v1");
    ASSERT_TRUE(Save("keys.xml", "v3").Saved());
    EXPECT_EQ(VersionOf("keys.BK2"), "v1");
    EXPECT_EQ(VersionOf("keys.BK1"), "v2");
    // After v6 all five generations are taken: BK1 holds v5 and BK5 holds v1.
    for (int v = 4; v <= 6; ++v) {
        ASSERT_TRUE(Save("keys.xml", "v" + std::to_string(v)).Saved());
    }
    EXPECT_EQ(folder.List(),
              (Names{"keys.BK1", "keys.BK2", "keys.BK3", "keys.BK4", "keys.BK5", "keys.xml"}));
    // The seventh save deletes the oldest to make room: G + 1 = 5 generations stay.
    ASSERT_TRUE(Save("keys.xml", "v7").Saved());
    EXPECT_EQ(folder.List(),
              (Names{"keys.BK1", "keys.BK2", "keys.BK3", "keys.BK4", "keys.BK5", "keys.xml"}));
    // Index 0 is the data file and index n is generation n. The listing is the same as before the
    // seventh save, so only the versions show that v1 was dropped and the rest moved up by one.
    const char* expected[] = {"v7", "v6", "v5", "v4", "v3", "v2"};
    EXPECT_EQ(VersionOf("keys.xml"), expected[0]);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(VersionOf("keys.BK" + std::to_string(n)), expected[n]) << n;
    }
}

TEST_F(DataFile, GenerationNamesDropOnlyTheLastExtension) {
    ASSERT_EQ(::mkdir("dir.d", 0700), 0);
    // Covers a name without an extension, one with two dots, and both kinds inside a folder whose
    // own name has a dot. "dir.d/keys" must give "dir.d/keys.BK1", not a name cut at the folder's
    // dot.
    for (const char* name : {"keys", "my.keys.crp", "dir.d/keys", "dir.d/a.b.xml"}) {
        ASSERT_TRUE(Save(name, "v1").Saved()) << name;
        ASSERT_TRUE(Save(name, "v2").Saved()) << name;
    }
    EXPECT_EQ(folder.List(), (Names{"dir.d", "keys", "keys.BK1", "my.keys.BK1", "my.keys.crp"}));
    EXPECT_EQ(folder.List("dir.d"),
              (Names{"dir.d/a.b.BK1", "dir.d/a.b.xml", "dir.d/keys", "dir.d/keys.BK1"}));
    EXPECT_EQ(VersionOf("my.keys.BK1", true), "v1") << "a backup keeps the form of its file";
    EXPECT_EQ(VersionOf("dir.d/a.b.BK1"), "v1");
}

TEST_F(DataFile, AGapMovesNothingIntoIt) {
    ASSERT_TRUE(Save("keys.xml", "data").Saved());
    // Saving straight to a generation's name plants it. That file does not exist yet, so the save
    // has nothing to back up and shifts no other generation.
    ASSERT_TRUE(Save("keys.BK1", "one").Saved());
    ASSERT_TRUE(Save("keys.BK3", "three").Saved());
    ASSERT_TRUE(Save("keys.xml", "new").Saved());
    // Each generation moves up by one whatever the gap: the data file becomes 1, 1 becomes 2 and 3
    // becomes 4, so the hole goes from 2 to 3.
    EXPECT_EQ(folder.List(), (Names{"keys.BK1", "keys.BK2", "keys.BK4", "keys.xml"}));
    EXPECT_EQ(VersionOf("keys.BK1"), "data");
    EXPECT_EQ(VersionOf("keys.BK2"), "one");
    EXPECT_EQ(VersionOf("keys.BK4"), "three");
}

TEST_F(DataFile, GenerationsKeepTheirModeAndWhatBarsTheRotationIsTold) {
    ASSERT_TRUE(Save("keys.xml", "v1").Saved());
    // A mode other than the 0600 of new files shows that the data file itself, not a fresh copy,
    // becomes generation 1.
    ASSERT_EQ(::chmod("keys.xml", 0640), 0);
    // A folder at generation 2 is in no one's way yet: generation 1 is free.
    ASSERT_EQ(::mkdir("keys.BK2", 0700), 0);
    SaveResult result = Save("keys.xml", "v2");
    ASSERT_TRUE(result.Saved());
    EXPECT_EQ(result.warning, "");
    EXPECT_EQ(ModeOf("keys.BK1"), 0640u);
    EXPECT_EQ(VersionOf("keys.BK1"), "v1");
    // Now generation 1 would have to move there: nothing moves, the save happens and says so.
    result = Save("keys.xml", "v3");
    ASSERT_EQ(result.status, SaveStatus::Saved);
    // The save counts as done, so the trouble is reported in the warning and not in the error. The
    // message names the folder that is in the way, not the generation that had to move.
    EXPECT_EQ(result.warning, "\"keys.xml\" was saved, but no backup of its previous version "
                              "could be made: \"keys.BK2\" is a folder.");
    EXPECT_EQ(VersionOf("keys.xml"), "v3");
    EXPECT_EQ(VersionOf("keys.BK1"), "v1");
    EXPECT_EQ(folder.List(), (Names{"keys.BK1", "keys.BK2", "keys.xml"}));
    // A folder as generation 1 keeps every generation where it is.
    ASSERT_EQ(::rename("keys.BK1", "keys.BK3"), 0);
    ASSERT_EQ(::rmdir("keys.BK2"), 0);
    ASSERT_EQ(::mkdir("keys.BK1", 0700), 0);
    result = Save("keys.xml", "v4");
    EXPECT_NE(result.warning.find("\"keys.BK1\" is a folder"), std::string::npos);
    EXPECT_EQ(VersionOf("keys.BK3"), "v1");
    EXPECT_EQ(VersionOf("keys.xml"), "v4");
}

TEST_F(DataFile, WithABackupFolderTheDataFileStaysAndGenerationOneIsACopy) {
    ASSERT_EQ(::mkdir("sub", 0700), 0);
    ASSERT_EQ(::mkdir("backups", 0700), 0);
    SaveOptions options;
    options.backups.useFolder = true;
    options.backups.folder = folder / "backups";
    ASSERT_TRUE(Save("sub/keys.xml", "v1", options).Saved());
    EXPECT_EQ(folder.List("backups"), Names{});
    // With a readable mode on the source, the 0600 expected of the copy cannot have been taken
    // over from it. This differs from a backup beside the file, which keeps its mode.
    ASSERT_EQ(::chmod("sub/keys.xml", 0644), 0);
    const std::string before = ReadBytes("sub/keys.xml");
    ASSERT_TRUE(Save("sub/keys.xml", "v2", options).Saved());
    EXPECT_EQ(folder.List("backups"), (Names{"backups/keys.BK1"}));
    EXPECT_EQ(ReadBytes("backups/keys.BK1"), before);
    EXPECT_EQ(ModeOf("backups/keys.BK1"), 0600u) << "copies are owner-only";
    EXPECT_EQ(folder.List("sub"), (Names{"sub/keys.xml"}));
    EXPECT_EQ(VersionOf("sub/keys.xml"), "v2");
    // A folder given relative to the current directory, with a trailing "/".
    options.backups.folder = "backups/";
    // The data file is given by its full path and the backup folder by a relative one, so the two
    // must be resolved independently.
    ASSERT_TRUE(Save(folder / "sub/keys.xml", "v3", options).Saved());
    EXPECT_EQ(folder.List("backups"), (Names{"backups/keys.BK1", "backups/keys.BK2"}));
    EXPECT_EQ(VersionOf("backups/keys.BK1"), "v2");
    EXPECT_EQ(VersionOf("backups/keys.BK2"), "v1");
}

TEST_F(DataFile, ABackupFolderThatIsNotThereSkipsTheBackupButNotTheSaveAndSaysSo) {
    SaveOptions options;
    options.backups.useFolder = true;
    options.backups.folder = folder / "missing";
    ASSERT_TRUE(Save("keys.xml", "v1", options).Saved());
    const SaveResult result = Save("keys.xml", "v2", options);
    ASSERT_TRUE(result.Saved());
    // The "/" binds tighter than "+", so the folder's path is joined first and then placed in the
    // message.
    EXPECT_EQ(result.warning, "\"keys.xml\" was saved, but no backup of its previous version could "
                              "be made: the backup folder \"" +
                                  folder / "missing" + "\" is not there.");
    EXPECT_EQ(folder.List(), (Names{"keys.xml"}));
    EXPECT_EQ(VersionOf("keys.xml"), "v2");
}

TEST_F(DataFile, WorkFilesThatInterruptedSavesLeftGoAtTheNextSave) {
    ASSERT_EQ(::mkdir("backups", 0700), 0);
    // Stale names are a dot, the file's name, one of .new-, .old- or .gone-, and six letters or
    // digits. In the backup folder the base name with ".BK" takes the place of the file's name.
    const Names stale = {".keys.xml.new-AbC123", ".keys.xml.old-ZZZZZZ", ".keys.xml.gone-000000",
                         "backups/.keys.BK.new-QWErty", "backups/.keys.BK.gone-q1w2e3"};
    // Near misses that must be left alone: five characters instead of six, another file's name,
    // something after the six, and the data file's pattern in the backup folder, where ".keys.BK"
    // is expected. The lock file is the exception handled below.
    const Names others = {".keys.xml.new-short", ".other.xml.new-AbC123", ".keys.xml.new-AbC123.x",
                          ".keys.xml.lock", "backups/.keys.xml.new-AbC123"};
    for (const auto& name : stale) {
        WriteBytes(name, "<?xml version=\"1.0\"?><CorvaneData>clear text</CorvaneData>", 0600);
    }
    for (const auto& name : others) {
        WriteBytes(name, "not ours", 0600);
    }
    SaveOptions options;
    options.backups.useFolder = true;
    options.backups.folder = "backups";
    ASSERT_TRUE(Save("keys.xml", "v1", options).Saved());
    // The first save has no earlier version to keep. Only this one makes a backup, so by now both
    // folders have been used.
    ASSERT_TRUE(Save("keys.xml", "v2", options).Saved());
    Names expected = {"backups", "keys.xml"};
    for (const auto& name : others) {
        // rfind from position 0 can only match at the start, so this is a prefix test. The entries
        // in "backups" are left out here because that folder is listed separately.
        if (name.rfind("backups/", 0) != 0 && name != ".keys.xml.lock") {
            expected.push_back(name);
        }
    }
    std::sort(expected.begin(), expected.end());
    // The lock file a killed save leaves is taken and removed by the next one.
    EXPECT_EQ(folder.List(), expected);
    EXPECT_EQ(folder.List("backups"), (Names{"backups/.keys.xml.new-AbC123", "backups/keys.BK1"}));
}

TEST_F(DataFile, ALinkIsWrittenThroughAndStaysALink) {
    ASSERT_EQ(::mkdir("sync", 0700), 0);
    ASSERT_TRUE(Save("sync/real.xml", "v1").Saved());
    ASSERT_EQ(::symlink("sync/real.xml", "keys.xml"), 0);
    // The target of a relative link is resolved from the folder that holds the link, so this one
    // leads to "sync/nothing-yet.xml".
    ASSERT_EQ(::symlink("../sync/nothing-yet.xml", "sync/dangling.xml"), 0);
    ASSERT_TRUE(Save("keys.xml", "v2").Saved());
    ASSERT_TRUE(Save("sync/dangling.xml", "d1").Saved());
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link had survived.
    ASSERT_EQ(::lstat("keys.xml", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(VersionOf("sync/real.xml"), "v2");
    // The generations are the real file's, beside it.
    EXPECT_EQ(VersionOf("sync/real.BK1"), "v1");
    EXPECT_EQ(VersionOf("sync/nothing-yet.xml"), "d1") << "a link to nothing makes its file";
    EXPECT_EQ(folder.List("sync"), (Names{"sync/dangling.xml", "sync/nothing-yet.xml",
                                          "sync/real.BK1", "sync/real.xml"}));
}

TEST_F(DataFile, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    // Opening a pipe for writing normally blocks until a reader comes, and none does here. A save
    // that opened it before checking its kind would hang the test.
    ASSERT_EQ(::mkfifo("pipe.xml", 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", "device.xml"), 0);
    int asked = 0;
    SaveOptions options;
    options.onUnusableName = [&] { ++asked; };
    SaveResult result = SaveDataFile(Tree("v1").get(), "pipe.xml", options);
    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_EQ(result.error, "Cannot save to \"pipe.xml\": it is a named pipe, not a regular file.");
    result = SaveDataFile(Tree("v1").get(), "device.xml", options);
    EXPECT_EQ(result.error, "Cannot save to \"device.xml\": it is a device, not a regular file.");
    // The callback is set, so a fallback was possible. A pipe or device must end in an error
    // instead, unlike the names in AnUnusableNameFallsBackToTheWorkFileOfTheForm.
    EXPECT_EQ(asked, 0) << "no work file stands in for them";
    EXPECT_EQ(folder.List(), (Names{"device.xml", "pipe.xml"}));
}

TEST_F(DataFile, AFolderThatTakesNoNewFileIsSaidPlainlyAndNothingIsWritten) {
    ASSERT_EQ(::mkdir("locked", 0700), 0);
    ASSERT_TRUE(Save("locked/keys.xml", "v1").Saved());
    int asked = 0;
    SaveOptions options;
    options.onUnusableName = [&] { ++asked; };
    SaveResult result;
    if (::geteuid() == 0) {
        // Root may write anywhere: the folder refuses as the system would, by its answer.
        FailingOperation refused(1, EACCES);
        result = SaveDataFile(Tree("v2").get(), "locked/keys.xml", options);
    } else {
        // Without the write permission no entry can be added or renamed in the folder, though the
        // file in it can still be read.
        ASSERT_EQ(::chmod("locked", 0500), 0);
        result = SaveDataFile(Tree("v2").get(), "locked/keys.xml", options);
        // Given back before the checks, so that a failing one does not leave a folder whose
        // contents cannot be removed.
        ASSERT_EQ(::chmod("locked", 0700), 0);
    }
    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_EQ(result.error,
              "\"locked/keys.xml\" cannot be saved safely: no new file can be made in "
              "its folder (Permission denied), and writing over the file in place "
              "could lose it. Nothing was written.");
    // The name is usable and only the folder refuses, so the work file is not offered.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(VersionOf("locked/keys.xml"), "v1");
    EXPECT_EQ(folder.List(), (Names{"locked"}));
    EXPECT_EQ(folder.List("locked"), (Names{"locked/keys.xml"}));
}

TEST_F(DataFile, ASaveInProgressElsewhereIsWaitedForAndThenNoLockIsLeft) {
    ASSERT_TRUE(Save("keys.xml", "v1").Saved());
    TFileReplacement::Options quick;
    // The second attempt has to run into its time limit, so a short wait keeps the test quick.
    quick.lockWaitMilliseconds = 50;
    {
        // The lock is held from construction to the end of this block. Nothing is written through
        // any of the three objects; only the locking is at work.
        TFileReplacement first("keys.xml", TFileReplacement::Options{});
        try {
            TFileReplacement second("keys.xml", quick);
            ADD_FAILURE() << "two at once";
        } catch (const EFileError& error) {
            EXPECT_EQ(error.Message(), "\"keys.xml\" is being saved by another program; nothing "
                                       "was written. Try again when it is done.");
        }
    }
    TFileReplacement third("keys.xml", quick);
    // The lock seen here is the one the third object holds while it is alive. It could be taken
    // within 50 milliseconds, so the first object had let go of its own.
    EXPECT_EQ(folder.List(), (Names{".keys.xml.lock", "keys.xml"}));
}

TEST_F(DataFile, TheOwnerAndGroupOfAnotherUsersFileStay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root saves another user's file";
    }
    ASSERT_TRUE(Save("keys.xml", "v1").Saved());
    // A save puts a new file in place, which would belong to root, so the earlier owner and group
    // have to be carried over on purpose.
    ASSERT_EQ(::chown("keys.xml", 4321, 4322), 0);
    ASSERT_TRUE(Save("keys.xml", "v2").Saved());
    struct stat st {};
    ASSERT_EQ(::stat("keys.xml", &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(DataFile, AFullDiskLeavesTheDataFileAndItsGenerationsAsTheyWere) {
    for (const char* name : {"keys.xml", "keys.crp"}) {
        ASSERT_TRUE(Save(name, "v1").Saved());
        // The second save creates generation 1, so the test can see that a failed save does not
        // rotate it either.
        ASSERT_TRUE(Save(name, "v2").Saved());
        const std::string data = ReadBytes(name);
        const std::string backup = ReadBytes("keys.BK1");
        // Big enough for the old version, too small for the new one.
        auto big = Tree("v3");
        TDOMElement* page = FirstPageElement(big->DocumentElement());
        // Adds 200 times 100 characters of memo, at least 20,000 bytes, against a limit only 100
        // bytes above the old file's size.
        for (int i = 0; i < 200; ++i) {
            WriteItemField(AppendItemElement(page), FieldMemo, std::string(100, 'm'));
        }
        SaveOptions options;
        options.encrypted = IsEncryptedFileName(name);
        options.passPhrase = "pass";
        SaveResult result;
        {
            // The limit ends with this block, before the files are read and removed.
            FullDiskAt limit(std::int64_t(data.size()) + 100);
            result = SaveDataFile(big.get(), name, options);
        }
        EXPECT_EQ(result.status, SaveStatus::Failed) << name;
        EXPECT_EQ(result.error, "Cannot write file \"" + std::string(name) + "\". File too large")
            << "the file and the reason";
        EXPECT_EQ(ReadBytes(name), data) << name;
        EXPECT_EQ(ReadBytes("keys.BK1"), backup) << name;
        EXPECT_EQ(folder.List(), (Names{"keys.BK1", name})) << "no new file left behind";
        // Both names share the base "keys" and so the same generation 1. Left in place, it would
        // be rotated by the second name's saves.
        ASSERT_EQ(std::remove("keys.BK1"), 0);
        ASSERT_EQ(std::remove(name), 0);
    }
}

TEST_F(DataFile, AnUnusableNameFallsBackToTheWorkFileOfTheForm) {
    ASSERT_EQ(::mkdir("folder.xml", 0700), 0);
    // The third and fourth need care when edited: the zero byte requires the explicit length of 9,
    // and 304 characters in the last exceed the 255 bytes that common file systems allow for one
    // name.
    const std::string names[] = {
        "folder.xml",                   // a folder
        "missing/keys.xml",             // in a folder that is not there
        "keys.xml/",                    // a folder's name
        std::string("ke\0ys.xml", 9),   // a character no file name holds
        std::string(300, 'k') + ".xml", // longer than a name can be
    };
    for (const std::string& name : names) {
        for (const bool encrypted : {false, true}) {
            int asked = 0;
            SaveOptions options;
            options.encrypted = encrypted;
            options.passPhrase = "pass";
            // Setting the callback is what permits the work file, and it must be called once for
            // each save that needs it.
            options.onUnusableName = [&] { ++asked; };
            const SaveResult result = SaveDataFile(Tree("v1").get(), name, options);
            EXPECT_EQ(result.status, SaveStatus::SavedToWorkFile) << name;
            EXPECT_EQ(asked, 1) << name;
            EXPECT_EQ(result.fileName, encrypted ? "WORKFILE.crp" : "WORKFILE.xml");
            EXPECT_EQ(VersionOf(result.fileName), "v1");
            EXPECT_EQ(ModeOf(result.fileName), 0600u);
        }
    }
    // A work file is replaced, never rotated.
    EXPECT_EQ(folder.List(), (Names{"WORKFILE.crp", "WORKFILE.xml", "folder.xml"}));
    EXPECT_EQ(folder.List("folder.xml"), Names{});
}

TEST_F(DataFile, WithoutTheWorkFileOrWhenItFailsTooTheSaveFails) {
    ASSERT_EQ(::mkdir("folder.xml", 0700), 0);
    // Default options carry no callback, so the first failure is final and the error names the
    // file that was asked for.
    SaveResult result = SaveDataFile(Tree("v1").get(), "folder.xml", SaveOptions{});
    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_EQ(result.error, "Cannot create file \"folder.xml\". Is a directory");

    ASSERT_EQ(::mkdir("WORKFILE.xml", 0700), 0);
    SaveOptions options;
    // An empty callback is enough: that it is set matters, not what it does. The error then names
    // the work file, the last one tried.
    options.onUnusableName = [] {};
    result = SaveDataFile(Tree("v1").get(), "folder.xml", options);
    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_EQ(result.error, "Cannot create file \"WORKFILE.xml\". Is a directory");
    EXPECT_EQ(folder.List(), (Names{"WORKFILE.xml", "folder.xml"}));
}

// Needs no fixture, since these functions only work on the text of a name and the paths used here
// need not exist.
TEST(FileNames, CrpInAnyCaseIsTheEncryptedForm) {
    for (const char* name : {"a.crp", "a.CRP", "a.Crp", "dir/x.y.crp", ".crp"}) {
        EXPECT_TRUE(IsEncryptedFileName(name)) << name;
    }
    // Only the end of the last path component counts, so "dir.crp/a" is plain, and ".crp" must be
    // the whole extension, so "a.crpx" is plain too.
    for (const char* name : {"a.xml", "a.crp.bak", "a", "a.crpx", "dir.crp/a"}) {
        EXPECT_FALSE(IsEncryptedFileName(name)) << name;
    }
    EXPECT_EQ(BackupBaseName("dir.d/keys"), "dir.d/keys");
    // The argument is a base name whose extension is already gone. Nothing more is cut from it:
    // "my.keys" keeps its ".keys" and does not become "my.BK10".
    EXPECT_EQ(BackupFileName("/home/u/my.keys", 10, BackupPlace{}), "/home/u/my.keys.BK10");
    BackupPlace place{4, true, "/b"};
    // With a backup folder, the last component of the base name is kept and its own folder is
    // replaced by "/b".
    EXPECT_EQ(BackupFileName("/home/u/my.keys", 1, place), "/b/my.keys.BK1");
}

} // namespace
