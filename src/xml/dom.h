#pragma once

#include "base/exception.h"
#include "xml/arena.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The in-memory XML tree after the W3C DOM Level 1 core. Names and values are byte strings in
// the process code page, compared exactly.
//
// Memory: every node belongs to its document, which places it in its own arena. Deleting a
// node (or removing it from its parent) destroys it with its subtree; deleting the document
// releases every node it made, attached or not. A node must therefore never outlive its
// document.

// Node type codes.
constexpr std::int32_t ELEMENT_NODE = 1;
constexpr std::int32_t ATTRIBUTE_NODE = 2;
constexpr std::int32_t TEXT_NODE = 3;
constexpr std::int32_t CDATA_SECTION_NODE = 4;
constexpr std::int32_t ENTITY_REFERENCE_NODE = 5;
constexpr std::int32_t ENTITY_NODE = 6;
constexpr std::int32_t PROCESSING_INSTRUCTION_NODE = 7;
constexpr std::int32_t COMMENT_NODE = 8;
constexpr std::int32_t DOCUMENT_NODE = 9;
constexpr std::int32_t DOCUMENT_TYPE_NODE = 10;
constexpr std::int32_t DOCUMENT_FRAGMENT_NODE = 11;
constexpr std::int32_t NOTATION_NODE = 12;

// Exception codes.
constexpr std::int32_t INDEX_SIZE_ERR = 1;
constexpr std::int32_t HIERARCHY_REQUEST_ERR = 3;
constexpr std::int32_t WRONG_DOCUMENT_ERR = 4;
constexpr std::int32_t NOT_SUPPORTED_ERR = 9;
constexpr std::int32_t INUSE_ATTRIBUTE_ERR = 10;

// The message is the class name, " in " and the situation.
class EDOMError : public Exception {
public:
    EDOMError(std::int32_t code, std::string_view className, std::string_view situation);
    std::int32_t Code() const noexcept { return code_; }

private:
    std::int32_t code_;
};

class EDOMIndexSize : public EDOMError {
public:
    explicit EDOMIndexSize(std::string_view situation)
        : EDOMError(INDEX_SIZE_ERR, "EDOMIndexSize", situation) {}
};

class EDOMHierarchyRequest : public EDOMError {
public:
    explicit EDOMHierarchyRequest(std::string_view situation)
        : EDOMError(HIERARCHY_REQUEST_ERR, "EDOMHierarchyRequest", situation) {}
};

class EDOMWrongDocument : public EDOMError {
public:
    explicit EDOMWrongDocument(std::string_view situation)
        : EDOMError(WRONG_DOCUMENT_ERR, "EDOMWrongDocument", situation) {}
};

class EDOMNotSupported : public EDOMError {
public:
    explicit EDOMNotSupported(std::string_view situation)
        : EDOMError(NOT_SUPPORTED_ERR, "EDOMNotSupported", situation) {}
};

class EDOMInUseAttribute : public EDOMError {
public:
    explicit EDOMInUseAttribute(std::string_view situation)
        : EDOMError(INUSE_ATTRIBUTE_ERR, "EDOMInUseAttribute", situation) {}
};

class TDOMNode;
class TDOMDocument;
class TDOMNamedNodeMap;
class TDOMNodeList;

namespace xml::detail {

struct NodeAccess;

// Only a document makes nodes (TDOMDocument::NewNode), so that each lands in its arena.
class NodeKey {
    NodeKey() = default;
    friend class ::TDOMDocument;
};

// Every value's bytes are followed by at least this many more that may be read, so that the
// writer can copy values in whole blocks.
inline constexpr std::size_t kValueReadSlack = 32;

// A byte string kept in the owning document's value arena, or, with no capacity, a view into
// the reader's input that the document keeps (see TDOMDocument).
struct Value {
    char* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    std::string_view View() const noexcept { return {data, size}; }
};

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

// Bits of a node's flags.
inline constexpr std::uint8_t kHasChildList = 1; // a TDOMNode_WithChildren
inline constexpr std::uint8_t kSpecified = 2;    // an attribute whose value was written

inline const std::string& TextName() {
    static const std::string name("#text");
    return name;
}
inline const std::string& CDATAName() {
    static const std::string name("#cdata-section");
    return name;
}
inline const std::string& CommentName() {
    static const std::string name("#comment");
    return name;
}

} // namespace xml::detail

