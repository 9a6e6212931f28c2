/*
 * Builds small DOM trees in memory, writes them with the XML writer and compares the result byte
 * for byte with a literal text. Most tests share one fixture, whose document starts empty, gets
 * its nodes appended and is then turned into a string by WriteText. The stream tests call
 * WriteXMLStream directly instead, so that they can watch the size of the writes, a stream that
 * refuses data and a starting position other than zero. Expected texts carry the exact indentation
 * and line ends, so a change of layout in the writer shows up here at once.
 */
#include "base/exception.h"
#include "base/stream.h"
#include "xml/detail/access.h"
#include "xml/dom.h"
#include "xml/writer.h"
#include "xml_test_util.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using xml::detail::NodeAccess;

// What the writer puts first when neither version nor encoding has been set; most expected texts
// start with it.
constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>\n";

// GoogleTest makes a new fixture object for each test, so doc is empty when a test body starts and
// nothing carries over between tests.
class Writing : public ::testing::Test {
protected:
    TXMLDocument doc;
    // Returns the new element, not the parent, so calls nest: Add(Add(n, "e2"), "deep") puts deep
    // inside e2.
    TDOMElement* Add(TDOMNode* parent, const char* name) {
        TDOMElement* e = doc.CreateElement(name);
        parent->AppendChild(e);
        return e;
    }
    void AddText(TDOMNode* parent, const char* text) {
        parent->AppendChild(doc.CreateTextNode(text));
    }
};

TEST_F(Writing, ElementsEmptyElementsTextAndCommentsByteForByte) {
    TDOMElement* r = Add(&doc, "r");
    r->SetAttribute("k", "1&2");
    Add(r, "p");
    // q holds only a text and stays on one line, while r holds elements and a comment, which each
    // get a line of their own with two spaces of indentation.
    AddText(Add(r, "q"), "x<y");
    r->AppendChild(doc.CreateComment(" c "));
    EXPECT_EQ(WriteText(&doc), "<?xml version=\"1.0\"?>\n"
                               "<r k=\"1&amp;2\">\n"
                               "  <p/>\n"
                               "  <q>x&lt;y</q>\n"
                               "  <!-- c -->\n"
                               "</r>\n");
}

TEST_F(Writing, TheDeclarationCarriesVersionAndEncodingWhenSet) {
    EXPECT_EQ(WriteText(&doc), kDeclaration) << "an empty document is only the declaration";
    doc.SetXMLVersion("1.0");
    doc.SetEncoding("Shift-JIS");
    Add(&doc, "a");
    EXPECT_EQ(WriteText(&doc), "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>\n<a/>\n");
    doc.SetXMLVersion("1.1");
    // An empty encoding takes the attribute out of the declaration again, although one was written
    // just before.
    doc.SetEncoding("");
    EXPECT_EQ(WriteText(&doc), "<?xml version=\"1.1\"?>\n<a/>\n");
}

TEST_F(Writing, MixedContentRunsOnOneLine) {
    TDOMElement* root = Add(&doc, "root");
    TDOMElement* m = Add(root, "m");
    AddText(m, "a");
    Add(m, "b")->SetAttribute("z", "1");
    AddText(m, "c");
    // First child an element, later a text: the earlier children keep their own lines.
    TDOMElement* n = Add(root, "n");
    Add(n, "e1");
    Add(Add(n, "e2"), "deep");
    // The text follows the line end of e2's end tag without indentation. From there on nothing in
    // n is broken into lines: e3, its child inner and n's own end tag run on directly.
    AddText(n, "t");
    Add(Add(n, "e3"), "inner");
    EXPECT_EQ(WriteText(&doc), std::string(kDeclaration) + "<root>\n"
                                                           "  <m>a<b z=\"1\"/>c</m>\n"
                                                           "  <n>\n"
                                                           "    <e1/>\n"
                                                           "    <e2>\n"
                                                           "      <deep/>\n"
                                                           "    </e2>\n"
                                                           "t<e3><inner/></e3></n>\n"
                                                           "</root>\n");
}

