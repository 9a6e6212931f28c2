#include "base/dates.h"
#include "crypto/envelope.h"
#include "document/messages.h"
#include "document/xmldoc.h"
#include "document_core/backup.h"
#include "document_core/datafile.h"
#include "os/codepage.h"
#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "scratch.h"
#include "xml/reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Field numbers start at 1, so the array has one slot more than there are fields and slot 0 stays
// unused.
struct Record {
    std::string fields[kFieldCount + 1]; // by FieldId
    bool expiryCheck = true;
};

struct Page {
    std::string name;
    std::string info;
    std::string application;
    ColumnTable columns = NaturalColumnTable();
    std::vector<Record> records;
    bool populated = true;
};

// Pages as the page manager would hand them over, written through the document's operations.
class Pages : public CvDocumentOwnerClass {
public:
    void BuildTree(CvXMLDocClass& doc) override {
        ++builds;
        // A save must hand over a tree without pages. If the previous tree were reused, each save
        // would append the same pages once more.
        EXPECT_EQ(doc.FirstPageElement(), nullptr) << "the tree is fresh";
        for (const Page& page : pages) {
            // A page that is not populated gets no element at all, unlike a populated page without
            // records, which is written with its style and no items.
            if (!page.populated) {
                continue;
            }
            TDOMElement* element = doc.AddPageElement(page.name, page.info);
            TDOMElement* style = doc.AddChildElement(element, "Style");
            style->SetAttribute("Application", page.application);
            TDOMElement* columnStyle = doc.AddChildElement(style, "ColumnStyle");
            // Positions 1 and 2 get no Column element. With nine fields this writes seven columns,
            // ordered 3 to 9, as the expected file text shows.
            for (std::int32_t position = 3; position <= kFieldCount; ++position) {
                TDOMElement* column = doc.AddChildElement(columnStyle, "Column");
                column->SetAttribute("name", FieldNames[page.columns.At(position).fieldId]);
                column->SetAttribute("order", std::to_string(position));
                column->SetAttribute("disp", page.columns.At(position).visible ? "TRUE" : "FALSE");
            }
            for (const Record& record : page.records) {
                TDOMElement* item = doc.AddChildElement(element, "Item");
                // Empty fields are passed on as well; WriteItemField leaves their attributes out.
                // The mail record has no password, and its expected Item element has no password
                // attribute.
                for (std::int32_t field = 1; field <= doc.ColumnCount(); ++field) {
                    doc.WriteItemField(item, field, record.fields[field]);
                }
                // The attribute is written just for the unusual case: an item without it reads
                // back as checked.
                if (!record.expiryCheck) {
                    item->SetAttribute("ExpireCheck", "FALSE");
                }
            }
        }
    }
    LockState PasswordDisplayMode() const override { return mode; }
    bool UseBackupFolder() const override { return useFolder; }
    std::string BackupFolder() const override { return folder; }

    std::vector<Page> pages;
    LockState mode = LockNormal;
    bool useFolder = false;
    std::string folder;
    int builds = 0;
};

// The small file of the data file's description: one page with one record.
Page MailPage() {
    // The members are given in order: name, info, application, columns, records, populated.
    // Position 7 is the memo column, which is why that one has disp="FALSE" in the expected text.
    Page page{"Mail", "Web accounts", "", NaturalColumnTable(), {}, true};
    page.columns.At(7).visible = 0;
    Record record;
    record.fields[FieldDescription] = "Mail box";
    record.fields[FieldUser] = "alice";
    record.fields[FieldSerialNumber] = "----";
    record.fields[FieldMemo] = "----";
    record.fields[FieldLastUpdate] = "2006/01/31";
    record.fields[FieldExpiryDate] = "2006/07/31";
    record.expiryCheck = false;
    page.records.push_back(record);
    return page;
}

// The exact bytes a save of MailPage must produce, with the lock state Hide that SetUp chooses.
// Changes to MailPage, to SetUp or to the writer must be matched here. Several tests also use its
// length to work out the size of enciphered files.
constexpr char kMailFile[] =
    "<?xml version=\"1.0\"?>\n"
    "<CorvaneData>\n"
    "  <Page name=\"Mail\" info=\"Web accounts\">\n"
    "    <Style Application=\"\">\n"
    "      <ColumnStyle>\n"
    "        <Column name=\"user\" order=\"3\" disp=\"TRUE\"/>\n"
    "        <Column name=\"password\" order=\"4\" disp=\"TRUE\"/>\n"
    "        <Column name=\"URL\" order=\"5\" disp=\"TRUE\"/>\n"
    "        <Column name=\"serial_number\" order=\"6\" disp=\"TRUE\"/>\n"
    "        <Column name=\"memo\" order=\"7\" disp=\"FALSE\"/>\n"
    "        <Column name=\"last_update\" order=\"8\" disp=\"TRUE\"/>\n"
    "        <Column name=\"expiry_date\" order=\"9\" disp=\"TRUE\"/>\n"
    "      </ColumnStyle>\n"
    "    </Style>\n"
    "    <Item description=\"Mail box\" user=\"alice\" serial_number=\"----\" memo=\"----\" "
    "last_update=\"2006/01/31\" expiry_date=\"2006/07/31\" ExpireCheck=\"FALSE\"/>\n"
    "  </Page>\n"
    "  <DocumentLockState LockState=\"Hide\"/>\n"
    "</CorvaneData>\n";

