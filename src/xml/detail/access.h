#pragma once

// The XML engine's own: the reader, the writer and the tree reach nodes through NodeAccess,
// without the checks and virtual calls of the public interface. Nothing outside src/xml
// includes this.

#include "xml/detail/arena.h"
#include "xml/dom.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xml::detail {

// Every value's bytes are followed by at least this many more that may be read, so that the
// writer can copy values in whole blocks.
inline constexpr std::size_t kValueReadSlack = 32;

// An attribute as the reader found it: its name and the value of its one text child (none when
// the value is empty). Elements from the reader keep their attributes so until someone asks
// for the attribute nodes, which are then made once, exactly as the reader would have made
// them: most trees are only read through GetAttribute and written.
struct PackedAttribute {
    static constexpr std::uint32_t kOwned = 0x80000000u;
    // A view into the kept input, or, with kOwned, bytes of the value arena of exactly `size`.
    char* data = nullptr;
    std::uint32_t size = 0;
    // The name's id in the document's name table, and kOwned.
    std::uint32_t name = 0;

    std::uint32_t NameId() const noexcept { return name & ~kOwned; }
    std::string_view View() const noexcept { return {data, size}; }
    // The value as a text node holds it.
    Value ToValue() const noexcept { return Value{data, size, (name & kOwned) ? size : 0}; }
};

// The memory of one document, which goes with it: its nodes and its values, the names they
// carry, and, for a document from the reader, the input that values are views into.
struct DocumentMemory {
    // Where the reader found a child of the document element in the kept input.
    struct Span {
        const TDOMNode* node;
        const char* begin;
        const char* end;
    };
    Arena nodes{8, false};
    Arena values{16, true, kValueReadSlack};
    NameTable names;
    // The reader's input, when values are views into it; wiped with the document.
    WipedBuffer input;
    std::vector<Span> spans;
    std::size_t next_span = 0; // where Discard looks first: parts go in their order
    bool discarding = false;
    std::size_t live_nodes = 0;
    // Off while the reader parses: it counts lines in the input for its messages.
    bool wipe_views = true;
};

// What the reader and the writer use to reach nodes without the checks and virtual calls of
// the public interface.
struct NodeAccess {
    static bool HasChildList(const TDOMNode* n) noexcept { return n->flags_ & kHasChildList; }
    static TDOMNode* First(const TDOMNode* n) noexcept {
        return HasChildList(n) ? static_cast<const TDOMNode_WithChildren*>(n)->first_ : nullptr;
    }
    static TDOMNode* Last(const TDOMNode* n) noexcept {
        return HasChildList(n) ? static_cast<const TDOMNode_WithChildren*>(n)->last_ : nullptr;
    }
    static std::string_view ValueOf(const TDOMNode* n) noexcept { return n->value_.View(); }
    static const std::string* NameOf(const TDOMNode* n) noexcept { return n->name_; }
    // The attribute map with packed attributes made into nodes.
    static const TDOMNamedNodeMap& AttributesOf(const TDOMElement* e) { return e->Map(); }
    // Packed attributes, none once they are nodes.
    static const PackedAttribute* Packed(const TDOMElement* e) noexcept { return e->packed_; }
    // A packed attribute of that name and value, which passes into it.
    static PackedAttribute Pack(TDOMDocument* doc, std::uint32_t name, Value value);
    static const std::string& NameText(const TDOMDocument* doc, std::uint32_t id) noexcept {
        return *doc->memory_->names.Text(id);
    }
    static NameTable::Name InternName(TDOMDocument* doc, std::string_view name) {
        return doc->memory_->names.InternName(name);
    }
    static std::size_t NameCount(const TDOMDocument* doc) noexcept {
        return doc->memory_->names.Count();
    }
    static std::size_t LongestName(const TDOMDocument* doc) noexcept {
        return doc->memory_->names.Longest();
    }
    static bool FindName(const TDOMDocument* doc, std::string_view name, std::uint32_t& id) {
        return doc->memory_->names.Find(name, id);
    }
    static std::uint32_t PackedCount(const TDOMElement* e) noexcept { return e->packed_count_; }
    static void SetPacked(TDOMElement* e, const PackedAttribute* attrs, std::uint32_t count);
    // The text the writer would make of the packed attributes, as the input holds it: a space
    // before each, its name, "=" and its value escaped in double quotes. It stays valid while
    // the attributes are packed, as nothing can change them or their views then.
    static void SetWrittenText(TDOMElement* e, std::string_view text) noexcept {
        if (text.size() <= 0xFFFFFFFFu) {
            e->written_ = text.data();
            e->written_size_ = std::uint32_t(text.size());
        }
    }
    static std::string_view WrittenText(const TDOMElement* e) noexcept {
        return {e->written_, e->written_size_};
    }
    // Makes the packed attributes into attribute nodes with their text children.
    static void Unpack(const TDOMElement* e);
    // An attribute node holding the value as its one text child (none when empty).
    static TDOMAttr* MakeAttribute(TDOMDocument* doc, const std::string* name, Value value);
    static TDOMNode* const* Items(const TDOMNamedNodeMap& m) noexcept { return m.items_; }

