// The peers' files into data trees and back, from small hand-written files.

#include "base/dates.h"
#include "base/stream.h"
#include "document_core/schema.h"
#include "exchange/book.h"
#include "exchange/exchange.h"
#include "exchange_test_util.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using exchange::Format;

// Sets the date format and the time zone before each test, so a test may change TZ for itself
// without disturbing the next one. The tests call the exchange functions in this process and
// compare whole trees through Dump.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override {
        // Dump's expected dates are written in this format, both for imported dates and for those
        // Sample stores.
        SetShortDateFormat("yyyy/mm/dd");
        // The peers' times are UTC, ours local dates: the fixtures' dates hold in UTC.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// One import case: content goes through ImportText under the given name, and the resulting tree
// and memo count are compared with pages and memoFields.
struct Fixture {
    const char* what;
    const char* name;
    std::string content;
    // A page is a line "[name|info]". Its records follow as title, user name, password, address,
    // serial number, memo, last update, expiry date and expiry switch. An empty text field shows
    // as "----" and a date equal to the current day as "today".
    const char* pages; // as Dump gives them
    // The number of values that went into memos as "name: value" lines. A plain note is not
    // counted, and neither is a serial number, which has a field of its own.
    std::int64_t memoFields;
};

// The summary test takes the KeePass file by its index 7, so new cases belong at the end. The memo
// counts add up per file: Bitwarden's CSV has PIN, security question, second address and TOTP,
// which makes 4. Its JSON has address, PIN, history and attachment plus three card values, which
// makes 7. The KeePass file has otp, tags, attachment and history, again 4; its two history
// entries share one line.
const Fixture kFixtures[] = {
    {"KeePassXC's CSV: the root group's name leads every path, CR LF, doubled quotes, a line "
     "break in a field",
     "kpxc.csv",
     "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
     "\"Last Modified\",\"Created\"\r\n"
     "\"Passwords\",\"Top\",\"bob\",\"p,w\",\"\",\"\",\"\",\"0\",\"2025-02-03T10:00:00Z\",\"\"\r\n"
     "\"Passwords/Mail/Work\",\"Box \xC3\xBC\",\"alice\",\"say \"\"hi\"\"\",\"https://m.example\","
     "\"line 1\r\nline 2\",\"otpauth://totp/x?secret=AB\",\"0\",\"2026-11-24T08:53:40Z\",\"\"\r\n",
     "[Imported|]\n"
     "  Top|bob|p,w|----|----|----|2025/02/03|today|off\n"
     "[Mail/Work|]\n"
     "  Box \xC3\xBC|alice|say \"hi\"|https://m.example|----|line 1\nline 2\n"
     "TOTP: otpauth://totp/x?secret=AB|2026/11/24|today|off\n",
     1},
    {"Headers in another order and letter case, unknown columns ignored, fields unquoted, "
     "LF, a BOM, and our serial number back from the notes' last line",
     "other.csv",
     "\xEF\xBB\xBF"
     "notes,PASSWORD,Extra,title,UserName\n"
     "\"first\nSerial number: SN-1\",s3cret,ignored,Router,admin\n"
     "\n"
     ",,,Empty,\n",
     "[Imported|]\n"
     "  Router|admin|s3cret|----|SN-1|first|today|today|off\n"
     "  Empty|----|----|----|----|----|today|today|off\n",
     0},
    {"One group name for every record is a page of that name, not the root", "one.csv",
     "Group,Title,Password\nMail,a,1\n/Mail/,b,2\n",
     "[Mail|]\n  a|----|1|----|----|----|today|today|off\n"
     "  b|----|2|----|----|----|today|today|off\n",
     0},
    {"Bitwarden's CSV: folders, several addresses, custom fields and TOTP into the memo",
     "bitwarden.csv",
     "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
     "login_totp\n"
     "Social,1,login,Forum,\"hello\",\"PIN: 1234\nSecurity question: blue\",0,"
     "\"https://a.example,https://b.example\",ann,pw1,JBSWY3DP\n"
     ",,note,Recipe,\"flour\",,0,,,,\n",
     "[Social|]\n"
     "  Forum|ann|pw1|https://a.example|----|hello\nPIN: 1234\nSecurity question: blue\n"
     "URL: https://b.example\nTOTP: JBSWY3DP|today|today|off\n"
     "[Imported|]\n"
     "  Recipe|----|----|----|----|flour|today|today|off\n",
     4},
    {"A browser's list (Chrome)", "chrome.csv",
     "name,url,username,password,note\n"
     "example.com,https://example.com/login,joe,pa$$,\n",
     "[Imported|]\n  example.com|joe|pa$$|https://example.com/login|----|----|today|today|off\n",
     0},
    {"A browser's list without names (Firefox): the site names the record, the time the "
     "password changed is its last update",
     "firefox.csv",
     "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\","
     "\"timeCreated\",\"timeLastUsed\",\"timePasswordChanged\"\n"
     "\"https://user@www.example.org:8443/x\",\"kim\",\"secret\",,\"\",\"{1}\",\"1\",\"1\","
     "\"1700000000000\"\n",
     "[Imported|]\n  www.example.org|kim|secret|https://user@www.example.org:8443/x|----|----|"
     "2023/11/14|today|off\n",
     0},
    {"Bitwarden's JSON: folders, logins, notes, cards, custom fields, the serial number, "
     "history and attachments named, the trash left out",
     "bitwarden.json",
     R"({"encrypted": false,
  "folders": [{"id": "f1", "name": "Bank"}],
  "items": [
    {"id": "1", "folderId": "f1", "type": 1, "name": "Online \u00e9 banking \ud83d\ude00",
     "notes": "two\r\nlines", "revisionDate": "2024-05-06T07:08:09.123Z",
     "login": {"username": "u", "password": "p\"w\\", "totp": null,
               "uris": [{"match": null, "uri": "https://bank.example"}, {"uri": "https://app.example"}]},
     "fields": [{"name": "Serial number", "value": "42", "type": 0},
                {"name": "PIN", "value": "9876", "type": 1}],
     "passwordHistory": [{"lastUsedDate": "2024-01-01T00:00:00Z", "password": "old"}],
     "attachments": [{"fileName": "scan.pdf"}]},
    {"id": "2", "folderId": null, "type": 3, "name": "Visa", "notes": null,
     "card": {"cardholderName": "A B", "number": "4111", "code": "123", "brand": null}},
    {"id": "3", "type": 1, "name": "Gone", "deletedDate": "2024-01-01T00:00:00Z",
     "login": {"password": "x"}}
  ]})",
     "[Bank|]\n"
     "  Online \xC3\xA9 banking \xF0\x9F\x98\x80|u|p\"w\\|https://bank.example|42|two\nlines\n"
     "URL: https://app.example\nPIN: 9876\nPassword history: 1 earlier passwords (not imported)\n"
     "Attachment: scan.pdf (not imported)|2024/05/06|today|off\n"
     "[Imported|]\n"
     "  Visa|----|----|----|----|Cardholder name: A B\nCard number: 4111\nSecurity code: 123|"
     "today|today|off\n",
     7},
    {"KeePass 2 XML: nested groups with notes, the recycle bin left out, custom fields, tags, "
     "attachments and history named, character references, CR LF, binary times, expiry",
     "keepass.xml",
     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
     "<KeePassFile>\r\n"
     " <Meta><RecycleBinEnabled>True</RecycleBinEnabled>"
     "<RecycleBinUUID>cmVjeWNsZQ==</RecycleBinUUID></Meta>\r\n"
     " <Root><Group><UUID>cm9vdA==</UUID><Name>Database</Name>\r\n"
     "  <Entry><String><Key>Title</Key><Value>At root</Value></String>"
     "<String><Key>Password</Key><Value ProtectInMemory=\"True\">a&lt;b&amp;c&#62;d</Value>"
     "</String></Entry>\r\n"
     "  <Group><Name>Empty</Name><Group><Name>Mail</Name><Notes>Web &#x263A; accounts</Notes>\r\n"
     "   <Entry><Times><LastModificationTime>wOSs2w4AAAA=</LastModificationTime>"
     "<Expires>True</Expires><ExpiryTime>2027-06-30T12:00:00Z</ExpiryTime></Times>"
     "<String><Key>Notes</Key><Value>one\r\ntwo&#10;three</Value></String>"
     "<String><Key>otp</Key><Value>otpauth://totp/a</Value></String>"
     "<String><Key>Serial number</Key><Value>SN</Value></String>"
     "<String><Key>Title</Key><Value>Box</Value></String>"
     "<String><Key>UserName</Key><Value><![CDATA[a&#38;b]]></Value></String>"
     "<Tags>work;mail</Tags><Binary><Key>key.txt</Key><Value Ref=\"0\"/></Binary>"
     "<History><Entry/><Entry/></History></Entry>\r\n"
     "  </Group></Group>\r\n"
     "  <Group><UUID>cmVjeWNsZQ==</UUID><Name>Recycle Bin</Name><Entry/><Group><Entry/></Group>"
     "</Group>\r\n"
     " </Group><DeletedObjects/></Root>\r\n"
     "</KeePassFile>\r\n",
     "[Imported|]\n"
     "  At root|----|a<b&c>d|----|----|----|today|today|off\n"
     "[Empty/Mail|Web \xE2\x98\xBA accounts]\n"
     "  Box|a&#38;b|----|----|SN|one\ntwo\nthree\notp: otpauth://totp/a\nTags: work;mail\n"
     "Attachment: key.txt (not imported)\nHistory: 2 earlier versions (not imported)|"
     "2023/03/22|2027/06/30|on\n",
     4},
};

