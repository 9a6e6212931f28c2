/*
 * Feeds document type declarations to the reader and checks what survives in the tree, what the
 * writer puts out again and which error a malformed declaration gives. ParseText supplies
 * documents for the tests that inspect nodes, while ReadError and ExpectReadFailure serve those
 * that only care whether reading succeeds or where it stops. The html type is the special case
 * throughout: it alone keeps its external identifiers and is written back.
 */
#include "xml/reader.h"
#include "xml_test_util.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DocumentType, TheInternalSubsetIsCheckedAndDropped) {
    // The subset mixes the declaration kinds with awkward but accepted spellings, such as the
    // empty last choice in "(x | y|)". The value of foo mentions %pe; before pe is declared, and
    // nbsp and ext are not resolved to anything, so the text reads only if references are checked
    // for form and not looked up.
    const std::string text = "<?xml version='1.0'?>\n"
                             "<!DOCTYPE root [\n"
                             "  <!ELEMENT root (a|b)*>\n"
                             "  <!ELEMENT a (#PCDATA)>\n"
                             "  <!ELEMENT b (#PCDATA|a|c)*>\n"
                             "  <!ELEMENT c EMPTY>\n"
                             "  <!ELEMENT d ANY>\n"
                             "  <!ELEMENT e ( a , (b|c)+,d?)*>\n"
                             "  <!ATTLIST a id ID #REQUIRED kind (x | y|) \"x\"\n"
                             "              refs ENTITIES #IMPLIED list IDREFS #IMPLIED\n"
                             "              fixed CDATA #FIXED 'v&amp;w&nbsp;'\n"
                             "              pic NOTATION ( gif | png ) #IMPLIED>\n"
                             "  <!ATTLIST b>\n"
                             "  <!ENTITY foo \"bar &amp; %pe; &#65; baz\">\n"
                             "  <!ENTITY % pe 'x'>\n"
                             "  <!ENTITY pic SYSTEM \"pic.gif\" NDATA gif>\n"
                             "  <!ENTITY % ext PUBLIC \"-//X//EN\" 'ext.dtd'>\n"
                             "  <!NOTATION gif PUBLIC \"-//GIF//EN\">\n"
                             "  <!NOTATION png SYSTEM \"png.exe\">\n"
                             "  <!NOTATION jpg PUBLIC \"-//JPG//EN\" \"jpg.exe\">\n"
                             "  <?pi in the subset?>\n"
                             "  <!-- kept -->\n"
                             "  %pe;\n"
                             "]>\n"
                             "<!-- after -->\n"
                             "<root>&foo;</root>\n";
    auto doc = ParseText(text);
    // Of the whole subset only the comment leaves a node, and it becomes a sibling after the type,
    // not a child of it. The declarations, the instruction and the %pe; reference leave nothing.
    EXPECT_EQ(Dump(doc.get()), "!DOCTYPE root,<!-- kept -->,<!-- after -->,root{&foo;}")
        << "declared entities are not expanded";
    ASSERT_NE(doc->DocType(), nullptr);
    // DocType() gives the same node that stands among the document's children, not a separate
    // copy.
    EXPECT_EQ(doc->DocType(), doc->FirstChild());
    EXPECT_EQ(doc->DocType()->Entities(), nullptr) << "only an html type records identifiers";
    EXPECT_EQ(WriteText(doc.get()),
              "<?xml version=\"1.0\"?>\n<!-- kept -->\n<!-- after -->\n<root>\n&foo;</root>\n")
        << "a type other than html disappears on writing";
}

