/*
 * Pins down how records, page styles, column tables and lock states map to the CorvaneData XML
 * tree. Tests either parse a literal text and read it through the schema functions, or build a
 * tree and compare its attributes or its written text. Item fields can be handled one by one or a
 * whole item at once, and both routes must agree. Column tables are compared as short strings from
 * Picture. The last test overrides the code page, which is state outside the trees, and resets it
 * at its end.
 */
#include "base/dates.h"
#include "base/stream.h"
#include "document_core/schema.h"
#include "os/codepage.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::unique_ptr<TXMLDocument> Parse(const std::string& text) {
    TMemoryStream stream;
    stream.WriteText(text);
    // Writing leaves the position at the end, so without this the reader would find nothing left
    // to read.
    stream.SetPosition(0);
    return ReadXMLStream(stream);
}

std::string Write(TXMLDocument* tree) {
    TMemoryStream stream;
    WriteXMLStream(tree, stream);
    // The length is given explicitly, so the text does not depend on a closing NUL in the stream's
    // memory.
    return std::string(stream.Memory(), std::size_t(stream.Size()));
}

// The first page of a data text.
struct OnePage {
    explicit OnePage(const std::string& pageContent)
        : tree(Parse("<?xml version=\"1.0\"?><CorvaneData><Page name=\"P\" info=\"I\">" +
                     pageContent + "</Page></CorvaneData>")),
          page(FirstPageElement(DataRoot(tree.get()))) {}
    // Must stay declared before page: members are initialised in declaration order, and page is
    // looked up in this tree and points into it.
    std::unique_ptr<TXMLDocument> tree;
    TDOMElement* page;
};

// The text that an empty or absent date reads as, so expected values follow the day of the run.
std::string Today() {
    return DateToStr(Date());
}

TEST(ItemFieldWrite, TrimsTrailingControlsAndBlanksAndSkipsWhatIsLeftEmpty) {
    struct Case {
        const char* value;
        bool written;
        const char* stored;
    };
    // Only the end of a value is trimmed, so leading blanks and those between words stay. A value
    // with nothing left gets no attribute at all, which GetAttribute reports as an empty string.
    const Case cases[] = {
        {"alice", true, "alice"},   {"alice  ", true, "alice"},
        {"alice\t", true, "alice"}, {"  alice", true, "  alice"},
        {"a b\r\n", true, "a b"},   {"----", true, "----"},
        {"   ", false, ""},         {"", false, ""},
        {"\t\n ", false, ""},
    };
    auto tree = NewDataTree();
    for (const Case& c : cases) {
        TDOMElement* item = AppendItemElement(tree->DocumentElement());
        WriteItemField(item, FieldUser, c.value);
        EXPECT_EQ(item->GetAttributeNode("user") != nullptr, c.written) << '"' << c.value << '"';
        EXPECT_EQ(item->GetAttribute("user"), c.stored) << '"' << c.value << '"';
    }
    // A value with bytes 0x00 to 0x20 at its end, a NUL among them.
    TDOMElement* item = AppendItemElement(tree->DocumentElement());
    // The length of 7 covers four letters, the NUL, 0x1f and the blank. Without it the string
    // would end at the NUL and the case would test nothing.
    WriteItemField(item, FieldMemo, std::string("memo\0\x1f ", 7));
    EXPECT_EQ(item->GetAttribute("memo"), "memo");
}

TEST(ItemFieldWrite, APasswordKeepsItsTrailingBlanksOnEveryWritePath) {
    // For a password only control characters are cut from the end, and the cut stops at the first
    // blank. So "s3cret \r\n" keeps its blank, and "s3cret\t " stays whole because it ends in one.
    // A value of nothing but blanks or controls is still not written.
    const struct {
        const char* value;
        const char* stored; // null: not written
    } cases[] = {
        {"s3cret ", "s3cret "},   {"s3cret\t ", "s3cret\t "}, {"s3cret \r\n", "s3cret "},
        {"  s3cret", "  s3cret"}, {"   ", nullptr},           {"\t\n", nullptr},
    };
    auto tree = NewDataTree();
    for (const auto& c : cases) {
        // The field-by-field writer and the packed one of a whole item.
        TDOMElement* one = AppendItemElement(tree->DocumentElement());
        WriteItemField(one, FieldPassword, c.value);
        TDOMElement* whole = AppendItemElement(tree->DocumentElement());
        // Texts are indexed by field id, which starts at 1, so the array has one slot more than
        // there are fields and slot 0 stays unused. A null slot means no text for that field.
        const char* texts[kFieldCount + 1] = {};
        texts[FieldPassword] = c.value;
        ItemFieldWriter(tree.get()).Write(whole, texts, kFieldCount, true);
        for (TDOMElement* item : {one, whole}) {
            EXPECT_EQ(item->GetAttributeNode("password") != nullptr, c.stored != nullptr)
                << '"' << c.value << '"';
            EXPECT_EQ(item->GetAttribute("password"), c.stored ? c.stored : "")
                << '"' << c.value << '"';
        }
    }
}