TEST_F(Exchange, FixturesComeInWithEveryFieldWhereAUserLooks) {
    // SCOPED_TRACE adds the case's description to any failure inside the loop, since the checks
    // themselves do not say which file they are about.
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.what);
        exchange::Imported imported;
        // The result is declared outside the macro because the checks below still need it. An
        // import that throws ends the test here, before the unfilled result is looked at.
        ASSERT_NO_THROW(imported = exchange::ImportText(f.content, f.name));
        EXPECT_EQ(Dump(imported.tree.get()), f.pages);
        EXPECT_EQ(imported.summary.memoFields, f.memoFields);
        // In a data file the display mode follows the pages, so a Page as the last child shows
        // that none was added. The check reads the root's last child, so every fixture has to
        // yield at least one page.
        EXPECT_EQ(DataRoot(imported.tree.get())->LastChild()->NodeName(), "Page")
            << "no display mode of its own";
    }
}

TEST_F(Exchange, TheSummaryCountsPagesRecordsMemoFieldsAndWhatWasLeftOut) {
    // Depends on the order of kFixtures: index 7 is the KeePass XML file with the recycle bin.
    const exchange::Imported keepass = exchange::ImportText(kFixtures[7].content, "k.xml");
    EXPECT_EQ(keepass.summary.format, Format::KeePassXml);
    // The pages are the root page and Empty/Mail. The group Empty has no entry of its own and
    // becomes no page, only a part of the name.
    EXPECT_EQ(keepass.summary.pages, 2);
    EXPECT_EQ(keepass.summary.records, 2);
    // One entry lies directly in the recycle bin and one in a group inside it, so the count has to
    // follow nested groups too.
    EXPECT_EQ(keepass.summary.leftOut, 2);
    // The plural wording, "fields" with "their own", is checked here; the singular is checked by
    // the program's test, whose CSV has just one such field.
    EXPECT_EQ(exchange::DescribeImport(keepass.summary),
              "Imported 2 records in 2 pages from the KeePass 2 XML file. 4 fields without a "
              "column of their own (such as TOTP, custom fields, tags, attachments or history) "
              "went into the records' memos as \"name: value\" lines. 2 records in the recycle "
              "bin or trash were left out.");
    // A header without records is a valid CSV file. It gives a tree without pages and zero counts
    // instead of an error, and the message is chosen by those counts.
    const exchange::Imported empty = exchange::ImportText("Title,Password\n", "e.csv");
    EXPECT_EQ(empty.summary.pages, 0);
    EXPECT_EQ(exchange::DescribeImport(empty.summary),
              "The file holds no records: nothing was imported.");
    EXPECT_EQ(Dump(empty.tree.get()), "");
}

