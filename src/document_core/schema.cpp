/*
 * Translates between an XML tree and the program's records, column layout and lock state. Writing
 * and reading mirror each other: an empty field or an expiry check that is on leaves no attribute,
 * and reading puts the default in its place. Writers append, so the order of elements in the tree
 * is the order of the calls. Item fields can go one at a time by name or in bulk through name ids;
 * the ids belong to one tree and are learnt from it first, and both routes are meant to give the
 * same result.
 */
#include "document_core/schema.h"

#include "base/dates.h"
#include "base/text.h"
#include "base/wipe.h"
#include "os/codepage.h"

namespace {

bool IsElementNamed(const TDOMNode* node, std::string_view name) {
    return node->NodeType() == ELEMENT_NODE && node->NodeName() == name;
}

// The stored field a column name stands for, or 0.
std::int32_t StoredFieldByName(std::string_view name) {
    // The search starts at the first stored column, so "icon" and "description" give 0 just as an
    // unknown name does, and a column entry cannot move them.
    for (std::int32_t field = schema::kFirstStoredColumn; field <= kFieldCount; ++field) {
        if (name == FieldNames[field]) {
            return field;
        }
    }
    return 0;
}

// The ids in the tree of the fields' names, and at 0 of `ExpireCheck`'s; learnt if new, so
// that they hold for attributes set later.
void LearnFieldIds(TDOMDocument* tree, std::uint32_t (&ids)[kFieldCount + 1]) {
    for (std::int32_t field = 0; field <= kFieldCount; ++field) {
        ids[field] = tree->NameId(field == 0 ? schema::kExpireCheck : FieldNames[field]);
    }
}

} // namespace

ColumnTable NaturalColumnTable() {
    ColumnTable table{};
    for (std::int32_t position = 1; position <= kFieldCount; ++position) {
        table.At(position) = ColumnSlot{position, 1};
    }
    return table;
}

std::unique_ptr<TXMLDocument> NewDataTree() {
    auto tree = std::make_unique<TXMLDocument>();
    tree->SetXMLVersion("1.0");
    tree->AppendChild(tree->CreateElement(schema::kCorvaneData));
    return tree;
}

void DeclareEncoding(TXMLDocument* tree) {
    ULONG codepage = 0;
    ULONG returned = 0;
    // The code page counts only when the call succeeded and filled the whole variable; on failure
    // no encoding is declared.
    const bool shiftJis = DosQueryCp(sizeof codepage, &codepage, &returned) == NO_ERROR &&
                          returned >= sizeof codepage && codepage == 932;
    tree->SetEncoding(shiftJis ? "Shift-JIS" : "");
}

TDOMElement* AppendPageElement(TDOMElement* root, std::string_view name, std::string_view info) {
    TDOMElement* page = root->OwnerDocument()->CreateElement(schema::kPage);
    page->SetAttribute(schema::kPageName, name);
    page->SetAttribute(schema::kPageInfo, info);
    root->AppendChild(page);
    return page;
}

void AppendPageStyle(TDOMElement* page, std::string_view application, const ColumnTable& columns) {
    TDOMDocument* doc = page->OwnerDocument();
    TDOMElement* style = doc->CreateElement(schema::kStyle);
    style->SetAttribute(schema::kApplication, application);
    page->AppendChild(style);
    TDOMElement* columnStyle = doc->CreateElement(schema::kColumnStyle);
    style->AppendChild(columnStyle);
    for (std::int32_t position = schema::kFirstStoredColumn; position <= kFieldCount; ++position) {
        const ColumnSlot& slot = columns.At(position);
        TDOMElement* column = doc->CreateElement(schema::kColumn);
        // A field id outside 1 to 9 becomes 0, whose name is empty. The index stays in range, and
        // ReadColumnBlock skips such an entry because no stored field has that name.
        const std::int32_t field =
            slot.fieldId >= 1 && slot.fieldId <= kFieldCount ? slot.fieldId : 0;
        column->SetAttribute(schema::kColumnName, FieldNames[field]);
        column->SetAttribute(schema::kColumnOrder, IntToStr(position));
        column->SetAttribute(schema::kColumnDisp, slot.visible ? schema::kTrue : schema::kFalse);
        columnStyle->AppendChild(column);
    }
}

TDOMElement* AppendItemElement(TDOMElement* page) {
    TDOMElement* item = page->OwnerDocument()->CreateElement(schema::kItem);
    page->AppendChild(item);
    return item;
}

