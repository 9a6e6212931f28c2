// A data file's load on top of the XML tree, as the page manager does it: every page's name,
// description, program and column block, every item's fields and expiry check, the display
// mode. Each item is read both ways the system reads items (in one pass over its attributes,
// and field by field), which must agree; the column table must keep its rule whatever the
// file says. What was read is then saved as the page manager saves it, and read again: it
// must come back the same. Inputs run up to a megabyte (see expand.h).
#include "../common/expand.h"
#include "base/dates.h"
#include "base/stream.h"
#include "document_core/schema.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Item {
    std::string field[kFieldCount + 1];
    bool expiryCheck = true;
};

struct Page {
    std::string name;
    std::string info;
    bool styled = false;
    std::string application;
    ColumnTable columns = NaturalColumnTable();
    std::vector<Item> items;
};

struct Model {
    std::vector<Page> pages;
    LockState mode = LockNormal;
};

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Slots 1 and 2 hold fields 1 and 2, slots 3 to 9 fields 3 to 9 once each, visible 0 or 1.
void CheckColumnRule(const ColumnTable& columns) {
    bool seen[kFieldCount + 1] = {};
    for (std::int32_t position = 1; position <= kFieldCount; ++position) {
        const ColumnSlot& slot = columns.At(position);
        Check(slot.visible <= 1);
        if (position <= 2) {
            Check(slot.fieldId == position);
            continue;
        }
        Check(slot.fieldId >= 3 && slot.fieldId <= kFieldCount && !seen[slot.fieldId]);
        seen[slot.fieldId] = true;
    }
}

Model Load(const TXMLDocument* tree) {
    Model model;
    const TDOMElement* root = DataRoot(tree);
    const std::string today = DateToStr(Date());
    ItemFieldViews views;
    for (const TDOMElement* page = FirstPageElement(root); page != nullptr;
         page = NextPageElement(page)) {
        Page& p = model.pages.emplace_back();
        p.name = AttributeOf(page, schema::kPageName);
        p.info = AttributeOf(page, schema::kPageInfo);
        p.styled = ReadPageStyle(page, p.application, p.columns);
        CheckColumnRule(p.columns);
        std::int32_t count = 0;
        for (const TDOMNode* node = FirstItemNode(page); node != nullptr;
             node = node->NextSibling()) {
            Item& item = p.items.emplace_back();
            ReadItemFields(node, today, views);
            for (std::int32_t field = 1; field <= kFieldCount; ++field) {
                item.field[field] = ReadItemField(node, field);
                Check(std::string(views.field[field]) == item.field[field]);
            }
            item.expiryCheck = ReadExpireCheck(node);
            Check(views.expiryCheck == item.expiryCheck);
            ++count;
        }
        Check(count == CountItemNodes(page));
    }
    model.mode = ReadDocumentLockState(root);
    return model;
}

// The text as a field written and read back holds it: trailing bytes up to 0x20 go (from a
// password only those below 0x20 but tabs, and only when something else is left), and an
// empty field reads as its default again.
std::string Stored(std::string text, std::int32_t field, const std::string& today) {
    std::string trimmed = text;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 0x20) {
        trimmed.pop_back();
    }
    if (field == FieldPassword && !trimmed.empty()) {
        while (static_cast<unsigned char>(text.back()) < 0x20 && text.back() != '\t') {
            text.pop_back();
        }
    } else {
        text = trimmed;
    }
    if (text.empty() && field != FieldIcon) {
        text = field == FieldLastUpdate || field == FieldExpiryDate ? today : kEmptyField;
    }
    return text;
}

std::unique_ptr<TXMLDocument> Save(const Model& model) {
    auto tree = NewDataTree();
    for (const Page& page : model.pages) {
        TDOMElement* element = AppendPageElement(tree->DocumentElement(), page.name, page.info);
        AppendPageStyle(element, page.application, page.columns);
        for (const Item& item : page.items) {
            TDOMElement* e = AppendItemElement(element);
            for (std::int32_t field = 1; field <= kFieldCount; ++field) {
                WriteItemField(e, field, item.field[field]);
            }
            WriteExpireCheck(e, item.expiryCheck);
        }
    }
    AppendDocumentLockState(tree->DocumentElement(), model.mode);
    return tree;
}

std::unique_ptr<TXMLDocument> Read(const void* data, std::size_t size) {
    TMemoryStream input;
    input.WriteBuffer(data, std::int64_t(size));
    input.SetPosition(0);
    return ReadXMLStream(input);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetShortDateFormat("yyyy/mm/dd");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text = ExpandFuzzInput(data, size);
    std::unique_ptr<TXMLDocument> tree;
    try {
        tree = Read(text.data(), text.size());
    } catch (const EXMLReadError&) {
        return 0;
    }
    if (tree == nullptr || DataRoot(tree.get()) == nullptr) {
        return 0;
    }
    const Model first = Load(tree.get());
    tree.reset();

    const auto saved = Save(first);
    TMemoryStream written;
    WriteXMLStream(saved.get(), written);
    const auto again = Read(written.Memory(), std::size_t(written.Size()));
    Check(again != nullptr && DataRoot(again.get()) != nullptr);
    const Model second = Load(again.get());

    const std::string today = DateToStr(Date());
    Check(second.mode == first.mode);
    Check(second.pages.size() == first.pages.size());
    for (std::size_t i = 0; i < first.pages.size(); ++i) {
        const Page& a = first.pages[i];
        const Page& b = second.pages[i];
        Check(b.name == a.name && b.info == a.info && b.application == a.application);
        for (std::int32_t position = 1; position <= kFieldCount; ++position) {
            Check(b.columns.At(position).fieldId == a.columns.At(position).fieldId);
            Check(b.columns.At(position).visible == a.columns.At(position).visible);
        }
        Check(b.items.size() == a.items.size());
        for (std::size_t j = 0; j < a.items.size(); ++j) {
            for (std::int32_t field = 1; field <= kFieldCount; ++field) {
                Check(b.items[j].field[field] == Stored(a.items[j].field[field], field, today));
            }
            Check(b.items[j].expiryCheck == a.items[j].expiryCheck);
        }
    }
    return 0;
}