TEST(ItemFieldWrite, UsesTheFieldNamesInTheOrderWritten) {
    auto tree = NewDataTree();
    TDOMElement* item = AppendItemElement(tree->DocumentElement());
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        // Field ids run from 1 to 9, so a single digit is enough to tell the values apart.
        WriteItemField(item, field, std::string("v") + char('0' + field));
    }
    // Ids just outside 1 to 9 are ignored without adding an attribute, as the full text below
    // shows.
    WriteItemField(item, 0, "ignored");
    WriteItemField(item, 10, "ignored");
    WriteExpireCheck(item, false);
    EXPECT_EQ(Write(tree.get()),
              "<?xml version=\"1.0\"?>\n<CorvaneData>\n  <Item icon=\"v1\" description=\"v2\" "
              "user=\"v3\" password=\"v4\" URL=\"v5\" serial_number=\"v6\" memo=\"v7\" "
              "last_update=\"v8\" expiry_date=\"v9\" ExpireCheck=\"FALSE\"/>\n</CorvaneData>\n");
    TDOMElement* checked = AppendItemElement(tree->DocumentElement());
    WriteExpireCheck(checked, true);
    // Only a switched-off check is stored. A missing ExpireCheck reads as on, so writing true adds
    // nothing.
    EXPECT_EQ(checked->Attributes()->Length(), 0u);
}

TEST(ItemFieldRead, EmptyOrAbsentFieldsTakeTheirReplacements) {
    OnePage p("<Item/><Item icon=\"\" description=\"\" user=\"\" last_update=\"\"/>"
              "<Item icon=\"a.ico\" description=\"d\" user=\" u\" password=\"p\" URL=\"w\" "
              "serial_number=\"s\" memo=\"m\" last_update=\"2006/01/31\" expiry_date=\"bad\"/>");
    // Covers the item without attributes and the one with empty attributes. The loop stops at the
    // last child, whose filled fields are compared separately below.
    for (const TDOMNode* item = FirstItemNode(p.page); item != p.page->LastChild();
         item = item->NextSibling()) {
        // An empty icon stays empty, while the other text fields read as "----".
        EXPECT_EQ(ReadItemField(item, FieldIcon), "");
        for (std::int32_t field = FieldDescription; field <= FieldMemo; ++field) {
            EXPECT_EQ(ReadItemField(item, field), "----") << FieldNames[field];
        }
        EXPECT_EQ(ReadItemField(item, FieldLastUpdate), Today());
        EXPECT_EQ(ReadItemField(item, FieldExpiryDate), Today());
    }
    const TDOMNode* full = p.page->LastChild();
    // Slot 0 is a filler so that the index equals the field id. The expiry date "bad" comes back
    // unchanged, since reading a field does not check that it is a date.
    const char* expected[] = {"", "a.ico", "d", " u", "p", "w", "s", "m", "2006/01/31", "bad"};
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        EXPECT_EQ(ReadItemField(full, field), expected[field]) << FieldNames[field];
    }
}

TEST(ItemFieldRead, ExpireCheckIsOffOnlyForFalseInAnyCase) {
    struct Case {
        const char* attribute;
        bool on;
    };
    // Case is ignored in the value but not in the attribute's name, so the last entry leaves the
    // check on. Values such as "0" or "no" do not switch it off either.
    const Case cases[] = {
        {"", true},
        {" ExpireCheck=\"FALSE\"", false},
        {" ExpireCheck=\"false\"", false},
        {" ExpireCheck=\"False\"", false},
        {" ExpireCheck=\"0\"", true},
        {" ExpireCheck=\"no\"", true},
        {" ExpireCheck=\"TRUE\"", true},
        {" expirecheck=\"FALSE\"", true},
    };
    for (const Case& c : cases) {
        OnePage p(std::string("<Item") + c.attribute + "/>");
        EXPECT_EQ(ReadExpireCheck(FirstItemNode(p.page)), c.on) << c.attribute;
    }
}

