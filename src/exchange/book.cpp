#include "exchange/book.h"

#include "base/dates.h"
#include "base/wipe.h"
#include "document/schema.h"

namespace exchange::detail {

void WipeText(std::string& text) noexcept {
    // The whole buffer: a short text lives inside the string, and may remain there after a
    // move or a shorter assignment.
    SecureWipe(text.data(), text.capacity());
    text.clear();
}

void WipeEntry(Entry& entry) noexcept {
    for (std::string* text : {&entry.title, &entry.user, &entry.password, &entry.url, &entry.notes,
                              &entry.serial}) {
        WipeText(*text);
    }
    for (auto& [name, value] : entry.extras) {
        WipeText(name);
        WipeText(value);
    }
    entry.extras.clear();
}

void SecureWipeTail(std::string& text, std::size_t keep) noexcept {
    if (keep < text.size()) {
        SecureWipe(text.data() + keep, text.size() - keep);
        text.resize(keep);
    }
}

Entry::~Entry() {
    WipeEntry(*this);
}

void Entry::AddExtra(std::string name, std::string value) {
    if (!value.empty()) {
        extras.emplace_back(std::move(name), std::move(value));
    }
}

std::string Entry::Memo() const {
    std::string memo = notes;
    for (const auto& [name, value] : extras) {
        if (!memo.empty()) {
            memo += '\n';
        }
        memo += name;
        memo += ": ";
        memo += value;
    }
    return memo;
}

Group& Book::GroupNamed(const std::string& name) {
    const std::string& key = name.empty() ? std::string(kRootPage) : name;
    const auto [it, added] = index_.try_emplace(key, groups_.size());
    if (added) {
        groups_.emplace_back().name = key;
    }
    return groups_[it->second];
}

std::unique_ptr<TXMLDocument> BuildTree(Book& book) {
    auto tree = NewDataTree();
    TDOMElement* root = tree->DocumentElement();
    ItemFieldWriter writer(tree.get());
    const ColumnTable columns = NaturalColumnTable();
    ImportSummary& summary = book.summary;
    for (const Group& group : book.Groups()) {
        if (group.entries.empty()) {
            continue;
        }
        TDOMElement* page = AppendPageElement(root, group.name, group.notes);
        AppendPageStyle(page, "", columns);
        ++summary.pages;
        for (const Entry& entry : group.entries) {
            std::string memo = entry.Memo();
            const char* texts[kFieldCount + 1] = {};
            texts[FieldDescription] = entry.title.c_str();
            texts[FieldUser] = entry.user.c_str();
            texts[FieldPassword] = entry.password.c_str();
            texts[FieldURL] = entry.url.c_str();
            texts[FieldSerialNumber] = entry.serial.c_str();
            texts[FieldMemo] = memo.c_str();
            texts[FieldLastUpdate] = entry.lastModified.c_str();
            texts[FieldExpiryDate] = entry.expires ? entry.expiryDate.c_str() : nullptr;
            writer.Write(AppendItemElement(page), texts, kFieldCount, entry.expires);
            WipeText(memo);
            ++summary.records;
            summary.memoFields += std::int64_t(entry.extras.size());
        }
    }
    return tree;
}

TextOut::TextOut(TStream& stream) : stream_(stream) {
    buffer_.reserve(kPiece + kPiece / 4);
}

TextOut::~TextOut() {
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
    const std::string today = DateToStr(Date());
    ItemFieldViews views;
    StoredRecord stored;
    for (const TDOMElement* p = FirstPageElement(DataRoot(tree)); p != nullptr;
         p = NextPageElement(p)) {
        const std::string name = AttributeOf(p, schema::kPageName);
        const std::string info = AttributeOf(p, schema::kPageInfo);
        page(name, info);
        for (const TDOMNode* item = FirstItemNode(p); item != nullptr; item = item->NextSibling()) {
            ReadStoredRecord(item, today, views, stored);
            record(stored);
        }
    }
    for (std::string& spilled : views.spill) {
        WipeText(spilled);
    }
}

} // namespace exchange::detail
