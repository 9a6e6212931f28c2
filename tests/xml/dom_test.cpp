/*
 * Builds DOM trees by hand and checks linking, attributes, cloning, errors and node lifetime. A
 * document makes the nodes, and they belong to it whether attached or not; AppendChild and its
 * relatives then place them in the tree. Most tests compare the text Dump gives for a tree with
 * the expected shape, and use DOMError to capture the message of a refused call.
 * NodeAccess::LiveNodes counts the nodes a document still holds, which is how the tests prove that
 * removal, replacement and failed calls destroy exactly what they should.
 */
#include "xml/detail/access.h"
#include "xml/dom.h"
#include "xml_test_util.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using xml::detail::NodeAccess;

// Runs `action` and returns the EDOMError message and code it raises.
std::string DOMError(const std::function<void()>& action, std::int32_t* code = nullptr) {
    // Only EDOMError is turned into text. Any other exception passes through and fails the test by
    // itself.
    try {
        action();
    } catch (const EDOMError& e) {
        // The code is written only when an error is raised, so callers set their variable to 0
        // beforehand to have a defined value.
        if (code != nullptr) {
            *code = e.Code();
        }
        return e.Message();
    }
    // No expected message reads like this, so a call that wrongly succeeds shows up as a failed
    // comparison.
    return "no error";
}

// Gives each test a fresh document. Nodes a test leaves behind, attached or not, go with the
// document when the fixture is destroyed, so tests delete a node by hand only where that is part
// of the check or keeps a count exact.
class Tree : public ::testing::Test {
protected:
    TXMLDocument doc;
    TDOMElement* Element(const char* name, TDOMNode* parent = nullptr) {
        // Without a parent the element goes directly under the document, so a test's first such
        // call makes the document element.
        TDOMElement* e = doc.CreateElement(name);
        (parent != nullptr ? parent : &doc)->AppendChild(e);
        return e;
    }
};

TEST_F(Tree, NewDocumentIsItsOwnOwnerAndGainsItsDocumentElement) {
    EXPECT_FALSE(doc.HasChildNodes());
    EXPECT_EQ(doc.DocumentElement(), nullptr);
    EXPECT_EQ(doc.OwnerDocument(), &doc);
    EXPECT_EQ(doc.NodeName(), "#document");
    EXPECT_EQ(doc.NodeType(), DOCUMENT_NODE);
    EXPECT_EQ(doc.XMLVersion(), "");
    EXPECT_EQ(doc.Encoding(), "");
    EXPECT_EQ(doc.DocType(), nullptr);
    EXPECT_EQ(doc.Implementation(), nullptr);

    // The comment goes in ahead of the root so that DocumentElement() has to pass over a first
    // child that is not an element.
    doc.AppendChild(doc.CreateComment("first"));
    TDOMElement* root = Element("root");
    EXPECT_EQ(doc.DocumentElement(), root);
    EXPECT_EQ(Dump(&doc), "<!--first-->,root");
}

