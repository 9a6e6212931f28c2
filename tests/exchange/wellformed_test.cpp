// Our data files, plain or deciphered, are XML that every parser reads: xmllint takes each
// one they write, whatever the texts hold, and our reader gives the texts back.

#include "base/dates.h"
#include "base/stream.h"
#include "crypto/envelope.h"
#include "crypto/strong.h"
#include "document_core/datafile.h"
#include "document_core/schema.h"
#include "exchange_test_util.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each character that needs care in XML, in the middle of a text (the ends of texts are
// trimmed by the data file's rule).
const char* const kTexts[] = {
    "say \"hi\" to 'them'",
    "a & b &amp; c",
    "a<b <Item description=\"x\"/>",
    "a>b ]]> --> -- <!--",
    "tab\there",
    "two\nlines",
    "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\x91",
    "&#60; &lt; &unknown;",
};

// Puts the same text into every place that TextsOf reads, including the icon field, so one
// expected value serves for all of them.
std::unique_ptr<TXMLDocument> TreeHolding(const std::string& text) {
    auto tree = NewDataTree();
    TDOMElement* page = AppendPageElement(tree->DocumentElement(), text, text);
    AppendPageStyle(page, text, NaturalColumnTable());
    TDOMElement* item = AppendItemElement(page);
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        WriteItemField(item, field, text);
    }
    AppendDocumentLockState(tree->DocumentElement(), LockNormal);
    return tree;
}

// The page's name, description, program and every field, as our reader gives them.
std::vector<std::string> TextsOf(const TXMLDocument* tree) {
    const TDOMElement* page = FirstPageElement(DataRoot(tree));
    std::vector<std::string> texts{AttributeOf(page, schema::kPageName),
                                   AttributeOf(page, schema::kPageInfo)};
    std::string program;
    ColumnTable columns = NaturalColumnTable();
    ReadPageStyle(page, program, columns);
    texts.push_back(program);
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        texts.push_back(ReadItemField(FirstItemNode(page), field));
    }
    return texts;
}

class WellFormed : public ::testing::Test {
protected:
    void SetUp() override {
        SetShortDateFormat("yyyy/mm/dd");
        CreateEnvelopeCipher();
        NewKeySettings = KdfSettings{1, kMinKdfMemoryKiB, 1}; // cheap keys: this is no attack
    }
    ScratchFolder dir;
};

// Each text is saved plain and in both kinds of envelope. Each time xmllint judges the XML and our
// reader must give the text back; one check alone is not enough, as our reader also accepts files
// that are not well-formed.
TEST_F(WellFormed, EveryDataFileWeWritePlainOrDecipheredPassesXmllint) {
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        const auto tree = TreeHolding(text);
        // Twelve is the page's name, description and program plus the nine fields from the icon to
        // the last one. A new field changes this number.
        const std::vector<std::string> expected(12, text);

        ASSERT_TRUE(SaveDataFile(tree.get(), dir / "plain.xml", SaveOptions{}).Saved());
        EXPECT_EQ(XmllintErrors(ReadBytes(dir / "plain.xml")), "");
        ReadOutcome outcome = ReadOutcome::NotXmlText;
        EXPECT_EQ(TextsOf(ReadDataFile(dir / "plain.xml", false, "", outcome).get()), expected);

        for (const bool legacy : {false, true}) {
            SaveOptions encrypted;
            encrypted.encrypted = true;
            encrypted.legacyEnvelope = legacy;
            encrypted.passPhrase = "phrase";
            ASSERT_TRUE(SaveDataFile(tree.get(), dir / "secret.crp", encrypted).Saved());
            // Deciphering to bytes first lets xmllint see exactly what was enciphered, before our
            // own more lenient reader touches it.
            TMemoryStream deciphered;
            ASSERT_EQ(ReadDataFileText(dir / "secret.crp", true, "phrase", deciphered),
                      ReadOutcome::Loaded);
            // The string is built with its length, so the bytes need no terminating null.
            EXPECT_EQ(
                XmllintErrors(std::string(deciphered.Memory(), std::size_t(deciphered.Size()))), "")
                << (legacy ? "legacy" : "strong");
            EXPECT_EQ(TextsOf(ReadDataFile(dir / "secret.crp", true, "phrase", outcome).get()),
                      expected);
        }
    }
}

// A raw "<" inside an attribute value is not allowed in XML, yet such files must still load.
// Saving one again has to repair it.
TEST_F(WellFormed, AFileWithARawLessThanFromAnOlderVersionIsWrittenAnewEscaped) {
    WriteBytes(dir / "old.xml", "<?xml version=\"1.0\"?>\n<CorvaneData>\n"
                                "  <Page name=\"a<b\" info=\"\">\n"
                                "    <Item description=\"x<y\" password=\"&quot;<&amp;\"/>\n"
                                "  </Page>\n</CorvaneData>\n");
    ReadOutcome outcome = ReadOutcome::NotXmlText;
    const auto tree = ReadDataFile(dir / "old.xml", false, "", outcome);
    ASSERT_EQ(outcome, ReadOutcome::Loaded);
    // The value in the file mixes escaped and raw characters: "&quot;" gives the quote, the bare
    // "<" stays itself, and "&amp;" gives the ampersand.
    EXPECT_EQ(ReadItemField(FirstItemNode(FirstPageElement(DataRoot(tree.get()))), FieldPassword),
              "\"<&");
    ASSERT_TRUE(SaveDataFile(tree.get(), dir / "new.xml", SaveOptions{}).Saved());
    EXPECT_EQ(XmllintErrors(ReadBytes(dir / "new.xml")), "");
    // Compared byte by byte: only the three raw "<" have become "&lt;". The indentation, the empty
    // info and the absence of other attributes stay as they were, so saving adds nothing of its
    // own.
    EXPECT_EQ(ReadBytes(dir / "new.xml"),
              "<?xml version=\"1.0\"?>\n<CorvaneData>\n"
              "  <Page name=\"a&lt;b\" info=\"\">\n"
              "    <Item description=\"x&lt;y\" password=\"&quot;&lt;&amp;\"/>\n"
              "  </Page>\n</CorvaneData>\n");
}

} // namespace