constexpr ULONG kErrorStyle = MB_CANCEL | MB_ERROR;
constexpr ULONG kQuestionStyle = MB_YESNO | MB_ICONQUESTION;

// Each test starts with one mail page, lock mode Hide and a document that has an owner but no name
// yet; Name supplies that. SetUp of the base class runs first, because the message table is loaded
// through its hab.
class DocumentObject : public pmtest::WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        RegisterApplicationResources();
        LoadDocumentMessages(hab);
        doc.SetOwner(&pages);
        pages.pages.push_back(MailPage());
        pages.mode = LockHide;
    }

    // Names the document, as the page manager's SetDocumentName does.
    void Name(const std::string& name, const std::string& passPhrase = "") {
        doc.SetFileName(name);
        // The pass phrase decides the form: an empty one makes a plain document, any other an
        // encrypted one.
        doc.SetEncrypted(!passPhrase.empty());
        doc.SetPassPhrase(passPhrase);
    }

    static void ExpectBox(const pmtest::MessageBoxSeen& seen, ULONG id, const char* title,
                          ULONG style) {
        // Exactly one box must have used this record, so a question asked twice fails here too.
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.text, DocumentMessage(id));
        EXPECT_EQ(seen.title, title);
        EXPECT_EQ(seen.style, style);
        EXPECT_EQ(seen.owner, NULLHANDLE);
    }

    // The order of these members matters. The folder is made first and removed last, so the
    // document lives entirely inside it. The pages come before the document because it holds a
    // pointer to them as its owner, and so they outlive it.
    ScratchFolder folder;
    CheapKeys cheap;
    Pages pages;
    CvXMLDocClass doc;
};

TEST_F(DocumentObject, TheFiveMessagesComeFromTheMessageTable) {
    EXPECT_STREQ(DocumentMessage(1500), "Invalid file name! Use a different file name");
    EXPECT_STREQ(DocumentMessage(1501), "Invalid file name! File has been saved as 'WORKFILE'");
    EXPECT_STREQ(DocumentMessage(1502), "A file by that name exists! Overwrite?");
    EXPECT_STREQ(DocumentMessage(1503), "Enter new name.");
    EXPECT_STREQ(DocumentMessage(1504), "Do you want to save this file?");
    // A number without a message gives an empty string, not a null pointer.
    EXPECT_STREQ(DocumentMessage(1505), "");
}

TEST_F(DocumentObject, StartsEmptyAndMakesATreeOnlyWhenItGetsAName) {
    CvXMLDocClass fresh;
    EXPECT_FALSE(fresh.IsEncrypted());
    EXPECT_EQ(fresh.GetPassPhrase(), "");
    EXPECT_EQ(fresh.Owner(), nullptr);
    EXPECT_EQ(fresh.GetFileName(), "");
    EXPECT_EQ(fresh.ColumnCount(), 9);
    EXPECT_EQ(fresh.Tree(), nullptr);
    EXPECT_FALSE(fresh.IsModified());
    // HasFileName is more than a query: when a name is set and there is no tree, it makes one.
    // Here there is no name, so the tree stays null; after FreeTree further down, the same call
    // brings a tree back.
    EXPECT_FALSE(fresh.HasFileName());
    EXPECT_EQ(fresh.Tree(), nullptr);
    fresh.SetFileName("keys.xml");
    ASSERT_NE(fresh.Tree(), nullptr);
    EXPECT_EQ(fresh.Tree()->DocumentElement()->NodeName(), "CorvaneData");
    // A tree made for a name has just the root element, without pages or a lock state.
    EXPECT_FALSE(fresh.Tree()->DocumentElement()->HasChildNodes());
    fresh.FreeTree();
    EXPECT_EQ(fresh.Tree(), nullptr);
    EXPECT_TRUE(fresh.HasFileName());
    EXPECT_NE(fresh.Tree(), nullptr);
    fresh.SetModified();
    EXPECT_TRUE(fresh.IsModified());
    fresh.ClearModified();
    EXPECT_FALSE(fresh.IsModified());
}

TEST_F(DocumentObject, SavesTheSmallExampleFileByteForByteAndReadsItBack) {
    Name("mail.xml");
    ASSERT_TRUE(doc.SaveFile());
    EXPECT_EQ(ReadBytes("mail.xml"), kMailFile);
    // The file is readable by its owner alone, and the folder holds nothing else: a first save has
    // no previous version to back up and leaves no work file behind.
    EXPECT_EQ(ModeOf("mail.xml"), 0600u);
    EXPECT_EQ(folder.List(), (Names{"mail.xml"}));
    ASSERT_NE(doc.Tree(), nullptr) << "the caller frees the tree";
    doc.FreeTree();

    ASSERT_TRUE(doc.LoadFile("mail.xml"));
    EXPECT_EQ(doc.ReadLockState(), LockHide);
    const TDOMElement* page = doc.FirstPageElement();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(doc.CountItems(page), 1);
    const TDOMNode* item = FirstItemNode(page);
    // Missing attributes do not all read alike. Icon comes back empty, while password and URL,
    // which were left out of the file, come back as "----".
    EXPECT_EQ(ReadItemField(item, FieldIcon), "");
    EXPECT_EQ(ReadItemField(item, FieldPassword), "----");
    EXPECT_EQ(ReadItemField(item, FieldURL), "----");
    EXPECT_EQ(ReadItemField(item, FieldSerialNumber), "----");
    EXPECT_FALSE(ReadExpireCheck(item));
}