// The one-walk forms for whole pages give what the field-by-field rules give.
TEST(ItemFieldsAtOnce, ReadingAgreesWithReadItemFieldAndReadExpireCheck) {
    // Mixes what a single walk over the attributes could get wrong: fields out of order, an
    // unknown name, entities, empty values, names in the wrong case, and "FALSE " with a blank
    // that must not count as FALSE.
    OnePage p("<Item/><Item memo=\"m\" icon=\"i.ico\" user=\"a &amp; b\" x=\"?\" "
              "ExpireCheck=\"false\" last_update=\"\" description=\"\"/>"
              "<Item password=\"p&#32;\" ExpireCheck=\"FALSE \" expiry_date=\"2001/01/01\" "
              "URL=\"u\" serial_number=\"s\"/><!-- a comment counts as an item -->"
              "<Item expirecheck=\"FALSE\" Description=\"D\"/>");
    const std::string today = Today();
    ItemFieldViews views;
    int items = 0;
    for (const TDOMNode* item = FirstItemNode(p.page); item != nullptr;
         item = item->NextSibling(), ++items) {
        ReadItemFields(item, today, views);
        for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
            EXPECT_EQ(views.field[field], ReadItemField(item, field))
                << "item " << items << " " << FieldNames[field];
        }
        EXPECT_EQ(views.expiryCheck, ReadExpireCheck(item)) << "item " << items;
        // Again once the attributes are nodes (the reader leaves them packed until asked).
        ItemFieldViews again;
        item->Attributes();
        ReadItemFields(item, today, again);
        for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
            EXPECT_EQ(again.field[field], views.field[field]) << "item " << items;
        }
        EXPECT_EQ(again.expiryCheck, views.expiryCheck) << "item " << items;
    }
    // Four Item elements and the comment between them. The count proves that the walk reached
    // every node.
    EXPECT_EQ(items, 5);
}

// A field whose name the tree did not hold when the walk began is still found.
TEST(ItemFieldsAtOnce, AFieldNamedFirstAfterTheWalkBeganIsRead) {
    OnePage p("<Item description=\"a\"/><Item description=\"b\"/>");
    const std::string today = Today();
    ItemFieldViews views;
    const TDOMNode* first = FirstItemNode(p.page);
    ReadItemFields(first, today, views);
    auto* second = static_cast<TDOMElement*>(first->NextSibling());
    WriteItemField(second, FieldMemo, "new");
    ReadItemFields(second, today, views);
    EXPECT_EQ(views.field[FieldMemo], "new");
    // The same views object served the first item, so a leftover "a" would show here.
    EXPECT_EQ(views.field[FieldDescription], "b");
}

TEST(ItemFieldsAtOnce, WritingAgreesWithWriteItemFieldAndWriteExpireCheck) {
    // Password is empty and memo only a blank, so neither is written. Description, URL and expiry
    // date lose their trailing blank, tab and line end.
    const char* const full[kFieldCount + 1] = {nullptr, "i.ico", "d ", "u", "",
                                               "w\t",   "s",     " ",  "l", "e\n"};
    const char* const none[kFieldCount + 1] = {};
    struct Case {
        const char* const* texts;
        std::int32_t count;
        bool check;
    };
    const Case cases[] = {{full, kFieldCount, true},
                          {full, kFieldCount, false},
                          {full, 4, true},
                          {none, kFieldCount, false},
                          {none, kFieldCount, true}};
    for (const Case& c : cases) {
        auto oneByOne = NewDataTree();
        auto atOnce = NewDataTree();
        TDOMElement* a = AppendItemElement(oneByOne->DocumentElement());
        for (std::int32_t field = 1; field <= c.count; ++field) {
            // A null text in the packed form equals an empty one here: neither leaves an
            // attribute.
            WriteItemField(a, field, c.texts[field] != nullptr ? c.texts[field] : "");
        }
        WriteExpireCheck(a, c.check);
        ItemFieldWriter writer(atOnce.get());
        writer.Write(AppendItemElement(atOnce->DocumentElement()), c.texts, c.count, c.check);
        // Comparing the written texts also checks the order of the attributes, not only their
        // values.
        EXPECT_EQ(Write(atOnce.get()), Write(oneByOne.get()));
    }
    // An item that has attributes already is written field by field.
    auto tree = NewDataTree();
    TDOMElement* item = AppendItemElement(tree->DocumentElement());
    item->SetAttribute("user", "old");
    ItemFieldWriter(tree.get()).Write(item, full, kFieldCount, true);
    EXPECT_EQ(item->GetAttribute("user"), "u");
    // Nine texts less the empty password and the blank memo make seven. The old user is replaced
    // rather than doubled, and a check that is on adds no attribute.
    EXPECT_EQ(item->Attributes()->Length(), 7u);
}

