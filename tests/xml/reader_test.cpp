/*
 * Feeds short XML texts to the reader and compares what comes out: a compact dump of the tree, the
 * text the writer makes of it, or the message and position of the read error. Expected dumps are
 * literal strings in which attributes stand in square brackets, children in braces and text in
 * single quotes. Two subclasses of TXMLReader override the resolution of references, one passing
 * it on and one leaving it undone, so that the plain reader's result can be compared with that of
 * the virtual path. The last test runs damaged texts through the plain and the forwarding reader
 * and demands the same outcome from both.
 */
#include "base/stream.h"
#include "xml/reader.h"
#include "xml/writer.h"
#include "xml_test_util.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

// The parsed document is a temporary that lives until the end of the full expression, so the raw
// pointer is valid while Dump walks the tree.
std::string ReadDump(std::string_view text) {
    return Dump(ParseText(text).get());
}

// Builds the whole message as an EXMLReadError carries it, for comparison with a caught error. The
// name is the one the readers in the nesting test are given.
std::string At(int line, std::size_t pos, std::string_view description) {
    return "In <Stream> (line " + std::to_string(line) + " pos " + std::to_string(pos) +
           "): " + std::string(description);
}

// A failure on the first line: the cursor stands at the first occurrence of `marker`, or at
// the end of the text when the marker is null.
struct Failure {
    const char* text;
    const char* marker;
    const char* description;
    // Positions count from one, so 0 can mean "not given". In `<a></b>` the mismatch is reported
    // at 7, the closing `>` after the name, while a null marker alone would give 8.
    std::size_t pos = 0; // given when the marker would be ambiguous
};

// Turns a zero-based offset into a one-based position: in `<a/>x` the marker `x` is found at 4,
// giving 5, and the two blanks of `"  "` with a null marker give 3. A marker has to occur in its
// text, since npos + 1 wraps to 0, and its first occurrence has to be the place meant. That is why
// some markers carry extra characters, such as `'?>` instead of a lone quote.
std::size_t PositionOf(const Failure& f) {
    const std::string_view text(f.text);
    if (f.pos != 0) {
        return f.pos;
    }
    return (f.marker == nullptr ? text.size() : text.find(f.marker)) + 1;
}

TEST(Reader, EachFailureHasItsMessageAndPosition) {
    const Failure cases[] = {
        {"<?XML version='1.0'?><a/>", "XML", "\"<?xml\" processing instruction not allowed here"},
        {"<a/><?xml-stylesheet href='s'?>", "xml",
         "\"<?xml\" processing instruction not allowed here"},
        {"<a><?XmL x?></a>", "XmL", "\"<?xml\" processing instruction not allowed here"},
        {"<?xml version '1.0'?><a/>", " '1.0'", "Expected single or double quotation mark"},
        {"<?xml version=\"1.0'?><a/>", "'?>", "Expected \"\"\", found \"'\""},
        {"<?xml versio='1.0'?><a/>", "versio", "Expected \"version\", found \"versio=\""},
        {"<?xml version='1.0' encoding='1x'?><a/>", "1x", "Expected character (A-Z, a-z)"},
        {"<?xml version='1.0' encoding 'x'?><a/>", " 'x'", "Expected \"=\""},
        {"<?xml version='1.0' standalone='maybe'?><a/>", "maybe", "Expected 'yes' or 'no'"},
        {"<?xml version='1.0' standalone=\"no'?><a/>", "no'", "Expected \"yes\" or \"no\""},
        {"<?xml version='1.0'", nullptr, "Expected \"?>\", found \"\""},
        {"<?xml version='1.0' encoding=x?><a/>", "x?>", "Expected \"?>\", found \"x?\""},
        {"  ", nullptr, "Expected element"},
        {"<!-- only a comment -->", nullptr, "Expected element"},
        {"<1a/>", "<1a", "Expected element"},
        {"<a/>x", "x", "Text after end of document element found"},
        {"<a/><b/>", "<b", "Text after end of document element found"},
        {"<a></b>", nullptr, "Unmatching element end tag", 7},
        {"<a></A>", nullptr, "Unmatching element end tag", 7},
        {"<a></a", nullptr, "Expected \">\", found \"\""},
        {"<a>", nullptr, "Expected \"</\", found \"\""},
        {"<a><!DOCTYPE x></a>", "<!D", "Expected \"</\", found \"<!\""},
        {"<a><!-- x -- y --></a>", "-- y", "Expected \"-->\", found \"-- \""},
        {"<a><!-- open", nullptr, "Expected \"-->\", found \"\""},
        {"<a>&#X41;</a>", "X", "Expected \";\", found \"X\""},
        {"<a>&nbsp</a>", "</", "Expected \";\", found \"<\""},
        {"<a>& </a>", " </", "Expected letter, \"_\" or \":\" for name, found \" \""},
        {"<a b=1/>", "1", "Expected quotation marks"},
        {"<a b/>", "/>", "Expected \"=\""},
        {"<a 1='x'/>", "1", "Expected letter, \"_\" or \":\" for name, found \"1\""},
        {"<a x='1'", nullptr, "Expected letter, \"_\" or \":\" for name, found \"\""},
        {"<a b=\"xyz", nullptr, "Unexpected end of input in attribute value"},
        {"<a b=\"x&amp;", nullptr, "Unexpected end of input in attribute value"},
        {"<a><![CDATA[abc]]", nullptr, "Unexpected end of input in CDATA section"},
        {"<a><?pi", nullptr, "Expected \"?>\", found \"\""},
        {"<a><?pi-x?></b>", nullptr, "Unmatching element end tag", 15},
        {"<a><? pi?></a>", " pi", "Expected letter, \"_\" or \":\" for name, found \" \""},
    };
    for (const Failure& f : cases) {
        SCOPED_TRACE(f.text);
        ExpectReadFailure(f.text, 1, static_cast<std::int64_t>(PositionOf(f)), f.description);
    }
}

