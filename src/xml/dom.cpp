/*
 * Implements the nodes of an XML document tree: their values, links, attributes, cloning and
 * destruction. Nodes and values come from two arenas in the owning document's memory and names
 * from its name table, so a node can only be used within the document that made it. An element
 * holds its attributes either as a packed array or as a map of attribute nodes; a non-null packed
 * array is the valid form, and asking for the map converts it once and for good. Deleting or
 * removing a node ends in one iterative routine that takes down the whole subtree, while
 * destroying the document just drops the arenas.
 */
#include "xml/dom.h"

#include "base/wipe.h"
#include "xml/detail/access.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <limits>
#include <stdexcept>
#include <typeinfo>

using xml::detail::NodeAccess;
using xml::detail::PackedAttribute;

namespace {

// Static because the document's base class keeps a pointer to the name and is constructed before
// the document has a name table to intern it in.
const std::string& DocumentName() {
    static const std::string name("#document");
    return name;
}

// The typeid of the dereferenced node gives its most derived class. When demangling fails the
// mangled name is used instead; the buffer comes from malloc, hence free, which accepts null.
std::string ClassNameOf(const TDOMNode* node) {
    const char* mangled = typeid(*node).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain != nullptr ? plain : mangled;
    std::free(plain);
    return name;
}

bool SameName(const std::string& a, std::string_view b) noexcept {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), b.size()) == 0;
}

bool SameName(const TDOMNode* node, std::string_view name) noexcept {
    return SameName(node->NodeName(), name);
}

// Copies the subtree below `source` under `copy`, one shallow clone per node, without
// recursion: trees read from files may be arbitrarily deep.
void CloneChildren(const TDOMNode* source, TDOMNode* copy, TDOMDocument* owner) {
    // `parent` is kept as the copy of the parent of `s`, so the two move down and up together. For
    // a source with children a and d, where a holds b, the order is: clone a, go down, clone b,
    // climb back to a, step to d, clone d, climb to the source and stop.
    TDOMNode* s = NodeAccess::First(source);
    TDOMNode* parent = copy;
    while (s != nullptr) {
        TDOMNode* c = s->CloneNode(false, owner);
        // Linked at once, so that a later failure leaves each finished clone below `copy`, where
        // the caller's Destroy reaches it.
        NodeAccess::LinkLast(parent, c);
        if (NodeAccess::First(s) != nullptr) {
            parent = c;
            s = NodeAccess::First(s);
            continue;
        }
        // Climbs to the nearest node that still has a sibling to visit. The test against `source`
        // comes first, so that the source's own siblings are not looked at.
        while (s != source && s->NextSibling() == nullptr) {
            s = s->ParentNode();
            parent = parent->ParentNode();
        }
        if (s == source) {
            break;
        }
        s = s->NextSibling();
    }
}