// The result is a view into `text` and lives no longer than it. For "ab" followed by a blank and a
// line feed, an ordinary field gives "ab", while a password gives "ab" and the blank.
std::string_view StoredFieldText(std::int32_t field, std::string_view text) {
    std::string_view trimmed = text;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 0x20) {
        trimmed.remove_suffix(1);
    }
    // Returning here when nothing is left also protects the password loop below: past this point
    // `text` holds a byte above 0x20, so that loop stops before the text runs out.
    if (trimmed.empty() || field != FieldPassword) {
        return trimmed;
    }
    // A password is what the user types at a log-in: a blank at its end is part of it.
    while (static_cast<unsigned char>(text.back()) < 0x20 && text.back() != '\t') {
        text.remove_suffix(1);
    }
    return text;
}

void WriteItemField(TDOMElement* item, std::int32_t field, std::string_view text) {
    if (field < 1 || field > kFieldCount) {
        return;
    }
    const std::string_view stored = StoredFieldText(field, text);
    // Leaving the attribute out is what makes ReadItemField supply its default for the field
    // later.
    if (!stored.empty()) {
        item->SetAttribute(FieldNames[field], stored);
    }
}

ItemFieldWriter::ItemFieldWriter(TDOMDocument* tree) {
    LearnFieldIds(tree, ids_);
}

void ItemFieldWriter::Write(TDOMElement* item, const char* const* texts, std::int32_t count,
                            bool checkOn) {
    // The call with no buffer just asks how many attributes there are. An item that already has
    // some goes through SetAttribute by name, because the batch below does not look for earlier
    // attributes of the same name.
    if (item->AttributeTexts(0, nullptr, 0) != 0) {
        for (std::int32_t field = 1; field <= count && field <= kFieldCount; ++field) {
            WriteItemField(item, field, texts[field] != nullptr ? texts[field] : "");
        }
        WriteExpireCheck(item, checkOn);
        return;
    }
    // Packed, as the reader keeps attributes: no attribute or text nodes until asked for.
    std::uint32_t names[kFieldCount + 1];
    std::string_view values[kFieldCount + 1];
    std::uint32_t made = 0;
    // `texts` is indexed by field id, so entry 0 is not read. A `count` above 9 is cut off, which
    // leaves one place in the arrays for the expiry check.
    for (std::int32_t field = 1; field <= count && field <= kFieldCount; ++field) {
        const std::string_view text =
            StoredFieldText(field, texts[field] != nullptr ? texts[field] : "");
        if (!text.empty()) {
            names[made] = ids_[field];
            values[made++] = text;
        }
    }
    // Slot 0 of the ids holds the expiry check's name. It goes last, to match the order in which
    // the single-field route writes.
    if (!checkOn) {
        names[made] = ids_[0];
        values[made++] = schema::kFalse;
    }
    item->SetAttributeTexts(names, values, made);
}

void WriteExpireCheck(TDOMElement* item, bool checkOn) {
    if (!checkOn) {
        item->SetAttribute(schema::kExpireCheck, schema::kFalse);
    }
}

void AppendDocumentLockState(TDOMElement* root, std::int32_t mode) {
    TDOMElement* lock = root->OwnerDocument()->CreateElement(schema::kDocumentLockState);
    lock->SetAttribute(schema::kLockState, LockStateName(mode));
    root->AppendChild(lock);
}

TDOMElement* DataRoot(const TXMLDocument* tree) {
    // A null tree or a foreign root both give null, so a caller has one case to test.
    if (tree == nullptr) {
        return nullptr;
    }
    TDOMElement* root = tree->DocumentElement();
    return root != nullptr && root->NodeName() == schema::kCorvaneData ? root : nullptr;
}

TDOMElement* FindChildElement(const TDOMNode* parent, std::string_view name) {
    // Accepting a null parent lets lookups be chained: a missing element gives null at the next
    // step too. NextSiblingElement has no such test and needs a real node.
    if (parent == nullptr) {
        return nullptr;
    }
    for (TDOMNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (IsElementNamed(child, name)) {
            return static_cast<TDOMElement*>(child);
        }
    }
    return nullptr;
}

TDOMElement* NextSiblingElement(const TDOMNode* node, std::string_view name) {
    for (TDOMNode* next = node->NextSibling(); next != nullptr; next = next->NextSibling()) {
        if (IsElementNamed(next, name)) {
            return static_cast<TDOMElement*>(next);
        }
    }
    return nullptr;
}

TDOMElement* FirstPageElement(const TDOMElement* root) {
    return FindChildElement(root, schema::kPage);
}

TDOMElement* NextPageElement(const TDOMElement* page) {
    return NextSiblingElement(page, schema::kPage);
}

TDOMNode* FirstItemNode(const TDOMElement* page) {
    return FindChildElement(page, schema::kItem);
}

std::int32_t CountItemNodes(const TDOMElement* page) {
    std::int32_t count = 0;
    // Every node after the first `Item` counts, including text and comments, so the count matches
    // a walk by NextSibling from FirstItemNode.
    for (const TDOMNode* node = FirstItemNode(page); node != nullptr; node = node->NextSibling()) {
        ++count;
    }
    return count;
}