TEST(Reader, LinesCountLineFeedsAndPositionsCountCarriageReturns) {
    ExpectReadFailure("<a>\r\n\r\n  <b></c>", 3, 9, "Unmatching element end tag");
    ExpectReadFailure("<a>\n \r<b></c>", 2, 9, "Unmatching element end tag");
    ExpectReadFailure("\n\n\n", 4, 1, "Expected element");
}

// Having no bytes to read is not an error but gives null, whereas a text of blanks alone raises
// "Expected element". The second stream has content, but writing left its position at the end.
TEST(Reader, AnEmptyStreamGivesNoDocument) {
    TMemoryStream empty;
    EXPECT_EQ(ReadXMLStream(empty), nullptr);
    TMemoryStream read_out;
    read_out.WriteText("<a/>");
    EXPECT_EQ(ReadXMLStream(read_out), nullptr) << "nothing is left after the position";
}

TEST(Reader, ReadsFromTheStreamsPosition) {
    TMemoryStream stream;
    stream.WriteText("junk<a/>");
    // Steps over the four bytes of `junk`. The parse must leave the position behind what it took,
    // 4 + 4 = 8.
    stream.SetPosition(4);
    auto doc = ReadXMLStream(stream);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Dump(doc.get()), "a");
    EXPECT_EQ(stream.Position(), 8);
}

// The encoding and standalone parts are checked for form and then dropped: Encoding() stays empty
// and the writer puts out the version alone.
TEST(Reader, TheDeclarationGivesTheVersionOnly) {
    auto doc = ParseText("<?xml version=\"1.0\" encoding=\"Shift-JIS\" standalone=\"yes\" ?><a/>");
    EXPECT_EQ(doc->XMLVersion(), "1.0");
    EXPECT_EQ(doc->Encoding(), "");
    EXPECT_EQ(WriteText(doc.get()), "<?xml version=\"1.0\"?>\n<a/>\n");
    // Without the equals sign the quote has to follow the word at once; the failure table shows
    // that `version '1.0'`, with a blank between, is refused.
    EXPECT_EQ(ParseText("<?xml version'1.1'?><a/>")->XMLVersion(), "1.1")
        << "the equals sign may be left out";
    EXPECT_EQ(ReadDump("<?xml version='1.0' standalone='no'?><a/>"), "a");
    // The explicit length is needed because a string built from the literal alone would stop at
    // the NUL. In the second text the NUL at position 4 counts as the end of input, so the end tag
    // behind it is not seen and the element is reported as unclosed.
    EXPECT_EQ(ReadDump(std::string("<a/>\0junk", 9)), "a") << "a NUL byte ends the input";
    ExpectReadFailure(std::string("<a>\0</a>", 8), 1, 4, "Expected \"</\", found \"\"");
}