// Walks up from `node`, so the cost is its depth. The insert methods pass themselves as `node` and
// the child to be inserted as `candidate`: a match means that the link would close a cycle.
bool IsAncestorOrSelf(const TDOMNode* node, const TDOMNode* candidate) noexcept {
    for (const TDOMNode* n = node; n != nullptr; n = n->ParentNode()) {
        if (n == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

EDOMError::EDOMError(std::int32_t code, std::string_view className, std::string_view situation)
    : Exception(std::string(className) + " in " + std::string(situation)), code_(code) {}

// ---- values

namespace xml::detail {

namespace {

// Sizes and capacities of values are held in 32 bits; a longer text is refused here rather than
// cut by the cast.
std::uint32_t CheckedSize(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        NodeAccess::TooLong();
    }
    return std::uint32_t(size);
}

// At least doubles, so that repeated appends cost linear time overall, then rounds up to a
// multiple of 16: old 20 and needed 25 give 40, then 48. Near the top the result is held at the
// 32-bit maximum, which is still no less than `needed`.
std::uint32_t GrownCapacity(std::uint32_t old, std::uint32_t needed) {
    std::size_t cap = std::max<std::size_t>(needed, std::size_t(old) * 2);
    cap = (cap + 15) & ~std::size_t(15);
    return CheckedSize(std::min<std::size_t>(cap, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

void NodeAccess::TooLong() {
    throw std::length_error("XML node value too long");
}

// A value with a capacity owns a block in the values arena; one with a size but no capacity is a
// view into the kept input and is not written through here. A text that fits the owned block is
// copied in place, with memmove because it may be a part of the same value.
void NodeAccess::Assign(TDOMDocument* owner, Value& v, std::string_view text) {
    const std::uint32_t size = CheckedSize(text.size());
    if (size <= v.capacity) {
        if (size != 0) {
            std::memmove(v.data, text.data(), size);
        }
        v.size = size;
        return;
    }
    if (size == 0) {
        Release(owner, v); // a view
        return;
    }
    // The first value of a node is kept at its exact size: most are never changed.
    const std::uint32_t cap = v.capacity == 0 ? size : GrownCapacity(0, size);
    // Allocated before the value is touched, so that a failure here leaves it as it was.
    auto* data = static_cast<char*>(owner->memory_->values.Allocate(cap, 1));
    std::memcpy(data, text.data(), size);
    // Only after the copy: `text` may point into the old bytes, which Release can wipe or hand
    // back for reuse.
    Release(owner, v);
    v.data = data;
    v.size = size;
    v.capacity = cap;
}

// The offset must not be greater than the value's size; InsertData checks that for callers from
// outside. An insertion into a view moves the value to a block of its own, since a view has no
// capacity to grow in.
void NodeAccess::Insert(TDOMDocument* owner, Value& v, std::size_t offset, std::string_view text) {
    if (text.empty()) {
        return;
    }
    // Added as std::size_t, so that the sum is checked before it is narrowed to 32 bits.
    const std::uint32_t size = CheckedSize(std::size_t(v.size) + text.size());
    // Text taken from the value's own block would be shifted by the move of the tail before it
    // could be copied, so that case builds a new block even when there is room.
    const bool aliased =
        v.data != nullptr && text.data() >= v.data && text.data() < v.data + v.capacity;
    if (size <= v.capacity && !aliased) {
        // Opens the gap from the tail's side: inserting "cd" at offset 2 of "abef" moves "ef" from
        // 2 to 4 and then writes "cd" at 2. The tail's old and new places may overlap, hence
        // memmove.
        std::memmove(v.data + offset + text.size(), v.data + offset, v.size - offset);
        std::memcpy(v.data + offset, text.data(), text.size());
        v.size = size;
        return;
    }
    const std::uint32_t cap = GrownCapacity(v.capacity, size);
    auto* data = static_cast<char*>(owner->memory_->values.Allocate(cap, 1));
    if (offset != 0) {
        std::memcpy(data, v.data, offset);
    }
    std::memcpy(data + offset, text.data(), text.size());
    if (v.size > offset) {
        std::memcpy(data + offset + text.size(), v.data + offset, v.size - offset);
    }
    // The old block goes last, since both the kept parts and an aliased `text` were read from it.
    Release(owner, v);
    v.data = data;
    v.size = size;
    v.capacity = cap;
}

void NodeAccess::Release(TDOMDocument* owner, Value& v) noexcept {
    if (v.capacity != 0) {
        // Freed by capacity, not size, because the arena needs the size that the block was
        // allocated with.
        owner->memory_->values.Free(v.data, v.capacity);
    } else if (v.size != 0 && owner->memory_->wipe_views) {
        // A view: its bytes in the kept input are wiped like a freed value.
        SecureWipe(v.data, v.size);
    }
    // An emptied value makes a second Release do nothing.
    v = Value();
}

// ---- packed attributes

void NodeAccess::SetPacked(TDOMElement* e, const PackedAttribute* attrs, std::uint32_t count) {
    // With no attributes the array stays null, since a non-null `packed_` is what tells the other
    // methods that the packed form is in use.
    if (count == 0) {
        return;
    }
    auto* packed = static_cast<PackedAttribute*>(e->owner_->memory_->nodes.Allocate(
        count * sizeof(PackedAttribute), alignof(PackedAttribute)));
    std::memcpy(static_cast<void*>(packed), attrs, count * sizeof(PackedAttribute));
    e->packed_ = packed;
    e->packed_count_ = count;
}

// Takes over the value: afterwards the packed attribute is responsible for an owned block. A view
// passes through unchanged and without the owned flag.
PackedAttribute NodeAccess::Pack(TDOMDocument* doc, std::uint32_t name, Value value) {
    PackedAttribute packed;
    packed.name = name;
    // An owned block with no text is given back now. A packed attribute has no capacity field, so
    // with size 0 it could not be freed later, and Shrink does not take a size of zero.
    if (value.capacity != 0 && value.size == 0) {
        Release(doc, value);
    } else if (value.capacity != 0) {
        // Owned values are kept at their size, which is all a packed attribute records.
        value.data =
            static_cast<char*>(doc->memory_->values.Shrink(value.data, value.capacity, value.size));
        // The flag shares the field with the name id, which is why the id is read through NameId()
        // and not from the field itself.
        packed.name |= PackedAttribute::kOwned;
    }
    packed.data = value.data;
    packed.size = value.size;
    return packed;
}

// The attribute's value becomes its single text child, which takes over the bytes without copying
// them. An empty value gives an attribute with no child.
TDOMAttr* NodeAccess::MakeAttribute(TDOMDocument* doc, const std::string* name, Value value) {
    TDOMAttr* attr = NodeAccess::New<TDOMAttr>(doc, name);
    if (value.size != 0) {
        TDOMText* text;
        try {
            text = NodeAccess::New<TDOMText>(doc);
        } catch (...) {
            // The value has not been handed to a node yet, so it still belongs to the caller when
            // the exception leaves.
            Destroy(attr);
            throw;
        }
        text->value_ = value;
        LinkLast(attr, text);
    }
    return attr;
}

// Turns the packed attributes into attribute nodes in the same order. All allocations come first
// and the element is changed only when nothing can throw any more, so a failure leaves it packed
// as before.
void NodeAccess::Unpack(const TDOMElement* e) {
    PackedAttribute* packed = e->packed_;
    const std::uint32_t count = e->packed_count_;
    TDOMDocument* doc = e->owner_;
    TDOMNode** items = AllocateItems(doc, count);
    std::uint32_t made = 0;
    try {
        for (; made < count; ++made) {
            items[made] = MakeAttribute(doc, doc->memory_->names.Text(packed[made].NameId()),
                                        packed[made].ToValue());
        }
    } catch (...) {
        // The values still belong to the packed attributes.
        for (std::uint32_t i = 0; i < made; ++i) {
            // Detached before the node is destroyed; otherwise its destructor would release bytes
            // that the packed array goes on using.
            if (TDOMNode* text = First(items[i])) {
                text->value_ = Value();
            }
            Destroy(items[i]);
        }
        FreeItems(doc, items, count);
        throw;
    }
    TDOMNamedNodeMap& map = e->attributes_;
    for (std::uint32_t i = 0; i < count; ++i) {
        static_cast<TDOMAttr*>(items[i])->map_ = &map;
    }
    map.items_ = items;
    // The array is exactly full, so the next Add to the map allocates a larger one.
    map.count_ = map.capacity_ = count;
    // Frees the array alone: its values now belong to the text nodes.
    FreePacked(doc, packed, count);
    e->written_ = nullptr;
    e->written_size_ = 0;
    // From here on Map and the destructor go by the attribute map and no longer look for packed
    // values.
    e->packed_ = nullptr;
    e->packed_count_ = 0;
}

// ---- links

void NodeAccess::LinkBefore(TDOMNode* parent, TDOMNode* child, TDOMNode* reference) noexcept {
    auto* p = static_cast<TDOMNode_WithChildren*>(parent);
    child->parent_ = parent;
    child->next_ = reference;
    child->previous_ = reference->previous_;
    if (reference->previous_ != nullptr) {
        reference->previous_->next_ = child;
    } else {
        p->first_ = child;
    }
    reference->previous_ = child;
}

// Needs a child that has a parent. It only takes the node out of the list; the node keeps its
// memory and subtree, and its cleared links let it be linked again elsewhere.
void NodeAccess::Unlink(TDOMNode* child) noexcept {
    auto* p = static_cast<TDOMNode_WithChildren*>(child->parent_);
    if (child->previous_ != nullptr) {
        child->previous_->next_ = child->next_;
    } else {
        p->first_ = child->next_;
    }
    if (child->next_ != nullptr) {
        child->next_->previous_ = child->previous_;
    } else {
        p->last_ = child->previous_;
    }
    child->parent_ = child->previous_ = child->next_ = nullptr;
}

// The lists are arrays of node pointers, so their sizes are counts of sizeof(TDOMNode*); the
// NOLINTs keep clang-tidy from taking that for a pointer given where its object was meant.
TDOMNode** NodeAccess::AllocateItems(TDOMDocument* doc, std::uint32_t count) {
    return static_cast<TDOMNode**>(doc->memory_->nodes.Allocate(
        count * sizeof(TDOMNode*), // NOLINT(bugprone-sizeof-expression)
        alignof(TDOMNode*)));
}

// The count must be the one passed to AllocateItems, so maps pass their capacity rather than their
// number of items.
void NodeAccess::FreeItems(TDOMDocument* doc, TDOMNode** items, std::uint32_t count) noexcept {
    doc->memory_->nodes.Free(items,
                             count * sizeof(TDOMNode*)); // NOLINT(bugprone-sizeof-expression)
}

void NodeAccess::FreePacked(TDOMDocument* doc, PackedAttribute* attrs,
                            std::uint32_t count) noexcept {
    doc->memory_->nodes.Free(attrs, count * sizeof(PackedAttribute));
}

// Hands a ready set of attribute nodes to an element that has none yet: an earlier array would be
// overwritten, not freed, and names are not compared. The array is allocated first, so a failure
// leaves the nodes without a map.
void NodeAccess::AssignAttributes(TDOMElement* e, TDOMNode* const* attrs, std::uint32_t count) {
    TDOMNamedNodeMap& map = e->attributes_;
    if (count == 0) {
        return;
    }
    TDOMNode** items = AllocateItems(e->owner_, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        items[i] = attrs[i];
        static_cast<TDOMAttr*>(attrs[i])->map_ = &map;
    }
    map.items_ = items;
    map.count_ = map.capacity_ = count;
}

// Destroys a node with its attributes and everything below it, without recursion and without
// allocating, so that depth does not matter and the method can be noexcept.
void NodeAccess::Destroy(TDOMNode* node) noexcept {
    if (node->parent_ != nullptr) {
        Unlink(node);
    }
    TDOMDocument* doc = node->owner_;
    // Nodes still to destroy are chained through their sibling links, which are free to reuse
    // once a node is on its way out.
    TDOMNode* pending = node;
    node->next_ = nullptr;
    while (pending != nullptr) {
        TDOMNode* n = pending;
        pending = n->next_;
        if (HasChildList(n)) {
            auto* w = static_cast<TDOMNode_WithChildren*>(n);
            if (w->first_ != nullptr) {
                // Puts the whole child list in front of the chain in one step: children a and b
                // with x pending become a, b, x.
                w->last_->next_ = pending;
                pending = w->first_;
            }
        }
        if (n->type_ == ELEMENT_NODE) {
            const TDOMNamedNodeMap& map = static_cast<TDOMElement*>(n)->attributes_;
            for (std::uint32_t i = 0; i < map.count_; ++i) {
                // Attributes are not in a sibling list, so each is pushed singly; its own children
                // are found when its turn comes. This must precede the element's destructor, which
                // frees the map's array.
                map.items_[i]->next_ = pending;
                pending = map.items_[i];
            }
        } else if (n->type_ == DOCUMENT_TYPE_NODE && doc->doctype_ == n) {
            doc->doctype_ = nullptr;
        }
        // Read before the destructor runs, as the node's fields may not be used after it.
        const std::size_t size = n->size_;
        n->~TDOMNode();
        doc->memory_->nodes.Free(n, size);
        --doc->memory_->live_nodes;
    }
}

} // namespace xml::detail

// ---- TDOMNamedNodeMap

TDOMNamedNodeMap::~TDOMNamedNodeMap() {
    // Frees only the array of pointers; the nodes themselves are destroyed by NodeAccess::Destroy.
    if (items_ != nullptr) {
        NodeAccess::FreeItems(owner_, items_, capacity_);
    }
}

void TDOMNamedNodeMap::SetItem(std::uint32_t index, TDOMNode* node) {
    if (index >= count_) {
        throw std::out_of_range("TDOMNamedNodeMap::SetItem: index out of range");
    }
    items_[index] = node;
}

// Appends without looking for an equal name. Capacity goes 4, 8, 16 from empty, or doubles from
// the exact count an unpacked map starts with. The new array is allocated before the old one is
// freed, so a failure leaves the map intact.
void TDOMNamedNodeMap::Add(TDOMNode* node) {
    if (count_ == capacity_) {
        const std::uint32_t cap = capacity_ == 0 ? 4 : capacity_ * 2;
        TDOMNode** items = NodeAccess::AllocateItems(owner_, cap);
        if (count_ != 0) {
            std::memcpy(items, items_,
                        count_ * sizeof(TDOMNode*)); // NOLINT(bugprone-sizeof-expression)
        }
        if (items_ != nullptr) {
            NodeAccess::FreeItems(owner_, items_, capacity_);
        }
        items_ = items;
        capacity_ = cap;
    }
    items_[count_++] = node;
}

// A node of the same name is replaced at its position and returned; it is not destroyed, so the
// caller has to deal with it. Null means that the node was appended.
TDOMNode* TDOMNamedNodeMap::SetNamedItem(TDOMNode* node) {
    // A node lives in its document's arena and would be left dangling here when that document went
    // first.
    if (node->OwnerDocument() != owner_) {
        throw EDOMWrongDocument("NamedNodeMap.SetNamedItem");
    }
    if (node->NodeType() == ATTRIBUTE_NODE) {
        auto* attr = static_cast<TDOMAttr*>(node);
        if (attr->map_ != nullptr) {
            throw EDOMInUseAttribute("NamedNodeMap.SetNamedItem");
        }
        attr->map_ = this;
    }
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (SameName(items_[i], node->NodeName())) {
            TDOMNode* replaced = items_[i];
            items_[i] = node;
            return replaced;
        }
    }
    Add(node);
    return nullptr;
}

TDOMNode* TDOMNamedNodeMap::GetNamedItem(std::string_view name) const noexcept {
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (SameName(items_[i], name)) {
            return items_[i];
        }
    }
    return nullptr;
}

// ---- TDOMNode

TDOMNode::~TDOMNode() {
    // A document's own value lives in its arena, which is gone by now.
    if (size_ != 0) {
        NodeAccess::Release(owner_, value_);
    }
}

// As a destroying delete this runs instead of the usual destructor call, so a plain `delete` works
// on either kind of node. A size of 0 marks a document, which is on the heap; other nodes are
// unlinked and returned to the arena with their subtree.
void TDOMNode::operator delete(TDOMNode* node, std::destroying_delete_t) noexcept {
    if (node->size_ == 0) {
        node->~TDOMNode();
        ::operator delete(node);
        return;
    }
    NodeAccess::Destroy(node);
}

std::string TDOMNode::NodeValue() const {
    return std::string(value_.View());
}

void TDOMNode::SetNodeValue(std::string_view value) {
    NodeAccess::Assign(owner_, value_, value);
}

// The defaults here and below are those of a node that cannot have children; TDOMNode_WithChildren
// overrides them.
TDOMNode* TDOMNode::FirstChild() const {
    return nullptr;
}

TDOMNode* TDOMNode::LastChild() const {
    return nullptr;
}

TDOMNamedNodeMap* TDOMNode::Attributes() const {
    return nullptr;
}

// Each call makes a new list, which belongs to the caller. The "*" turns name filtering off.
TDOMNodeList* TDOMNode::ChildNodes() {
    return new TDOMNodeList(this, "*");
}

TDOMNode* TDOMNode::InsertBefore(TDOMNode*, TDOMNode*) {
    throw EDOMHierarchyRequest("Node.InsertBefore");
}

TDOMNode* TDOMNode::ReplaceChild(TDOMNode*, TDOMNode*) {
    throw EDOMHierarchyRequest("Node.ReplaceChild");
}

void TDOMNode::RemoveChild(TDOMNode*) {
    throw EDOMHierarchyRequest("Node.RemoveChild");
}

TDOMNode* TDOMNode::AppendChild(TDOMNode*) {
    throw EDOMHierarchyRequest("Node.AppendChild");
}

bool TDOMNode::HasChildNodes() const {
    return false;
}

TDOMNode* TDOMNode::CloneNode(bool deep) {
    return CloneNode(deep, owner_);
}

// Reached by node classes without a clone of their own; the message names the actual class.
TDOMNode* TDOMNode::CloneNode(bool, TDOMDocument*) {
    throw EDOMNotSupported("CloneNode not implemented for " + ClassNameOf(this));
}

// Looks at direct children only and returns the first match.
TDOMNode* TDOMNode::FindChildByName(std::string_view name) const {
    for (TDOMNode* child = FirstChild(); child != nullptr; child = child->next_) {
        if (SameName(child, name)) {
            return child;
        }
    }
    return nullptr;
}

// ---- TDOMNode_WithChildren

TDOMNode* TDOMNode_WithChildren::FirstChild() const {
    return first_;
}

TDOMNode* TDOMNode_WithChildren::LastChild() const {
    return last_;
}

bool TDOMNode_WithChildren::HasChildNodes() const {
    return first_ != nullptr;
}

// Takes the child from wherever it is now linked in the same document. Appending an ancestor of
// this node, or the node itself, is refused.
TDOMNode* TDOMNode_WithChildren::AppendChild(TDOMNode* newChild) {
    if (newChild->OwnerDocument() != OwnerDocument()) {
        throw EDOMWrongDocument("NodeWC.AppendChild");
    }
    if (IsAncestorOrSelf(this, newChild)) {
        throw EDOMHierarchyRequest("NodeWC.AppendChild (cycle in tree)");
    }
    // Checked before anything moves, so that a failing call leaves the tree as it was.
    if (newChild->NodeType() == DOCUMENT_FRAGMENT_NODE) {
        throw EDOMNotSupported("NodeWC.AppendChild for DocumentFragments");
    }
    // A child of this node moves to the end; a child of another node is taken from there
    // rather than left in two child lists.
    if (newChild->ParentNode() != nullptr) {
        NodeAccess::Unlink(newChild);
    }
    NodeAccess::LinkLast(this, newChild);
    return newChild;
}

TDOMNode* TDOMNode_WithChildren::InsertBefore(TDOMNode* newChild, TDOMNode* refChild) {
    if (refChild == nullptr) {
        return AppendChild(newChild);
    }
    if (newChild->OwnerDocument() != OwnerDocument()) {
        throw EDOMWrongDocument("NodeWC.InsertBefore");
    }
    if (refChild->ParentNode() != this) {
        throw EDOMHierarchyRequest("NodeWC.InsertBefore");
    }
    if (newChild->NodeType() == DOCUMENT_FRAGMENT_NODE) {
        throw EDOMNotSupported("NodeWC.InsertBefore for DocumentFragment");
    }
    // An ancestor linked below its descendant would close a loop in the tree.
    if (IsAncestorOrSelf(this, newChild)) {
        throw EDOMHierarchyRequest("NodeWC.InsertBefore (cycle in tree)");
    }
    // Going on would unlink the reference and then link the child before itself.
    if (newChild == refChild) {
        return newChild;
    }
    if (newChild->ParentNode() != nullptr) {
        NodeAccess::Unlink(newChild);
    }
    NodeAccess::LinkBefore(this, newChild, refChild);
    return newChild;
}

// The insertion comes first, so a call that it refuses leaves `oldChild` in place. It also takes
// `newChild` out of its old position, so a node from below `oldChild` survives the removal. With a
// null `oldChild` this is an append.
TDOMNode* TDOMNode_WithChildren::ReplaceChild(TDOMNode* newChild, TDOMNode* oldChild) {
    InsertBefore(newChild, oldChild);
    // Replacing a child by itself keeps it.
    if (oldChild != nullptr && oldChild != newChild) {
        RemoveChild(oldChild);
    }
    return newChild;
}

// Destroys the child and its subtree instead of handing it back: pointers to any of these nodes
// are invalid afterwards.
void TDOMNode_WithChildren::RemoveChild(TDOMNode* oldChild) {
    if (oldChild->ParentNode() != this) {
        throw EDOMHierarchyRequest("NodeWC.RemoveChild");
    }
    NodeAccess::Destroy(oldChild);
}

// ---- character data

std::size_t TDOMCharacterData::Length() const noexcept {
    return NodeAccess::ValueOf(this).size();
}

void TDOMCharacterData::AppendData(std::string_view text) {
    NodeAccess::AppendValue(this, text);
}

void TDOMCharacterData::InsertData(std::int64_t offset, std::string_view text) {
    // The length itself is a valid offset and appends: "abc" takes 0 to 3. The sign is tested
    // first because a negative offset would turn into a huge unsigned one.
    if (offset < 0 || std::uint64_t(offset) > Length()) {
        throw EDOMIndexSize("CharacterData.InsertData");
    }
    NodeAccess::InsertValue(this, std::size_t(offset), text);
}

TDOMNode* TDOMText::CloneNode(bool, TDOMDocument* owner) {
    return NodeAccess::NewText(owner, NodeAccess::ValueOf(this));
}

TDOMNode* TDOMCDATASection::CloneNode(bool, TDOMDocument* owner) {
    // Made directly rather than through the owner's CreateCDATASection, which throws for a plain
    // TDOMDocument.
    TDOMCDATASection* copy = NodeAccess::New<TDOMCDATASection>(owner);
    NodeAccess::SetValue(copy, NodeAccess::ValueOf(this));
    return copy;
}

TDOMNode* TDOMComment::CloneNode(bool, TDOMDocument* owner) {
    return owner->CreateComment(NodeAccess::ValueOf(this));
}

// ---- TDOMAttr

std::string TDOMAttr::NodeValue() const {
    // Sized first and built in place: a value that grew by appending would leave partial
    // copies of a secret in the blocks it outgrew.
    std::size_t size = 0;
    for (const TDOMNode* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
        // The 2 is for '&' and ';'. A text "x" followed by a reference to amp counts 1 + 5 and
        // yields "x&amp;". The two loops must agree on this, or the string would grow while it is
        // filled.
        size += child->NodeType() == ENTITY_REFERENCE_NODE ? child->NodeName().size() + 2
                                                           : NodeAccess::ValueOf(child).size();
    }
    std::string value;
    value.reserve(size);
    for (const TDOMNode* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->NodeType() == ENTITY_REFERENCE_NODE) {
            value += '&';
            value += child->NodeName();
            value += ';';
        } else {
            value += NodeAccess::ValueOf(child);
        }
    }
    return value;
}

void TDOMAttr::SetNodeValue(std::string_view value) {
    NodeAccess::MarkSpecified(this);
    // Created before the old child is touched, so that a failure here keeps the old text.
    // ReplaceChild then destroys the child it replaces.
    TDOMText* text = OwnerDocument()->CreateTextNode(value);
    if (FirstChild() != nullptr) {
        ReplaceChild(text, FirstChild());
    } else {
        AppendChild(text);
    }
}

bool TDOMAttr::Specified() const noexcept {
    return NodeAccess::IsSpecified(this);
}

// The name is interned again because the copy may belong to another document with its own table.
// The value is in the children, so a shallow copy has none.
TDOMNode* TDOMAttr::CloneNode(bool deep, TDOMDocument* owner) {
    TDOMAttr* copy = NodeAccess::NewAttribute(owner, NodeAccess::Intern(owner, NodeName()));
    if (Specified()) {
        NodeAccess::MarkSpecified(copy);
    }
    if (deep) {
        try {
            CloneChildren(this, copy, owner);
        } catch (...) {
            // Takes the children copied so far along with the attribute.
            NodeAccess::Destroy(copy);
            throw;
        }
    }
    return copy;
}

// ---- TDOMElement

TDOMElement::~TDOMElement() {
    // Packed values have no nodes that would release them. Attribute nodes in the map are not
    // handled here: Destroy queues them before it runs this destructor.
    for (std::uint32_t i = 0; i < packed_count_; ++i) {
        xml::detail::Value value = packed_[i].ToValue();
        NodeAccess::Release(OwnerDocument(), value);
    }
    if (packed_ != nullptr) {
        NodeAccess::FreePacked(OwnerDocument(), packed_, packed_count_);
    }
}

// Converts packed attributes on first use, even though it is const, and so may allocate and throw.
// Code that reads `attributes_` directly must have called this or have found `packed_` null.
TDOMNamedNodeMap& TDOMElement::Map() const {
    if (packed_ != nullptr) {
        NodeAccess::Unpack(this);
    }
    return attributes_;
}

TDOMNamedNodeMap* TDOMElement::Attributes() const {
    return &Map();
}

TDOMAttr* TDOMElement::GetAttributeNode(std::string_view name) const {
    return static_cast<TDOMAttr*>(Map().GetNamedItem(name));
}

std::string TDOMElement::GetAttribute(std::string_view name) const {
    if (packed_ != nullptr) {
        std::uint32_t id = 0;
        // Answers from the packed form without creating nodes. The lookup does not add the name,
        // and a name unknown to the document's table cannot be on any of its elements. A missing
        // attribute and an empty one both give an empty string.
        if (NodeAccess::FindName(OwnerDocument(), name, id)) {
            for (std::uint32_t i = 0; i < packed_count_; ++i) {
                if (packed_[i].NameId() == id) {
                    return std::string(packed_[i].View());
                }
            }
        }
        return std::string();
    }
    const TDOMAttr* attr = GetAttributeNode(name);
    return attr != nullptr ? attr->NodeValue() : std::string();
}

// Fills `out` with the attributes from `first` on, at most `capacity` of them, but returns the
// total, so a caller can read in portions: with 20 attributes and room for 8, starts of 0, 8 and
// 16 fill 8, 8 and 4 entries. The values are views and copy nothing.
std::uint32_t TDOMElement::AttributeTexts(std::uint32_t first, AttributeText* out,
                                          std::uint32_t capacity) const {
    if (packed_ != nullptr) {
        for (std::uint32_t i = first; i < packed_count_ && i - first < capacity; ++i) {
            out[i - first] = {packed_[i].NameId(), packed_[i].View(), nullptr};
        }
        return packed_count_;
    }
    const TDOMDocument* doc = OwnerDocument();
    for (std::uint32_t i = first; i < attributes_.Length() && i - first < capacity; ++i) {
        const auto* attr = static_cast<const TDOMAttr*>(attributes_.Item(i));
        AttributeText& text = out[i - first];
        text = {doc->FindNameId(attr->NodeName()), {}, nullptr};
        const TDOMNode* piece = NodeAccess::First(attr);
        // Only a single text child can be shown as one view. Otherwise the attribute itself is
        // passed in `pieces` for the caller to put together; with no children both stay empty.
        if (piece != nullptr && piece->NextSibling() == nullptr && piece->NodeType() == TEXT_NODE) {
            text.value = NodeAccess::ValueOf(piece);
        } else if (piece != nullptr) {
            text.pieces = attr;
        }
    }
    return attributes_.Length();
}

// Gives an element without attributes its whole set at once, in packed form. The caller must keep
// the ids distinct, since they are not compared with each other.
void TDOMElement::SetAttributeTexts(const std::uint32_t* names, const std::string_view* values,
                                    std::uint32_t count) {
    if (count == 0) {
        return;
    }
    if (packed_ != nullptr || attributes_.Length() != 0) {
        throw EDOMInUseAttribute("DOMElement.SetAttributeTexts");
    }
    TDOMDocument* doc = OwnerDocument();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Checked for the whole list before anything is allocated: the id later indexes the name
        // table, which does no range check.
        if (names[i] >= NodeAccess::NameCount(doc)) {
            throw EDOMIndexSize("DOMElement.SetAttributeTexts");
        }
    }
    PackedAttribute* packed = NodeAccess::AllocatePacked(doc, count);
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            packed[i] = NodeAccess::Pack(doc, names[i], NodeAccess::CopyOf(doc, values[i]));
        }
    } catch (...) {
        // Values copied so far stay in the document's arena, which wipes them when it goes.
        NodeAccess::FreePacked(doc, packed, count);
        throw;
    }
    // Set last, so that a failure above leaves the element without attributes.
    packed_ = packed;
    packed_count_ = count;
}