    static const std::string* Intern(TDOMDocument* doc, std::string_view name) {
        return doc->memory_->names.Intern(name);
    }
    static void Assign(TDOMDocument* owner, Value& v, std::string_view text);
    static void Insert(TDOMDocument* owner, Value& v, std::size_t offset, std::string_view text);
    static void Release(TDOMDocument* owner, Value& v) noexcept;
    // Takes the value out of a node, which is left without one.
    static Value TakeValue(TDOMNode* n) noexcept {
        const Value v = n->value_;
        n->value_ = Value();
        return v;
    }
    static void PutValue(TDOMNode* n, Value v) noexcept { n->value_ = v; }
    // The input that views point into, kept by the document from now on.
    static void AdoptInput(TDOMDocument* doc, WipedBuffer input) noexcept {
        doc->memory_->input = std::move(input);
    }
    static bool OwnsInput(const TDOMDocument* doc, const char* text) noexcept {
        return doc->memory_->input.Data() == text && text != nullptr;
    }
    static void WipeViews(TDOMDocument* doc, bool on) noexcept { doc->memory_->wipe_views = on; }
    // The reader: a child of the document element lay in the kept input from begin to end.
    static void NoteSpan(TDOMDocument* doc, const TDOMNode* node, const char* begin,
                         const char* end) {
        doc->memory_->spans.push_back({node, begin, end});
    }
    static void SetValue(TDOMNode* n, std::string_view text) { Assign(n->owner_, n->value_, text); }
    static void AppendValue(TDOMNode* n, std::string_view text) {
        Insert(n->owner_, n->value_, n->value_.size, text);
    }
    static void InsertValue(TDOMNode* n, std::size_t offset, std::string_view text) {
        Insert(n->owner_, n->value_, offset, text);
    }
    static void MarkSpecified(TDOMNode* n) noexcept { n->flags_ |= kSpecified; }
    static bool IsSpecified(const TDOMNode* n) noexcept { return n->flags_ & kSpecified; }

    static TDOMNode** AllocateItems(TDOMDocument* doc, std::uint32_t count);
    static void FreeItems(TDOMDocument* doc, TDOMNode** items, std::uint32_t count) noexcept;
    static PackedAttribute* AllocatePacked(TDOMDocument* doc, std::uint32_t count) {
        return static_cast<PackedAttribute*>(doc->memory_->nodes.Allocate(
            count * sizeof(PackedAttribute), alignof(PackedAttribute)));
    }
    static void FreePacked(TDOMDocument* doc, PackedAttribute* attrs, std::uint32_t count) noexcept;
    static void ClearMap(TDOMNamedNodeMap& m) noexcept { m.count_ = 0; }