// Elements inside a value (as only a damaged or hostile file has them) are not taken for
// the group's or the entry's own fields, and nothing is read without a group to hold it.
TEST_F(Exchange, AnElementInsideAKeePassValueIsNotAFieldOfItsOwn) {
    // The nested Group repeats the recycle bin's UUID, the group's Name contains a Notes element,
    // and the entry's title contains a Name element. Each would change the result if it were
    // matched by its tag alone and not by its place.
    const std::string text =
        "<?xml version=\"1.0\"?><KeePassFile><Meta><RecycleBinUUID>x"
        "<Group><Name>Lost</Name><UUID>x</UUID></Group></RecycleBinUUID></Meta>"
        "<Root><Group><Name>Web<Notes>n</Notes></Name><Entry><String><Key>Title</Key>"
        "<Value>Mail<Name>not a name</Name></Value></String></Entry></Group></Root>"
        "</KeePassFile>";
    exchange::Imported imported;
    ASSERT_NO_THROW(imported = exchange::ImportText(text, "k.xml"));
    // The only group, Web, is the root group, so its entry lands on the root page, here without a
    // note from the nested "n". Text inside nested elements still belongs to the value around
    // them: "Mail" and "not a name" join into one title.
    EXPECT_EQ(Dump(imported.tree.get()),
              "[Imported|]\n  Mailnot a name|----|----|----|----|----|today|today|off\n");
}