TEST_F(Writing, AttributesAndTextsEscapeTheirOwnTables) {
    TDOMElement* e = Add(&doc, "e");
    // A value's tab and line ends as references, which a reader keeps (as they stand a reader
    // makes spaces of them); other control bytes as they are.
    e->SetAttribute("v", "\"&<>'\t\n\r\x01");
    e->SetAttribute("empty", "");
    // Texts use another table than attribute values: here the greater-than sign is replaced and
    // the quotes are not, the reverse of what v shows for the double quote. The line end and the
    // single byte 0xE9 pass through unchanged.
    AddText(e, "\"quoted\" 'single' & <tag> \xE9\r\n");
    EXPECT_EQ(WriteText(&doc), std::string(kDeclaration) +
                                   "<e v=\"&quot;&amp;&lt;>'&#9;&#10;&#13;\x01\" empty=\"\">"
                                   "\"quoted\" 'single' &amp; &lt;tag&gt; \xE9\r\n</e>\n");
}

// Values are escaped in blocks; every length around the block size, with a special character
// at every place, must come out as a byte-by-byte escape would give it.
TEST_F(Writing, AttributeEscapesHoldAtEveryLengthAndPlace) {
    // A deliberately plain escape, one byte at a time, to hold the writer's block-wise result
    // against. The last branch is a std::string, which makes the whole conditional one; the
    // control byte 0x02 goes through that branch as it is.
    auto reference = [](const std::string& v) {
        std::string out;
        for (const char c : v) {
            out += c == '"'    ? "&quot;"
                   : c == '&'  ? "&amp;"
                   : c == '<'  ? "&lt;"
                   : c == '\n' ? "&#10;"
                   : c == '\t' ? "&#9;"
                               : std::string(1, c);
        }
        return out;
    };
    TDOMElement* root = Add(&doc, "root");
    std::string expected = std::string(kDeclaration) + "<root>\n";
    std::vector<std::string> values;
    // Each length gives one value without specials and one for each position, so lengths 0 to 40
    // make 41 + 820 = 861 values. Length 0 adds only the empty value.
    for (std::size_t length = 0; length <= 40; ++length) {
        values.push_back(std::string(length, 'x'));
        for (std::size_t at = 0; at < length; ++at) {
            std::string v(length, 'y');
            const char specials[] = {'&', '"', '<', '\n', '\t', '\x02'};
            // The special depends on the position alone: position 0 gets the ampersand, 1 the
            // double quote, 5 the byte 0x02, and 6 starts over with the ampersand.
            v[at] = specials[at % 6];
            values.push_back(v);
        }
    }
    std::string long_value;
    for (int i = 0; i < 2000; ++i) {
        // Spreads specials unevenly over 2000 bytes: an ampersand at 0, 97, 194 and so on, a
        // double quote at 89, 178 and so on, letters between them. The ampersand is tested first
        // and wins where both would apply, as at 0.
        long_value += i % 97 == 0 ? '&' : i % 89 == 0 ? '"' : char('a' + i % 26);
    }
    values.push_back(long_value);
    for (const std::string& v : values) {
        // The elements are added and the expected lines built in the same pass, so both keep the
        // order of values.
        Add(root, "e")->SetAttribute("v", v);
        expected += "  <e v=\"" + reference(v) + "\"/>\n";
    }
    expected += "</root>\n";
    EXPECT_EQ(WriteText(&doc), expected);
}

