// KeePass 2 XML, the unencrypted export of KeePass and KeePassXC: `KeePassFile`, its `Meta`
// (the recycle bin) and `Root` with the database's root group, groups nested in groups, and
// entries of `String` Key/Value pairs with their `Times`.

#include "base/dates.h"
#include "base/text.h"
#include "base/wipe.h"
#include "crypto/base64.h"
#include "document_core/schema.h"
#include "exchange/book.h"
#include "exchange/xmlscan.h"
#include "os/random.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace exchange::detail {

namespace {

// --- reading ----------------------------------------------------------------------------

// The elements the reader looks at; everything else is passed over.
enum class Tag : std::uint8_t {
    Other,
    KeePassFile,
    Meta,
    RecycleBinUUID,
    RecycleBinEnabled,
    Root,
    Group,
    UUID,
    Name,
    Notes,
    Entry,
    String,
    Key,
    Value,
    Times,
    LastModificationTime,
    Expires,
    ExpiryTime,
    Tags,
    OverrideURL,
    Binary,
    History,
};

Tag TagOf(std::string_view name) {
    // By length first: one comparison for most names.
    switch (name.size()) {
    case 3:
        return name == "Key" ? Tag::Key : Tag::Other;
    case 4:
        return name == "UUID"   ? Tag::UUID
               : name == "Name" ? Tag::Name
               : name == "Meta" ? Tag::Meta
               : name == "Root" ? Tag::Root
               : name == "Tags" ? Tag::Tags
                                : Tag::Other;
    case 5:
        return name == "Value"   ? Tag::Value
               : name == "Entry" ? Tag::Entry
               : name == "Group" ? Tag::Group
               : name == "Notes" ? Tag::Notes
               : name == "Times" ? Tag::Times
                                 : Tag::Other;
    case 6:
        return name == "String" ? Tag::String : name == "Binary" ? Tag::Binary : Tag::Other;
    case 7:
        return name == "Expires" ? Tag::Expires : name == "History" ? Tag::History : Tag::Other;
    case 10:
        return name == "ExpiryTime" ? Tag::ExpiryTime : Tag::Other;
    case 11:
        return name == "KeePassFile"   ? Tag::KeePassFile
               : name == "OverrideURL" ? Tag::OverrideURL
                                       : Tag::Other;
    case 14:
        return name == "RecycleBinUUID" ? Tag::RecycleBinUUID : Tag::Other;
    case 17:
        return name == "RecycleBinEnabled" ? Tag::RecycleBinEnabled : Tag::Other;
    case 20:
        return name == "LastModificationTime" ? Tag::LastModificationTime : Tag::Other;
    default:
        return Tag::Other;
    }
}

bool IsTrue(std::string_view text) {
    return AsciiLower(Trim(text)) == "true";
}

// The export's elements in one pass: groups, their entries and what the entries hold.
class KeePassReader {
public:
    KeePassReader(std::string_view content, const std::string& name, TreeBuilder& tree,
                  ImportSummary& summary)
        : scan_(content, name), name_(name), tree_(tree), summary_(summary) {
        scan_.WantText(false);
    }
    ~KeePassReader() {
        for (std::string* text : {&text_, &key_, &value_}) {
            WipeText(*text);
        }
    }
    KeePassReader(const KeePassReader&) = delete;
    KeePassReader& operator=(const KeePassReader&) = delete;

    void Read() {
        for (;;) {
            switch (scan_.Next()) {
            case XmlScanner::Token::StartTag:
                Start(TagOf(scan_.Name()));
                break;
            case XmlScanner::Token::EndTag:
                End();
                break;
            case XmlScanner::Token::Text:
                if (collecting_) {
                    scan_.AppendText(text_);
                }
                break;
            case XmlScanner::Token::End:
                return;
            }
        }
    }

private:
    struct GroupFrame {
        bool root = false;
        bool recycled = false;
        std::string name;
        std::string notes;
        std::size_t page = std::string::npos;
    };

    Tag Parent() const { return tags_.size() >= 2 ? tags_[tags_.size() - 2] : Tag::Other; }
    Tag Grandparent() const { return tags_.size() >= 3 ? tags_[tags_.size() - 3] : Tag::Other; }