// DetectFormat is given no file name, so the ending of a file has no say in the result.
TEST_F(Exchange, FormatsAreToldByContentAlone) {
    // For XML the document element decides, after any byte order mark, comment or DOCTYPE, and its
    // start tag is enough. For CSV the header decides: "name,url" alone is Unknown, though the
    // longer browser header among the fixtures that begins the same way is accepted. The case with
    // a NUL needs its length of 4 spelled out, or the string would end after "<".
    const std::pair<std::string, Format> cases[] = {
        {"<?xml version=\"1.0\"?>\n<CorvaneData/>", Format::DataFile},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><!DOCTYPE k [<!ENTITY a \"b\">]>"
         "<KeePassFile>",
         Format::KeePassXml},
        {"  <KeePassFile/>", Format::KeePassXml},
        {"<?xml version=\"1.0\"?><html/>", Format::Unknown},
        {"\n{\"items\": []}", Format::BitwardenJson},
        {"Title,Password\n", Format::Csv},
        {"\"Group\",\"Title\",\"Username\",\"Password\"", Format::Csv},
        {"name,url\n", Format::Unknown},
        {"hello, world\n", Format::Unknown},
        {"", Format::Unknown},
        {std::string("<\x00\x01\x02", 4), Format::Unknown},
        {"\x93\x12Title,Password\n", Format::Unknown},
    };
    for (const auto& [content, format] : cases) {
        EXPECT_EQ(exchange::DetectFormat(content), format) << content;
    }
}

