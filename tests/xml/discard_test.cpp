// Taking a read document apart child by child of its root: what stays reads and writes as if
// the discarded children had been removed, however the memory behind them went back.

#include "xml/reader.h"
#include "xml_test_util.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Parts large enough that the kept input and the arenas give whole pages and chunks back,
// with values the reader keeps in place and values it had to unescape, children, comments
// between the parts and an element after them.
std::string LargeText(int parts, int itemsPerPart) {
    std::string text = "<?xml version=\"1.0\"?>\n<!-- before -->\n<root kind=\"big &amp; old\">\n";
    for (int p = 0; p < parts; ++p) {
        text += "  <part n=\"" + std::to_string(p) + "\">\n";
        for (int i = 0; i < itemsPerPart; ++i) {
            text += "    <item a=\"v" + std::to_string(p * itemsPerPart + i) +
                    "\" b=\"x&amp;y&quot;" + std::to_string(i) + "\"><sub>t" + std::to_string(i) +
                    "</sub></item>\n";
        }
        text += "  </part>\n  <!-- between " + std::to_string(p) + " -->\n";
    }
    text += "  <tail state=\"Hide\"/>\n</root>\n";
    return text;
}

std::vector<TDOMNode*> Parts(TDOMDocument* doc) {
    std::vector<TDOMNode*> parts;
    for (TDOMNode* n = doc->DocumentElement()->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (n->NodeName() == "part") {
            parts.push_back(n);
        }
    }
    return parts;
}

TEST(Discard, WhatStaysIsWhatRemovingTheChildrenWouldLeave) {
    const std::string text = LargeText(12, 2800);
    ASSERT_GT(text.size(), std::size_t(2) << 20) << "large enough that pages and chunks go back";
    auto taken = ParseText(text);
    auto removed = ParseText(text);
    const std::vector<TDOMNode*> a = Parts(taken.get());
    const std::vector<TDOMNode*> b = Parts(removed.get());
    ASSERT_EQ(a.size(), 12u);
    // In their order, as a loader goes, then one from the middle out of turn.
    const std::size_t order[] = {0, 1, 2, 7, 3, 4, 5};
    for (std::size_t i : order) {
        taken->Discard(a[i]);
        removed->DocumentElement()->RemoveChild(b[i]);
        ASSERT_EQ(Dump(taken.get()), Dump(removed.get())) << "after part " << i;
    }
    EXPECT_EQ(WriteText(taken.get()), WriteText(removed.get()));
    // The document goes on working: new nodes, attributes read and set.
    TDOMElement* added = taken->CreateElement("added");
    added->SetAttribute("k", "v & w");
    taken->DocumentElement()->AppendChild(added);
    EXPECT_EQ(static_cast<TDOMElement*>(taken->DocumentElement())->GetAttribute("kind"),
              "big & old");
    for (const std::size_t i : {6U, 8U, 9U, 10U, 11U}) {
        taken->Discard(a[i]);
    }
    EXPECT_EQ(WriteText(taken.get()), "<?xml version=\"1.0\"?>\n<!-- before -->\n"
                                      "<root kind=\"big &amp; old\">\n"
                                      "  <!-- between 0 -->\n  <!-- between 1 -->\n"
                                      "  <!-- between 2 -->\n  <!-- between 3 -->\n"
                                      "  <!-- between 4 -->\n  <!-- between 5 -->\n"
                                      "  <!-- between 6 -->\n  <!-- between 7 -->\n"
                                      "  <!-- between 8 -->\n  <!-- between 9 -->\n"
                                      "  <!-- between 10 -->\n  <!-- between 11 -->\n"
                                      "  <tail state=\"Hide\"/>\n  <added k=\"v &amp; w\"/>\n"
                                      "</root>\n");
}

TEST(Discard, OnlyChildrenOfTheRootGoAndNodesMadeByHandToo) {
    auto doc = ParseText("<?xml version=\"1.0\"?>\n<r><a x=\"1\"><b/></a><c/></r>");
    TDOMNode* a = doc->DocumentElement()->FirstChild();
    doc->Discard(a->FirstChild()); // a grandchild: left alone
    doc->Discard(nullptr);
    EXPECT_EQ(Dump(doc.get()), Dump(ParseText("<r><a x=\"1\"><b/></a><c/></r>").get()));
    TDOMElement* made = doc->CreateElement("made");
    doc->DocumentElement()->AppendChild(made);
    doc->Discard(made);
    doc->Discard(a);
    EXPECT_EQ(WriteText(doc.get()), "<?xml version=\"1.0\"?>\n<r>\n  <c/>\n</r>\n");
}

} // namespace