TEST_F(Tree, EveryKindHasItsCodeNameAndOwner) {
    struct Case {
        TDOMNode* node;
        std::int32_t type;
        const char* name;
        const char* value;
    } cases[] = {
        {doc.CreateElement("e"), ELEMENT_NODE, "e", ""},
        {doc.CreateAttribute("a"), ATTRIBUTE_NODE, "a", ""},
        {doc.CreateTextNode("t"), TEXT_NODE, "#text", "t"},
        {doc.CreateCDATASection("c"), CDATA_SECTION_NODE, "#cdata-section", "c"},
        {doc.CreateEntityReference("nbsp"), ENTITY_REFERENCE_NODE, "nbsp", ""},
        {doc.CreateEntity("ent"), ENTITY_NODE, "ent", ""},
        {doc.CreateProcessingInstruction("target", "data"), PROCESSING_INSTRUCTION_NODE, "target",
         "data"},
        {doc.CreateComment("m"), COMMENT_NODE, "#comment", "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node->NodeType(), c.type);
        EXPECT_EQ(c.node->NodeName(), c.name);
        EXPECT_EQ(c.node->NodeValue(), c.value);
        EXPECT_EQ(c.node->OwnerDocument(), &doc);
        // Creating a node does not attach it: it has an owner document from the start but no
        // parent until it is linked.
        EXPECT_EQ(c.node->ParentNode(), nullptr);
        EXPECT_EQ(c.node->FirstChild(), nullptr);
    }
    // Index 0 is the element and index 2 the text node. Keep these two in step with the table when
    // adding or moving cases.
    EXPECT_NE(cases[0].node->Attributes(), nullptr);
    EXPECT_EQ(cases[2].node->Attributes(), nullptr);
    // The eight creations count as eight nodes, so the document does not count itself, and asking
    // for an element's attribute map adds nothing.
    EXPECT_EQ(NodeAccess::LiveNodes(&doc), std::size(cases));
}

TEST_F(Tree, FindChildByNameGivesTheFirstMatchOrNone) {
    TDOMElement* root = Element("root");
    TDOMElement* first = Element("Page", root);
    // A second child of the same name makes the lookup ambiguous, so returning the first one is
    // really tested.
    Element("Page", root);
    TDOMText* text = doc.CreateTextNode("x");
    root->AppendChild(text);
    EXPECT_EQ(root->FindChildByName("Page"), first);
    EXPECT_EQ(root->FindChildByName("page"), nullptr) << "names compare case-sensitively";
    EXPECT_EQ(root->FindChildByName("#text"), text);
    // Kinds that cannot have children answer with null here instead of raising an error, unlike
    // the editing calls.
    EXPECT_EQ(text->FindChildByName("Page"), nullptr);
    TDOMComment* comment = doc.CreateComment("c");
    EXPECT_EQ(comment->FindChildByName("#text"), nullptr);
    delete comment;
}

TEST_F(Tree, AppendingANodeBelowItselfFailsAndChangesNothing) {
    TDOMElement* a = Element("a");
    TDOMElement* b = Element("b", a);
    TDOMElement* c = Element("c", b);
    const std::string before = Dump(&doc);
    std::int32_t code = 0;
    // Three distances are tried: the node itself, an ancestor two levels up, and the document at
    // the very top. The check has to start at the target node and climb the whole way.
    EXPECT_EQ(DOMError([&] { a->AppendChild(a); }, &code),
              "EDOMHierarchyRequest in NodeWC.AppendChild (cycle in tree)");
    EXPECT_EQ(code, HIERARCHY_REQUEST_ERR);
    EXPECT_EQ(DOMError([&] { c->AppendChild(a); }),
              "EDOMHierarchyRequest in NodeWC.AppendChild (cycle in tree)");
    EXPECT_EQ(DOMError([&] { c->AppendChild(&doc); }),
              "EDOMHierarchyRequest in NodeWC.AppendChild (cycle in tree)");
    // The check has to come before any unlinking. If a were taken out of the document first, a
    // refused call would leave the tree without its root.
    EXPECT_EQ(Dump(&doc), before);
}

TEST_F(Tree, NodesOfAnotherDocumentAreRefused) {
    TDOMElement* root = Element("root");
    TXMLDocument other;
    // The refused node stays with the document that made it and is released together with that
    // document at the end of the test.
    TDOMElement* stranger = other.CreateElement("stranger");
    std::int32_t code = 0;
    EXPECT_EQ(DOMError([&] { root->AppendChild(stranger); }, &code),
              "EDOMWrongDocument in NodeWC.AppendChild");
    EXPECT_EQ(code, WRONG_DOCUMENT_ERR);
    TDOMElement* child = Element("child", root);
    // The reference is a valid child of root, so only the foreign owner of the new node can cause
    // the refusal.
    EXPECT_EQ(DOMError([&] { root->InsertBefore(stranger, child); }),
              "EDOMWrongDocument in NodeWC.InsertBefore");
    TDOMAttr* attr = other.CreateAttribute("x");
    EXPECT_EQ(DOMError([&] { root->Attributes()->SetNamedItem(attr); }),
              "EDOMWrongDocument in NamedNodeMap.SetNamedItem");
    EXPECT_EQ(Dump(&doc), "root{child}");
}

TEST_F(Tree, AppendingAnExistingChildMovesItToTheEnd) {
    TDOMElement* root = Element("root");
    TDOMElement* a = Element("a", root);
    Element("b", root);
    Element("c", root);
    // A node has one place in the tree, so appending it again unlinks it from the front before
    // linking it at the end.
    EXPECT_EQ(root->AppendChild(a), a);
    EXPECT_EQ(Dump(root), "root{b,c,a}");
    EXPECT_EQ(root->LastChild(), a);
    // The moved node must lose its old link to b, and b, now first, must lose its link back to a.
    // A stale pointer on either side would make walks loop or go astray.
    EXPECT_EQ(a->NextSibling(), nullptr);
    EXPECT_EQ(root->FirstChild()->PreviousSibling(), nullptr);
}

TEST_F(Tree, AChildOfAnotherParentIsTakenFromThereFirst) {
    TDOMElement* left = Element("left");
    TDOMElement* right = Element("right", left);
    TDOMElement* moved = Element("moved", left);
    Element("stays", left);
    right->AppendChild(moved);
    EXPECT_EQ(Dump(left), "left{right{moved},stays}");
    // This time the node moves up, out of the very element that serves as the reference.
    left->InsertBefore(moved, right);
    EXPECT_EQ(Dump(left), "left{moved,right,stays}");
}

TEST_F(Tree, InsertBeforeChecksItsReference) {
    TDOMElement* root = Element("root");
    TDOMElement* other = Element("other", root);
    TDOMElement* nested = Element("nested", other);
    TDOMElement* fresh = doc.CreateElement("fresh");
    std::int32_t code = 0;
    // The reference must be a direct child. nested lies below root but one level too deep, so the
    // call is refused and fresh stays unattached.
    EXPECT_EQ(DOMError([&] { root->InsertBefore(fresh, nested); }, &code),
              "EDOMHierarchyRequest in NodeWC.InsertBefore");
    EXPECT_EQ(code, HIERARCHY_REQUEST_ERR);
    EXPECT_EQ(fresh->ParentNode(), nullptr);

    EXPECT_EQ(root->InsertBefore(fresh, nullptr), fresh) << "no reference appends";
    TDOMElement* front = doc.CreateElement("front");
    root->InsertBefore(front, other);
    EXPECT_EQ(Dump(root), "root{front,other{nested},fresh}");
    EXPECT_EQ(root->FirstChild(), front);
    TDOMElement* middle = doc.CreateElement("middle");
    root->InsertBefore(middle, fresh);
    EXPECT_EQ(Dump(root), "root{front,other{nested},middle,fresh}");
    // Dump shows the order of the children, so the backward links of a node inserted in the middle
    // are checked separately.
    EXPECT_EQ(fresh->PreviousSibling(), middle);
    EXPECT_EQ(middle->PreviousSibling(), other);
}

TEST_F(Tree, InsertingAnAncestorBelowItsDescendantIsRefused) {
    TDOMElement* root = Element("root");
    TDOMElement* child = Element("child", root);
    TDOMElement* grandchild = Element("grandchild", child);
    // grandchild is a proper child of the target, which leaves the cycle as the only reason to
    // refuse.
    EXPECT_EQ(DOMError([&] { child->InsertBefore(root, grandchild); }),
              "EDOMHierarchyRequest in NodeWC.InsertBefore (cycle in tree)");
    EXPECT_EQ(Dump(&doc), "root{child{grandchild}}");
}

TEST_F(Tree, RemoveAndReplaceDestroyTheOldSubtreeWithItsAttributes) {
    TDOMElement* root = Element("root");
    TDOMElement* only = Element("only", root);
    only->SetAttribute("k", "v"); // attribute and its text
    Element("inner", only);
    only->AppendChild(doc.CreateTextNode("t"));
    // Six nodes: root, only, the attribute k, the text holding its value, inner, and the text "t".
    ASSERT_EQ(NodeAccess::LiveNodes(&doc), 6u);

    // Removing destroys the child and everything below it, so the pointer must not be used
    // afterwards. Only root is left in the count.
    root->RemoveChild(only);
    EXPECT_EQ(root->FirstChild(), nullptr);
    EXPECT_EQ(root->LastChild(), nullptr);
    EXPECT_FALSE(root->HasChildNodes());
    EXPECT_EQ(NodeAccess::LiveNodes(&doc), 1u);

    TDOMElement* old = Element("old", root);
    Element("old-child", old);
    TDOMElement* replacement = doc.CreateElement("new");
    // Returns the new node, where the DOM standard returns the old one. The old node no longer
    // exists at this point and neither does its child, so the count falls to root and its
    // replacement.
    EXPECT_EQ(root->ReplaceChild(replacement, old), replacement);
    EXPECT_EQ(Dump(root), "root{new}");
    EXPECT_EQ(NodeAccess::LiveNodes(&doc), 2u);
    // Without special handling this would destroy the node it has just put in place.
    EXPECT_EQ(root->ReplaceChild(replacement, replacement), replacement)
        << "a node replacing itself stays";
    EXPECT_EQ(Dump(root), "root{new}");

    TDOMElement* stranger = doc.CreateElement("stranger");
    EXPECT_EQ(DOMError([&] { root->RemoveChild(stranger); }),
              "EDOMHierarchyRequest in NodeWC.RemoveChild");
    // A refused removal leaves the node alone, so it is still valid here and the test can delete
    // it.
    delete stranger;
    EXPECT_EQ(NodeAccess::LiveNodes(&doc), 2u);
}

TEST_F(Tree, DeletingAnAttachedNodeTakesItOutOfItsParent) {
    TDOMElement* root = Element("root");
    Element("a", root);
    TDOMElement* b = Element("b", root);
    Element("c", root);
    // Deleting a node directly also repairs the links of its neighbours, so a leads on to c.
    delete b;
    EXPECT_EQ(Dump(root), "root{a,c}");
    EXPECT_EQ(NodeAccess::LiveNodes(&doc), 3u);
}

TEST_F(Tree, NodesWithoutChildrenRefuseEveryEdit) {
    TDOMText* text = doc.CreateTextNode("t");
    TDOMElement* e = doc.CreateElement("e");
    // These messages say "Node." where others say "NodeWC.": kinds without children refuse the
    // call outright, whatever the arguments, so even the null ones do not matter.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { text->AppendChild(e); }, "EDOMHierarchyRequest in Node.AppendChild"},
        {[&] { text->InsertBefore(e, nullptr); }, "EDOMHierarchyRequest in Node.InsertBefore"},
        {[&] { text->ReplaceChild(e, nullptr); }, "EDOMHierarchyRequest in Node.ReplaceChild"},
        {[&] { text->RemoveChild(e); }, "EDOMHierarchyRequest in Node.RemoveChild"},
    };
    for (const auto& [action, message] : cases) {
        EXPECT_EQ(DOMError(action), message);
    }
    EXPECT_EQ(e->ParentNode(), nullptr);
}