std::string AttributeOf(const TDOMNode* node, std::string_view name) {
    // A record node that is not an element therefore reads as one with all its fields empty, and
    // the readers fill in the defaults.
    if (node == nullptr || node->NodeType() != ELEMENT_NODE) {
        return std::string();
    }
    return static_cast<const TDOMElement*>(node)->GetAttribute(name);
}

bool ReadPageStyle(const TDOMElement* page, std::string& application, ColumnTable& columns) {
    const TDOMElement* style = FindChildElement(page, schema::kStyle);
    if (style == nullptr) {
        return false;
    }
    application = style->GetAttribute(schema::kApplication);
    const TDOMElement* columnStyle = FindChildElement(style, schema::kColumnStyle);
    // A block with no `Column` at all is passed over, so the caller's layout stands as it was.
    if (columnStyle != nullptr && FindChildElement(columnStyle, schema::kColumn) != nullptr) {
        ReadColumnBlock(columnStyle, columns);
    }
    return true;
}

// Works in three steps: collect the valid entries, let unnamed positions keep their field where it
// is still free, then hand out the rest. From the natural table, a single entry placing field 5 at
// position 3 leaves position 5 without a field, and it receives field 3, the lowest one left.
void ReadColumnBlock(const TDOMElement* columnStyle, ColumnTable& columns) {
    constexpr std::int32_t first = schema::kFirstStoredColumn;
    // By position and by field: what the block's valid entries set.
    ColumnSlot named[kFieldCount + 1] = {};
    bool positionNamed[kFieldCount + 1] = {};
    bool fieldNamed[kFieldCount + 1] = {};
    // Counts nodes looked at, not entries accepted: skipped entries and other nodes in between use
    // up the limit of 7 as well.
    int read = 0;
    for (const TDOMNode* node = FindChildElement(columnStyle, schema::kColumn);
         node != nullptr && read < kFieldCount - first + 1; node = node->NextSibling(), ++read) {
        const std::int32_t field = StoredFieldByName(AttributeOf(node, schema::kColumnName));
        std::int32_t position = 0;
        // The order of the tests matters: the position must be known to lie in 3 to 9 before it
        // indexes `positionNamed`.
        if (field == 0 || !TryStrToInt(AttributeOf(node, schema::kColumnOrder), position) ||
            position < first || position > kFieldCount || positionNamed[position] ||
            fieldNamed[field]) {
            continue;
        }
        positionNamed[position] = true;
        fieldNamed[field] = true;
        named[position] =
            ColumnSlot{field, std::uint8_t(UpperCase(AttributeOf(node, schema::kColumnDisp)) ==
                                           schema::kTrue)};
    }
    // Positions no entry names keep their field unless it went elsewhere (or was not a stored
    // field to begin with); they then take what is left.
    bool fieldPlaced[kFieldCount + 1] = {};
    bool needsField[kFieldCount + 1] = {};
    // All named positions are placed before any unnamed one is examined; otherwise a position
    // could keep a field that a later entry has claimed.
    for (std::int32_t position = first; position <= kFieldCount; ++position) {
        if (positionNamed[position]) {
            columns.At(position) = named[position];
            fieldPlaced[named[position].fieldId] = true;
        }
    }
    for (std::int32_t position = first; position <= kFieldCount; ++position) {
        if (positionNamed[position]) {
            continue;
        }
        const std::int32_t old = columns.At(position).fieldId;
        // `columns` must come in filled, since its old field ids decide what stays. An id outside
        // 3 to 9, or one already placed, sends the position to the last step.
        if (old >= first && old <= kFieldCount && !fieldPlaced[old]) {
            fieldPlaced[old] = true;
        } else {
            needsField[position] = true;
        }
    }
    std::int32_t spare = first;
    for (std::int32_t position = first; position <= kFieldCount; ++position) {
        if (needsField[position]) {
            // This search cannot run past the end: there are as many fields as positions, and each
            // position settled so far has used up exactly one field, so one is left for each still
            // waiting.
            while (fieldPlaced[spare]) {
                ++spare;
            }
            // Just the field id changes; the visible flag stays with the position.
            columns.At(position).fieldId = spare;
            fieldPlaced[spare] = true;
        }
    }
}

std::string ReadItemField(const TDOMNode* item, std::int32_t field) {
    if (field < 1 || field > kFieldCount) {
        return std::string();
    }
    std::string value = AttributeOf(item, FieldNames[field]);
    // The icon is exempt because an empty path means no icon. For the other fields, an absent
    // attribute and an empty one read alike.
    if (value.empty() && field != FieldIcon) {
        if (field == FieldLastUpdate || field == FieldExpiryDate) {
            value = DateToStr(Date());
        } else {
            value = kEmptyField;
        }
    }
    return value;
}

