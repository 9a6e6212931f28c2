// KeePass 2 XML, the unencrypted export of KeePass and KeePassXC: `KeePassFile`, its `Meta`
// (the recycle bin) and `Root` with the database's root group, groups nested in groups, and
// entries of `String` Key/Value pairs with their `Times`.

#include "exchange/book.h"

#include "base/dates.h"
#include "base/text.h"
#include "base/wipe.h"
#include "crypto/base64.h"
#include "document/schema.h"
#include "os/random.h"
#include "xml/reader.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

using detail::NodeAccess;

namespace exchange::detail {

namespace {

// --- reading ----------------------------------------------------------------------------

bool IsElement(const TDOMNode* node, std::string_view name) {
    return node->NodeType() == ELEMENT_NODE && node->NodeName() == name;
}

const TDOMNode* Child(const TDOMNode* parent, std::string_view name) {
    for (const TDOMNode* c = NodeAccess::First(parent); c != nullptr; c = c->NextSibling()) {
        if (IsElement(c, name)) {
            return c;
        }
    }
    return nullptr;
}

// The element's text: its text and CDATA children joined, as UTF-8.
std::string_view RawText(const TDOMNode* element, std::string& joined) {
    const TDOMNode* first = element == nullptr ? nullptr : NodeAccess::First(element);
    if (first == nullptr) {
        return {};
    }
    const auto text = [](const TDOMNode* n) {
        return n->NodeType() == TEXT_NODE || n->NodeType() == CDATA_SECTION_NODE;
    };
    if (first->NextSibling() == nullptr) {
        return text(first) ? NodeAccess::ValueOf(first) : std::string_view();
    }
    joined.clear();
    for (const TDOMNode* c = first; c != nullptr; c = c->NextSibling()) {
        if (text(c)) {
            joined.append(NodeAccess::ValueOf(c));
        }
    }
    return joined;
}

std::string TextOf(const TDOMNode* element) {
    std::string joined;
    std::string text = FromUtf8(RawText(element, joined));
    WipeText(joined);
    UnifyLineEnds(text);
    return text;
}

bool IsTrue(std::string_view text) {
    return AsciiLower(Trim(text)) == "true";
}

// The bytes of the text with its character references ("&#233;", "&#x0A;") resolved, since
// the reader keeps none of them. A reference to a character that marks up (<, &, ", ') stays
// a reference, to one XML does not allow goes; CDATA sections and comments are left as they
// are.
std::string ResolveCharacterReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t amp = text.find('&', p);
        const std::size_t markup = text.find("<!", p);
        if (markup < amp) {
            // CDATA sections and comments hold no references; they are copied whole.
            std::size_t stop = markup + 2;
            for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{
                                                  "<![CDATA[", "]]>"},
                                              {"<!--", "-->"}}) {
                if (text.compare(markup, open.size(), open) == 0) {
                    const std::size_t end = text.find(close, markup + open.size());
                    stop = end == std::string_view::npos ? text.size() : end + close.size();
                }
            }
            out.append(text.substr(p, stop - p));
            p = stop;
            continue;
        }
        if (amp == std::string_view::npos) {
            out.append(text.substr(p));
            break;
        }
        out.append(text.substr(p, amp - p));
        p = amp;
        std::size_t q = amp + 1;
        std::uint32_t code = 0;
        bool valid = q < text.size() && text[q] == '#';
        if (valid) {
            ++q;
            const bool hex = q < text.size() && text[q] == 'x';
            q += hex;
            const std::size_t digits = q;
            while (q < text.size() && q - digits < 8) {
                const char c = text[q];
                std::uint32_t d = 0;
                if (c >= '0' && c <= '9') {
                    d = std::uint32_t(c - '0');
                } else if (hex && c >= 'a' && c <= 'f') {
                    d = std::uint32_t(c - 'a' + 10);
                } else if (hex && c >= 'A' && c <= 'F') {
                    d = std::uint32_t(c - 'A' + 10);
                } else {
                    break;
                }
                code = code * (hex ? 16 : 10) + d;
                ++q;
            }
            valid = q != digits && q < text.size() && text[q] == ';';
        }
        if (!valid) {
            out += '&';
            ++p;
            continue;
        }
        p = q + 1;
        switch (code) {
        case '<':
            out += "&lt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') ||
                (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF ||
                code > 0x10FFFF) {
                break;
            }
            if (code < 0x80) {
                out += char(code);
            } else if (code < 0x800) {
                out += char(0xC0 | code >> 6);
                out += char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += char(0xE0 | code >> 12);
                out += char(0x80 | (code >> 6 & 0x3F));
                out += char(0x80 | (code & 0x3F));
            } else {
                out += char(0xF0 | code >> 18);
                out += char(0x80 | (code >> 12 & 0x3F));
                out += char(0x80 | (code >> 6 & 0x3F));
                out += char(0x80 | (code & 0x3F));
            }
        }
    }
    return out;
}