TEST_F(DocumentObject, BothFormsRoundTripTheirPages) {
    Record record;
    for (std::int32_t field = 1; field <= kFieldCount; ++field) {
        // Each field gets a value of its own, so swapped fields would show. Field 3 holds f3
        // followed by the characters XML must escape and the byte E9, which lies outside ASCII.
        record.fields[field] = std::string("f") + char('0' + field) + " <&\"'> \xE9";
    }
    pages.pages[0].records.push_back(record);
    pages.pages.push_back(Page{"Empty", "", "/usr/bin/prog", NaturalColumnTable(), {}, true});
    pages.pages.push_back(Page{"Never held a record", "", "", NaturalColumnTable(), {}, false});
    // The same pages go through the plain form and then the encrypted one; the name and the pass
    // phrase change together.
    for (const char* pass : {"", "pass phrase"}) {
        const std::string name = *pass ? "keys.crp" : "keys.xml";
        Name(name, pass);
        ASSERT_TRUE(doc.SaveWithConfirm()) << name;
        // SaveWithConfirm frees the tree after a successful save, whereas SaveFile leaves that to
        // its caller.
        EXPECT_EQ(doc.Tree(), nullptr);
        ASSERT_TRUE(doc.LoadFile(name)) << name;
        const TDOMElement* mail = doc.FirstPageElement();
        ASSERT_NE(mail, nullptr);
        ASSERT_EQ(doc.CountItems(mail), 2);
        // The first item is the mail record, so the record with all fields filled is its sibling.
        const TDOMNode* item = FirstItemNode(mail)->NextSibling();
        for (std::int32_t field = 1; field <= kFieldCount; ++field) {
            EXPECT_EQ(ReadItemField(item, field), record.fields[field]) << FieldNames[field];
        }
        EXPECT_TRUE(ReadExpireCheck(item));
        const TDOMElement* empty = NextPageElement(mail);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(AttributeOf(empty, "name"), "Empty");
        EXPECT_EQ(doc.CountItems(empty), 0);
        std::string program;
        ColumnTable columns = NaturalColumnTable();
        EXPECT_TRUE(ReadPageStyle(empty, program, columns));
        EXPECT_EQ(program, "/usr/bin/prog");
        EXPECT_EQ(NextPageElement(empty), nullptr) << "a page that never held a record is left out";
        EXPECT_EQ(doc.ReadLockState(), LockHide);
        doc.FreeTree();
    }
}

TEST_F(DocumentObject, ADocumentWithoutPopulatedPagesIsTheRootAndTheLockStateOnly) {
    pages.pages.clear();
    pages.mode = LockNoDisp;
    Name("empty.xml");
    ASSERT_TRUE(doc.SaveFile());
    // Without pages the lock state is still written, so the display mode survives an empty
    // document.
    EXPECT_EQ(ReadBytes("empty.xml"), "<?xml version=\"1.0\"?>\n<CorvaneData>\n"
                                      "  <DocumentLockState LockState=\"NoDisp\"/>\n"
                                      "</CorvaneData>\n");
    ASSERT_TRUE(doc.LoadFile("empty.xml"));
    EXPECT_EQ(doc.FirstPageElement(), nullptr);
    EXPECT_EQ(doc.ReadLockState(), LockNoDisp);
}

TEST_F(DocumentObject, EachSaveBuildsAFreshTreeAndDeclaresShiftJisUnderCodePage932) {
    Name("keys.xml");
    OverrideCodePage(932);
    ASSERT_TRUE(doc.SaveFile());
    OverrideCodePage(0);
    // Searching backwards from position 0 can match at the very start only, so this tests a
    // prefix. The encoding is declared under code page 932; under 850 below, the declaration
    // carries none.
    EXPECT_EQ(ReadBytes("keys.xml").rfind("<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>\n", 0),
              0u);
    OverrideCodePage(850);
    ASSERT_TRUE(doc.SaveFile());
    OverrideCodePage(0);
    EXPECT_EQ(ReadBytes("keys.xml"), kMailFile) << "one page, one lock state: nothing doubled";
    // Two saves, two calls of BuildTree: the tree left by the first save is not written again by
    // the second.
    EXPECT_EQ(pages.builds, 2);
}

TEST_F(DocumentObject, OpeningAFileThatCannotBeOpenedShows1500AndChangesNothing) {
    Name("before.xml");
    // A missing file and a folder fail in different ways when opened, yet both must show the same
    // message and leave name and tree in place.
    for (const std::string& name : {std::string("missing.xml"), folder.Path()}) {
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
        EXPECT_FALSE(doc.LoadFile(name));
        ExpectBox(seen, 1500, "Error Message", kErrorStyle);
        EXPECT_EQ(doc.GetFileName(), "before.xml");
        EXPECT_NE(doc.Tree(), nullptr);
    }
}

// The document before a failed open, as the user had it.
struct Before {
    std::string name;
    bool encrypted;
    std::string passPhrase;
    // Holding a share keeps the key alive. Comparing pointers therefore proves it is the same key,
    // since a new one cannot take over the old one's address.
    std::shared_ptr<const StrongKey> key;
    // Kept for comparing addresses, not for use: the document still owns the tree.
    TXMLDocument* tree;
};