TEST_F(Exchange, BadInputNamesItsLineAndPositionAndImportsNothing) {
    // The whole message is compared, so rewording one in the importer means changing it here. The
    // CorvaneData case shows that ImportText turns a data file down with the unknown-format
    // message, although DetectFormat recognises it; the program's own import of data files does
    // not rest on ImportText taking them.
    const std::pair<const char*, std::string> cases[] = {
        {"Title,Password\n\"a,b\n",
         "In f (line 2 pos 1): the quoted field that starts here has no closing quote"},
        {"Title,Password\n\"a\"x,b\n",
         "In f (line 2 pos 4): a closing quote must end its field (a comma or the line's end "
         "must follow it)"},
        {"Title,Password\n\xC3\xA9t\xC3\xA9 \"x\",b\n",
         "In f (line 2 pos 5): a quote inside a field that does not start with one"},
        {"Title,Password\n\"two\nlines\",1\r\n\r\na,b,c\n",
         "In f (line 5): 3 fields where the header has 2"},
        {"Title,Password\nalone\n", "In f (line 2): 1 field where the header has 2"},
        {"{\"items\": [\n  {\"name\": \"a\",}\n]}",
         "In f (line 2 pos 16): a member name in double quotes was expected"},
        {"{\"items\": [1, 2",
         "In f (line 1 pos 16): the text ends where \",\" or \"]\" was expected"},
        {"{\"items\": [\"\x01\"]}",
         "In f (line 1 pos 13): a control character inside a string (it must be written as an "
         "escape)"},
        {"{\"items\": []} x", "In f (line 1 pos 15): text after the end of the JSON value"},
        {"{\"encrypted\": true, \"items\": []}",
         "f is an encrypted Bitwarden export. Export the vault again from Bitwarden in the "
         "format \"JSON\" (not \"JSON (Encrypted)\") and import that file."},
        {"{\"folders\": []}", exchange::UnknownFormatMessage("f")},
        {"<KeePassFile><Root>\n <Group></Root></KeePassFile>",
         "In f (line 2 pos 9): the end tag \"Root\" does not match the element \"Group\""},
        {"<KeePassFile><Root>\n <Group><Name>a &nbsp; b</Name>",
         "In f (line 2 pos 17): a reference to an unknown entity"},
        {"<KeePassFile><Root><Group><Name>R&D</Name>",
         "In f (line 1 pos 34): \"&\" that starts no reference (write it \"&amp;\")"},
        {"<KeePassFile><Root><Group><Name>&#1;</Name>",
         "In f (line 1 pos 33): a reference to no character XML allows"},
        {"<KeePassFile>\n<Root>\n",
         "In f (line 3 pos 1): the text ends inside the element \"Root\""},
        {"<KeePassFile/>\n<KeePassFile/>", "In f (line 2 pos 1): a second document element"},
        {"<KeePassFile><!-- no end",
         "In f (line 1 pos 14): the comment that starts here is not closed"},
        {"<KeePassFile a=1/>", "In f (line 1 pos 16): the attribute value must be in quotes"},
        {"<KeePassFile><Root><Group><Entry><String><Key>Password</Key>\n"
         "<Value Protected=\"True\">AAAA</Value></String></Entry></Group></Root></KeePassFile>",
         "In f (line 2 pos 1): the value is enciphered (Protected=\"True\"), as only inside a "
         "KeePass database file. Export the database as XML from KeePass or KeePassXC and "
         "import that file."},
        {"<?xml version=\"1.0\"?>\n<CorvaneData/>", exchange::UnknownFormatMessage("f")},
        {"a;b;c\n", exchange::UnknownFormatMessage("f")},
    };
    for (const auto& [content, message] : cases) {
        try {
            exchange::ImportText(content, "f");
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and makes gtest fail the test.
            ADD_FAILURE() << "imported: " << content;
        } catch (const exchange::EImportError& error) {
            // The content is added to the failure text because the cases have no names.
            EXPECT_EQ(error.Message(), message) << content;
        }
    }
}