TEST(PageRead, ItemsRunFromTheFirstItemToTheLastChildWhateverTheyAre) {
    // The temporary OnePage owns the tree and lives until the end of the full expression, so the
    // page pointer stays valid during the call.
    EXPECT_EQ(CountItemNodes(OnePage("").page), 0);
    EXPECT_EQ(CountItemNodes(OnePage("<Style Application=\"\"/>").page), 0);
    OnePage p("<Style Application=\"\"/><Item/><Item/><!-- note -->");
    EXPECT_EQ(CountItemNodes(p.page), 3);
    // The comment reads as a record with every replacement.
    const TDOMNode* comment = p.page->LastChild();
    EXPECT_EQ(ReadItemField(comment, FieldDescription), "----");
    EXPECT_TRUE(ReadExpireCheck(comment));
    // Anything before the first Item is not a record; anything after it is.
    EXPECT_EQ(CountItemNodes(OnePage("<Other/><Item/><Other/>").page), 2);
}

TEST(PageRead, PagesAreTheRootsChildrenNamedPageAndOthersAreSkipped) {
    auto tree = Parse("<?xml version=\"1.0\"?><CorvaneData><Page name=\"a\"/><page name=\"x\"/>"
                      "<Other/><!-- c --><Page name=\"b\" info=\"i\"/><DocumentLockState/>"
                      "<Page name=\"c\"/></CorvaneData>");
    std::string names;
    for (const TDOMElement* page = FirstPageElement(DataRoot(tree.get())); page != nullptr;
         page = NextPageElement(page)) {
        names += AttributeOf(page, "name") + "(" + AttributeOf(page, "info") + ")";
    }
    // The lower-case "page" element is passed over like the other foreign nodes. A missing info
    // attribute reads as empty, which gives "a()" and "c()".
    EXPECT_EQ(names, "a()b(i)c()");
}

// The table as field ids with a "-" for hidden positions, positions 1 to 9.
std::string Picture(const ColumnTable& table) {
    // For example, "1243-56-789" has field 4 at position 3, field 3 hidden at position 4, and
    // field 6 hidden in its usual place.
    std::string picture;
    for (std::int32_t position = 1; position <= kFieldCount; ++position) {
        picture += char('0' + table.At(position).fieldId);
        picture += table.At(position).visible ? "" : "-";
    }
    return picture;
}

TEST(PageRead, StyleGivesTheProgramAndTheColumnBlock) {
    std::string program = "unchanged";
    ColumnTable columns = NaturalColumnTable();
    // Without a Style element the function returns false and leaves both output arguments as they
    // were.
    EXPECT_FALSE(ReadPageStyle(OnePage("<Item/>").page, program, columns));
    EXPECT_EQ(program, "unchanged");

    OnePage noColumns("<Style Application=\"/usr/bin/firefox\"><ColumnStyle/></Style>");
    EXPECT_TRUE(ReadPageStyle(noColumns.page, program, columns));
    EXPECT_EQ(program, "/usr/bin/firefox");
    EXPECT_EQ(Picture(columns), "123456789");

    OnePage hidden("<Style><ColumnStyle><Column name=\"user\" order=\"3\" disp=\"FALSE\"/>"
                   "</ColumnStyle></Style>");
    EXPECT_TRUE(ReadPageStyle(hidden.page, program, columns));
    // A Style without an Application attribute clears the program instead of keeping the one read
    // before.
    EXPECT_EQ(program, "");
    EXPECT_EQ(columns.At(3).visible, 0);
}

// A column block, seven Column elements in the given order, read into the natural table.
ColumnTable ReadColumns(const std::string& block) {
    OnePage p("<Style Application=\"\"><ColumnStyle>" + block + "</ColumnStyle></Style>");
    std::string program;
    // Starting from the natural order means that whatever differs in the result came from the
    // block.
    ColumnTable columns = NaturalColumnTable();
    ReadPageStyle(p.page, program, columns);
    return columns;
}

std::string Column(const char* name, const char* order, const char* disp = "TRUE") {
    return std::string("<Column name=\"") + name + "\" order=\"" + order + "\" disp=\"" + disp +
           "\"/>";
}