// Blanks and line feeds between the top-level items leave no text nodes, so the dump holds just
// the two comments and the root, in input order.
TEST(Reader, CommentsAroundTheRootAreKeptAndInstructionsSkipped) {
    EXPECT_EQ(ReadDump("<?xml version='1.0'?>\n<!--a--> <?pi x y?>\n<r/>\n<!--b-->  <?pi?>\n"),
              "<!--a-->,r,<!--b-->");
}

// Blanks straight after a start tag are dropped and a run of nothing but blanks vanishes, while
// trailing blanks stay, as do blanks before more text later in the content. So `x &amp; &lt; y`
// loses the blank between the two references but keeps the one before `y`, giving `x &< y`. A
// CDATA section stays a node of its own beside text, and an unknown reference such as `&nbsp;`
// stays as a reference node.
TEST(Reader, ContentKeepsTextRunsWithoutLeadingBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a> x </a>", "a{'x '}"},
        {"<a>\n  <b/>\n  </a>", "a{b}"},
        {"<a>x\r\ny</a>", "a{'x\r\ny'}"},
        {"<a>x &amp; &lt; y</a>", "a{'x &< y'}"},
        {"<a>&amp;x</a>", "a{'&x'}"},
        {"<a>x&amp;y&lt;z</a>", "a{'x&y<z'}"},
        {"<a>&lt;</a>", "a{'<'}"},
        {"<a><![CDATA[c]]>&gt;<b/>&quot;</a>", "a{<![CDATA[c]]>,'>',b,'\"'}"},
        {"<a><![CDATA[ <x> & ]]></a>", "a{<![CDATA[ <x> & ]]>}"},
        {"<a><!--c--><?pi?>t</a>", "a{<!--c-->,'t'}"},
        // References to the one-byte characters give them; any other gives nothing.
        {"<a>x&#10;y&#x41;</a>", "a{'x\nyA'}"},
        {"<a>x&#233;y</a>", "a{'x','y'}"},
        {"<a>&#;</a>", "a"},
        {"<a>&nbsp;x</a>", "a{&nbsp;,'x'}"},
        {"<a>  <!--c-->  </a>", "a{<!--c-->}"},
        {"<_:a.b-c><x:y/></_:a.b-c >", "_:a.b-c{x:y}"},
    };
    for (const auto& [text, dump] : cases) {
        EXPECT_EQ(ReadDump(text), dump) << text;
    }
}

// Unlike content, values keep leading blanks and runs of blanks. A numeric reference that yields
// nothing still ends the text node before it, so `1&#233;2` becomes the two nodes '1' and '2'. An
// empty value has no child at all, hence `v=` without quotes. A repeated attribute takes the later
// value but keeps the first place, and no blank is needed between a closing quote and the next
// name.
TEST(Reader, AttributeValuesKeepEveryByteAndResolveReferences) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a v=\"<> \t'\" w='\"'/>", "a[v='<> \t'' w='\"']"},
        {"<a v=''/>", "a[v=]"},
        {"<a v='  '/>", "a[v='  ']"},
        {"<a v='x&amp;y'/>", "a[v='x&y']"},
        {"<a v='&apos;&apos;'/>", "a[v='''']"},
        {"<a v='1&#65;2&#x41;3'/>", "a[v='1A2A3']"},
        {"<a v='a&#10;b&#13;&#9;c&#xa;'/>", "a[v='a\nb\r\tc\n']"},
        {"<a v='1&#233;2&#0;3&#99999999999;4'/>", "a[v='1''2''3''4']"},
        {"<a v='old\nline'/>", "a[v='old\nline']"},
        {"<a v='x&nbsp;y'/>", "a[v='x'&nbsp;'y']"},
        {"<a x=\"1\" y=\"2\" x=\"3\"/>", "a[x='3' y='2']"},
        {"<a x=\"1\"y='2' z = '3' />", "a[x='1' y='2' z='3']"},
    };
    for (const auto& [text, dump] : cases) {
        EXPECT_EQ(ReadDump(text), dump) << text;
    }
}