void TDOMElement::SetAttribute(std::string_view name, std::string_view value) {
    if (TDOMAttr* attr = GetAttributeNode(name)) {
        attr->SetNodeValue(value);
        return;
    }
    // GetAttributeNode has already unpacked the element through Map, so `attributes_` can be used
    // directly below.
    TDOMAttr* attr = OwnerDocument()->CreateAttribute(name);
    try {
        attr->SetNodeValue(value);
        attributes_.SetNamedItem(attr);
    } catch (...) {
        // The attribute is not in the map when this is reached, so nothing else would free it
        // before the document goes.
        delete attr;
        throw;
    }
}

// Attributes are copied with their values even when `deep` is false; the flag concerns child nodes
// only. Going through Map unpacks the source element as a side effect.
TDOMNode* TDOMElement::CloneNode(bool deep, TDOMDocument* owner) {
    const TDOMNamedNodeMap& attributes = Map();
    TDOMElement* copy = NodeAccess::NewElement(owner, NodeAccess::Intern(owner, NodeName()));
    try {
        for (std::uint32_t i = 0; i < attributes.Length(); ++i) {
            TDOMNode* attr = attributes.Item(i)->CloneNode(true, owner);
            copy->attributes_.SetNamedItem(attr);
        }
        if (deep) {
            CloneChildren(this, copy, owner);
        }
    } catch (...) {
        // Also destroys the attributes and children that were already attached to the copy.
        NodeAccess::Destroy(copy);
        throw;
    }
    return copy;
}