Before Remember(const CvXMLDocClass& doc) {
    return Before{doc.GetFileName(), doc.IsEncrypted(), doc.GetPassPhrase(), doc.Key(), doc.Tree()};
}

void ExpectUnchanged(const CvXMLDocClass& doc, const Before& before, const std::string& what) {
    EXPECT_EQ(doc.GetFileName(), before.name) << what;
    EXPECT_EQ(doc.IsEncrypted(), before.encrypted) << what;
    EXPECT_EQ(doc.GetPassPhrase(), before.passPhrase) << what;
    EXPECT_EQ(doc.Key(), before.key) << what;
    EXPECT_EQ(doc.Tree(), before.tree) << what;
}

TEST_F(DocumentObject, AFailedOpenSaysWhyAndLeavesTheDocumentAsItWas) {
    Name("strong.crp", "right");
    ASSERT_TRUE(doc.SaveFile());
    Name("legacy.crp", "right");
    // Saving in the legacy form brings up the upgrade question, and No keeps that form. The flag
    // is cleared afterwards so that later saves in this test use the strong form.
    doc.SetLegacyEnvelope(true);
    pmtest::AnswerMessageBox(MBID_NO); // to the upgrade
    ASSERT_TRUE(doc.SaveFile());
    doc.SetLegacyEnvelope(false);
    WriteBytes("bad.xml", "<?xml version=\"1.0\"?>\n<CorvaneData>\n  <Page name=\"x\"\n");
    // The space before the declaration is what makes this file unacceptable, and in the next one
    // it is the small d in the root's name.
    WriteBytes("blank.xml", " <?xml version=\"1.0\"?><CorvaneData/>");
    WriteBytes("root.xml", "<?xml version=\"1.0\"?><Corvanedata/>");
    WriteBytes("short.crp", "0123456789");
    std::string flipped = ReadBytes("strong.crp");
    // One changed bit in the middle must be noticed. It gives the same message as a wrong pass
    // phrase, since the document does not tell the two apart.
    flipped[flipped.size() / 2] ^= 0x20;
    WriteBytes("flipped.crp", flipped);
    const std::string wrong = "The pass phrase is wrong, or the file is damaged.";
    // One failing open: the arguments for LoadFile and the text its box must show.
    struct Case {
        const char* name;
        bool encrypted;
        const char* passPhrase;
        std::string message; // empty: the reader's own, which names the line
    };
    const Case cases[] = {
        {"strong.crp", true, "wrong", wrong},
        {"legacy.crp", true, "wrong", wrong},
        {"flipped.crp", true, "right", wrong},
        {"short.crp", true, "right", wrong},
        {"bad.xml", false, "", ""},
        {"blank.xml", false, "", DocumentMessage(5001)},
        {"root.xml", false, "", DocumentMessage(5002)},
        {"strong.crp", false, "", DocumentMessage(5003)},
    };
    // A document of its own, with a name, a pass phrase and a key: all of it must stay.
    Name("mine.crp", "mine");
    // Saving draws a key for this document, so there is one that a failed open could lose.
    ASSERT_TRUE(doc.SaveFile());
    const Before before = Remember(doc);
    ASSERT_NE(before.key, nullptr);
    for (const Case& c : cases) {
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
        EXPECT_FALSE(doc.LoadFile(c.name, c.encrypted, c.passPhrase)) << c.name;
        EXPECT_EQ(seen.count, 1) << c.name;
        EXPECT_EQ(seen.title, "Error Message") << c.name;
        EXPECT_EQ(seen.style, kErrorStyle) << c.name;
        EXPECT_EQ(seen.owner, NULLHANDLE) << c.name;
        if (c.message.empty()) {
            EXPECT_EQ(seen.text.rfind("In <Stream> (line 4 pos 1): ", 0), 0u) << seen.text;
        } else {
            EXPECT_EQ(seen.text, c.message) << c.name;
        }
        // Checked after every case against the same snapshot, so a change made by one case cannot
        // hide behind the next.
        ExpectUnchanged(doc, before, c.name);
    }
    EXPECT_STREQ(DocumentMessage(5001), "The file is not a Corvane data file.");
    // The next save still writes the document's own file, enciphered as it was.
    ASSERT_TRUE(doc.SaveFile());
    ReadOutcome outcome;
    // Opening with the document's own pass phrase shows that none of the failed phrases slipped
    // into the save.
    EXPECT_NE(ReadDataFile("mine.crp", true, "mine", outcome), nullptr);
}