TEST_F(Tree, SetAttributeKeepsTheOrderOfFirstSetting) {
    TDOMElement* item = Element("Item");
    item->SetAttribute("description", "Mail");
    item->SetAttribute("user", "alice");
    item->SetAttribute("password", "secret");
    // Setting an existing name changes its value in place, so user keeps its second position.
    item->SetAttribute("user", "bob");
    EXPECT_EQ(Dump(item), "Item[description='Mail' user='bob' password='secret']");
    EXPECT_EQ(item->GetAttribute("user"), "bob");
    // A missing attribute and an empty one both read as "". Only GetAttributeNode tells them
    // apart, as the check on "empty" below shows.
    EXPECT_EQ(item->GetAttribute("missing"), "");
    EXPECT_EQ(item->GetAttribute("User"), "");
    item->SetAttribute("empty", "");
    EXPECT_EQ(item->GetAttribute("empty"), "");
    ASSERT_NE(item->GetAttributeNode("empty"), nullptr);
    EXPECT_TRUE(item->GetAttributeNode("empty")->Specified());
    EXPECT_EQ(item->GetAttributeNode("user")->OwnerMap(), item->Attributes());
    // Rewriting replaced the text node rather than adding one.
    EXPECT_EQ(NodeAccess::LiveNodes(&doc), 1u + 4u * 2u);
}

