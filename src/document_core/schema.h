#pragma once

// The data file's vocabulary and its rules, shared by everything that writes a data file's tree
// or reads one: the document object, the page manager, the record container, the column table
// and corvane-cli. Element and attribute names are compared exactly; `disp` and `ExpireCheck`
// after upper-casing.

#include "xml/dom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A record's fields; also the column ids of the details view.
enum FieldId : std::int32_t {
    FieldIcon = 1,
    FieldDescription = 2,
    FieldUser = 3,
    FieldPassword = 4,
    FieldURL = 5,
    FieldSerialNumber = 6,
    FieldMemo = 7,
    FieldLastUpdate = 8,
    FieldExpiryDate = 9,
};
// The number of fields, and of detail columns.
inline constexpr std::int32_t kFieldCount = 9;

// Indexed by FieldId; entry 0 is unused.
inline constexpr const char* FieldNames[kFieldCount + 1] = {
    "",    "icon",          "description", "user",        "password",
    "URL", "serial_number", "memo",        "last_update", "expiry_date",
};
inline constexpr const char* ColumnTitles[kFieldCount + 1] = {
    "",    "Icon",          "Description", "User",        "Password",
    "URL", "Serial Number", "Memo",        "Last Update", "Expiry Date",
};

// The document-wide password display mode.
enum LockState : std::uint8_t {
    LockNormal = 0, // shown
    LockHide = 1,   // masked with kPasswordMask
    LockNoDisp = 2, // column hidden
};
// Indexed by LockState.
inline constexpr const char* LockStateNames[3] = {"normal", "Hide", "NoDisp"};

// What an empty text field holds, on reading and in memory.
inline constexpr char kEmptyField[] = "----";
// What the password column shows under LockHide.
inline constexpr char kPasswordMask[] = "--------";

namespace schema {

inline constexpr char kCorvaneData[] = "CorvaneData";
inline constexpr char kPage[] = "Page";
inline constexpr char kStyle[] = "Style";
inline constexpr char kColumnStyle[] = "ColumnStyle";
inline constexpr char kColumn[] = "Column";
inline constexpr char kItem[] = "Item";
inline constexpr char kDocumentLockState[] = "DocumentLockState";

inline constexpr char kPageName[] = "name";
inline constexpr char kPageInfo[] = "info";
inline constexpr char kApplication[] = "Application";
inline constexpr char kColumnName[] = "name";
inline constexpr char kColumnOrder[] = "order";
inline constexpr char kColumnDisp[] = "disp";
inline constexpr char kExpireCheck[] = "ExpireCheck";
inline constexpr char kLockState[] = "LockState";

inline constexpr char kTrue[] = "TRUE";
inline constexpr char kFalse[] = "FALSE";

// Positions 1 and 2 (icon, description) are fixed and never stored.
inline constexpr std::int32_t kFirstStoredColumn = 3;

} // namespace schema

// One position of the details view.
struct ColumnSlot {
    std::int32_t fieldId;
    std::uint8_t visible; // 0 or 1; belongs to the position, not to the field
};

// Positions 1 to 9, in this order, as one block. Slots 1 and 2 hold fields 1 and 2; slots 3 to
// 9 hold fields 3 to 9, each exactly once.
struct ColumnTable {
    ColumnSlot slots[kFieldCount];

    ColumnSlot& At(std::int32_t position) { return slots[position - 1]; }
    const ColumnSlot& At(std::int32_t position) const { return slots[position - 1]; }
};

// Slot i holds field i, every column visible.
ColumnTable NaturalColumnTable();

// --- Building a tree --------------------------------------------------------------------

// A new document holding only the `CorvaneData` root, version "1.0", no encoding.
std::unique_ptr<TXMLDocument> NewDataTree();
// "Shift-JIS" when the process code page is 932, else no encoding.
void DeclareEncoding(TXMLDocument* tree);