TEST_F(DocumentObject, AnOpenedFileBringsItsProtection) {
    Name("strong.crp", "strong phrase");
    ASSERT_TRUE(doc.SaveFile());
    Name("legacy.crp", "legacy phrase");
    doc.SetLegacyEnvelope(true);
    pmtest::AnswerMessageBox(MBID_NO); // to the upgrade
    ASSERT_TRUE(doc.SaveFile());
    doc.SetLegacyEnvelope(false);
    Name("plain.xml");
    ASSERT_TRUE(doc.SaveFile());
    // A backup name does not end in .crp, so the form has to come from the arguments of LoadFile
    // and not from the name.
    ASSERT_EQ(std::rename("strong.crp", "strong.BK1"), 0);

    ASSERT_TRUE(doc.LoadFile("strong.BK1", true, "strong phrase"));
    EXPECT_EQ(doc.GetFileName(), "strong.BK1");
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_EQ(doc.GetPassPhrase(), "strong phrase");
    EXPECT_FALSE(doc.UsesLegacyEnvelope());
    ASSERT_NE(doc.Key(), nullptr);
    // The salt lies in bytes 20 to 35 of a strong file. The key must have been made from the salt
    // of the file that was opened, not from a new one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.Key()->Salt()), 16),
              ReadBytes("strong.BK1").substr(20, 16));

    // All three files are opened by the same document, so each open must also clear what the one
    // before it set: here the strong key, and for the plain file the pass phrase and the legacy
    // flag.
    ASSERT_TRUE(doc.LoadFile("legacy.crp", true, "legacy phrase"));
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_EQ(doc.GetPassPhrase(), "legacy phrase");
    EXPECT_TRUE(doc.UsesLegacyEnvelope());
    EXPECT_EQ(doc.Key(), nullptr);

    ASSERT_TRUE(doc.LoadFile("plain.xml", false, ""));
    EXPECT_FALSE(doc.IsEncrypted());
    EXPECT_EQ(doc.GetPassPhrase(), "");
    EXPECT_FALSE(doc.UsesLegacyEnvelope());
}

TEST_F(DocumentObject, TheKeyIsKeptFromSaveToSaveAndDrawnAnewForANewPassPhrase) {
    Name("keys.crp", "first");
    ASSERT_TRUE(doc.SaveFile());
    const auto key = doc.Key();
    ASSERT_NE(key, nullptr);
    const std::string first = ReadBytes("keys.crp");
    ASSERT_TRUE(doc.SaveFile());
    const std::string second = ReadBytes("keys.crp");
    EXPECT_EQ(doc.Key(), key) << "no new derivation";
    // The first 36 bytes, which end with the salt, stay the same while the key is kept. The 24
    // bytes after them are the nonce, which must change on each save because one key enciphers
    // them all.
    EXPECT_EQ(first.substr(0, 36), second.substr(0, 36));
    EXPECT_NE(first.substr(36, 24), second.substr(36, 24)) << "a fresh nonce";

    doc.SetPassPhrase("second");
    // A new pass phrase drops the key at once; the next save derives another one with a new salt.
    EXPECT_EQ(doc.Key(), nullptr);
    ASSERT_TRUE(doc.SaveFile());
    EXPECT_NE(ReadBytes("keys.crp").substr(20, 16), first.substr(20, 16)) << "a new salt";
    ReadOutcome outcome;
    EXPECT_NE(ReadDataFile("keys.crp", true, "second", outcome), nullptr);
}

TEST_F(DocumentObject, ALegacyDocumentAsksOnceWhetherToUpgrade) {
    // Deciphers a legacy file directly, without the document object, so that a mistake made alike
    // in its saving and loading would still show.
    const auto legacyText = [](const std::string& name) {
        TMemoryStream plain;
        DecryptEnvelope(std::make_unique<TFileStream>(name, FileMode::OpenRead), plain, "pass",
                        EnvelopeCipher());
        return std::string(plain.Memory(), std::size_t(plain.Size()));
    };
    Name("keys.crp", "pass");
    doc.SetLegacyEnvelope(true);
    pmtest::AnswerMessageBox(MBID_NO);
    ASSERT_TRUE(doc.SaveFile());
    doc.FreeTree();

    // The order counts: No leaves the file in the legacy form, so the second round can load it and
    // be asked again. Loading makes the question due once more.
    for (const ULONG answer : {MBID_NO, MBID_YES}) {
        ASSERT_TRUE(doc.LoadFile("keys.crp", true, "pass"));
        doc.FreeTree();
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(answer, &seen);
        ASSERT_TRUE(doc.SaveFile());
        ExpectBox(seen, 5000, "Warning Message", kQuestionStyle);
        EXPECT_EQ(seen.text, "This file uses the old encryption, which is weak against "
                             "guessing. Upgrade it to strong encryption? Older programs will not "
                             "be able to open the upgraded file.");
        // Asked once: the next save says nothing (an unanswered box would fail here).
        ASSERT_TRUE(doc.SaveFile());
        const std::string bytes = ReadBytes("keys.crp");
        if (answer == MBID_NO) {
            // Exactly as before: the salt, the vector and the enciphered text, nothing else.
            EXPECT_EQ(bytes.size(), 16 + std::string(kMailFile).size());
            EXPECT_EQ(legacyText("keys.crp"), kMailFile);
            EXPECT_TRUE(doc.UsesLegacyEnvelope());
        } else {
            EXPECT_TRUE(StartsWithStrongMagic(bytes.data(), bytes.size()));
            // The strong form adds 76 bytes: the 36 that stay the same while the key is kept, the
            // 24 of the nonce and 16 more.
            EXPECT_EQ(bytes.size(), 76 + std::string(kMailFile).size());
            EXPECT_FALSE(doc.UsesLegacyEnvelope());
            EXPECT_NE(doc.Key(), nullptr);
            ReadOutcome outcome;
            EXPECT_NE(ReadDataFile("keys.crp", true, "pass", outcome), nullptr);
        }
        // Two saves per round move the file that was loaded to the second generation. After Yes,
        // keys.BK1 is therefore the strong file of the first save, and keys.BK2 is still the
        // legacy file from before the upgrade.
        EXPECT_EQ(legacyText("keys.BK2"), kMailFile) << "backups keep their form";
        doc.FreeTree();
    }
}