    void Collect() {
        collecting_ = true;
        collectDepth_ = tags_.size();
        scan_.WantText(true);
        SecureWipeTail(text_, 0);
    }

    void Start(Tag tag) {
        tags_.push_back(tag);
        if (history_ != 0) {
            versions_ += tags_.size() == history_ + 1 && tag == Tag::Entry;
            return;
        }
        const Tag parent = Parent();
        if (tags_.size() == 1 && tag != Tag::KeePassFile) {
            throw EImportError(UnknownFormatMessage(name_));
        }
        switch (tag) {
        case Tag::RecycleBinUUID:
        case Tag::RecycleBinEnabled:
            if (parent == Tag::Meta) {
                Collect();
            }
            break;
        case Tag::Group:
            if (parent == Tag::Root || parent == Tag::Group) {
                GroupFrame frame;
                frame.root = parent == Tag::Root;
                frame.recycled = !groups_.empty() && groups_.back().recycled;
                groups_.push_back(std::move(frame));
            }
            break;
        case Tag::UUID:
        case Tag::Name:
        case Tag::Notes:
            if (parent == Tag::Group && !groups_.empty()) {
                Collect();
            }
            break;
        case Tag::Entry:
            if (parent == Tag::Group && !groups_.empty()) {
                entryDepth_ = tags_.size();
            }
            break;
        case Tag::Key:
        case Tag::Value:
            if ((parent == Tag::String || parent == Tag::Binary) && Grandparent() == Tag::Entry &&
                InEntry()) {
                if (tag == Tag::Value && IsTrue(scan_.Attribute("Protected"))) {
                    scan_.Fail("the value is enciphered (Protected=\"True\"), as only inside a "
                               "KeePass database file. Export the database as XML from KeePass "
                               "or KeePassXC and import that file.");
                }
                Collect();
            }
            break;
        case Tag::String:
            if (parent == Tag::Entry && InEntry()) {
                SecureWipeTail(key_, 0);
                SecureWipeTail(value_, 0);
            }
            break;
        case Tag::LastModificationTime:
        case Tag::Expires:
        case Tag::ExpiryTime:
            if (parent == Tag::Times && Grandparent() == Tag::Entry && InEntry()) {
                Collect();
            }
            break;
        case Tag::Tags:
        case Tag::OverrideURL:
            if (parent == Tag::Entry && InEntry()) {
                Collect();
            }
            break;
        case Tag::History:
            if (parent == Tag::Entry && InEntry()) {
                history_ = tags_.size();
                versions_ = 0;
            }
            break;
        default:
            break;
        }
    }

    // Directly inside the entry being read (not one of its history's).
    bool InEntry() const { return entryDepth_ != 0; }

    void End() {
        const Tag tag = tags_.back();
        const Tag parent = Parent();
        // Only the element that began collecting ends it: an element inside a value is not
        // the value (and its end must not be taken for one, with no group or entry to hold it).
        if (collecting_ && tags_.size() != collectDepth_) {
            tags_.pop_back();
            return;
        }
        const bool collected = collecting_;
        collecting_ = false;
        scan_.WantText(false);
        if (history_ != 0) {
            if (tags_.size() == history_) {
                history_ = 0;
                if (versions_ != 0) {
                    entry_.AddExtra("History",
                                    IntToStr(versions_) + " earlier versions (not imported)");
                }
            }
            tags_.pop_back();
            return;
        }
        if (collected) {
            Collected(tag, parent);
        } else if (tag == Tag::String && parent == Tag::Entry && InEntry()) {
            StringDone();
        } else if (tag == Tag::Entry && tags_.size() == entryDepth_) {
            EntryDone();
        } else if (tag == Tag::Group && (parent == Tag::Root || parent == Tag::Group) &&
                   !groups_.empty()) {
            groups_.pop_back();
        }
        tags_.pop_back();
    }