// ---- TDOMEntity

TDOMEntity::~TDOMEntity() {
    // These three values are extra to the node's own, which the base destructor releases.
    NodeAccess::Release(OwnerDocument(), public_id_);
    NodeAccess::Release(OwnerDocument(), system_id_);
    NodeAccess::Release(OwnerDocument(), notation_name_);
}

void TDOMEntity::SetPublicID(std::string_view id) {
    NodeAccess::Assign(OwnerDocument(), public_id_, id);
}

void TDOMEntity::SetSystemID(std::string_view id) {
    NodeAccess::Assign(OwnerDocument(), system_id_, id);
}

void TDOMEntity::SetNotationName(std::string_view name) {
    NodeAccess::Assign(OwnerDocument(), notation_name_, name);
}

// ---- TDOMDocumentType

TDOMDocumentType::TDOMDocumentType(xml::detail::NodeKey key, TDOMDocument* owner,
                                   const std::string* name) noexcept
    : TDOMNode(key, owner, DOCUMENT_TYPE_NODE, name), entities_(owner), notations_(owner) {}

// Copies the name only; the entity and notation maps of the copy start empty.
TDOMNode* TDOMDocumentType::CloneNode(bool, TDOMDocument* owner) {
    return NodeAccess::New<TDOMDocumentType>(owner, NodeAccess::Intern(owner, NodeName()));
}