// An ordered list of nodes; an element's attributes, a document type's entities.
class TDOMNamedNodeMap {
public:
    explicit TDOMNamedNodeMap(TDOMDocument* owner) noexcept : owner_(owner) {}
    ~TDOMNamedNodeMap();
    TDOMNamedNodeMap(const TDOMNamedNodeMap&) = delete;
    TDOMNamedNodeMap& operator=(const TDOMNamedNodeMap&) = delete;

    TDOMDocument* OwnerDocument() const noexcept { return owner_; }
    std::uint32_t Length() const noexcept { return count_; }
    // None when the position is out of range.
    TDOMNode* Item(std::uint32_t index) const noexcept {
        return index < count_ ? items_[index] : nullptr;
    }
    // Replaces the item at an existing position; the old item passes to the caller.
    void SetItem(std::uint32_t index, TDOMNode* node);
    // Appends at the end.
    void Add(TDOMNode* node);
    // Puts a node in the place of the item of the same name, returning that item (which
    // passes to the caller), or appends it and returns none.
    TDOMNode* SetNamedItem(TDOMNode* node);
    TDOMNode* GetNamedItem(std::string_view name) const noexcept;

private:
    friend struct xml::detail::NodeAccess;
    TDOMDocument* owner_;
    TDOMNode** items_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};

class TDOMNode {
public:
    TDOMNode(xml::detail::NodeKey, TDOMDocument* owner, std::int32_t type,
             const std::string* name) noexcept
        : name_(name), type_(type), owner_(owner) {}
    virtual ~TDOMNode();
    TDOMNode(const TDOMNode&) = delete;
    TDOMNode& operator=(const TDOMNode&) = delete;

    // `delete node` takes the node out of its parent's child list and destroys it with its
    // subtree; `delete document` destroys the document and everything it made.
    void operator delete(TDOMNode* node, std::destroying_delete_t) noexcept;
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* block) noexcept { ::operator delete(block); }

    virtual std::string NodeValue() const;
    virtual void SetNodeValue(std::string_view value);
    virtual TDOMNode* FirstChild() const;
    virtual TDOMNode* LastChild() const;
    virtual TDOMNamedNodeMap* Attributes() const;
    // A new list over this node's children; the caller releases it.
    virtual TDOMNodeList* ChildNodes();
    virtual TDOMNode* InsertBefore(TDOMNode* newChild, TDOMNode* refChild);
    virtual TDOMNode* ReplaceChild(TDOMNode* newChild, TDOMNode* oldChild);
    virtual void RemoveChild(TDOMNode* oldChild);
    virtual TDOMNode* AppendChild(TDOMNode* newChild);
    virtual bool HasChildNodes() const;
    virtual TDOMNode* CloneNode(bool deep);
    virtual TDOMNode* CloneNode(bool deep, TDOMDocument* owner);

    const std::string& NodeName() const noexcept { return *name_; }
    std::int32_t NodeType() const noexcept { return type_; }
    TDOMNode* ParentNode() const noexcept { return parent_; }
    TDOMNode* PreviousSibling() const noexcept { return previous_; }
    TDOMNode* NextSibling() const noexcept { return next_; }
    TDOMDocument* OwnerDocument() const noexcept { return owner_; }

    // The first child whose name equals `name` exactly; none if there is none.
    TDOMNode* FindChildByName(std::string_view name) const;

private:
    friend struct xml::detail::NodeAccess;
    friend class TDOMNode_WithChildren;
    friend class TDOMDocument;

    const std::string* name_;
    xml::detail::Value value_;
    std::int32_t type_;
    std::uint16_t size_ = 0; // bytes in the document's arena; 0 for a document
    std::uint8_t flags_ = 0;
    TDOMNode* parent_ = nullptr;
    TDOMNode* previous_ = nullptr;
    TDOMNode* next_ = nullptr;
    TDOMDocument* owner_;
};

class TDOMNode_WithChildren : public TDOMNode {
public:
    TDOMNode_WithChildren(xml::detail::NodeKey key, TDOMDocument* owner, std::int32_t type,
                          const std::string* name) noexcept
        : TDOMNode(key, owner, type, name) {
        flags_ |= xml::detail::kHasChildList;
    }

    TDOMNode* FirstChild() const override;
    TDOMNode* LastChild() const override;
    TDOMNode* InsertBefore(TDOMNode* newChild, TDOMNode* refChild) override;
    TDOMNode* ReplaceChild(TDOMNode* newChild, TDOMNode* oldChild) override;
    void RemoveChild(TDOMNode* oldChild) override;
    TDOMNode* AppendChild(TDOMNode* newChild) override;
    bool HasChildNodes() const override;

private:
    friend struct xml::detail::NodeAccess;
    TDOMNode* first_ = nullptr;
    TDOMNode* last_ = nullptr;
};