TEST(Reader, WrittenTreesReadBackTheSame) {
    TXMLDocument doc;
    TDOMElement* root = doc.CreateElement("CorvaneData");
    doc.AppendChild(root);
    root->AppendChild(doc.CreateComment(" pages "));
    TDOMElement* page = doc.CreateElement("Page");
    root->AppendChild(page);
    page->SetAttribute("name", "Mail & <Web>");
    page->SetAttribute("info", "\"quoted\" 'single'");
    TDOMElement* item = doc.CreateElement("Item");
    page->AppendChild(item);
    item->SetAttribute("password", "p&ss\"w<rd>");
    TDOMElement* note = doc.CreateElement("Note");
    root->AppendChild(note);
    // The blanks at both ends are there to show the difference: the reader drops the two in front,
    // right after the start tag, and keeps the two behind.
    note->AppendChild(doc.CreateTextNode("  a < b & c > d  "));

    const std::string text = WriteText(&doc);
    auto back = ParseText(text);
    EXPECT_EQ(Dump(back.get()), "CorvaneData{<!-- pages -->,Page[name='Mail & <Web>' "
                                "info='\"quoted\" 'single''"
                                "]{Item[password='p&ss\"w<rd>']},Note{'a < b & c > d  '}}")
        << "leading blanks of a text are dropped";
    // The second writing differs from the first in just those two leading blanks, so they are cut
    // from a copy of the first text to get the expected one.
    EXPECT_EQ(WriteText(back.get()), std::string(text).replace(text.find("  a &lt;"), 2, ""));
}

// The line feed the writer puts after `<a/>` is read back as part of the text, because a run that
// is more than blanks keeps its front unless it directly follows a start tag. Mixed content of
// this kind therefore changes on a round trip.
TEST(Reader, ATextAfterAChildElementGainsTheWritersLineEnd) {
    TXMLDocument doc;
    TDOMElement* r = doc.CreateElement("r");
    doc.AppendChild(r);
    r->AppendChild(doc.CreateElement("a"));
    r->AppendChild(doc.CreateTextNode("t"));
    EXPECT_EQ(Dump(ParseText(WriteText(&doc)).get()), "r{a,'\nt'}");
}