    void Collected(Tag tag, Tag parent) {
        switch (tag) {
        case Tag::RecycleBinUUID:
            recycleBin_ = Trim(text_);
            break;
        case Tag::RecycleBinEnabled:
            recycleBinEnabled_ = IsTrue(text_);
            break;
        case Tag::UUID:
            if (recycleBinEnabled_ && !recycleBin_.empty() && Trim(text_) == recycleBin_) {
                groups_.back().recycled = true;
            }
            break;
        case Tag::Name: {
            GroupFrame& group = groups_.back();
            AssignFromUtf8(group.name, text_);
            if (group.page != std::string::npos) {
                tree_.Rename(group.page, PathOf(groups_.size() - 1));
            }
            break;
        }
        case Tag::Notes: {
            GroupFrame& group = groups_.back();
            AssignFromUtf8(group.notes, text_);
            if (group.page != std::string::npos && !group.root) {
                tree_.SetNotes(group.page, group.notes);
            }
            break;
        }
        case Tag::Key:
            if (parent == Tag::Binary) {
                entry_.AddExtra("Attachment", FromUtf8(text_) + " (not imported)");
            } else {
                key_.swap(text_);
            }
            break;
        case Tag::Value:
            value_.swap(text_);
            break;
        case Tag::LastModificationTime:
            entry_.lastModified = dates_.For(text_);
            break;
        case Tag::Expires:
            entry_.expires = IsTrue(text_);
            break;
        case Tag::ExpiryTime:
            expiryTime_ = text_;
            break;
        case Tag::Tags:
            entry_.AddExtra("Tags", FromUtf8(text_));
            break;
        case Tag::OverrideURL:
            entry_.AddExtra("Override URL", FromUtf8(text_));
            break;
        default:
            break;
        }
        SecureWipeTail(text_, 0);
    }

    void StringDone() {
        std::string* slot = key_ == "Title"        ? &entry_.title
                            : key_ == "UserName"   ? &entry_.user
                            : key_ == "Password"   ? &entry_.password
                            : key_ == "URL"        ? &entry_.url
                            : key_ == "Notes"      ? &entry_.notes
                            : key_ == kSerialField ? &entry_.serial
                                                   : nullptr;
        if (slot != nullptr) {
            AssignFromUtf8(*slot, value_);
        } else {
            entry_.AddExtra(FromUtf8(key_), FromUtf8(value_));
        }
        SecureWipeTail(value_, 0);
    }

    // The page name of a group: its path below the root group; the root group's is empty.
    std::string PathOf(std::size_t index) {
        GroupFrame& group = groups_[index];
        if (group.root) {
            return {};
        }
        const std::string name = group.name.empty() ? std::string("(no name)") : group.name;
        const std::string parent = index == 0 ? std::string() : PathOf(index - 1);
        return parent.empty() ? name : parent + "/" + name;
    }

    void EntryDone() {
        entryDepth_ = 0;
        GroupFrame& group = groups_.back();
        if (entry_.expires) {
            entry_.expiryDate = dates_.For(expiryTime_);
        }
        expiryTime_.clear();
        if (group.recycled) {
            ++summary_.leftOut;
            entry_.Clear();
            return;
        }
        if (group.page == std::string::npos) {
            group.page = tree_.Page(PathOf(groups_.size() - 1));
            if (!group.root) {
                tree_.SetNotes(group.page, group.notes);
            }
        }
        tree_.Add(group.page, entry_);
    }