// A `Page` with `name` and `info`, appended to the root.
TDOMElement* AppendPageElement(TDOMElement* root, std::string_view name, std::string_view info);
// `Style` with `Application`, its `ColumnStyle` and the seven `Column` elements for
// positions 3 to 9, appended to the page.
void AppendPageStyle(TDOMElement* page, std::string_view application, const ColumnTable& columns);
// An `Item`, appended to the page; its fields follow with WriteItemField.
TDOMElement* AppendItemElement(TDOMElement* page);
// What a field stores: the text less its trailing bytes 0x00 to 0x20, or nothing when that
// leaves none; a password keeps its trailing blanks and tabs (only other controls go).
std::string_view StoredFieldText(std::int32_t field, std::string_view text);
// The field's attribute holding StoredFieldText, when there is any.
// Fields are written in field order, then the expiry check.
void WriteItemField(TDOMElement* item, std::int32_t field, std::string_view text);
// `ExpireCheck` = "FALSE" when the check is off; nothing when it is on.
void WriteExpireCheck(TDOMElement* item, bool checkOn);
// WriteItemField for fields 1 to `count` (texts by FieldId, null counting as empty) and then
// WriteExpireCheck, in one go on an item that has no attributes yet: the same attributes,
// made without looking for earlier ones. For whole pages; one writer per tree.
class ItemFieldWriter {
public:
    explicit ItemFieldWriter(TDOMDocument* tree);
    void Write(TDOMElement* item, const char* const* texts, std::int32_t count, bool checkOn);

private:
    std::uint32_t ids_[kFieldCount + 1]; // the names' ids in the tree; 0: `ExpireCheck`
};
// `DocumentLockState`, appended to the root (as its last child).
void AppendDocumentLockState(TDOMElement* root, std::int32_t mode);

// --- Reading a tree ---------------------------------------------------------------------

// The data file's root: the document element when it is named exactly `CorvaneData`.
TDOMElement* DataRoot(const TXMLDocument* tree);
// The first child element of that name, or none.
TDOMElement* FindChildElement(const TDOMNode* parent, std::string_view name);
// The next sibling element of that name, or none.
TDOMElement* NextSiblingElement(const TDOMNode* node, std::string_view name);
// Pages: FirstPageElement(root), then NextPageElement(page) until none.
TDOMElement* FirstPageElement(const TDOMElement* root);
TDOMElement* NextPageElement(const TDOMElement* page);
// Records are the first child `Item` and every node after it, whatever it is.
TDOMNode* FirstItemNode(const TDOMElement* page);
std::int32_t CountItemNodes(const TDOMElement* page);

// An attribute's value; empty when absent or when the node is not an element.
std::string AttributeOf(const TDOMNode* node, std::string_view name);

// The page's `Style`: its `Application`, and its column block applied to `columns` by
// ReadColumnBlock when the `Style` has a `ColumnStyle` with a `Column`. False when the page
// has no `Style`; then neither changes.
bool ReadPageStyle(const TDOMElement* page, std::string& application, ColumnTable& columns);
// Up to seven nodes from the first `Column` child of `columnStyle` on, each setting the slot
// at its `order` to the field its `name` names. Entries that would break the table's rule
// are skipped: an unknown name, an order that is not a decimal number from 3 to 9, a position
// or a field that an earlier entry named. Positions no entry names keep their fields, except
// a field that an entry moved elsewhere: those positions take the fields left over, lowest
// first, so that every field stays in exactly one position.
void ReadColumnBlock(const TDOMElement* columnStyle, ColumnTable& columns);

// A record field as the system holds it after reading: descriptions and fields 3 to 7 "----"
// when empty, the dates today's date when empty. The icon path comes as it stands (empty:
// none); whether it names a loadable icon is for the record to decide.
std::string ReadItemField(const TDOMNode* item, std::int32_t field);
// On unless `ExpireCheck` upper-cased is "FALSE".
bool ReadExpireCheck(const TDOMNode* item);
// Every field of an item in one walk of its attributes, for whole pages: field[f] is what
// ReadItemField(item, f) gives (`today` standing for today's date text), expiryCheck what
// ReadExpireCheck gives. The views point into the tree, `today`, static text or `spill`
// (values the tree holds in more than one piece); valid while those live and unchanged. Use
// one ItemFieldViews for the items of one tree only, while that tree lives.
struct ItemFieldViews {
    ItemFieldViews() = default;
    ItemFieldViews(const ItemFieldViews&) = delete;
    ItemFieldViews& operator=(const ItemFieldViews&) = delete;
    ~ItemFieldViews(); // wipes `spill`: it holds record texts, passwords among them

    std::string_view field[kFieldCount + 1];
    bool expiryCheck = true;
    std::string spill[kFieldCount + 1];
    // The walk's own: the tree last read, and the names' ids there (0 `ExpireCheck`).
    const TDOMDocument* tree_ = nullptr;
    std::uint32_t ids_[kFieldCount + 1] = {};
};
void ReadItemFields(const TDOMNode* item, std::string_view today, ItemFieldViews& out);
// From the root's first `DocumentLockState`: "normal", "Hide" and "NoDisp" exactly; anything
// else, or nothing, is LockNormal.
LockState ReadDocumentLockState(const TDOMElement* root);
LockState LockStateFromName(std::string_view name);
const char* LockStateName(std::int32_t mode); // "normal" for a value outside 0 to 2
