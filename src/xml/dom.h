#pragma once

#include "base/exception.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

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

// The engine's own (xml/detail/): what the reader and writer use to reach nodes, the packed
// form of attributes the reader leaves, and the memory of a document.
struct NodeAccess;
struct PackedAttribute;
struct DocumentMemory;

// Only a document makes nodes, so that each lands in its arena.
class NodeKey {
    NodeKey() = default;
    friend class ::TDOMDocument;
};

// A byte string kept in the owning document's value arena, or, with no capacity, a view into
// the reader's input that the document keeps (see TDOMDocument).
struct Value {
    char* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    std::string_view View() const noexcept { return {data, size}; }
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

    // For readers and writers of many elements with the same few attributes (TDOMDocument's
    // NameId): attributes by their names' ids, never made into attribute nodes on the way.
    struct AttributeText {
        std::uint32_t name; // TDOMDocument::kNoNameId for a name the document does not know
        std::string_view value;
        // Set instead of `value` when the value is in more than one piece (it holds entity
        // references): its NodeValue() is the value.
        const TDOMAttr* pieces;
    };
    // The attributes from position `first` on, as many as `capacity` takes; returns how many
    // the element has. The views hold while the element's attributes are unchanged.
    std::uint32_t AttributeTexts(std::uint32_t first, AttributeText* out,
                                 std::uint32_t capacity) const;
    // Gives an element without attributes these, in order, as the reader would: names[i]
    // (ids from NameId, each once) with a copy of values[i]. An id the document never gave
    // raises EDOMIndexSize.
    void SetAttributeTexts(const std::uint32_t* names, const std::string_view* values,
                           std::uint32_t count);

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

    // Destroys a child of the document element with its subtree, as deleting it would, and
    // gives the memory it took back at once: its nodes' and values' share of the document's
    // memory, and, in a document from the reader, the part of the kept input that held it,
    // wiped. For a reader of a large document that is done with its parts one by one; freed
    // memory is not reused by the document from then on.
    void Discard(TDOMNode* child);
    // The size of the reader's input the document keeps (0 when it keeps none).
    std::size_t KeptInputSize() const noexcept;

    // Every name of the document's nodes has a number, its id. The id of a name, which the
    // document learns if it is new; the id of a name it knows, or kNoNameId, which no name has.
    std::uint32_t NameId(std::string_view name);
    std::uint32_t FindNameId(std::string_view name) const noexcept;
    static constexpr std::uint32_t kNoNameId = 0xFFFFFFFFu;

private:
    friend struct xml::detail::NodeAccess;
    // Makes a node of class T (a node class or a subclass of one) in this document's arena:
    // T(key, this, args...).
    template <class T, class... Args>
    T* NewNode(Args&&... args);

    // The arenas, the name table, the reader's input and what Discard needs to know of it.
    xml::detail::DocumentMemory* memory_;
    TDOMDocumentType* doctype_ = nullptr;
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