// The tests' own writer and reader of the strong envelope (PyNaCl, from the layout table).
int Peer(const std::string& arguments) {
    // The arguments go through the shell, so redirections in them work and relative names refer to
    // the scratch folder. The result is 0 when the peer succeeds.
    return std::system(("'" CORVANE_PYTHON "' '" CORVANE_FORMAT2_PEER "' " + arguments).c_str());
}

TEST_F(DocumentObject, FilesOfAnIndependentImplementationOpenAndItOpensOurs) {
    WriteBytes("mail.xml", kMailFile);
    WriteBytes("phrase", "Öffne mich");
    // The numbers 1 and 8192 match the first two settings of kCheapKdf, which the key is compared
    // with after loading.
    ASSERT_EQ(Peer("seal phrase 1 8192 < mail.xml > peer.crp"), 0);
    ASSERT_TRUE(doc.LoadFile("peer.crp", true, "Öffne mich"));
    EXPECT_EQ(doc.ReadLockState(), LockHide);
    EXPECT_EQ(AttributeOf(doc.FirstPageElement(), "name"), "Mail");
    ASSERT_NE(doc.Key(), nullptr);
    EXPECT_EQ(doc.Key()->Kdf(), kCheapKdf);
    doc.FreeTree();

    // Saved again under the file's own salt and settings, and the peer reads it.
    ASSERT_TRUE(doc.SaveFile());
    // The save rebuilt the tree from the owner's page and not from the loaded one. Both have the
    // same content, so the peer must get back the original text.
    ASSERT_EQ(Peer("open phrase < peer.crp > back.xml"), 0);
    EXPECT_EQ(ReadBytes("back.xml"), kMailFile);
    // The backup is the file the peer made. Equal first 36 bytes show that the save kept its salt
    // and settings instead of drawing new ones.
    EXPECT_EQ(ReadBytes("peer.crp").substr(0, 36), ReadBytes("peer.BK1").substr(0, 36));
}

TEST_F(DocumentObject, APlainDocumentIsNeverWrittenUnderAnEncryptedName) {
    // Without a pass phrase the document is plain, which contradicts the .crp name. The save is
    // refused before anything is created, so the folder stays empty.
    Name("keys.crp");
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    EXPECT_FALSE(doc.SaveFile());
    ExpectBox(seen, 5005, "Error Message", kErrorStyle);
    EXPECT_EQ(folder.List(), Names{});
}

TEST_F(DocumentObject, ANameThatCannotBeCreatedShows1501AndWritesTheWorkFile) {
    // A folder stands where the encrypted file should go, and the plain name lies in a folder that
    // does not exist: two ways in which a name cannot be created.
    ASSERT_EQ(::mkdir("folder.crp", 0700), 0);
    for (const char* pass : {"", "pass"}) {
        Name(*pass ? "folder.crp" : "missing/keys.xml", pass);
        // The second save finds the work file of the first already there and must replace it. The
        // listing below also shows that no backup is made of it.
        for (int save = 0; save < 2; ++save) {
            pmtest::MessageBoxSeen seen;
            pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
            // Falling back to the work file counts as a successful save, although an error box is
            // shown. The document keeps its own name, so the next save tries that one again.
            EXPECT_TRUE(doc.SaveFile());
            ExpectBox(seen, 1501, "Error Message", kErrorStyle);
            EXPECT_EQ(doc.GetFileName(), *pass ? "folder.crp" : "missing/keys.xml");
        }
    }
    EXPECT_EQ(folder.List(), (Names{"WORKFILE.crp", "WORKFILE.xml", "folder.crp"}));
    EXPECT_EQ(ReadBytes("WORKFILE.xml"), kMailFile);
    EXPECT_EQ(ModeOf("WORKFILE.crp"), 0600u);
    doc.SetEncrypted(true);
    doc.SetPassPhrase("pass");
    // With the name alone, LoadFile uses the form and pass phrase already set on the document.
    EXPECT_TRUE(doc.LoadFile("WORKFILE.crp"));
}