// A read-only stream over bytes someone else keeps.
class ViewStream : public TStream {
public:
    explicit ViewStream(std::string_view bytes) : bytes_(bytes) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const std::size_t n = std::min(std::size_t(count), bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return std::int64_t(n);
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        const std::int64_t base = origin == SeekOrigin::Begin     ? 0
                                  : origin == SeekOrigin::Current ? std::int64_t(at_)
                                                                  : std::int64_t(bytes_.size());
        at_ = std::size_t(std::clamp<std::int64_t>(base + offset, 0, std::int64_t(bytes_.size())));
        return std::int64_t(at_);
    }
    std::int64_t Size() override { return std::int64_t(bytes_.size()); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::unique_ptr<TXMLDocument> Parse(std::string_view content, const std::string& name) {
    const auto parse = [&name](std::string_view text) {
        ViewStream stream(text);
        try {
            return ReadXMLStream(stream);
        } catch (const EXMLReadError& error) {
            // The reader names what it read "<Stream>".
            std::string message = error.Message();
            if (const std::size_t at = message.find("<Stream>"); at != std::string::npos) {
                message.replace(at, 8, name);
            }
            throw EImportError(message);
        }
    };
    if (content.find("&#") == std::string_view::npos) {
        return parse(content);
    }
    std::string resolved = ResolveCharacterReferences(content);
    try {
        auto tree = parse(resolved);
        WipeText(resolved);
        return tree;
    } catch (const EImportError&) {
        WipeText(resolved);
        // The fault's place in the text as the user has it.
        parse(content);
        throw;
    }
}

class KeePassReader {
public:
    KeePassReader(const std::string& name, Book& book) : name_(name), book_(book) {}

    void Read(const TXMLDocument* tree) {
        const TDOMElement* file = tree == nullptr ? nullptr : tree->DocumentElement();
        if (file == nullptr || file->NodeName() != "KeePassFile") {
            throw EImportError(UnknownFormatMessage(name_));
        }
        if (const TDOMNode* meta = Child(file, "Meta")) {
            const TDOMNode* enabled = Child(meta, "RecycleBinEnabled");
            if (enabled == nullptr || IsTrue(TextOf(enabled))) {
                recycleBin_ = TextOf(Child(meta, "RecycleBinUUID"));
            }
        }
        const TDOMNode* root = Child(Child(file, "Root") ? Child(file, "Root") : file, "Group");
        if (root != nullptr) {
            Walk(root);
        }
    }

private:
    // The groups in document order, each entry into the page of its group's path; the root
    // group's own entries go to the root page.
    void Walk(const TDOMNode* root) {
        struct Open {
            const TDOMNode* next;
            std::string path;
            const TDOMNode* group;
        };
        std::vector<Open> stack;
        stack.push_back({NodeAccess::First(root), std::string(), root});
        while (!stack.empty()) {
            Open& top = stack.back();
            const TDOMNode* node = top.next;
            if (node == nullptr) {
                stack.pop_back();
                continue;
            }
            top.next = node->NextSibling();
            if (IsElement(node, "Entry")) {
                Group& group = book_.GroupNamed(top.path);
                if (group.entries.empty() && !top.path.empty()) {
                    group.notes = TextOf(Child(top.group, "Notes"));
                }
                ReadEntry(node, group.entries.emplace_back());
            } else if (IsElement(node, "Group")) {
                if (!recycleBin_.empty() && TextOf(Child(node, "UUID")) == recycleBin_) {
                    book_.summary.leftOut += CountEntries(node);
                    continue;
                }
                std::string name = TextOf(Child(node, "Name"));
                if (name.empty()) {
                    name = "(no name)";
                }
                std::string path = top.path.empty() ? name : top.path + "/" + name;
                stack.push_back({NodeAccess::First(node), std::move(path), node});
            }
        }
    }

    static std::int64_t CountEntries(const TDOMNode* group) {
        std::int64_t count = 0;
        std::vector<const TDOMNode*> open{group};
        while (!open.empty()) {
            const TDOMNode* g = open.back();
            open.pop_back();
            for (const TDOMNode* c = NodeAccess::First(g); c != nullptr; c = c->NextSibling()) {
                count += IsElement(c, "Entry");
                if (IsElement(c, "Group")) {
                    open.push_back(c);
                }
            }
        }
        return count;
    }

    void ReadString(const TDOMNode* string, Entry& entry) {
        std::string key = TextOf(Child(string, "Key"));
        const TDOMNode* valueNode = Child(string, "Value");
        if (valueNode != nullptr &&
            IsTrue(static_cast<const TDOMElement*>(valueNode)->GetAttribute("Protected"))) {
            throw EImportError("In " + name_ + ": the value of \"" + key +
                               "\" is enciphered (Protected=\"True\"), as only inside a KeePass "
                               "database file. Export the database as XML from KeePass or "
                               "KeePassXC and import that file.");
        }
        std::string value = TextOf(valueNode);
        std::string* slot = key == "Title"      ? &entry.title
                            : key == "UserName" ? &entry.user
                            : key == "Password" ? &entry.password
                            : key == "URL"      ? &entry.url
                            : key == "Notes"    ? &entry.notes
                            : key == kSerialField ? &entry.serial
                                                  : nullptr;
        if (slot != nullptr) {
            WipeText(*slot);
            *slot = std::move(value);
        } else {
            entry.AddExtra(std::move(key), std::move(value));
        }
    }

    void ReadEntry(const TDOMNode* node, Entry& entry) {
        for (const TDOMNode* c = NodeAccess::First(node); c != nullptr; c = c->NextSibling()) {
            if (c->NodeType() != ELEMENT_NODE) {
                continue;
            }
            const std::string& tag = c->NodeName();
            if (tag == "String") {
                ReadString(c, entry);
            } else if (tag == "Times") {
                entry.lastModified = DateFromTimestamp(TextOf(Child(c, "LastModificationTime")));
                entry.expires = IsTrue(TextOf(Child(c, "Expires")));
                if (entry.expires) {
                    entry.expiryDate = DateFromTimestamp(TextOf(Child(c, "ExpiryTime")));
                }
            } else if (tag == "Tags") {
                entry.AddExtra("Tags", TextOf(c));
            } else if (tag == "OverrideURL") {
                entry.AddExtra("Override URL", TextOf(c));
            } else if (tag == "Binary") {
                entry.AddExtra("Attachment", TextOf(Child(c, "Key")) + " (not imported)");
            } else if (tag == "History") {
                std::int64_t versions = 0;
                for (const TDOMNode* h = NodeAccess::First(c); h != nullptr; h = h->NextSibling()) {
                    versions += IsElement(h, "Entry");
                }
                if (versions != 0) {
                    entry.AddExtra("History",
                                   IntToStr(versions) + " earlier versions (not imported)");
                }
            }
        }
    }

    const std::string& name_;
    Book& book_;
    std::string recycleBin_;
};

// --- writing ----------------------------------------------------------------------------

// Text for element content: the markup characters escaped, characters XML does not allow
// (the control characters other than tab and line feed) left out.
void PutEscaped(TextOut& out, std::string_view text) {
    std::string utf8 = ToUtf8(text);
    std::size_t run = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const char* replacement = c == '&'   ? "&amp;"
                                  : c == '<' ? "&lt;"
                                  : c == '>' ? "&gt;"
                                  : (c < 0x20 && c != '\t' && c != '\n') ? ""
                                                                        : nullptr;
        if (replacement != nullptr) {
            out.Put(std::string_view(utf8).substr(run, i - run));
            out.Put(replacement);
            run = i + 1;
        }
    }
    out.Put(std::string_view(utf8).substr(run));
    WipeText(utf8);
}

// A group of the export: the pages whose names make its path, and its subgroups.
struct OutGroup {
    std::string name;
    std::string notes;
    std::vector<std::size_t> children;
    std::vector<const TDOMNode*> items;
};

class KeePassWriter {
public:
    explicit KeePassWriter(TStream& stream) : out_(stream) {}
    ~KeePassWriter() { SecureWipe(pool_, sizeof pool_); }
    KeePassWriter(const KeePassWriter&) = delete;
    KeePassWriter& operator=(const KeePassWriter&) = delete;