// The text is laid out as the writer does it, with two blanks per level. The reader drops these
// blank runs and the writer makes them anew, so a change to the indentation on either side shows
// up here.
TEST(Reader, ADataFileRoundTripsByteForByte) {
    const std::string text =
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
        "    <Item description=\"Mail box\" user=\"alice\" serial_number=\"----\" "
        "memo=\"----\" last_update=\"2006/01/31\" expiry_date=\"2006/07/31\" "
        "ExpireCheck=\"FALSE\"/>\n"
        "    <Item description=\"Bank &amp; &quot;co&quot;\" password=\"&lt;&gt;&amp;'\"/>\n"
        "  </Page>\n"
        "  <DocumentLockState LockState=\"Hide\"/>\n"
        "</CorvaneData>\n";
    auto doc = ParseText(text);
    const auto* page = doc->DocumentElement()->FindChildByName("Page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(static_cast<const TDOMElement*>(page->LastChild())->GetAttribute("password"), "<>&'");
    std::string expected = text;
    // The writer leaves `>` as it stands, so the eight characters `&lt;&gt;` come back as `&lt;>`.
    // The `&quot;` in the other value is needed between double quotes and stays.
    expected.replace(expected.find("&lt;&gt;"), 8, "&lt;>");
    EXPECT_EQ(WriteText(doc.get()), expected) << "only the needless escapes change";
}

// A tree straight from the reader writes its start tags from the input where the input has
// exactly the writer's form, and from the values wherever it differs in any way, or once the
// attributes were changed.
TEST(Reader, StartTagsAreWrittenInTheWritersFormWhateverTheInputsForm) {
    // The first row is already in the writer's form and must come back unchanged. Others depart
    // from it in quotes, blanks, the spelling of a reference, a bare `<`, raw control characters
    // or a repeated name, and must not be copied through.
    const std::pair<const char*, const char*> cases[] = {
        {"<a x=\"1\" y=\"a&amp;b&quot;c\"/>", "<a x=\"1\" y=\"a&amp;b&quot;c\"/>"},
        {"<a x='1' y=\"\"/>", "<a x=\"1\" y=\"\"/>"},
        {"<a  x=\"1\"\ty=\"2\"\nz=\"3\" />", "<a x=\"1\" y=\"2\" z=\"3\"/>"},
        {"<a x =\"1\" y= \"2\"/>", "<a x=\"1\" y=\"2\"/>"},
        {"<a x=\"&lt;&gt;&apos;\" y=\"&#38;\"/>", "<a x=\"&lt;>'\" y=\"&amp;\"/>"},
        {"<a x=\"a<b\" y=\"&amp;<\"/>", "<a x=\"a&lt;b\" y=\"&amp;&lt;\"/>"},
        // Line breaks and tabs as references, which is the writer's form; as they stand they
        // are the same value, written in that form.
        {"<a x=\"1&#10;2&#9;3\"/>", "<a x=\"1&#10;2&#9;3\"/>"},
        {"<a x=\"1\n2\t3\r\"/>", "<a x=\"1&#10;2&#9;3&#13;\"/>"},
        {"<a x=\"1\n&amp;\"/>", "<a x=\"1&#10;&amp;\"/>"},
        {"<a x=\"&amp;\n1\"/>", "<a x=\"&amp;&#10;1\"/>"},
        {"<a x='\"'/>", "<a x=\"&quot;\"/>"},
        {"<a x=\"1\" y=\"2\" x=\"3\"/>", "<a x=\"3\" y=\"2\"/>"},
        {"<a x=\"1\"><b y=\"2\">t</b></a>", "<a x=\"1\">\n  <b y=\"2\">t</b>\n</a>"},
    };
    for (const auto& [text, written] : cases) {
        auto doc = ParseText(text);
        EXPECT_EQ(WriteText(doc.get()), "<?xml version=\"1.0\"?>\n" + std::string(written) + "\n")
            << text;
    }
    // Both start tags are in the writer's form, so stale input would be written if a change went
    // unnoticed. One change goes through the element; the other reaches the text node below the
    // attribute directly, without any call that sets a value on the element.
    auto doc = ParseText("<a x=\"1\" y=\"2\"><b z=\"3\"/></a>");
    TDOMElement* a = doc->DocumentElement();
    a->SetAttribute("y", "&");
    static_cast<TDOMElement*>(a->FirstChild())
        ->Attributes()
        ->Item(0)
        ->FirstChild()
        ->SetNodeValue("4");
    EXPECT_EQ(WriteText(doc.get()),
              "<?xml version=\"1.0\"?>\n<a x=\"1\" y=\"&amp;\">\n  <b z=\"4\"/>\n</a>\n");
}

// A reader whose resolution is the base one reached through the virtual call: the parse then
// builds the references as nodes and resolves them afterwards, the long way round that the
// plain reader takes in one step. Both must give the same tree.
class ResolvingReader : public TXMLReader {
public:
    using TXMLReader::TXMLReader;
    void ResolvePredefinedEntities(TDOMNode* node) override {
        TXMLReader::ResolvePredefinedEntities(node);
    }
};

// The dump of both readers' trees, or the message both raise; "differs" when they disagree.
std::string BothWays(const std::string& text) {
    // Catches read errors alone, so any other exception escapes and fails the calling test. The
    // prefixes "error: " and "differs: " are what the mutation test looks for to sort the
    // outcomes.
    auto outcome = [](TXMLReader& reader) {
        try {
            return Dump(reader.ProcessXML().get());
        } catch (const EXMLReadError& e) {
            return "error: " + e.Message();
        }
    };
    // Both readers get the same name because it is part of the message, and the messages have to
    // be equal. The text is passed as a C string, so a NUL within it ends the input for both.
    TXMLReader plain(text.c_str(), "<Stream>");
    ResolvingReader resolving(text.c_str(), "<Stream>");
    const std::string a = outcome(plain);
    const std::string b = outcome(resolving);
    return a == b ? a : "differs: " + a + " | " + b;
}

// Text made from a reference merges with text directly beside it, whichever side it is on. A
// processing instruction leaves no node, so `x&amp;<?p?>y` is one text, 'x&y'. A comment, an
// element, a CDATA section, an unresolved reference or a dropped numeric one keeps the texts
// apart: `x&#233;y&amp;z` gives 'x' and 'y&z'.
TEST(Reader, ReferencesJoinTheirNeighboursAsTheResolutionWould) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a v='x&amp;y'/>", "a[v='x&y']"},
        {"<a v='&amp;'/>", "a[v='&']"},
        {"<a v='&lt;&gt;x'/>", "a[v='<>x']"},
        {"<a v='x&#65;y&amp;z'/>", "a[v='xAy&z']"},
        {"<a v='x&#65;&amp;z'/>", "a[v='xA&z']"},
        {"<a v='&amp;&#65;y'/>", "a[v='&Ay']"},
        {"<a v='x&#233;y&amp;z'/>", "a[v='x''y&z']"},
        {"<a v='x&#10;'/>", "a[v='x\n']"},
        {"<a v='x&nbsp;&amp;y'/>", "a[v='x'&nbsp;'&y']"},
        {"<a v='x&amp;&nbsp;y'/>", "a[v='x&'&nbsp;'y']"},
        {"<a>x&amp;<?p?>y</a>", "a{'x&y'}"},
        {"<a>x<!--c-->&amp;y</a>", "a{'x',<!--c-->,'&y'}"},
        {"<a>x<b/>&quot;&apos;<b/>y</a>", "a{'x',b,'\"'',b,'y'}"},
        {"<a><![CDATA[c]]>&amp;</a>", "a{<![CDATA[c]]>,'&'}"},
        {"<a>x &amp; &lt; y &gt;&#10;z</a>", "a{'x &< y >\nz'}"},
        {"<a>&amp;<b>&lt;</b>&gt;</a>", "a{'&',b{'<'},'>'}"},
        {"<a><b v='&amp;'/>x</a>", "a{b[v='&'],'x'}"},
    };
    // One comparison checks both readers, since a disagreement returns a string starting with
    // "differs", which equals none of the expected dumps.
    for (const auto& [text, dump] : cases) {
        EXPECT_EQ(BothWays(text), dump) << text;
    }
}