TDOMNamedNodeMap* TDOMDocumentType::NewEntities() {
    NodeAccess::ClearMap(entities_);
    // The flag records that a map was asked for, which an empty map could not show by itself.
    has_entities_ = true;
    return &entities_;
}

TDOMNamedNodeMap* TDOMDocumentType::NewNotations() {
    NodeAccess::ClearMap(notations_);
    has_notations_ = true;
    return &notations_;
}

// ---- documents

TDOMDocument::TDOMDocument()
    : TDOMNode_WithChildren(xml::detail::NodeKey(), this, DOCUMENT_NODE, &DocumentName()),
      memory_(new xml::detail::DocumentMemory) {}

// The arenas take every node with them; no node needs its destructor run for that.
TDOMDocument::~TDOMDocument() {
    // Every pointer to a node or name of this document is invalid after this, and the base
    // destructors that follow must not use the arenas.
    delete memory_;
}

std::size_t TDOMDocument::KeptInputSize() const noexcept {
    return memory_->input.Size();
}

std::uint32_t TDOMDocument::NameId(std::string_view name) {
    return memory_->names.InternName(name).id;
}

// Unlike NameId this does not add an unknown name, so it can serve lookups on a const document.
std::uint32_t TDOMDocument::FindNameId(std::string_view name) const noexcept {
    std::uint32_t id = kNoNameId;
    return memory_->names.Find(name, id) ? id : kNoNameId;
}