namespace {

// Stores one attribute's value into the views: field > 0 a field, -1 the expiry check.
void TakeValue(ItemFieldViews& out, std::int32_t field, std::string_view value) {
    // The comparison ignores letter case, in line with the upper-casing in ReadExpireCheck. A
    // field of 0 matches neither branch and is ignored.
    if (field < 0) {
        out.expiryCheck = !SameText(value, schema::kFalse);
    } else if (field > 0) {
        out.field[field] = value;
    }
}

} // namespace

ItemFieldViews::~ItemFieldViews() {
    for (std::string& text : spill) {
        SecureWipe(text);
    }
}

void ReadItemFields(const TDOMNode* item, std::string_view today, ItemFieldViews& out) {
    // The views are cleared for each item, so that a field missing here does not show the previous
    // item's value. The learnt ids stay.
    for (std::int32_t field = 0; field <= kFieldCount; ++field) {
        out.field[field] = {};
    }
    out.expiryCheck = true;
    if (item != nullptr && item->NodeType() == ELEMENT_NODE) {
        const auto* element = static_cast<const TDOMElement*>(item);
        TDOMDocument* tree = item->OwnerDocument();
        // Ids are learnt again only when the tree's address changes. A new tree at the address of
        // a deleted one would pass for it, which is why the views must not be used beyond their
        // tree.
        if (tree != out.tree_) {
            out.tree_ = tree;
            LearnFieldIds(tree, out.ids_);
        }
        // Names by id, each value whole as the reader left it: an item has its fields and the
        // expiry check, so one batch nearly always takes them all.
        TDOMElement::AttributeText attributes[kFieldCount + 1];
        constexpr std::uint32_t kBatch = kFieldCount + 1;
        std::uint32_t total = 0;
        // The total is unknown until the first call, so `first == 0` forces one pass. With 12
        // attributes the batches start at 0 and 10, and the second handles two.
        for (std::uint32_t first = 0; first == 0 || first < total; first += kBatch) {
            total = element->AttributeTexts(first, attributes, kBatch);
            for (std::uint32_t i = 0; i < kBatch && first + i < total; ++i) {
                const TDOMElement::AttributeText& attribute = attributes[i];
                // The search runs down from 9 to 0, where 0 is the expiry check; -1 means the name
                // is not one of ours.
                std::int32_t field = kFieldCount;
                while (field >= 0 && out.ids_[field] != attribute.name) {
                    --field;
                }
                if (field < 0 || attribute.name == TDOMDocument::kNoNameId) {
                    continue;
                }
                // A value in several pieces has no single text to point at, so it is joined in the
                // field's own spill slot. The view must refer to that slot, not to the local
                // string, which ends with this block.
                if (attribute.pieces != nullptr) {
                    std::string& whole = out.spill[field];
                    std::string value = attribute.pieces->NodeValue();
                    MoveSecret(whole, value); // the previous item's text goes
                    TakeValue(out, field == 0 ? -1 : field, whole);
                } else {
                    TakeValue(out, field == 0 ? -1 : field, attribute.value);
                }
            }
        }
    }
    // Starting at the description leaves an absent icon empty. This also runs for a null or
    // non-element node, which thus gets every default and the check on.
    for (std::int32_t field = FieldDescription; field <= kFieldCount; ++field) {
        if (out.field[field].empty()) {
            out.field[field] =
                field == FieldLastUpdate || field == FieldExpiryDate ? today : kEmptyField;
        }
    }
}

bool ReadExpireCheck(const TDOMNode* item) {
    // A missing attribute reads as empty text, which differs from "FALSE", so the check is on.
    return UpperCase(AttributeOf(item, schema::kExpireCheck)) != schema::kFalse;
}

LockState ReadDocumentLockState(const TDOMElement* root) {
    const TDOMElement* lock = FindChildElement(root, schema::kDocumentLockState);
    return lock == nullptr ? LockNormal : LockStateFromName(lock->GetAttribute(schema::kLockState));
}

LockState LockStateFromName(std::string_view name) {
    // The match is exact: "hide" in lower case falls through to LockNormal.
    if (name == LockStateNames[LockHide]) {
        return LockHide;
    }
    if (name == LockStateNames[LockNoDisp]) {
        return LockNoDisp;
    }
    return LockNormal;
}

const char* LockStateName(std::int32_t mode) {
    // The mode is tested before it is used as an index, so 3 or -1 gives "normal" rather than
    // reading outside the table.
    return mode == LockHide || mode == LockNoDisp ? LockStateNames[mode]
                                                  : LockStateNames[LockNormal];
}