TEST(DocumentType, AnHtmlTypeKeepsItsIdentifiersForTheWriter) {
    auto doc = ParseText("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n"
                         "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html/>");
    const TDOMNamedNodeMap* entities = doc->DocType()->Entities();
    ASSERT_NE(entities, nullptr);
    // The pair of identifiers is recorded as a single entity named "xhtml", whose public and
    // system IDs hold the two strings.
    ASSERT_EQ(entities->Length(), 1u);
    const auto* ids = static_cast<const TDOMEntity*>(entities->Item(0));
    EXPECT_EQ(ids->NodeName(), "xhtml");
    EXPECT_EQ(ids->PublicID(), "-//W3C//DTD XHTML 1.0 Strict//EN");
    EXPECT_EQ(WriteText(doc.get()), "<?xml version=\"1.0\"?>\n"
                                    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\" >\n"
                                    "<html/>\n");

    // A type with only a system identifier still comes out in the PUBLIC form, with an empty
    // public ID in front, and the empty subset is dropped.
    EXPECT_EQ(WriteText(ParseText("<!DOCTYPE html SYSTEM 'about:legacy-compat' []><html/>").get()),
              "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"\" \"about:legacy-compat\" >\n"
              "<html/>\n");
    // Every external identifier read under an html type replaces the recorded pair.
    auto later = ParseText("<!DOCTYPE html PUBLIC 'p' 's' [<!NOTATION n PUBLIC 'only'>]><a/>");
    // The type itself records 'p' and 's'; the notation inside the subset then overwrites both.
    // Its missing system ID clears the old one, so the result is "only" and "" and not "only" and
    // "s".
    const auto* last = static_cast<const TDOMEntity*>(later->DocType()->Entities()->Item(0));
    EXPECT_EQ(last->PublicID(), "only");
    EXPECT_EQ(last->SystemID(), "");
}

TEST(DocumentType, MalformedDeclarationsFailWithTheReadersMessages) {
    struct Case {
        const char* text;
        // The text is searched for the first occurrence, so a marker needs enough characters to
        // skip earlier matches: "|f" passes over the "|" in "(c|d)".
        const char* marker; // where the cursor stands; empty for the end of the text
        const char* description;
    } cases[] = {
        {"<!DOCTYPE a [<!ELEMENT a (b|c,d)>]><a/>", ",d", "Expected \"|\", found \",\""},
        {"<!DOCTYPE a [<!ELEMENT a (b,(c|d),e|f)>]><a/>", "|f", "Expected \",\", found \"|\""},
        {"<!DOCTYPE a [<!ELEMENT a (b c)>]><a/>", "c)", "Expected \"|\" or \",\""},
        {"<!DOCTYPE a [<!ELEMENT a (b|c )>]><a/>", " )", "Expected \"|\", found \" \""},
        {"<!DOCTYPE a [<!ELEMENT a FOO>]><a/>", "FOO",
         "Invalid content sp"
         "ecification"}, // the XML grammar's contentspec
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", ")>", "Expected \"|\", found \")\""},
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA)*>]><a/>", "*>", "Expected \">\", found \"*\""},
        {"<!DOCTYPE a [<!ELEMENT a(b)>]><a/>", "(b)", "Expected whitespace"},
        {"<!DOCTYPE a [<!ATTLIST a b FOO #IMPLIED>]><a/>", "FOO", "Invalid tokenized type"},
        {"<!DOCTYPE a [<!ATTLIST a b CDATA #BOGUS>]><a/>", "#BOGUS", "Expected quotation marks"},
        {"<!DOCTYPE a [<!ATTLIST a b CDATAX #IMPLIED>]><a/>", "X #", "Expected whitespace"},
        {"<!DOCTYPE a [<!ATTLIST a b (x|y #IMPLIED>]><a/>", "#IM", "Expected \"|\", found \"#\""},
        {"<!DOCTYPE a [<!ENTITY % p junk>]><a/>", "junk", "Expected entity value or external ID"},
        {"<!DOCTYPE a [<!ENTITY p junk>]><a/>", "junk", "Expected external ID"},
        {"<!DOCTYPE a [<!ENTITY p SYSTEM 'x'>]><a/>", ">]", "Expected whitespace"},
        {"<!DOCTYPE a [<!ENTITY p 'v'x>]><a/>", "x>", "Expected \">\", found \"x\""},
        {"<!DOCTYPE a [<!NOTATION n junk>]><a/>", "junk", "Expected external or public ID"},
        {"<!DOCTYPE a [<!ENTITY p \"abc", "", "Unexpected end of input in entity value"},
        {"<!DOCTYPE a [<!ENTITY p '&bad'>]><a/>", "'>", "Expected \";\", found \"'\""},
        {"<!DOCTYPE a PUBLIC 'it's'><a/>", "s'>", "Expected whitespace"},
        {"<!DOCTYPE a PUBLIC <x>", "<x>", "Expected quotation marks"},
        {"<!DOCTYPE a PUBLIC \"a<b\" \"s\"><a/>", "<b", "Expected \"\"\", found \"<\""},
        {"<!DOCTYPE a SYSTEM \"s", "", "Expected \"\"\", found \"\""},
        {"<!DOCTYPE a junk><a/>", "junk", "Expected \">\", found \"j\""},
        {"<!DOCTYPE a [ <junk> ]><a/>", "<junk", "Expected \"]\", found \"<\""},
        {"<!DOCTYPE a [ %pe ]><a/>", " ]", "Expected \";\", found \" \""},
        {"<!DOCTYPE [ ]><a/>", "[", "Expected letter, \"_\" or \":\" for name, found \"[\""},
        {"<!DOCTYPE a [ ]> <!DOCTYPE b> <a/>", "<!DOCTYPE b", "Expected element"},
        {"<!DOCTYPE a [<?xml x?>]><a/>", "xml x",
         "\"<?xml\" processing instruction not allowed here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string_view text(c.text);
        const std::string_view marker(c.marker);
        // Columns count from 1 while find() counts from 0, hence the added one. In "<!DOCTYPE [
        // ]><a/>" the bracket is at index 10, so column 11 is expected. With an empty marker the
        // column is one past the last character: the 21 characters of the unfinished SYSTEM case
        // give 22. The cases have no line breaks, so the line is 1 for all of them.
        const std::size_t pos = (marker.empty() ? text.size() : text.find(marker)) + 1;
        ExpectReadFailure(text, 1, static_cast<std::int64_t>(pos), c.description);
    }
}