// A data tree with what needs care in every format: quotes, commas, markup characters, tab,
// line breaks, non-ASCII text, a nested page name, an empty page name, empty fields.
std::unique_ptr<TXMLDocument> Sample() {
    auto tree = NewDataTree();
    TDOMElement* root = tree->DocumentElement();
    TDOMElement* mail = AppendPageElement(root, "Mail/Work", "Web \"accounts\"");
    AppendPageStyle(mail, "", NaturalColumnTable());
    // The eight texts are title, user name, password, address, serial number, memo, last update
    // and expiry date; the flag after them switches the expiry on. The password has both kinds of
    // quotes, the markup characters and a tab, and the update date is a leap day.
    AddRecord(mail,
              {"Box \xC3\xA9", "al,ice", "a\"b'c&d<e>f\tg", "https://m.example/?a=1&b=2", "SN 1",
               "line 1\nline 2, \"quoted\"", "2024/02/29", "2027/01/31"},
              true);
    // Empty texts come back as "----" in the dumps, and the empty expiry date as today with the
    // switch off.
    AddRecord(mail, {"Empty", "", "", "", "", "", "2020/01/01", ""}, false);
    TDOMElement* other = AppendPageElement(root, "Bank", "");
    AppendPageStyle(other, "", NaturalColumnTable());
    // The memo is the placeholder "----" itself; after a round trip it must still read as an empty
    // field.
    AddRecord(other, {"Card", "me", "1234", "", "", "----", "2023/12/31", ""}, false);
    // The display mode is the last child of the root, where it must not be mistaken for a page by
    // an export.
    AppendDocumentLockState(root, LockHide);
    return tree;
}

// Exports into memory and returns the bytes. The string is built with the stream's size, so it
// does not depend on a closing NUL in the buffer.
std::string Exported(const TXMLDocument* tree, exchange::ExportFormat format) {
    TMemoryStream out;
    exchange::ExportText(tree, format, out);
    return std::string(out.Memory(), std::size_t(out.Size()));
}

TEST_F(Exchange, KeePassXmlFromUsComesBackWithEveryField) {
    const auto tree = Sample();
    const std::string text = Exported(tree.get(), exchange::ExportFormat::KeePassXml);
    EXPECT_EQ(XmllintErrors(text), "");
    // In element text the ampersand and the angle brackets are escaped, while quotes and the tab
    // stay as they are. ProtectInMemory marks the password but leaves it readable, unlike
    // Protected, which the importer refuses.
    EXPECT_NE(text.find("<Value ProtectInMemory=\"True\">a\"b'c&amp;d&lt;e&gt;f\tg</Value>"),
              std::string::npos);
    const exchange::Imported back = exchange::ImportText(text, "back.xml");
    // XML carries what the CSV cannot: the page's info text and the expiry date with its switch.
    // The nested page Mail/Work is put together again from two groups.
    EXPECT_EQ(Dump(back.tree.get()),
              "[Mail/Work|Web \"accounts\"]\n"
              "  Box \xC3\xA9|al,ice|a\"b'c&d<e>f\tg|https://m.example/?a=1&b=2|SN 1|line 1\n"
              "line 2, \"quoted\"|2024/02/29|2027/01/31|on\n"
              "  Empty|----|----|----|----|----|2020/01/01|today|off\n"
              "[Bank|]\n"
              "  Card|me|1234|----|----|----|2023/12/31|today|off\n");
    // Zero shows that the serial number went back to its own field and was not counted as a custom
    // field in the memo.
    EXPECT_EQ(back.summary.memoFields, 0);
}

TEST_F(Exchange, CsvFromUsComesBackWithEveryFieldItHasAColumnFor) {
    const auto tree = Sample();
    const std::string text = Exported(tree.get(), exchange::ExportFormat::Csv);
    // The header matches the KeePassXC fixture's. Cutting at the line feed would leave a carriage
    // return in the text, so this also checks that lines end in LF alone.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\","
              "\"Icon\",\"Last Modified\",\"Created\"");
    // The page name is put under "Root/", which the import takes off again, and the quote inside
    // the password is doubled.
    EXPECT_NE(text.find("\"Root/Mail/Work\",\"Box \xC3\xA9\",\"al,ice\",\"a\"\"b'c&d<e>f\tg\""),
              std::string::npos);
    // CSV has no expiry column: the records come back without one.
    EXPECT_EQ(Dump(exchange::ImportText(text, "back.csv").tree.get()),
              "[Mail/Work|]\n"
              "  Box \xC3\xA9|al,ice|a\"b'c&d<e>f\tg|https://m.example/?a=1&b=2|SN 1|line 1\n"
              "line 2, \"quoted\"|2024/02/29|today|off\n"
              "  Empty|----|----|----|----|----|2020/01/01|today|off\n"
              "[Bank|]\n"
              "  Card|me|1234|----|----|----|2023/12/31|today|off\n");
}