TEST_F(Tree, AttributeValueJoinsItsChildren) {
    TDOMAttr* attr = doc.CreateAttribute("v");
    EXPECT_FALSE(attr->Specified());
    attr->AppendChild(doc.CreateTextNode("a"));
    attr->AppendChild(doc.CreateEntityReference("x"));
    attr->AppendChild(doc.CreateTextNode("b"));
    // An entity reference takes part in the value in its written form, "&x;", not expanded.
    EXPECT_EQ(attr->NodeValue(), "a&x;b");
    // Writing the value replaces only the first child.
    attr->SetNodeValue("new");
    EXPECT_TRUE(attr->Specified());
    EXPECT_EQ(attr->NodeValue(), "new&x;b");
    // Deleting the attribute takes its three children along, which brings the count down to zero.
    delete attr;
    EXPECT_EQ(NodeAccess::LiveNodes(&doc), 0u);
}

// Attributes by name id: the same names and values whether the reader left them packed or
// they are nodes, in batches from any position; pieces for a value with entity references.
TEST(Document, AttributeTextsGiveNamesByIdAndValuesWithoutMakingNodes) {
    auto read = ParseText("<r><e a='1' b='' c='three'/></r>");
    TDOMDocument* doc = read.get();
    auto* packed = static_cast<TDOMElement*>(doc->DocumentElement()->FirstChild());
    // Taken before any attribute is read, so that the last check can show that reading made no
    // nodes.
    const std::size_t nodes = NodeAccess::LiveNodes(doc);

    TXMLDocument plain;
    TDOMElement* built = plain.CreateElement("e");
    built->SetAttribute("a", "1");
    built->SetAttribute("b", "");
    built->SetAttribute("c", "three");
    // A value made of a text and a reference cannot be given as one stretch of text, so this
    // attribute has to come back through pieces.
    TDOMAttr* pieces = plain.CreateAttribute("d");
    pieces->AppendChild(plain.CreateTextNode("x"));
    pieces->AppendChild(plain.CreateEntityReference("y"));
    built->Attributes()->SetNamedItem(pieces);

    struct Case {
        const TDOMElement* element;
        std::uint32_t count;
    };
    for (const Case& c : {Case{packed, 3}, Case{built, 4}}) {
        const TDOMDocument* owner = c.element->OwnerDocument();
        TDOMElement::AttributeText all[8];
        // The result is the number of attributes the element has, not the number of entries
        // written.
        ASSERT_EQ(c.element->AttributeTexts(0, all, 8), c.count);
        // Name ids belong to one document, so the id is looked up in the element's own document
        // and not shared between the two cases.
        EXPECT_EQ(all[0].name, owner->FindNameId("a"));
        EXPECT_EQ(all[0].value, "1");
        EXPECT_EQ(all[1].value, "");
        EXPECT_EQ(all[1].pieces, nullptr);
        EXPECT_EQ(all[2].name, owner->FindNameId("c"));
        TDOMElement::AttributeText rest[1];
        // Starting at position 2 with room for one entry, the call fills in "three" and still
        // returns the full 3 or 4. A caller can therefore read in batches and know when to stop.
        EXPECT_EQ(c.element->AttributeTexts(2, rest, 1), c.count);
        EXPECT_EQ(rest[0].value, "three");
        // Looking up an unknown name gives the special value kNoNameId.
        EXPECT_EQ(owner->FindNameId("nowhere"), TDOMDocument::kNoNameId);
    }
    TDOMElement::AttributeText fourth[1];
    built->AttributeTexts(3, fourth, 1);
    // pieces points to the attribute node itself, whose children the caller can then walk.
    EXPECT_EQ(fourth[0].pieces, pieces);
    EXPECT_EQ(NodeAccess::LiveNodes(doc), nodes) << "no attribute node made";
}