    XmlScanner scan_;
    const std::string& name_;
    TreeBuilder& tree_;
    ImportSummary& summary_;
    std::vector<Tag> tags_;
    std::vector<GroupFrame> groups_;
    Entry entry_;
    bool collecting_ = false;
    std::size_t collectDepth_ = 0; // the depth of the element being collected
    std::string text_;
    std::string key_;
    std::string value_;
    std::string expiryTime_;
    Remembered dates_{DateFromTimestamp};
    std::string recycleBin_;
    bool recycleBinEnabled_ = true;
    std::size_t entryDepth_ = 0;
    std::size_t history_ = 0; // the depth of the History being passed over
    std::int64_t versions_ = 0;
};

// --- writing ----------------------------------------------------------------------------

// What each byte asks of element content: nothing (0), an escape or to be left out (1, the
// markup characters and the control characters XML does not allow), or a look at the UTF-8
// sequence it starts (2).
struct ContentClasses {
    std::uint8_t of[256] = {};
    constexpr ContentClasses() {
        for (int c = 0; c < 0x20; ++c) {
            of[c] = c != '\t' && c != '\n';
        }
        of[int('&')] = of[int('<')] = of[int('>')] = 1;
        for (int c = 0x80; c < 0x100; ++c) {
            of[c] = 2;
        }
    }
};
constexpr ContentClasses kContent;

// Text for element content, as UTF-8: the markup characters escaped, the characters XML
// does not allow left out. One pass over text that is UTF-8 already (in a UTF-8 process, all
// but damaged texts); from the first byte that is not, the rest is converted first.
// `converted` says the text is UTF-8 (and `scratch` holds it).
void PutEscaped(TextOut& out, std::string_view text, std::string& scratch, bool converted = false) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t run = 0;
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t what = kContent.of[s[i]];
        if (what == 0) {
            ++i;
            continue;
        }
        if (what == 2) {
            if (converted) {
                ++i;
                continue;
            }
            const std::size_t length = Utf8SequenceLength(text.substr(i));
            if (length == 0 || !TextPassesAsUtf8()) {
                out.Put(text.substr(run, i - run));
                WipeText(scratch);
                scratch = ToUtf8(text.substr(i));
                PutEscaped(out, scratch, scratch, true);
                return;
            }
            i += length;
            continue;
        }
        out.Put(text.substr(run, i - run));
        const char c = text[i];
        out.Put(c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "");
        run = ++i;
    }
    out.Put(text.substr(run));
}

// A group of the export: the pages whose names make its path, and its subgroups.
struct OutGroup {
    std::string name;
    std::string notes;
    std::vector<std::size_t> children;
    std::vector<const TDOMNode*> items;
};

// One element a line, without indentation: the export is for programs, and at a hundred
// thousand entries the indentation would be a third of it.
class KeePassWriter {
public:
    explicit KeePassWriter(TStream& stream) : out_(stream) {}
    ~KeePassWriter() {
        SecureWipe(pool_, sizeof pool_);
        WipeText(scratch_);
    }
    KeePassWriter(const KeePassWriter&) = delete;
    KeePassWriter& operator=(const KeePassWriter&) = delete;

    void Write(const TXMLDocument* tree) {
        Collect(tree);
        out_.Put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                 "<KeePassFile>\n"
                 "<Meta>\n"
                 "<Generator>Corvane</Generator>\n"
                 "<MemoryProtection>\n"
                 "<ProtectTitle>False</ProtectTitle>\n"
                 "<ProtectUserName>False</ProtectUserName>\n"
                 "<ProtectPassword>True</ProtectPassword>\n"
                 "<ProtectURL>False</ProtectURL>\n"
                 "<ProtectNotes>False</ProtectNotes>\n"
                 "</MemoryProtection>\n"
                 "</Meta>\n"
                 "<Root>\n");
        WriteGroups();
        out_.Put("</Root>\n"
                 "</KeePassFile>\n");
        out_.Flush();
    }