class TDOMCharacterData : public TDOMNode {
public:
    using TDOMNode::TDOMNode;

    std::string Data() const { return NodeValue(); }
    void SetData(std::string_view data) { SetNodeValue(data); }
    std::size_t Length() const noexcept;
    void AppendData(std::string_view text);
    // The offset must lie from 0 to Length() inclusive.
    void InsertData(std::int64_t offset, std::string_view text);
};

class TDOMText : public TDOMCharacterData {
public:
    TDOMText(xml::detail::NodeKey key, TDOMDocument* owner) noexcept
        : TDOMCharacterData(key, owner, TEXT_NODE, &xml::detail::TextName()) {}
    using TDOMNode::CloneNode;
    TDOMNode* CloneNode(bool deep, TDOMDocument* owner) override;

protected:
    TDOMText(xml::detail::NodeKey key, TDOMDocument* owner, std::int32_t type,
             const std::string* name) noexcept
        : TDOMCharacterData(key, owner, type, name) {}
};

class TDOMCDATASection : public TDOMText {
public:
    TDOMCDATASection(xml::detail::NodeKey key, TDOMDocument* owner) noexcept
        : TDOMText(key, owner, CDATA_SECTION_NODE, &xml::detail::CDATAName()) {}
    using TDOMNode::CloneNode;
    TDOMNode* CloneNode(bool deep, TDOMDocument* owner) override;
};

class TDOMComment : public TDOMCharacterData {
public:
    TDOMComment(xml::detail::NodeKey key, TDOMDocument* owner) noexcept
        : TDOMCharacterData(key, owner, COMMENT_NODE, &xml::detail::CommentName()) {}
    using TDOMNode::CloneNode;
    TDOMNode* CloneNode(bool deep, TDOMDocument* owner) override;
};

class TDOMProcessingInstruction : public TDOMNode {
public:
    TDOMProcessingInstruction(xml::detail::NodeKey key, TDOMDocument* owner,
                              const std::string* target) noexcept
        : TDOMNode(key, owner, PROCESSING_INSTRUCTION_NODE, target) {}
    const std::string& Target() const noexcept { return NodeName(); }
    std::string Data() const { return NodeValue(); }
    void SetData(std::string_view data) { SetNodeValue(data); }
};

class TDOMAttr : public TDOMNode_WithChildren {
public:
    TDOMAttr(xml::detail::NodeKey key, TDOMDocument* owner, const std::string* name) noexcept
        : TDOMNode_WithChildren(key, owner, ATTRIBUTE_NODE, name) {}

    // The children's values in order, an entity reference child giving "&name;".
    std::string NodeValue() const override;
    // Sets the specified flag and puts a new text node in the place of the first child.
    void SetNodeValue(std::string_view value) override;
    using TDOMNode::CloneNode;
    TDOMNode* CloneNode(bool deep, TDOMDocument* owner) override;

    const std::string& Name() const noexcept { return NodeName(); }
    std::string Value() const { return NodeValue(); }
    void SetValue(std::string_view value) { SetNodeValue(value); }
    bool Specified() const noexcept;
    // The map that holds the attribute, as recorded by SetNamedItem; none before.
    TDOMNamedNodeMap* OwnerMap() const noexcept { return map_; }

private:
    friend struct xml::detail::NodeAccess;
    friend class TDOMNamedNodeMap;
    TDOMNamedNodeMap* map_ = nullptr;
};

class TDOMElement : public TDOMNode_WithChildren {
public:
    TDOMElement(xml::detail::NodeKey key, TDOMDocument* owner, const std::string* name) noexcept
        : TDOMNode_WithChildren(key, owner, ELEMENT_NODE, name), attributes_(owner) {}
    ~TDOMElement() override;

    TDOMNamedNodeMap* Attributes() const override;
    using TDOMNode::CloneNode;
    TDOMNode* CloneNode(bool deep, TDOMDocument* owner) override;

    const std::string& TagName() const noexcept { return NodeName(); }
    // The value of the first attribute of that name; empty when there is none.
    std::string GetAttribute(std::string_view name) const;
    TDOMAttr* GetAttributeNode(std::string_view name) const;
    // Rewrites the attribute of that name in its place, or appends a new one.
    void SetAttribute(std::string_view name, std::string_view value);

private:
    friend struct xml::detail::NodeAccess;
    // The map, with the packed attributes made into nodes first.
    TDOMNamedNodeMap& Map() const;