TEST(Document, SetAttributeTextsWritesAsSetAttributeDoes) {
    TXMLDocument byName;
    TDOMElement* root = byName.CreateElement("r");
    byName.AppendChild(root);
    TDOMElement* one = byName.CreateElement("e");
    one->SetAttribute("a", "x<y");
    one->SetAttribute("b", "2");
    root->AppendChild(one);

    TXMLDocument byId;
    TDOMElement* root2 = byId.CreateElement("r");
    byId.AppendChild(root2);
    TDOMElement* two = byId.CreateElement("e");
    // NameId is used and not FindNameId because nothing in this document has used the names a and
    // b yet.
    const std::uint32_t names[] = {byId.NameId("a"), byId.NameId("b")};
    const std::string_view values[] = {"x<y", "2"};
    two->SetAttributeTexts(names, values, 2);
    root2->AppendChild(two);
    // The value "x<y" needs escaping in the output, so equal texts also show that both ways of
    // setting attributes store the raw value.
    EXPECT_EQ(WriteText(&byId), WriteText(&byName));
    EXPECT_EQ(two->GetAttribute("a"), "x<y");
    EXPECT_EQ(Dump(two), "e[a='x<y' b='2']");

    std::int32_t code = 0;
    // The call is meant for an element without attributes. On one that already has some it fails
    // and changes nothing, even though the name and value match what is there.
    EXPECT_EQ(DOMError([&] { two->SetAttributeTexts(names, values, 1); }, &code),
              "EDOMInUseAttribute in DOMElement.SetAttributeTexts");
    EXPECT_EQ(two->GetAttribute("b"), "2");
    TDOMElement* three = byId.CreateElement("e");
    root2->AppendChild(three);
    // The first id is valid and the second is not. The count of zero below shows that all ids are
    // accepted before anything is stored, so no half-filled element remains.
    const std::uint32_t unknown[] = {names[0], TDOMDocument::kNoNameId};
    EXPECT_EQ(DOMError([&] { three->SetAttributeTexts(unknown, values, 2); }, &code),
              "EDOMIndexSize in DOMElement.SetAttributeTexts");
    // With no buffer and no room the call serves just to ask for the count.
    EXPECT_EQ(three->AttributeTexts(0, nullptr, 0), 0u);
}