// Frees a child of the root element early, while the document is still in use. Anything but a
// direct child of the root is ignored, and after a successful call the pointer is invalid.
void TDOMDocument::Discard(TDOMNode* child) {
    const TDOMElement* root = DocumentElement();
    if (child == nullptr || root == nullptr || child->ParentNode() != root) {
        return;
    }
    if (!memory_->discarding) {
        memory_->discarding = true;
        memory_->nodes.StartReleasing();
        memory_->values.StartReleasing();
    }
    xml::detail::DocumentMemory::Span* span = nullptr;
    for (std::size_t tried = 0; tried < memory_->spans.size() && span == nullptr; ++tried) {
        // The search starts behind the last hit and wraps around: with 5 spans and `next_span` 3
        // it tries 3, 4, 0, 1, 2. Children discarded in the order of the spans are thus found at
        // the first try.
        const std::size_t i = (memory_->next_span + tried) % memory_->spans.size();
        if (memory_->spans[i].node == child) {
            span = &memory_->spans[i];
            memory_->next_span = i + 1;
        }
    }
    if (span == nullptr) {
        // No span of the input belongs to this child, so its values are released one by one in the
        // usual way.
        NodeAccess::Destroy(child);
        return;
    }
    // The subtree's views all lie in its span, which is wiped whole: not one by one.
    const bool wipe = memory_->wipe_views;
    memory_->wipe_views = false;
    NodeAccess::Destroy(child);
    // Destroy cannot throw, so the setting is always restored.
    memory_->wipe_views = wipe;
    memory_->input.Release(span->begin, span->end);
    span->node = nullptr; // gone: a later node at the same address is another
}