private:
    // Pages become groups by their names' parts ("Mail/Work" is Work inside Mail); pages of
    // one path share a group, and a page without a name is the root group.
    void Collect(const TXMLDocument* tree) {
        groups_.push_back({"Root", {}, {}, {}});
        for (const TDOMElement* page = FirstPageElement(DataRoot(tree)); page != nullptr;
             page = NextPageElement(page)) {
            const std::string name = AttributeOf(page, schema::kPageName);
            std::size_t group = 0;
            std::string_view rest = name;
            while (!rest.empty()) {
                const std::size_t slash = rest.find('/');
                const std::string_view part = rest.substr(0, slash);
                if (!part.empty()) {
                    group = ChildNamed(group, part);
                }
                rest =
                    slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            }
            OutGroup& g = groups_[group];
            if (g.notes.empty() && group != 0) {
                g.notes = AttributeOf(page, schema::kPageInfo);
            }
            for (const TDOMNode* item = FirstItemNode(page); item != nullptr;
                 item = item->NextSibling()) {
                g.items.push_back(item);
            }
        }
    }

    std::size_t ChildNamed(std::size_t parent, std::string_view name) {
        const std::string key = std::to_string(parent) + '/' + std::string(name);
        const auto [it, added] = byPath_.try_emplace(key, groups_.size());
        if (added) {
            groups_.push_back({std::string(name), {}, {}, {}});
            groups_[parent].children.push_back(it->second);
        }
        return it->second;
    }

    // "<tag>text</tag>" on a line, or "<tag/>" for an empty text.
    void Element(std::string_view open, std::string_view text, std::string_view close) {
        if (text.empty()) {
            out_.Put(open.substr(0, open.size() - 1));
            out_.Put("/>\n");
            return;
        }
        out_.Put(open);
        PutEscaped(out_, text, scratch_);
        out_.Put(close);
    }

    void Uuid() {
        if (poolUsed_ == sizeof pool_) {
            GetRandomBytes(pool_, sizeof pool_);
            poolUsed_ = 0;
        }
        char text[24];
        Base64Encode(pool_ + poolUsed_, text, 16);
        poolUsed_ += 16;
        out_.Put("<UUID>");
        out_.Put(std::string_view(text, sizeof text));
        out_.Put("</UUID>\n");
    }

    // The groups nest as deeply as page names have parts; a stack keeps any depth.
    void WriteGroups() {
        std::vector<std::pair<std::size_t, std::size_t>> open{{0, 0}}; // group, next child
        OpenGroup(0);
        while (!open.empty()) {
            auto& [group, next] = open.back();
            if (next == groups_[group].children.size()) {
                out_.Put("</Group>\n");
                open.pop_back();
                continue;
            }
            const std::size_t child = groups_[group].children[next++];
            OpenGroup(child);
            open.emplace_back(child, 0);
        }
    }

    void OpenGroup(std::size_t index) {
        const OutGroup& g = groups_[index];
        out_.Put("<Group>\n");
        Uuid();
        Element("<Name>", g.name, "</Name>\n");
        Element("<Notes>", g.notes, "</Notes>\n");
        for (const TDOMNode* item : g.items) {
            WriteEntry(item);
        }
    }

    void String(std::string_view keyLine, std::string_view value, bool protect = false) {
        out_.Put(keyLine);
        if (value.empty()) {
            out_.Put("<Value/>\n</String>\n");
            return;
        }
        out_.Put(protect ? "<Value ProtectInMemory=\"True\">" : "<Value>");
        PutEscaped(out_, value, scratch_);
        out_.Put("</Value>\n</String>\n");
    }

    void WriteEntry(const TDOMNode* item) {
        StoredRecord r;
        ReadStoredRecord(item, today_, views_, r);
        out_.Put("<Entry>\n");
        Uuid();
        out_.Put("<Times>\n");
        Element("<LastModificationTime>", timestamps_.For(r.field[FieldLastUpdate]),
                "</LastModificationTime>\n");
        if (r.expires) {
            Element("<ExpiryTime>", timestamps_.For(r.field[FieldExpiryDate]), "</ExpiryTime>\n");
        }
        out_.Put(r.expires ? "<Expires>True</Expires>\n</Times>\n"
                           : "<Expires>False</Expires>\n</Times>\n");
        String("<String>\n<Key>Title</Key>\n", r.field[FieldDescription]);
        String("<String>\n<Key>UserName</Key>\n", r.field[FieldUser]);
        String("<String>\n<Key>Password</Key>\n", r.field[FieldPassword], true);
        String("<String>\n<Key>URL</Key>\n", r.field[FieldURL]);
        String("<String>\n<Key>Notes</Key>\n", r.field[FieldMemo]);
        if (!r.field[FieldSerialNumber].empty()) {
            String("<String>\n<Key>Serial number</Key>\n", r.field[FieldSerialNumber]);
        }
        out_.Put("</Entry>\n");
    }

    TextOut out_;
    std::vector<OutGroup> groups_;
    std::unordered_map<std::string, std::size_t> byPath_;
    Remembered timestamps_{TimestampFromDate};
    const std::string today_ = DateToStr(Date());
    ItemFieldViews views_;
    std::string scratch_;
    unsigned char pool_[16 * 256];
    std::size_t poolUsed_ = sizeof pool_;
};

} // namespace

void ReadKeePassXml(std::string_view content, const std::string& name, TreeBuilder& tree,
                    ImportSummary& summary) {
    KeePassReader(content, name, tree, summary).Read();
}

void WriteKeePassXml(const TXMLDocument* tree, TStream& out) {
    KeePassWriter(out).Write(tree);
}

} // namespace exchange::detail