    void Write(const TXMLDocument* tree) {
        Collect(tree);
        out_.Put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                 "<KeePassFile>\n"
                 "\t<Meta>\n"
                 "\t\t<Generator>Corvane</Generator>\n"
                 "\t\t<MemoryProtection>\n"
                 "\t\t\t<ProtectTitle>False</ProtectTitle>\n"
                 "\t\t\t<ProtectUserName>False</ProtectUserName>\n"
                 "\t\t\t<ProtectPassword>True</ProtectPassword>\n"
                 "\t\t\t<ProtectURL>False</ProtectURL>\n"
                 "\t\t\t<ProtectNotes>False</ProtectNotes>\n"
                 "\t\t</MemoryProtection>\n"
                 "\t</Meta>\n"
                 "\t<Root>\n");
        WriteGroup(0, 2);
        out_.Put("\t</Root>\n"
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
                rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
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

    void Indent(int depth) {
        for (int i = 0; i < depth; ++i) {
            out_.Put('\t');
        }
    }

    void Element(int depth, std::string_view tag, std::string_view text) {
        Indent(depth);
        out_.Put('<');
        out_.Put(tag);
        if (text.empty()) {
            out_.Put("/>\n");
            return;
        }
        out_.Put('>');
        PutEscaped(out_, text);
        out_.Put("</");
        out_.Put(tag);
        out_.Put(">\n");
    }

    void Uuid(int depth) {
        if (poolUsed_ == sizeof pool_) {
            GetRandomBytes(pool_, sizeof pool_);
            poolUsed_ = 0;
        }
        char text[25];
        Base64Encode(pool_ + poolUsed_, text, 16);
        poolUsed_ += 16;
        text[24] = '\0';
        Element(depth, "UUID", text);
    }

    // The groups nest as deeply as page names have parts; a stack keeps any depth.
    void WriteGroup(std::size_t root, int rootDepth) {
        struct Open {
            std::size_t group;
            std::size_t nextChild;
        };
        std::vector<Open> stack{{root, 0}};
        OpenGroup(root, rootDepth);
        while (!stack.empty()) {
            Open& top = stack.back();
            const OutGroup& g = groups_[top.group];
            const int depth = rootDepth + int(stack.size()) - 1;
            if (top.nextChild == g.children.size()) {
                Indent(depth);
                out_.Put("</Group>\n");
                stack.pop_back();
                continue;
            }
            const std::size_t child = g.children[top.nextChild++];
            OpenGroup(child, depth + 1);
            stack.push_back({child, 0});
        }
    }

    void OpenGroup(std::size_t index, int depth) {
        const OutGroup& g = groups_[index];
        Indent(depth);
        out_.Put("<Group>\n");
        Uuid(depth + 1);
        Element(depth + 1, "Name", g.name);
        Element(depth + 1, "Notes", g.notes);
        for (const TDOMNode* item : g.items) {
            WriteEntry(item, depth + 1);
        }
    }

    const std::string& Timestamp(std::string_view date) {
        auto it = timestamps_.find(std::string(date));
        if (it == timestamps_.end()) {
            it = timestamps_.emplace(std::string(date), TimestampFromDate(date)).first;
        }
        return it->second;
    }

    void String(int depth, std::string_view key, std::string_view value, bool protect = false) {
        Indent(depth);
        out_.Put("<String>\n");
        Element(depth + 1, "Key", key);
        Indent(depth + 1);
        if (value.empty()) {
            out_.Put("<Value/>\n");
        } else {
            out_.Put(protect ? "<Value ProtectInMemory=\"True\">" : "<Value>");
            PutEscaped(out_, value);
            out_.Put("</Value>\n");
        }
        Indent(depth);
        out_.Put("</String>\n");
    }

    void WriteEntry(const TDOMNode* item, int depth) {
        StoredRecord r;
        ReadStoredRecord(item, today_, views_, r);
        Indent(depth);
        out_.Put("<Entry>\n");
        Uuid(depth + 1);
        Indent(depth + 1);
        out_.Put("<Times>\n");
        const std::string& modified = Timestamp(r.field[FieldLastUpdate]);
        Element(depth + 2, "LastModificationTime", modified);
        Element(depth + 2, "CreationTime", modified);
        if (r.expires) {
            Element(depth + 2, "ExpiryTime", Timestamp(r.field[FieldExpiryDate]));
        }
        Element(depth + 2, "Expires", r.expires ? "True" : "False");
        Indent(depth + 1);
        out_.Put("</Times>\n");
        String(depth + 1, "Title", r.field[FieldDescription]);
        String(depth + 1, "UserName", r.field[FieldUser]);
        String(depth + 1, "Password", r.field[FieldPassword], true);
        String(depth + 1, "URL", r.field[FieldURL]);
        String(depth + 1, "Notes", r.field[FieldMemo]);
        if (!r.field[FieldSerialNumber].empty()) {
            String(depth + 1, kSerialField, r.field[FieldSerialNumber]);
        }
        Indent(depth);
        out_.Put("</Entry>\n");
    }

    TextOut out_;
    std::vector<OutGroup> groups_;
    std::unordered_map<std::string, std::size_t> byPath_;
    std::unordered_map<std::string, std::string> timestamps_;
    const std::string today_ = DateToStr(Date());
    ItemFieldViews views_;
    unsigned char pool_[16 * 256];
    std::size_t poolUsed_ = sizeof pool_;
};

} // namespace

void ReadKeePassXml(std::string_view content, const std::string& name, Book& book) {
    const std::unique_ptr<TXMLDocument> tree = Parse(content, name);
    KeePassReader(name, book).Read(tree.get());
}

void WriteKeePassXml(const TXMLDocument* tree, TStream& out) {
    KeePassWriter(out).Write(tree);
}

} // namespace exchange::detail