    // A node of class T (a node class or a subclass of one) in the document's arena.
    template <class T, class... Args>
    static T* New(TDOMDocument* doc, Args&&... args) {
        return doc->NewNode<T>(std::forward<Args>(args)...);
    }
    // Makes nodes without looking the name up again.
    static TDOMElement* NewElement(TDOMDocument* doc, const std::string* name);
    static TDOMAttr* NewAttribute(TDOMDocument* doc, const std::string* name);
    static TDOMText* NewText(TDOMDocument* doc, std::string_view text);
    // A text whose value is a view of bytes the document keeps.
    static TDOMText* NewViewText(TDOMDocument* doc, std::string_view text);
    static Value ViewOf(std::string_view text) noexcept {
        Value v;
        if (!text.empty()) {
            v.data = const_cast<char*>(text.data());
            v.size = std::uint32_t(text.size());
        }
        return v;
    }
    // Room for a value of up to `capacity` bytes, which the caller fills and sizes.
    static Value NewValueRoom(TDOMDocument* doc, std::uint32_t capacity) {
        Value v;
        if (capacity != 0) {
            v.data = static_cast<char*>(doc->memory_->values.Allocate(capacity, 1));
            v.capacity = capacity;
        }
        return v;
    }
    static Value CopyOf(TDOMDocument* doc, std::string_view text) {
        Value v;
        InitValue(doc, v, text);
        return v;
    }
    // Gives an empty value its first text, at exactly its size.
    static void InitValue(TDOMDocument* owner, Value& v, std::string_view text);
    [[noreturn]] static void TooLong();

    // Links a parentless node as the last child.
    static void LinkLast(TDOMNode* parent, TDOMNode* child) noexcept {
        auto* p = static_cast<TDOMNode_WithChildren*>(parent);
        child->parent_ = parent;
        child->previous_ = p->last_;
        child->next_ = nullptr;
        if (p->last_ != nullptr) {
            p->last_->next_ = child;
        } else {
            p->first_ = child;
        }
        p->last_ = child;
    }
    static void LinkBefore(TDOMNode* parent, TDOMNode* child, TDOMNode* reference) noexcept;
    static void Unlink(TDOMNode* child) noexcept;
    // Fills an empty map with attributes at once, recording the map in each.
    static void AssignAttributes(TDOMElement* e, TDOMNode* const* attrs, std::uint32_t count);

    // Destroys a node and its subtree (children; an element's attributes with theirs) without
    // recursion, after unlinking it from its parent.
    static void Destroy(TDOMNode* node) noexcept;
    // Nodes made by the document and not yet destroyed.
    static std::size_t LiveNodes(const TDOMDocument* doc) noexcept {
        return doc->memory_->live_nodes;
    }
};

} // namespace xml::detail

template <class T, class... Args>
T* TDOMDocument::NewNode(Args&&... args) {
    static_assert(sizeof(T) < 65536 && alignof(T) <= 16);
    void* place = memory_->nodes.Allocate(sizeof(T), alignof(T));
    T* node;
    try {
        node = ::new (place) T(xml::detail::NodeKey(), this, std::forward<Args>(args)...);
    } catch (...) {
        memory_->nodes.Free(place, sizeof(T));
        throw;
    }
    node->size_ = std::uint16_t(sizeof(T));
    ++memory_->live_nodes;
    return node;
}

namespace xml::detail {

inline TDOMElement* NodeAccess::NewElement(TDOMDocument* doc, const std::string* name) {
    return doc->NewNode<TDOMElement>(name);
}

inline TDOMAttr* NodeAccess::NewAttribute(TDOMDocument* doc, const std::string* name) {
    return doc->NewNode<TDOMAttr>(name);
}

inline void NodeAccess::InitValue(TDOMDocument* owner, Value& v, std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (text.size() > 0xFFFFFFFFu) {
        TooLong();
    }
    auto* data = static_cast<char*>(owner->memory_->values.Allocate(text.size(), 1));
    std::memcpy(data, text.data(), text.size());
    v.data = data;
    v.size = v.capacity = std::uint32_t(text.size());
}

inline TDOMText* NodeAccess::NewText(TDOMDocument* doc, std::string_view text) {
    TDOMText* node = doc->NewNode<TDOMText>();
    InitValue(doc, node->value_, text);
    return node;
}

inline TDOMText* NodeAccess::NewViewText(TDOMDocument* doc, std::string_view text) {
    if (text.size() > 0xFFFFFFFFu) {
        TooLong();
    }
    TDOMText* node = doc->NewNode<TDOMText>();
    node->value_ = ViewOf(text);
    return node;
}

} // namespace xml::detail