TEST_F(Tree, SetNamedItemReplacesByNameAndRefusesAttributesInUse) {
    TDOMElement* e = Element("e");
    e->SetAttribute("a", "1");
    e->SetAttribute("b", "2");
    TDOMAttr* old = e->GetAttributeNode("a");
    TDOMAttr* fresh = doc.CreateAttribute("a");
    fresh->SetNodeValue("3");
    // The new attribute takes over the position of the old one, so a still comes before b. The old
    // one is handed back detached, and the caller must delete it or use it elsewhere.
    EXPECT_EQ(e->Attributes()->SetNamedItem(fresh), old);
    EXPECT_EQ(Dump(e), "e[a='3' b='2']");
    EXPECT_EQ(old->NodeValue(), "1") << "the replaced attribute passes to the caller intact";
    delete old;

    // A second element directly under the document; the tree does not insist on a single one.
    TDOMElement* other = Element("other");
    std::int32_t code = 0;
    // fresh already sits in the map of e. Sharing it would give one node two owners, so it would
    // have to be taken out of the first map before going into another.
    EXPECT_EQ(DOMError([&] { other->Attributes()->SetNamedItem(fresh); }, &code),
              "EDOMInUseAttribute in NamedNodeMap.SetNamedItem");
    EXPECT_EQ(code, INUSE_ATTRIBUTE_ERR);
    EXPECT_EQ(other->Attributes()->Length(), 0u);

    TDOMNamedNodeMap* map = e->Attributes();
    EXPECT_EQ(map->Item(2), nullptr);
    EXPECT_EQ(map->GetNamedItem("b"), e->GetAttributeNode("b"));
}

TEST_F(Tree, InsertDataAcceptsOffsetsUpToTheLength) {
    TDOMText* text = doc.CreateTextNode("abc");
    // An offset equal to the length is allowed and appends.
    text->InsertData(3, "d");
    EXPECT_EQ(text->Data(), "abcd");
    text->InsertData(0, ">");
    // Offsets refer to the text as it is now: ">abcd" split at 2 gives ">a" and "bcd", hence
    // ">a-bcd".
    text->InsertData(2, "-");
    EXPECT_EQ(text->Data(), ">a-bcd");
    EXPECT_EQ(text->Length(), 6u);
    std::int32_t code = 0;
    // The length is 6, so 7 is the first offset out of range.
    EXPECT_EQ(DOMError([&] { text->InsertData(7, "x"); }, &code),
              "EDOMIndexSize in CharacterData.InsertData");
    EXPECT_EQ(code, INDEX_SIZE_ERR);
    // Offsets are signed, so a negative one has to be caught as well and not taken for a huge
    // positive value.
    EXPECT_EQ(DOMError([&] { text->InsertData(-1, "x"); }),
              "EDOMIndexSize in CharacterData.InsertData");
    // Appending nothing is allowed and changes nothing: 6 characters plus the 1000 that follow
    // make 1006.
    text->AppendData("");
    text->AppendData(std::string(1000, 'z'));
    EXPECT_EQ(text->Length(), 1006u);
    EXPECT_EQ(text->Data(), ">a-bcd" + std::string(1000, 'z'));
    delete text;
}