TEST(ColumnBlock, EachEntryCarriesItsPositionSoDocumentOrderDoesNotMatter) {
    // Password and user trade places 3 and 4. In disp, "true" shows a column as "TRUE" does, while
    // "yes" hides it as "FALSE" does.
    const std::string entries[] = {
        Column("password", "3"),    Column("user", "4", "FALSE"),
        Column("URL", "5", "true"), Column("serial_number", "6", "yes"),
        Column("memo", "7"),        Column("last_update", "8"),
        Column("expiry_date", "9"),
    };
    std::string forward;
    std::string backward;
    for (int i = 0; i < 7; ++i) {
        forward += entries[i];
        backward += entries[6 - i];
    }
    EXPECT_EQ(Picture(ReadColumns(forward)), "1243-56-789");
    EXPECT_EQ(Picture(ReadColumns(backward)), "1243-56-789");
}

TEST(ColumnBlock, EntriesThatBreakTheTablesRuleAreSkippedAndEveryFieldKeepsOnePlace) {
    struct Case {
        const char* what;
        std::string block;
        const char* table;
    };
    // Places 1 and 2 are fixed, so icon and description are refused here like a misspelt name. In
    // the last case memo (7) takes place 3 and user (3) takes place 9. Fields 4, 5, 6 and 8 stay
    // where they are, so field 9, pushed out by user, goes to place 7, which memo left.
    const Case cases[] = {
        {"an unknown name",
         Column("USER", "3", "FALSE") + Column("icon", "4", "FALSE") +
             Column("description", "5", "FALSE"),
         "123456789"},
        {"orders outside 3 to 9", Column("user", "2", "FALSE") + Column("user", "10", "FALSE"),
         "123456789"},
        {"orders that are not decimal numbers",
         Column("user", "x", "FALSE") + Column("user", "3.0", "FALSE") +
             Column("user", " 3", "FALSE") + Column("user", "0x3", "FALSE") +
             Column("user", "", "FALSE"),
         "123456789"},
        {"a position named twice: the first counts",
         Column("password", "3") + Column("memo", "3", "FALSE"), "124356789"},
        {"a field named twice: the first counts",
         Column("password", "3") + Column("password", "5", "FALSE"), "124356789"},
        {"one entry moves a field: its old place takes the one it displaced",
         Column("expiry_date", "3", "FALSE"), "129-456783"},
        {"two entries: the places left take the spare fields, lowest first",
         Column("memo", "3") + Column("user", "9"), "127456983"},
    };
    for (const Case& c : cases) {
        const ColumnTable table = ReadColumns(c.block);
        EXPECT_EQ(Picture(table), c.table) << c.what;
        // Seven places holding ids from 3 to 9 without a repeat must hold each of those fields
        // exactly once.
        bool seen[kFieldCount + 1] = {};
        for (std::int32_t position = 3; position <= kFieldCount; ++position) {
            const std::int32_t field = table.At(position).fieldId;
            // This has to be an ASSERT, because an id out of range would index past the end of
            // seen.
            ASSERT_TRUE(field >= 3 && field <= kFieldCount) << c.what;
            EXPECT_FALSE(seen[field]) << c.what;
            seen[field] = true;
        }
    }
}

TEST(ColumnBlock, AtMostSevenNodesFromTheFirstColumnOnAreRead) {
    // The comment counts as one of the seven; the eighth node is not read.
    std::string block = Column("user", "3") + "<!-- c -->";
    for (const char* order : {"4", "5", "6", "7", "8"}) {
        // The digit serves as both field id and position, so each field is hidden in its natural
        // place.
        block += Column(FieldNames[order[0] - '0'], order, "FALSE");
    }
    // User, the comment and the five hidden columns already make seven nodes. This entry is
    // therefore not read, and field 9 stays visible in the expected picture.
    block += Column("expiry_date", "9", "FALSE");
    EXPECT_EQ(Picture(ReadColumns(block)), "1234-5-6-7-8-9");
}