// A reader whose entity resolution does nothing, to see that the parse goes through the
// virtual operation.
class LiteralReader : public TXMLReader {
public:
    using TXMLReader::TXMLReader;
    int calls = 0;
    void ResolvePredefinedEntities(TDOMNode*) override { ++calls; }
};

TEST(Reader, ResolutionIsTheReadersVirtualOperation) {
    LiteralReader reader("<a v='&amp;'><b/>&lt;</a>", "<Stream>");
    auto doc = reader.ProcessXML();
    // With resolution left undone the reference nodes remain in the tree, in the attribute as well
    // as in the content, and the dump shows them by name.
    EXPECT_EQ(Dump(doc.get()), "a[v=&amp;]{b,&lt;}");
    EXPECT_EQ(reader.calls, 3) << "the attribute, the empty element and the element";
}

TEST(Reader, MessagesNameTheReadersFile) {
    TXMLReader reader("<a>", "data.xml");
    try {
        reader.ProcessXML();
        FAIL() << "no error";
    } catch (const EXMLReadError& e) {
        EXPECT_EQ(e.Message(), "In data.xml (line 1 pos 4): Expected \"</\", found \"\"");
    }
}

// The limit must stop the parse at the first tag beyond it, however much input follows. A thousand
// tags of three characters fill positions 1 to 3000, so the refused one begins at 3001.
TEST(Reader, NestingDeeperThanAThousandLevelsIsRefused) {
    std::string open;
    for (int i = 0; i < 1000000; ++i) {
        open += "<a>";
    }
    const std::string refused = At(1, 1000 * 3 + 1, "Elements nested more than 1000 levels deep");
    EXPECT_EQ(ReadError(open), refused) << "refused at the first level too many";
    // An empty element is a level too; the reader with a resolution of its own has the limit.
    EXPECT_EQ(ReadError(open.substr(0, 1000 * 3) + "<a/>"), refused);
    LiteralReader literal(open.c_str(), "<Stream>");
    try {
        literal.ProcessXML();
        // Records the failure without leaving the function, so the check of the permitted depth
        // below still runs.
        ADD_FAILURE() << "no error";
    } catch (const EXMLReadError& e) {
        EXPECT_EQ(e.Message(), refused);
    }

    // Exactly 1000 levels must pass, which fixes the limit from the other side. The `x` gives the
    // innermost element a text child, so the walk down ends on a node that is not an element
    // instead of on null.
    std::string nested;
    for (int i = 0; i < 1000; ++i) {
        nested += "<d>";
    }
    nested += "x";
    for (int i = 0; i < 1000; ++i) {
        nested += "</d>";
    }
    auto doc = ParseText(nested);
    int levels = 0;
    const TDOMNode* n = doc->DocumentElement();
    while (n->NodeType() == ELEMENT_NODE) {
        ++levels;
        n = n->FirstChild();
    }
    EXPECT_EQ(levels, 1000);
    EXPECT_EQ(n->NodeValue(), "x");
}

