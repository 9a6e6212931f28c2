// Record texts that pass through the heap are wiped before the heap gets their blocks back.
// The test replaces the global operator delete: while armed, every block handed back is
// searched for a marker that only the records' passwords carry.

#include "base/stream.h"
#include "document_core/schema.h"
#include "xml/reader.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr char kMarker[] = "Zq7-freed-marker";
std::atomic<bool> g_armed{false};
std::atomic<int> g_blocksWithMarker{0};

void Inspect(void* block) noexcept {
    if (block == nullptr || !g_armed.load()) {
        return;
    }
    const std::size_t size = malloc_usable_size(block);
    if (memmem(block, size, kMarker, sizeof kMarker - 1) != nullptr) {
        g_blocksWithMarker.fetch_add(1);
    }
}

} // namespace

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    Inspect(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Inspect(block);
    std::free(block);
}

namespace {

std::unique_ptr<TXMLDocument> Parse(const std::string& text) {
    TMemoryStream stream;
    stream.WriteText(text);
    stream.SetPosition(0);
    return ReadXMLStream(stream);
}

// Values with a declared entity reach the record through the walk's own copies: the case
// where the walk, not the tree, holds the text.
TEST(FreedMemory, AWalkOverAPageLeavesNoPasswordInFreedBlocks) {
    const std::string p = std::string(kMarker);
    const auto tree = Parse("<?xml version=\"1.0\"?><!DOCTYPE CorvaneData [<!ENTITY e \"E\">]>"
                            "<CorvaneData><Page name=\"P\" info=\"I\">"
                            "<Item description=\"one\" password=\"" +
                            p +
                            "-long-first-value &e; tail\"/>"
                            "<Item description=\"two\" password=\"" +
                            p +
                            " &e;\"/>"
                            "<Item description=\"three\" memo=\"&e;\"/>"
                            "</Page></CorvaneData>");
    const TDOMElement* page = FirstPageElement(DataRoot(tree.get()));
    ASSERT_NE(page, nullptr);
    // The search itself sees a block freed unwiped (else the check below could not fail).
    const std::string* held = new std::string(p + " held on the heap");
    g_armed = true;
    delete held;
    g_armed = false;
    ASSERT_EQ(g_blocksWithMarker.load(), 1);

    std::string seen;
    g_blocksWithMarker = 0;
    g_armed = true;
    {
        ItemFieldViews views;
        for (const TDOMNode* item = FirstItemNode(page); item != nullptr;
             item = item->NextSibling()) {
            ReadItemFields(item, "2026/12/24", views);
            seen += std::string_view(views.field[FieldPassword]).substr(0, 3);
            seen += '|';
        }
    }
    g_armed = false;
    EXPECT_EQ(seen, "Zq7|Zq7|---|") << "the walk read the passwords";
    EXPECT_EQ(g_blocksWithMarker.load(), 0);
}

} // namespace