    mutable TDOMNamedNodeMap attributes_;
    mutable xml::detail::PackedAttribute* packed_ = nullptr;
    mutable std::uint32_t packed_count_ = 0;
    // With packed attributes: their text in the kept input, when it is exactly the writer's.
    mutable std::uint32_t written_size_ = 0;
    mutable const char* written_ = nullptr;
};

class TDOMEntityReference : public TDOMNode_WithChildren {
public:
    TDOMEntityReference(xml::detail::NodeKey key, TDOMDocument* owner,
                        const std::string* name) noexcept
        : TDOMNode_WithChildren(key, owner, ENTITY_REFERENCE_NODE, name) {}
};

class TDOMEntity : public TDOMNode_WithChildren {
public:
    TDOMEntity(xml::detail::NodeKey key, TDOMDocument* owner, const std::string* name) noexcept
        : TDOMNode_WithChildren(key, owner, ENTITY_NODE, name) {}
    ~TDOMEntity() override;

    std::string_view PublicID() const noexcept { return public_id_.View(); }
    std::string_view SystemID() const noexcept { return system_id_.View(); }
    std::string_view NotationName() const noexcept { return notation_name_.View(); }
    void SetPublicID(std::string_view id);
    void SetSystemID(std::string_view id);
    void SetNotationName(std::string_view name);

private:
    xml::detail::Value public_id_;
    xml::detail::Value system_id_;
    xml::detail::Value notation_name_;
};

class TDOMDocumentType : public TDOMNode {
public:
    TDOMDocumentType(xml::detail::NodeKey key, TDOMDocument* owner,
                     const std::string* name) noexcept;

    using TDOMNode::CloneNode;
    TDOMNode* CloneNode(bool deep, TDOMDocument* owner) override;

    const std::string& Name() const noexcept { return NodeName(); }
    // None until set.
    TDOMNamedNodeMap* Entities() const noexcept { return has_entities_ ? &entities_ : nullptr; }
    TDOMNamedNodeMap* Notations() const noexcept { return has_notations_ ? &notations_ : nullptr; }
    // Sets a new, empty map in place of the old one (whose items are not destroyed).
    TDOMNamedNodeMap* NewEntities();
    TDOMNamedNodeMap* NewNotations();

private:
    mutable TDOMNamedNodeMap entities_;
    mutable TDOMNamedNodeMap notations_;
    bool has_entities_ = false;
    bool has_notations_ = false;
};

class TDOMDocument : public TDOMNode_WithChildren {
public:
    TDOMDocument();
    ~TDOMDocument() override;

    virtual TDOMElement* CreateElement(std::string_view tagName);
    virtual TDOMCDATASection* CreateCDATASection(std::string_view data);
    virtual TDOMProcessingInstruction* CreateProcessingInstruction(std::string_view target,
                                                                   std::string_view data);
    virtual TDOMAttr* CreateAttribute(std::string_view name);
    virtual TDOMEntityReference* CreateEntityReference(std::string_view name);
    TDOMText* CreateTextNode(std::string_view data);
    TDOMComment* CreateComment(std::string_view data);
    TDOMEntity* CreateEntity(std::string_view name);

    // The first child that is an element; none if there is none.
    TDOMElement* DocumentElement() const noexcept;
    TDOMDocumentType* DocType() const noexcept { return doctype_; }
    void SetDocType(TDOMDocumentType* doctype) noexcept { doctype_ = doctype; }
    // The DOM's implementation object; this system never sets one.
    void* Implementation() const noexcept { return nullptr; }

    // Makes a node of class T (a node class or a subclass of one) in this document's arena:
    // T(key, this, args...).
    template <class T, class... Args>
    T* NewNode(Args&&... args);

    // Destroys a child of the document element with its subtree, as deleting it would, and
    // gives the memory it took back at once: its nodes' and values' share of the document's
    // memory, and, in a document from the reader, the part of the kept input that held it,
    // wiped. For a reader of a large document that is done with its parts one by one; freed
    // memory is not reused by the document from then on.
    void Discard(TDOMNode* child);
    // The size of the reader's input the document keeps (0 when it keeps none).
    std::size_t KeptInputSize() const noexcept { return input_.Size(); }

private:
    friend struct xml::detail::NodeAccess;
    // Where the reader found a child of the document element in the kept input.
    struct Span {
        const TDOMNode* node;
        const char* begin;
        const char* end;
    };
    xml::detail::Arena nodes_{8, false};
    xml::detail::Arena values_{16, true, xml::detail::kValueReadSlack};
    xml::detail::NameTable names_;
    // The reader's input, when values are views into it; wiped with the document.
    xml::detail::WipedBuffer input_;
    std::vector<Span> spans_;
    std::size_t next_span_ = 0; // where Discard looks first: parts go in their order
    bool discarding_ = false;
    TDOMDocumentType* doctype_ = nullptr;
    std::size_t live_nodes_ = 0;
    // Off while the reader parses: it counts lines in the input for its messages.
    bool wipe_views_ = true;
};