TEST(Document, ThePlainDocumentCannotMakeCDATAInstructionsOrReferences) {
    TDOMDocument plain;
    std::int32_t code = 0;
    EXPECT_EQ(DOMError([&] { plain.CreateCDATASection("x"); }, &code),
              "EDOMNotSupported in DOMDocument.CreateCDATASection");
    EXPECT_EQ(code, NOT_SUPPORTED_ERR);
    EXPECT_EQ(DOMError([&] { plain.CreateProcessingInstruction("t", "d"); }),
              "EDOMNotSupported in DOMDocument.CreateProcessingInstruction");
    EXPECT_EQ(DOMError([&] { plain.CreateEntityReference("x"); }),
              "EDOMNotSupported in DOMDocument.CreateEntityReference");
    // The refusal comes without leaving a node behind in the document.
    EXPECT_EQ(NodeAccess::LiveNodes(&plain), 0u);
}

TEST(Document, CloneCopiesElementsAttributesAndTextsIntoAnotherDocument) {
    TXMLDocument source;
    TDOMElement* root = source.CreateElement("root");
    source.AppendChild(root);
    root->SetAttribute("k", "v");
    TDOMElement* child = source.CreateElement("child");
    root->AppendChild(child);
    child->AppendChild(source.CreateTextNode("text"));
    child->AppendChild(source.CreateCDATASection("raw"));
    root->AppendChild(source.CreateComment("note"));

    TXMLDocument target;
    // The second argument names the document that will own the copy. The copy comes back without a
    // parent, so the caller still has to attach it.
    TDOMNode* deep = root->CloneNode(true, &target);
    EXPECT_EQ(deep->OwnerDocument(), &target);
    EXPECT_EQ(deep->ParentNode(), nullptr);
    EXPECT_EQ(Dump(deep), "root[k='v']{child{'text',<![CDATA[raw]]>},<!--note-->}");
    EXPECT_TRUE(static_cast<TDOMElement*>(deep)->GetAttributeNode("k")->Specified());
    target.AppendChild(deep);

    // A shallow copy leaves out the children but keeps the attributes. Without a document argument
    // it belongs to the same document as its source.
    TDOMNode* shallow = root->CloneNode(false);
    EXPECT_EQ(shallow->OwnerDocument(), &source);
    EXPECT_EQ(Dump(shallow), "root[k='v']");
    delete shallow;
}

TEST(Document, CloneRefusesTheKindsItDoesNotCopy) {
    TXMLDocument doc;
    TDOMElement* e = doc.CreateElement("e");
    doc.AppendChild(e);
    e->AppendChild(doc.CreateEntityReference("nbsp"));
    // The copy of e exists before its child turns out to be of a kind that cannot be copied, so
    // the failing call has to clean up after itself. The two nodes left are e and the reference.
    EXPECT_EQ(DOMError([&] { e->CloneNode(true); }),
              "EDOMNotSupported in CloneNode not implemented for TDOMEntityReference");
    EXPECT_EQ(NodeAccess::LiveNodes(&doc), 2u) << "the partial copy is destroyed";
    EXPECT_EQ(DOMError([&] { doc.CloneNode(true); }),
              "EDOMNotSupported in CloneNode not implemented for TXMLDocument");
    TDOMProcessingInstruction* pi = doc.CreateProcessingInstruction("t", "d");
    EXPECT_EQ(DOMError([&] { pi->CloneNode(false); }),
              "EDOMNotSupported in CloneNode not implemented for TDOMProcessingInstruction");
    delete pi;
}

TEST(Document, DocumentTypeMapsStartUnsetAndAreReplacedWhole) {
    TXMLDocument doc;
    // The node is made through NodeAccess, which takes the owner and a name interned in that same
    // document.
    auto* doctype = NodeAccess::New<TDOMDocumentType>(&doc, NodeAccess::Intern(&doc, "html"));
    EXPECT_EQ(doctype->Entities(), nullptr);
    EXPECT_EQ(doctype->Notations(), nullptr);
    TDOMEntity* entity = doc.CreateEntity("xhtml");
    entity->SetPublicID("P");
    entity->SetSystemID("S");
    // NewEntities() puts a new, empty map in place of the current one and returns it for filling.
    doctype->NewEntities()->Add(entity);
    EXPECT_EQ(doctype->Entities()->Length(), 1u);
    // This call drops the map that held the entity. The entity itself outlives it: it is read in
    // the next check and deleted by the test at the end.
    EXPECT_EQ(doctype->NewEntities()->Length(), 0u);
    EXPECT_EQ(static_cast<TDOMEntity*>(entity)->SystemID(), "S");
    // Recording the type and placing it among the children are two separate steps. Removing the
    // node later has to undo both, since it destroys the node DocType() would otherwise still
    // point to.
    doc.SetDocType(doctype);
    doc.AppendChild(doctype);
    TDOMNode* copy = doctype->CloneNode(false);
    EXPECT_EQ(copy->NodeName(), "html");
    delete copy;
    doc.RemoveChild(doctype);
    EXPECT_EQ(doc.DocType(), nullptr) << "no dangling document type";
    delete entity;
}