TEST_F(DocumentObject, AFailedSaveIsShownReportedAndLosesNothing) {
    Name("keys.xml");
    ASSERT_TRUE(doc.SaveFile());
    // The second save creates keys.BK1, so the test can check that a failed save leaves the
    // backups alone as well.
    ASSERT_TRUE(doc.SaveFile());
    const std::string data = ReadBytes("keys.xml");
    for (int i = 0; i < 300; ++i) {
        pages.pages[0].records.push_back(pages.pages[0].records[0]);
    }
    {
        // Twice the old size leaves room for a copy of the old file, but not for the new text with
        // its 300 additional records. The save therefore fails while writing.
        FullDiskAt limit(std::int64_t(data.size()) * 2);
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
        EXPECT_FALSE(doc.SaveFile());
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.text, "Cannot write file \"keys.xml\". File too large");
        EXPECT_EQ(seen.title, "Error Message");
        EXPECT_EQ(seen.style, kErrorStyle);

        // Yes to the overwrite question, and still nothing saved.
        pmtest::MessageBoxSeen question;
        // Two boxes come up in turn: Yes answers the overwrite question and Cancel dismisses the
        // error that follows.
        pmtest::AnswerMessageBox(MBID_YES, &question);
        pmtest::AnswerMessageBox(MBID_CANCEL);
        EXPECT_FALSE(doc.SaveWithConfirm());
        ExpectBox(question, 1502, "Warning Message", kQuestionStyle);

        // Yes to saving the changes: the caller must not go on.
        pmtest::AnswerMessageBox(MBID_YES);
        pmtest::AnswerMessageBox(MBID_CANCEL);
        // False tells the caller to stop, as after Cancel. True here would let it go on and drop
        // changes that were not saved.
        EXPECT_FALSE(doc.AskSaveChanges());
    }
    EXPECT_EQ(ReadBytes("keys.xml"), data);
    EXPECT_EQ(ReadBytes("keys.BK1"), data);
    // Neither a partly written work file nor a further backup generation may remain after the
    // three failed attempts.
    EXPECT_EQ(folder.List(), (Names{"keys.BK1", "keys.xml"}));
}

TEST_F(DocumentObject, SaveWithConfirmAsksOnlyAboutAFileThatExists) {
    Name("keys.xml");
    EXPECT_TRUE(doc.SaveWithConfirm()) << "a new name is saved without asking";
    EXPECT_EQ(doc.Tree(), nullptr);
    const std::string first = ReadBytes("keys.xml");

    // Changing the page makes the new text differ from the old, so the file itself shows whether
    // it was overwritten.
    pages.pages[0].name = "Changed";
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_NO, &seen);
    EXPECT_FALSE(doc.SaveWithConfirm());
    ExpectBox(seen, 1502, "Warning Message", kQuestionStyle);
    EXPECT_EQ(ReadBytes("keys.xml"), first);
    EXPECT_EQ(folder.List(), (Names{"keys.xml"}));

    pmtest::AnswerMessageBox(MBID_YES);
    EXPECT_TRUE(doc.SaveWithConfirm());
    EXPECT_NE(ReadBytes("keys.xml").find("name=\"Changed\""), std::string::npos);
    EXPECT_EQ(ReadBytes("keys.BK1"), first);
}

TEST_F(DocumentObject, AskSaveChangesSavesOnYesGoesOnOnNoAndStopsOnCancel) {
    Name("keys.xml");
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    EXPECT_FALSE(doc.AskSaveChanges());
    ExpectBox(seen, 1504, "Warning Message", MB_YESNOCANCEL | MB_ICONQUESTION);
    pmtest::AnswerMessageBox(MBID_NO);
    // No counts as permission to go on, so the result is true although nothing was written; Cancel
    // gave false.
    EXPECT_TRUE(doc.AskSaveChanges());
    EXPECT_EQ(folder.List(), Names{});
    pmtest::AnswerMessageBox(MBID_YES);
    EXPECT_TRUE(doc.AskSaveChanges());
    EXPECT_EQ(ReadBytes("keys.xml"), kMailFile);
    EXPECT_NE(doc.Tree(), nullptr) << "the caller frees the tree";
}

TEST_F(DocumentObject, BackupsFollowTheApplicationsGenerationsAndTheOwnersFolder) {
    const std::int32_t saved = BackupGenerations;
    // A process-wide setting, so the old value is put back below for the tests that follow.
    BackupGenerations = 5;
    Name("keys.xml");
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(doc.SaveFile());
    }
    BackupGenerations = saved;
    // Eight saves replace a file seven times, but six backups remain: with the setting at 5,
    // generations run up to BK6 and the oldest is dropped.
    EXPECT_EQ(folder.List(), (Names{"keys.BK1", "keys.BK2", "keys.BK3", "keys.BK4", "keys.BK5",
                                    "keys.BK6", "keys.xml"}));

    ASSERT_EQ(::mkdir("backups", 0700), 0);
    pages.useFolder = true;
    pages.folder = folder / "backups";
    ASSERT_TRUE(doc.SaveFile());
    // Numbering in the owner's folder starts at 1, whatever generations already lie beside the
    // document.
    EXPECT_EQ(folder.List("backups"), (Names{"backups/keys.BK1"}));
    EXPECT_EQ(ReadBytes("backups/keys.BK1"), ReadBytes("keys.xml"));
}

TEST_F(DocumentObject, TreeOperationsFollowTheSchema) {
    doc.NewTree();
    EXPECT_EQ(doc.ReadLockState(), LockNormal);
    TDOMElement* page = doc.AddPageElement("p", "i");
    EXPECT_EQ(doc.FirstPageElement(), page);
    EXPECT_EQ(doc.CountItems(page), 0);
    doc.AddChildElement(page, "Style");
    doc.AddChildElement(page, "Item");
    doc.AddChildElement(page, "Item");
    page->AppendChild(doc.Tree()->CreateComment("c"));
    // The page has four children: the style, two items and a comment. The count is three, so the
    // comment is included and the style is not.
    EXPECT_EQ(doc.CountItems(page), 3);
    doc.WriteLockState(LockNoDisp);
    doc.WriteLockState(LockHide);
    EXPECT_EQ(doc.ReadLockState(), LockNoDisp) << "the first one counts";
    doc.FreeTree();
    EXPECT_EQ(doc.FirstPageElement(), nullptr);
    // Without a tree, these reads give null and LockNormal instead of failing.
    EXPECT_EQ(doc.ReadLockState(), LockNormal);
}