// The new node is not linked anywhere. Until it is inserted or deleted only the arena holds it, at
// the latest until the document goes.
TDOMElement* TDOMDocument::CreateElement(std::string_view tagName) {
    return NodeAccess::NewElement(this, memory_->names.Intern(tagName));
}

// The base document refuses this kind of node, as it does the other kinds that throw below;
// TXMLDocument overrides these methods and creates them.
TDOMCDATASection* TDOMDocument::CreateCDATASection(std::string_view) {
    throw EDOMNotSupported("DOMDocument.CreateCDATASection");
}

TDOMProcessingInstruction* TDOMDocument::CreateProcessingInstruction(std::string_view,
                                                                     std::string_view) {
    throw EDOMNotSupported("DOMDocument.CreateProcessingInstruction");
}

TDOMAttr* TDOMDocument::CreateAttribute(std::string_view name) {
    return NodeAccess::NewAttribute(this, memory_->names.Intern(name));
}

TDOMEntityReference* TDOMDocument::CreateEntityReference(std::string_view) {
    throw EDOMNotSupported("DOMDocument.CreateEntityReference");
}

TDOMText* TDOMDocument::CreateTextNode(std::string_view data) {
    return NodeAccess::NewText(this, data);
}

TDOMComment* TDOMDocument::CreateComment(std::string_view data) {
    TDOMComment* node = NewNode<TDOMComment>();
    NodeAccess::SetValue(node, data);
    return node;
}