class TXMLDocument : public TDOMDocument {
public:
    TXMLDocument() = default;

    TDOMCDATASection* CreateCDATASection(std::string_view data) override;
    TDOMProcessingInstruction* CreateProcessingInstruction(std::string_view target,
                                                           std::string_view data) override;
    TDOMEntityReference* CreateEntityReference(std::string_view name) override;

    const std::string& XMLVersion() const noexcept { return version_; }
    void SetXMLVersion(std::string_view version) { version_ = version; }
    const std::string& Encoding() const noexcept { return encoding_; }
    void SetEncoding(std::string_view encoding) { encoding_ = encoding; }

private:
    std::string version_;
    std::string encoding_;
};

class TRefClass {
public:
    TRefClass() = default;
    TRefClass(const TRefClass&) = delete;
    TRefClass& operator=(const TRefClass&) = delete;

    std::int32_t AddRef() noexcept { return ++count_; }
    // Destroys the object when the count drops to zero or below.
    std::int32_t Release() noexcept;

protected:
    virtual ~TRefClass() = default;

private:
    std::int32_t count_ = 1;
};

// The children of a node, all of them or those of one name.
class TDOMNodeList : public TRefClass {
public:
    TDOMNodeList(TDOMNode* node, std::string_view filter);

    TDOMNode* Node() const noexcept { return node_; }
    const std::string& Filter() const noexcept { return filter_; }
    bool UseFilter() const noexcept { return use_filter_; }
    std::uint32_t Length() const;
    TDOMNode* Item(std::uint32_t index) const;

private:
    bool Matches(const TDOMNode* child) const {
        return !use_filter_ || child->NodeName() == filter_;
    }

    TDOMNode* node_;
    std::string filter_;
    bool use_filter_;
};

namespace xml::detail {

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
        return *doc->names_.Text(id);
    }
    static NameTable::Name InternName(TDOMDocument* doc, std::string_view name) {
        return doc->names_.InternName(name);
    }
    static std::size_t LongestName(const TDOMDocument* doc) noexcept {
        return doc->names_.Longest();
    }
    static bool FindName(const TDOMDocument* doc, std::string_view name, std::uint32_t& id) {
        return doc->names_.Find(name, id);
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
        return doc->names_.Intern(name);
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
        doc->input_ = std::move(input);
    }
    static bool OwnsInput(const TDOMDocument* doc, const char* text) noexcept {
        return doc->input_.Data() == text && text != nullptr;
    }
    static void WipeViews(TDOMDocument* doc, bool on) noexcept { doc->wipe_views_ = on; }
    // The reader: a child of the document element lay in the kept input from begin to end.
    static void NoteSpan(TDOMDocument* doc, const TDOMNode* node, const char* begin,
                         const char* end) {
        doc->spans_.push_back({node, begin, end});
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
    static void FreePacked(TDOMDocument* doc, PackedAttribute* attrs, std::uint32_t count) noexcept;
    static void ClearMap(TDOMNamedNodeMap& m) noexcept { m.count_ = 0; }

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
            v.data = static_cast<char*>(doc->values_.Allocate(capacity, 1));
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
    static std::size_t LiveNodes(const TDOMDocument* doc) noexcept { return doc->live_nodes_; }
};

} // namespace xml::detail

template <class T, class... Args>
T* TDOMDocument::NewNode(Args&&... args) {
    static_assert(sizeof(T) < 65536 && alignof(T) <= 16);
    void* place = nodes_.Allocate(sizeof(T), alignof(T));
    T* node;
    try {
        node = ::new (place) T(xml::detail::NodeKey(), this, std::forward<Args>(args)...);
    } catch (...) {
        nodes_.Free(place, sizeof(T));
        throw;
    }
    node->size_ = std::uint16_t(sizeof(T));
    ++live_nodes_;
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
    auto* data = static_cast<char*>(owner->values_.Allocate(text.size(), 1));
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