TEST(NodeList, CountsReferencesAndFiltersByName) {
    TXMLDocument doc;
    TDOMElement* root = doc.CreateElement("root");
    doc.AppendChild(root);
    for (const char* name : {"a", "b", "a"}) {
        root->AppendChild(doc.CreateElement(name));
    }
    TDOMNodeList* all = root->ChildNodes();
    EXPECT_FALSE(all->UseFilter());
    EXPECT_EQ(all->Length(), 3u);
    EXPECT_EQ(all->Item(1)->NodeName(), "b");
    EXPECT_EQ(all->Item(3), nullptr);
    // The list starts with a count of 1 for its creator, so AddRef gives 2 and two calls to
    // Release bring it to 0. It must not be used after that.
    EXPECT_EQ(all->AddRef(), 2);
    EXPECT_EQ(all->Release(), 1);
    EXPECT_EQ(all->Release(), 0);

    auto* named = new TDOMNodeList(root, "a");
    EXPECT_TRUE(named->UseFilter());
    EXPECT_EQ(named->Length(), 2u);
    // With a filter the index counts matches only: of a, b, a the second match is the last child.
    EXPECT_EQ(named->Item(1), root->LastChild());
    named->Release();
}

// A million levels: cloning and destroying must not recurse. (The chain is linked directly:
// AppendChild's cycle check would climb it a million times.)
TEST(Document, VeryDeepTreesAreClonedAndDestroyedWithoutRecursion) {
    auto doc = std::make_unique<TXMLDocument>();
    TDOMNode* parent = doc.get();
    TDOMElement* top = nullptr;
    for (int i = 0; i < 1000000; ++i) {
        TDOMElement* e = doc->CreateElement("d");
        NodeAccess::LinkLast(parent, e);
        // Keeps the first element made, the top of the chain, while parent moves down one level
        // per step.
        top = top != nullptr ? top : e;
        parent = e;
    }
    TDOMNode* copy = top->CloneNode(true);
    // The copy is not attached but counts in full: one million originals and one million copies.
    EXPECT_EQ(NodeAccess::LiveNodes(doc.get()), 2000000u);
    delete copy;
    EXPECT_EQ(NodeAccess::LiveNodes(doc.get()), 1000000u);
    // Removing the top destroys the whole chain below it, which tests destruction a second time,
    // now on an attached tree.
    doc->RemoveChild(top);
    EXPECT_EQ(NodeAccess::LiveNodes(doc.get()), 0u);
}

TEST(Document, DeletingTheDocumentReleasesAttachedAndUnattachedNodes) {
    // The sanitizer build reports anything left behind.
    auto* doc = new TXMLDocument;
    TDOMElement* root = doc->CreateElement("root");
    doc->AppendChild(root);
    for (std::size_t i = 0; i < 1000; ++i) {
        TDOMElement* e = doc->CreateElement("Item");
        // Values from 200 to 1199 characters long make the document handle many different sizes of
        // text.
        e->SetAttribute("memo", std::string(200 + i, 'm'));
        root->AppendChild(e);
    }
    // This element is left without a parent, so the document can release it only if it keeps track
    // of more than its tree.
    doc->CreateElement("never attached")->SetAttribute("long", std::string(5000, 'x'));
    // The root counts 1, the thousand items 3 each for element, attribute and text, and the
    // unattached element another 3: 3004 in all.
    EXPECT_EQ(NodeAccess::LiveNodes(doc), 1u + 1000u * 3u + 3u);
    // Deleting through the base type checks that the document's own destructor still runs.
    delete static_cast<TDOMNode*>(doc);
}

} // namespace