TEST(Reader, ManyNamesAndAttributesKeepTheirIdentity) {
    // Long names alike at both ends, and a start tag with many attributes of which the first
    // comes again at the end: the later value takes the first place, whichever way references
    // are resolved.
    std::string text = "<r";
    std::string dump = "r[";
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "a" + std::to_string(i);
        text += " " + name + "='" + std::to_string(i) + "'";
        // The first attribute is expected with the value that comes last in the input, yet in
        // first place. The others follow in input order.
        dump += (i == 0 ? "a0='last'" : " " + name + "='" + std::to_string(i) + "'");
    }
    text += " a0='last'>";
    dump += "]{";
    for (int i = 0; i < 3000; ++i) {
        // The names share their first 16 and last 16 characters and differ only in the digits
        // between, so telling them apart needs the middle too.
        const std::string name = "abcdefghijklmnop" + std::to_string(i) + "qrstuvwxyz012345";
        text += "<" + name + "/>";
        dump += (i == 0 ? "" : ",") + name;
    }
    text += "</r>";
    dump += "}";
    EXPECT_EQ(ReadDump(text), dump);
    // The text contains no references, so a reader that resolves nothing has to give the same
    // dump.
    LiteralReader literal(text.c_str(), "<Stream>");
    EXPECT_EQ(Dump(literal.ProcessXML().get()), dump);
}

// Mutations of a valid text: each gives a tree or a read error, never anything else, and the
// same one by both ways of resolving references. The fuzz target does this at length; this
// keeps the sanitizer build on the same road.
TEST(Reader, DamagedTextsGiveATreeOrAReadError) {
    const std::string base =
        "<?xml version='1.0' encoding='x'?><!DOCTYPE r [<!ELEMENT r (a|b)*><!ATTLIST r k CDATA "
        "#IMPLIED><!ENTITY e 'v'>]><!--c--><r k='1&amp;2'><a>t&lt;<![CDATA[x]]></a><?p q?>"
        "<b/>&e;&#65;x&amp;<!--d-->&lt;y&quot;&apos;<q v='&gt;&#66;&amp;z&e;'/>&amp;</r>";
    // A fixed start value makes the generator give the same numbers on every run. Its unsigned
    // arithmetic wraps by definition, and the shift discards the low eight bits, which repeat
    // after short cycles in a generator modulo a power of two and would make the small remainders
    // below too regular.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    int trees = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = base;
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = next() % text.size();
            switch (next() % 3) {
            case 0:
                // Any byte value may result, including NUL, which cuts the text short for both
                // readers.
                text[at] = char(next());
                break;
            case 1:
                // Takes out one to eight characters; erase stops at the end of the string if fewer
                // are left.
                text.erase(at, 1 + next() % 8);
                break;
            default:
                // Inserts up to 15 characters of the undamaged text, so markup turns up in odd
                // places, such as a tag within a value or a second declaration.
                text.insert(at, base.substr(next() % base.size(), next() % 16));
                break;
            }
            // The next edit takes a remainder by the text's size, which must not be zero.
            if (text.empty()) {
                text = "<";
            }
        }
        const std::string outcome = BothWays(text);
        ASSERT_EQ(outcome.rfind("differs", 0), std::string::npos) << text << "\n" << outcome;
        trees += outcome.rfind("error", 0) == 0 ? 0 : 1;
    }
    // If every mutation ended in an error, the rounds would compare messages and no trees, so at
    // least one has to parse.
    EXPECT_GT(trees, 0);
}

} // namespace