TEST(ColumnBlock, StoringWritesPositionsThreeToNineWithTheSlotsFieldAndFlag) {
    ColumnTable table = NaturalColumnTable();
    // Only the field ids are swapped, so each slot keeps its own flag. Hiding slot 4 afterwards
    // hides user, which now stands there.
    std::swap(table.At(3).fieldId, table.At(4).fieldId);
    table.At(4).visible = 0;
    auto tree = NewDataTree();
    TDOMElement* page = AppendPageElement(tree->DocumentElement(), "p", "");
    AppendPageStyle(page, "", table);
    const std::string text = Write(tree.get());
    EXPECT_NE(text.find("<Column name=\"password\" order=\"3\" disp=\"TRUE\"/>\n"
                        "        <Column name=\"user\" order=\"4\" disp=\"FALSE\"/>\n"
                        "        <Column name=\"URL\" order=\"5\" disp=\"TRUE\"/>"),
              std::string::npos)
        << text;
    // What was stored reads back into the same table.
    auto again = Parse(text);
    std::string program;
    ColumnTable read = NaturalColumnTable();
    ASSERT_TRUE(ReadPageStyle(FirstPageElement(DataRoot(again.get())), program, read));
    // Compares field order and visibility together, so a swapped or hidden column lost in either
    // direction would show.
    EXPECT_EQ(Picture(read), Picture(table));
}

TEST(LockStateRead, OnlyTheExactNamesOfTheFirstElementCount) {
    struct Case {
        const char* content;
        LockState mode;
    };
    // Element name and value must both match in case, and anything unrecognised reads as normal.
    // When two elements are present the first decides, so Hide wins over the later NoDisp.
    const Case cases[] = {
        {"", LockNormal},
        {"<DocumentLockState/>", LockNormal},
        {"<DocumentLockState LockState=\"normal\"/>", LockNormal},
        {"<DocumentLockState LockState=\"Hide\"/>", LockHide},
        {"<DocumentLockState LockState=\"NoDisp\"/>", LockNoDisp},
        {"<DocumentLockState LockState=\"hide\"/>", LockNormal},
        {"<DocumentLockState LockState=\"NODISP\"/>", LockNormal},
        {"<DocumentLockState LockState=\"1\"/>", LockNormal},
        {"<DocumentLockState LockState=\"Hide\"/><DocumentLockState LockState=\"NoDisp\"/>",
         LockHide},
        {"<documentlockstate LockState=\"Hide\"/>", LockNormal},
    };
    for (const Case& c : cases) {
        auto tree = Parse(std::string("<?xml version=\"1.0\"?><CorvaneData>") + c.content +
                          "</CorvaneData>");
        EXPECT_EQ(ReadDocumentLockState(DataRoot(tree.get())), c.mode) << c.content;
    }
}

TEST(LockStateWrite, ModesAreWrittenByName) {
    auto tree = NewDataTree();
    // 0, 1 and 2 are the known modes. 7 stands for an unknown one, which is written as normal.
    for (std::int32_t mode : {0, 1, 2, 7}) {
        AppendDocumentLockState(tree->DocumentElement(), mode);
    }
    std::string values;
    for (TDOMNode* node = tree->DocumentElement()->FirstChild(); node != nullptr;
         node = node->NextSibling()) {
        values += AttributeOf(node, "LockState") + " ";
    }
    EXPECT_EQ(values, "normal Hide NoDisp normal ");
}

TEST(DataRoot, TheRootMustBeNamedExactlyCorvaneData) {
    // The parsed document is a temporary that lives until the end of the statement, so the root is
    // only compared with null and not kept.
    EXPECT_NE(DataRoot(Parse("<?xml version=\"1.0\"?><CorvaneData/>").get()), nullptr);
    EXPECT_EQ(DataRoot(Parse("<?xml version=\"1.0\"?><corvanedata/>").get()), nullptr);
    EXPECT_EQ(DataRoot(Parse("<?xml version=\"1.0\"?><Other/>").get()), nullptr);
    // A null document is allowed and gives a null root, so a caller can pass on a missing tree
    // unchecked.
    EXPECT_EQ(DataRoot(nullptr), nullptr);
}

TEST(Declaration, ShiftJisIsDeclaredUnderCodePage932Only) {
    auto tree = NewDataTree();
    OverrideCodePage(932);
    DeclareEncoding(tree.get());
    EXPECT_EQ(Write(tree.get()),
              "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>\n<CorvaneData/>\n");
    // The same tree is declared again, so this also shows that the earlier Shift-JIS encoding is
    // removed and not merely left unset.
    OverrideCodePage(850);
    DeclareEncoding(tree.get());
    EXPECT_EQ(Write(tree.get()), "<?xml version=\"1.0\"?>\n<CorvaneData/>\n");
    // Keeps code page 850 from staying in force for tests that run later in the same process.
    OverrideCodePage(0);
}

} // namespace