TEST_F(Writing, ReferencesCDATACommentsAndEmptyTexts) {
    TDOMElement* root = Add(&doc, "root");
    // A reference gets neither indentation nor a line end of its own. The comment after it
    // therefore keeps its two spaces but lands on the same line as the reference.
    root->AppendChild(doc.CreateEntityReference("nbsp"));
    root->AppendChild(doc.CreateComment("before text"));
    // The empty text adds no bytes to the output.
    AddText(root, "");
    root->AppendChild(doc.CreateCDATASection("<raw & ]]>"));
    root->AppendChild(doc.CreateEntityReference("nbsp"));
    // A second top-level element beside root: the writer puts the document's children out one
    // after the other and does not insist on a single one.
    TDOMElement* block = Add(&doc, "block");
    block->AppendChild(doc.CreateComment("own line"));
    block->AppendChild(doc.CreateEntityReference("copy"));
    // An attribute's entity reference is part of its value and is escaped with it.
    TDOMAttr* attr = doc.CreateAttribute("a");
    attr->AppendChild(doc.CreateTextNode("x"));
    attr->AppendChild(doc.CreateEntityReference("nbsp"));
    block->Attributes()->SetNamedItem(attr);
    EXPECT_EQ(WriteText(&doc), std::string(kDeclaration) + "<root>\n"
                                                           "&nbsp;  <!--before text-->\n"
                                                           "<![CDATA[<raw & ]]>]]>&nbsp;</root>\n"
                                                           "<block a=\"x&amp;nbsp;\">\n"
                                                           "  <!--own line-->\n"
                                                           "&copy;</block>\n");
}

TEST_F(Writing, OnlyAnHtmlDocumentTypeIsWritten) {
    auto* html = NodeAccess::New<TDOMDocumentType>(&doc, NodeAccess::Intern(&doc, "html"));
    TDOMEntity* ids = doc.CreateEntity("xhtml");
    ids->SetPublicID("-//W3C//DTD XHTML 1.0 Strict//EN");
    ids->SetSystemID("http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
    // The writer takes the public and system identifiers from this entity in the document type's
    // entities; the document type itself is given only its name.
    html->NewEntities()->Add(ids);
    doc.AppendChild(html);
    Add(&doc, "html");
    EXPECT_EQ(WriteText(&doc), std::string(kDeclaration) +
                                   "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                   "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\" >\n"
                                   "<html/>\n");
    // After this call the entity added above is no longer found, so the document type is still
    // written, but with two empty identifiers.
    html->NewEntities();
    EXPECT_EQ(WriteText(&doc),
              std::string(kDeclaration) + "<!DOCTYPE html PUBLIC \"\" \"\" >\n<html/>\n")
        << "without recorded identifiers both are empty";

    // The name is compared with its case: HTML in capitals gives no document type line. The node
    // is made through the other document, which also interns its name.
    TXMLDocument other;
    other.AppendChild(
        NodeAccess::New<TDOMDocumentType>(&other, NodeAccess::Intern(&other, "HTML")));
    other.AppendChild(other.CreateElement("a"));
    EXPECT_EQ(WriteText(&other), std::string(kDeclaration) + "<a/>\n");
}

TEST_F(Writing, KindsWithoutTextGiveDiagnosticLinesOnStandardOutput) {
    TDOMElement* root = Add(&doc, "root");
    root->AppendChild(doc.CreateProcessingInstruction("pi", "data"));
    root->AppendChild(doc.CreateEntity("ent"));
    root->AppendChild(doc.CreateAttribute("attr"));
    ::testing::internal::CaptureStdout();
    // Has to run between the start of the capture and GetCapturedStdout, which ends it. The three
    // children give only their diagnostic lines, yet root is written with a start and an end tag,
    // since it does have children.
    const std::string text = WriteText(&doc);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "WritePI\nWriteEntity\nWriteAttribute\n");
    EXPECT_EQ(text, std::string(kDeclaration) + "<root>\n</root>\n");
}

TEST(TextConverter, ReplacesEachSpecialAndKeepsTheRuns) {
    TCharSet specials;
    specials.set('a');
    // 0xFF is negative where char is signed, so this also checks that the lookup in the set treats
    // bytes as unsigned. Its replacement is empty, which drops the byte from the result.
    specials.set(0xFF);
    const std::string out = XMLTextConverter().ConvertText(
        "banana\xFF!", specials, [](char c) -> std::string_view { return c == 'a' ? "[A]" : ""; });
    EXPECT_EQ(out, "b[A]n[A]n[A]!");
    // An empty text has no byte to replace, so the null callback must not be called.
    EXPECT_EQ(XMLTextConverter().ConvertText("", specials, nullptr), "");
}