TDOMEntity* TDOMDocument::CreateEntity(std::string_view name) {
    return NewNode<TDOMEntity>(memory_->names.Intern(name));
}

// Searches on each call and skips other kinds of children, such as comments before the root. Null
// when the document has no element yet.
TDOMElement* TDOMDocument::DocumentElement() const noexcept {
    for (TDOMNode* child = NodeAccess::First(this); child != nullptr;
         child = child->NextSibling()) {
        if (child->NodeType() == ELEMENT_NODE) {
            return static_cast<TDOMElement*>(child);
        }
    }
    return nullptr;
}

TDOMCDATASection* TXMLDocument::CreateCDATASection(std::string_view data) {
    TDOMCDATASection* node = NodeAccess::New<TDOMCDATASection>(this);
    NodeAccess::SetValue(node, data);
    return node;
}

TDOMProcessingInstruction* TXMLDocument::CreateProcessingInstruction(std::string_view target,
                                                                     std::string_view data) {
    TDOMProcessingInstruction* node =
        NodeAccess::New<TDOMProcessingInstruction>(this, NodeAccess::Intern(this, target));
    NodeAccess::SetValue(node, data);
    return node;
}

TDOMEntityReference* TXMLDocument::CreateEntityReference(std::string_view name) {
    return NodeAccess::New<TDOMEntityReference>(this, NodeAccess::Intern(this, name));
}

// ---- reference counting and node lists

std::int32_t TRefClass::Release() noexcept {
    // Kept in a local because the member cannot be read once the object is deleted. An object
    // released at a count of 0 goes to -1 and is deleted as well.
    const std::int32_t count = --count_;
    if (count <= 0) {
        delete this;
    }
    return count;
}

// Keeps a bare pointer to the node, which must outlive the list.
TDOMNodeList::TDOMNodeList(TDOMNode* node, std::string_view filter)
    : node_(node), filter_(filter), use_filter_(filter != "*") {}

// Nothing is cached: each call walks the children, so the list follows changes to the tree, and a
// loop over Item takes quadratic time.
std::uint32_t TDOMNodeList::Length() const {
    std::uint32_t count = 0;
    for (TDOMNode* child = node_->FirstChild(); child != nullptr; child = child->NextSibling()) {
        count += Matches(child) ? 1U : 0U;
    }
    return count;
}

TDOMNode* TDOMNodeList::Item(std::uint32_t index) const {
    for (TDOMNode* child = node_->FirstChild(); child != nullptr; child = child->NextSibling()) {
        // The index is counted down on matches only, as the right side is not evaluated otherwise:
        // index 1 passes over the first match and returns the second. An index past the end gives
        // null.
        if (Matches(child) && index-- == 0) {
            return child;
        }
    }
    return nullptr;
}