// Another program (a sync tool, a second window) changed the file since this document read or
// wrote it: the save asks first, and No writes nothing. A file only touched, or left alone,
// saves without a question.
TEST_F(DocumentObject, AFileChangedElsewhereIsOverwrittenOnlyWhenTheUserSaysSo) {
    Name("keys.xml");
    ASSERT_TRUE(doc.SaveFile()); // nothing there before: nothing to ask
    ASSERT_TRUE(doc.SaveFile()) << "unchanged since the last save";
    const std::string question =
        "The file \"keys.xml\" was changed by another program since it was opened. "
        "Overwrite it?";
    struct Change {
        const char* what;
        std::string bytes;
        bool keepTimes; // the other program put the old times back
    };
    const std::string same = ReadBytes("keys.xml");
    std::string sameSize = same;
    // One letter in another case changes the content and keeps the length.
    sameSize[sameSize.find("alice")] = 'A';
    const Change changes[] = {
        {"a longer file", same + "<!-- theirs -->\n", false},
        {"the same size, the times put back", sameSize, true},
    };
    for (const Change& change : changes) {
        struct stat before {};
        ASSERT_EQ(::stat("keys.xml", &before), 0);
        WriteBytes("keys.xml", change.bytes, 0600);
        if (change.keepTimes) {
            // With the old times put back and the same size, a comparison of size and modification
            // time would find no difference. The change has to be noticed by other means.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, "keys.xml", times, 0), 0);
        }
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(MBID_NO, &seen);
        EXPECT_FALSE(doc.SaveFile()) << change.what;
        EXPECT_EQ(seen.count, 1) << change.what;
        EXPECT_EQ(seen.text, question);
        EXPECT_EQ(seen.title, "Warning Message");
        // No is the default button, so pressing Enter without reading does not overwrite the other
        // program's version.
        EXPECT_EQ(seen.style, MB_YESNO | MB_WARNING | MB_DEFBUTTON2);
        EXPECT_EQ(ReadBytes("keys.xml"), change.bytes) << change.what << ": No writes nothing";
        // The one backup dates from the second save above; a refused save does not add a
        // generation.
        EXPECT_EQ(folder.List(), (Names{"keys.BK1", "keys.xml"})) << change.what;
    }
    // With no one there to answer (an automatic lock's save): not written, and nothing asked.
    doc.SetUnattended(true);
    // No answer is queued here: the save must give up by itself and report false, leaving the
    // other program's bytes in place.
    EXPECT_FALSE(doc.SaveFile());
    doc.SetUnattended(false);
    EXPECT_EQ(ReadBytes("keys.xml"), sameSize);
    pmtest::AnswerMessageBox(MBID_YES);
    ASSERT_TRUE(doc.SaveFile());
    EXPECT_EQ(ReadBytes("keys.xml"), kMailFile);
    EXPECT_EQ(ReadBytes("keys.BK1"), sameSize) << "their version is the first generation";

    // Written anew with the same bytes (a sync tool's download): no question.
    WriteBytes("keys.xml", kMailFile, 0600);
    // The file has new times but the content last seen, so it is not treated as changed.
    ASSERT_TRUE(doc.SaveFile());
    // What was opened counts as what was last seen, in either form.
    for (const char* name : {"other.xml", "other.crp"}) {
        Name(name, IsEncryptedFileName(name) ? "pass" : "");
        ASSERT_TRUE(doc.SaveFile());
        // A second document plays the other program. It opens the file, and its own first save
        // raises no question because what it read counts as seen; the first document then meets a
        // file it has not seen.
        CvXMLDocClass reader;
        reader.SetEncrypted(doc.IsEncrypted());
        reader.SetPassPhrase(doc.GetPassPhrase());
        ASSERT_TRUE(reader.LoadFile(name));
        Pages theirs;
        theirs.pages.push_back(MailPage());
        theirs.pages[0].name = "Theirs";
        reader.SetOwner(&theirs);
        ASSERT_TRUE(reader.SaveFile()) << name;
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(MBID_NO, &seen);
        EXPECT_FALSE(doc.SaveFile()) << name << ": the other object's save changed it";
        EXPECT_EQ(seen.text, "The file \"" + std::string(name) +
                                 "\" was changed by another program since it was opened. "
                                 "Overwrite it?");
    }
}

TEST_F(DocumentObject, ASaveWithoutANewBackupSaysWhy) {
    Name("keys.xml");
    ASSERT_TRUE(doc.SaveFile());
    // A folder with the name of the first generation blocks the backup but not the save, so the
    // result is true and the box is a warning with just an OK button.
    ASSERT_EQ(::mkdir("keys.BK1", 0700), 0);
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_OK, &seen);
    EXPECT_TRUE(doc.SaveFile()) << "the save itself happens";
    EXPECT_EQ(seen.text, "\"keys.xml\" was saved, but no backup of its previous version could "
                         "be made: \"keys.BK1\" is a folder.");
    EXPECT_EQ(seen.title, "Warning Message");
    EXPECT_EQ(seen.style, MB_OK | MB_WARNING);
}

} // namespace