// Records every call the writer makes on its stream.
class RecordingStream : public TStream {
public:
    std::vector<std::int64_t> writes;
    std::string bytes;
    // Negative means no limit.
    std::int64_t fail_after = -1; // bytes accepted before writes start to fall short

    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        // The size is noted before the limit is checked, so a refused call is in the list too.
        writes.push_back(count);
        // A write that would pass the limit is refused whole: with a limit of 100000 and 90000
        // bytes held, 20000 more give 0 and leave bytes unchanged. The held bytes can therefore
        // never exceed the limit.
        if (fail_after >= 0 && std::int64_t(bytes.size()) + count > fail_after) {
            return 0;
        }
        bytes.append(static_cast<const char*>(buffer), std::size_t(count));
        return count;
    }
    // Reports the end whatever is asked for, as the stream can only be appended to.
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return std::int64_t(bytes.size()); }
};

TEST_F(Writing, WritesGoToTheStreamInLargeNonEmptyPieces) {
    TDOMElement* root = Add(&doc, "root");
    for (int i = 0; i < 5000; ++i) {
        Add(root, "Item")->SetAttribute("memo", "note " + std::to_string(i));
    }
    Add(root, "big")->SetAttribute("v", std::string(200000, 'v'));
    RecordingStream recorded;
    WriteXMLStream(&doc, recorded);
    EXPECT_EQ(recorded.bytes, WriteText(&doc));
    // The items come to about 134,000 bytes and the long value to 200,000, so fewer than 20 writes
    // means pieces of more than 17,000 bytes on average.
    EXPECT_LT(recorded.writes.size(), 20u);
    for (const std::int64_t n : recorded.writes) {
        EXPECT_GT(n, 0);
    }
}

TEST_F(Writing, AStreamFailureEndsTheCallWithTheStreamsError) {
    TDOMElement* root = Add(&doc, "root");
    // Makes about 389,000 bytes of text, well past the limit of 100000, so the stream is certain
    // to refuse a write.
    for (int i = 0; i < 20000; ++i) {
        Add(root, "Item")->SetAttribute("n", std::to_string(i));
    }
    RecordingStream full;
    full.fail_after = 100000;
    EXPECT_THROW(WriteXMLStream(&doc, full), EWriteError);
    EXPECT_LE(full.bytes.size(), 100000u);
    // What was accepted before the failure must be the beginning of the full text, with nothing
    // skipped or out of order.
    EXPECT_EQ(full.bytes, WriteText(&doc).substr(0, full.bytes.size()));
}

TEST_F(Writing, StartsAtTheStreamsPosition) {
    Add(&doc, "a");
    TMemoryStream stream;
    // Leaves the position behind these seven bytes; the writer has to go on from there without
    // rewinding or cutting the stream.
    stream.WriteText("prefix|");
    WriteXMLStream(&doc, stream);
    EXPECT_EQ(std::string(stream.Memory(), std::size_t(stream.Size())),
              std::string("prefix|") + kDeclaration + "<a/>\n");
}

// Inside mixed content nothing is indented, so a million levels give a linear text.
TEST_F(Writing, DeepTreesAreWrittenWithoutRecursion) {
    const int depth = 1000000;
    TDOMElement* top = Add(&doc, "d");
    // The text comes before the nested element, which makes the content mixed from the outermost
    // level on.
    AddText(top, "x");
    TDOMNode* parent = top;
    for (int i = 1; i < depth; ++i) {
        TDOMElement* e = doc.CreateElement("d");
        NodeAccess::LinkLast(parent, e);
        parent = e;
    }
    // With depth elements, the outermost and the empty innermost one are written apart, which
    // leaves depth - 2 for each loop. A depth of 3 would give one start tag after the x, the empty
    // element, and two end tags.
    std::string expected = std::string(kDeclaration) + "<d>x";
    for (int i = 0; i < depth - 2; ++i) {
        expected += "<d>";
    }
    expected += "<d/>";
    for (int i = 0; i < depth - 2; ++i) {
        expected += "</d>";
    }
    expected += "</d>\n";
    // Compared as a bool, so that a mismatch does not print two texts of about seven million
    // bytes.
    EXPECT_TRUE(WriteText(&doc) == expected);
}

} // namespace