TEST(DocumentType, AcceptedForms) {
    const char* cases[] = {
        "<!DOCTYPE a><a/>",
        "<!DOCTYPE a SYSTEM ><a/>",
        "<!DOCTYPE a SYSTEM 'x.dtd'><a/>",
        "<!DOCTYPE a PUBLIC \"-//P\" 'x.dtd' [ ]><a/>",
        "<!DOCTYPE a [<!ATTLIST a b ENTITIES #IMPLIED c NMTOKENS #IMPLIED d IDREF #IMPLIED>]><a/>",
        "<!DOCTYPE a [<!ATTLIST a b CDATA \"x\" c CDATA #FIXED\"y\">]><a/>",
        "<!DOCTYPE a [<!ATTLIST a b ( ) 'v'>]><a/>",
        "<!DOCTYPE a [<!NOTATION n PUBLIC \"pub\">]><a/>",
        "<!DOCTYPE a [<!NOTATION n PUBLIC \"pub\"  >]><a/>",
        "<!DOCTYPE a [<!ELEMENT a ((b))+>]><a/>",
        "<!DOCTYPE a [<!ELEMENT a (#PCDATA|b|c)*>]><a/>",
        "<!DOCTYPE a [<!ENTITY e ''>]><a/>",
    };
    for (const char* text : cases) {
        // The text is added to the failure message because the loop has no trace of its own to
        // tell the cases apart.
        EXPECT_EQ(ReadError(text), "no error") << text;
    }
}

// A reader that called itself once per open parenthesis would go 200000 calls deep here and could
// run out of stack, so this passes only if nesting is tracked some other way.
TEST(DocumentType, DeeplyNestedContentGroupsNeedNoStack) {
    const int depth = 200000;
    std::string text = "<!DOCTYPE a [<!ELEMENT a ";
    text.append(depth, '(');
    text += "b";
    for (int i = 0; i < depth; ++i) {
        // Even steps close with ")*" and odd ones with ")", so starred and plain groups alternate.
        // The innermost group is starred and the outermost, at i = 199999, is plain.
        text += i % 2 == 0 ? ")*" : ")";
    }
    text += ">]><a/>";
    EXPECT_EQ(ReadError(text), "no error");
}

} // namespace
