/*
 * Gathers the entries a reader fills into a data file's tree, and walks such a tree again for the
 * writers. On the way in, a reader asks TreeBuilder for a page number, fills an Entry and hands
 * both to Add, which writes the record and clears the entry; Finish comes last and gives the tree
 * away. Page numbers index slots that are never removed, so they outlive a rename or a merge. On
 * the way out, ForEachStoredRecord passes views of each record to callbacks, and TextOut collects
 * the output until Flush. Buffers that held record texts are overwritten before they are reused or
 * released.
 */
#include "exchange/book.h"

#include "base/dates.h"
#include "base/wipe.h"
#include "document_core/schema.h"

namespace exchange::detail {

void WipeText(std::string& text) noexcept {
    // The whole buffer: a short text lives inside the string, and may remain there after a
    // move or a shorter assignment.
    SecureWipe(text.data(), text.capacity());
    text.clear();
}

// Shrinking with resize keeps the buffer, so the text can be filled again without a new
// allocation. With "secret" and a `keep` of 2, four bytes are wiped and "se" remains; a `keep` at
// or past the end changes nothing.
void SecureWipeTail(std::string& text, std::size_t keep) noexcept {
    if (keep < text.size()) {
        SecureWipe(text.data() + keep, text.size() - keep);
        text.resize(keep);
    }
}

namespace {

// The destructor and Clear both walk this list, so a new text member of Entry must be added here
// or it is neither wiped nor emptied between records.
constexpr std::string Entry::*kTexts[] = {&Entry::title,        &Entry::user,      &Entry::password,
                                          &Entry::url,          &Entry::notes,     &Entry::serial,
                                          &Entry::lastModified, &Entry::expiryDate};

} // namespace

Entry::~Entry() {
    for (std::string Entry::*text : kTexts) {
        WipeText(this->*text);
    }
    for (auto& [name, value] : extras) {
        WipeText(name);
        WipeText(value);
    }
}

void Entry::AddExtra(std::string name, std::string value) {
    if (!value.empty()) {
        extras.emplace_back(std::move(name), std::move(value));
    }
}

void Entry::Clear() noexcept {
    for (std::string Entry::*text : kTexts) {
        SecureWipeTail(this->*text, 0);
    }
    // The extras' strings are destroyed by clear() below, unlike the fixed texts, so their whole
    // buffers are wiped first.
    for (auto& [name, value] : extras) {
        WipeText(name);
        WipeText(value);
    }
    extras.clear();
    expires = false;
}

TreeBuilder::TreeBuilder(ImportSummary& summary)
    : summary_(summary), tree_(NewDataTree()), writer_(tree_.get()) {}

TreeBuilder::~TreeBuilder() {
    WipeText(memo_);
}

std::size_t TreeBuilder::Page(std::string_view name) {
    const std::string key(name.empty() ? std::string_view(kRootPage) : name);
    // The next free index is offered as the number; for a known name try_emplace ignores it and
    // the old number comes back. An empty name and "Imported" therefore share one page.
    const auto [it, added] = byName_.try_emplace(key, slots_.size());
    if (added) {
        slots_.push_back({key, {}, nullptr, slots_.size()});
    }
    return it->second;
}

std::size_t TreeBuilder::Holder(std::size_t page) {
    // Follows merges to the slot that points to itself. The walk ends because Rename only links
    // one such slot to a different one.
    while (slots_[page].sameAs != page) {
        page = slots_[page].sameAs;
    }
    return page;
}

void TreeBuilder::SetNotes(std::size_t page, std::string_view notes) {
    Slot& slot = slots_[Holder(page)];
    if (!slot.notes.empty() || notes.empty()) {
        return;
    }
    slot.notes = notes;
    if (slot.element != nullptr) {
        slot.element->SetAttribute(schema::kPageInfo, notes);
    }
}

void TreeBuilder::Rename(std::size_t page, std::string_view name) {
    const std::size_t from = Holder(page);
    // Page may add a slot and so move the vector's contents; the references to slots are taken
    // only after this.
    const std::size_t to = Holder(Page(name));
    if (from == to) {
        return;
    }
    Slot& source = slots_[from];
    Slot& target = slots_[to];
    if (target.notes.empty()) {
        target.notes = source.notes;
    }
    if (source.element != nullptr && target.element == nullptr) {
        // The target has no records yet: it takes the source's page, in its place.
        target.element = source.element;
        target.element->SetAttribute(schema::kPageName, target.name);
        target.element->SetAttribute(schema::kPageInfo, target.notes);
    } else if (source.element != nullptr) {
        // Appending an item takes it out of the source page, so the first item is a new one each
        // time until none is left. The moved records follow the target's own.
        while (TDOMNode* item = FirstItemNode(source.element)) {
            target.element->AppendChild(item);
        }
        source.element->ParentNode()->RemoveChild(source.element);
        // Add counted both pages when it made their elements, and one of them is gone. The branch
        // above only hands an element over, so its count stands.
        --summary_.pages;
    }
    source.element = nullptr;
    // Numbers already given out for the source now lead to the target through Holder.
    source.sameAs = to;
}

void TreeBuilder::Add(std::size_t page, Entry& entry) {
    Slot& slot = slots_[Holder(page)];
    if (slot.element == nullptr) {
        slot.element = AppendPageElement(tree_->DocumentElement(), slot.name, slot.notes);
        AppendPageStyle(slot.element, "", NaturalColumnTable());
        ++summary_.pages;
    }
    SecureWipeTail(memo_, 0);
    memo_ += entry.notes;
    for (const auto& [name, value] : entry.extras) {
        // The separator goes in only after existing text: notes "a" and the extra "TOTP", "x" give
        // "a", a line feed and "TOTP: x", while empty notes give just "TOTP: x".
        if (!memo_.empty()) {
            memo_ += '\n';
        }
        memo_ += name;
        memo_ += ": ";
        memo_ += value;
    }
    // Indexed by field id, with null for fields an import does not supply. The pointers reach into
    // `entry` and memo_, so both must stay unchanged until Write is done.
    const char* texts[kFieldCount + 1] = {};
    texts[FieldDescription] = entry.title.c_str();
    texts[FieldUser] = entry.user.c_str();
    texts[FieldPassword] = entry.password.c_str();
    texts[FieldURL] = entry.url.c_str();
    texts[FieldSerialNumber] = entry.serial.c_str();
    texts[FieldMemo] = memo_.c_str();
    texts[FieldLastUpdate] = entry.lastModified.c_str();
    texts[FieldExpiryDate] = entry.expires ? entry.expiryDate.c_str() : nullptr;
    writer_.Write(AppendItemElement(slot.element), texts, kFieldCount, entry.expires);
    ++summary_.records;
    // Counted before Clear empties the extras.
    summary_.memoFields += std::int64_t(entry.extras.size());
    entry.Clear();
}

std::unique_ptr<TXMLDocument> TreeBuilder::Finish() {
    // The builder gives up its tree here, so no page or record may be added afterwards.
    return std::move(tree_);
}

const std::string& Remembered::For(std::string_view text) {
    auto it = known_.find(text);
    if (it == known_.end()) {
        if (known_.size() >= 4096) {
            // The table is emptied as a whole at 4096 results, so a reference returned earlier is
            // good only until the next call.
            known_.clear();
        }
        it = known_.emplace(std::string(text), convert_(text)).first;
    }
    return it->second;
}

TextOut::TextOut(TStream& stream) : stream_(stream) {
    // A flush comes at 256 KiB, and the spare 64 KiB lets a text of up to that size cross the mark
    // without the buffer being reallocated, which would leave an unwiped copy behind.
    buffer_.reserve(kPiece + kPiece / 4);
}

TextOut::~TextOut() {
    // Wipes without writing: text still in the buffer is lost unless Flush was called before.
    WipeText(buffer_);
}

void TextOut::Flush() {
    stream_.WriteBuffer(buffer_.data(), std::int64_t(buffer_.size()));
    SecureWipe(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void ReadStoredRecord(const TDOMNode* item, std::string_view today, ItemFieldViews& views,
                      StoredRecord& out) {
    ReadItemFields(item, today, views);
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        const std::string_view text = views.field[field];
        out.field[field] = text == kEmptyField ? std::string_view() : text;
    }
    out.expires = views.expiryCheck;
}

void ForEachStoredRecord(const TXMLDocument* tree,
                         const std::function<void(std::string_view, std::string_view)>& page,
                         const std::function<void(const StoredRecord&)>& record) {
    // Taken once, so that all records of a run read against the same day, and kept here because
    // the views may refer to it.
    const std::string today = DateToStr(Date());
    ItemFieldViews views;
    StoredRecord stored;
    for (const TDOMElement* p = FirstPageElement(DataRoot(tree)); p != nullptr;
         p = NextPageElement(p)) {
        const std::string name = AttributeOf(p, schema::kPageName);
        const std::string info = AttributeOf(p, schema::kPageInfo);
        page(name, info);
        for (const TDOMNode* item = FirstItemNode(p); item != nullptr; item = item->NextSibling()) {
            // `views` and `stored` are reused for each item, so a callback must copy whatever it
            // wants to keep.
            ReadStoredRecord(item, today, views, stored);
            record(stored);
        }
    }
}

} // namespace exchange::detail