TEST_F(Exchange, PagesBecomeGroupsByTheirNamesParts) {
    auto tree = NewDataTree();
    TDOMElement* root = tree->DocumentElement();
    // A/B comes before A on purpose of the check: both must end up in one group A, whose own
    // entries are then read before those of the group B inside it. Empty name parts are dropped,
    // so "C//D/" becomes the groups C and D.
    for (const char* name : {"A/B", "", "A", "C//D/"}) {
        TDOMElement* page = AppendPageElement(root, name, "");
        // The title repeats the page's name as it was given, so the dump shows which page a record
        // came from even where the page name changed: "in C//D/" stands on C/D.
        AddRecord(page, {std::string("in ") + name, "", "", "", "", "", "", ""}, false);
    }
    const std::string text = Exported(tree.get(), exchange::ExportFormat::KeePassXml);
    EXPECT_EQ(XmllintErrors(text), "");
    // The page without a name is the root group's; its entry comes home to the root page.
    EXPECT_EQ(Dump(exchange::ImportText(text, "x.xml").tree.get()),
              "[Imported|]\n  in|----|----|----|----|----|today|today|off\n"
              "[A|]\n  in A|----|----|----|----|----|today|today|off\n"
              "[A/B|]\n  in A/B|----|----|----|----|----|today|today|off\n"
              "[C/D|]\n  in C//D/|----|----|----|----|----|today|today|off\n");
}

// Berlin is one hour ahead of UTC in winter and two in summer, so both offsets are tested. SetUp
// puts UTC back before the next test.
TEST_F(Exchange, TimestampsBecomeLocalDatesAndDatesLocalMidnight) {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // 23:30 UTC on 24 December is 00:30 on the 25th in Berlin. In June the day changes at 22:00
    // UTC, so 21:59:59 is still the 30th and 22:00:00 is already 1 July. A time with its own
    // offset is converted first: 23:30 at +02:00 is 21:30 UTC. A bare date is not shifted, and
    // plain numbers are taken as seconds or milliseconds. An impossible date such as 30 February
    // gives an empty text, not a neighbouring day.
    const std::pair<const char*, const char*> toDates[] = {
        {"2026-12-24T23:30:00Z", "2026/12/25"},
        {"2026-06-30T21:59:59Z", "2026/06/30"},
        {"2026-06-30T22:00:00Z", "2026/07/01"},
        {"2026-06-30T23:30:00.5+02:00", "2026/06/30"},
        {"2026-06-30", "2026/06/30"},
        {"wOSs2w4AAAA=", "2023/03/22"},
        {"1700000000", "2023/11/14"},
        {"1700000000000", "2023/11/14"},
        {"2026-02-30T00:00:00Z", ""},
        {"yesterday", ""},
        {"", ""},
    };
    for (const auto& [timestamp, date] : toDates) {
        EXPECT_EQ(exchange::detail::DateFromTimestamp(timestamp), date) << timestamp;
    }
    // Local midnight in winter is 23:00 UTC of the day before.
    EXPECT_EQ(exchange::detail::TimestampFromDate("2026/12/25"), "2026-12-24T23:00:00Z");
    // In summer it is 22:00 UTC, and the table above turns this same timestamp back into
    // 2026/07/01, so a date survives the way out and in.
    EXPECT_EQ(exchange::detail::TimestampFromDate("2026/07/01"), "2026-06-30T22:00:00Z");
    // The placeholder for an empty field is no date and gives no timestamp.
    EXPECT_EQ(exchange::detail::TimestampFromDate("----"), "");
}

} // namespace
