#pragma once

// The document object: the data file's name, form (plain or encrypted, with the pass phrase)
// and modified flag, and its XML tree while a file is being opened or saved. It reports to the
// user with message boxes (desktop parent, no owner) and to its callers with booleans.

#include "crypto/strong.h"
#include "document/owner.h"
#include "document_core/schema.h"
#include "os/filestamp.h"
#include "os/protect.h"
#include "xml/dom.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class CvXMLDocClass {
public:
    CvXMLDocClass() = default;
    ~CvXMLDocClass();
    CvXMLDocClass(const CvXMLDocClass&) = delete;
    CvXMLDocClass& operator=(const CvXMLDocClass&) = delete;

    bool IsEncrypted() const { return encrypted_; }
    void SetEncrypted(bool encrypted) { encrypted_ = encrypted; }
    const std::string& GetPassPhrase() const { return passPhrase_; }
    // A new or changed pass phrase gets a new salt and key at the next strong save.
    void SetPassPhrase(std::string_view passPhrase);

    // Encrypted saves use the strong envelope, except for a document read from a legacy file:
    // that one stays legacy until the user agrees, at its first encrypted save, to upgrade.
    bool UsesLegacyEnvelope() const { return legacyEnvelope_; }
    void SetLegacyEnvelope(bool legacy) { legacyEnvelope_ = legacy; }
    // The key kept for the strong envelope (null until one is derived or read).
    const std::shared_ptr<const StrongKey>& Key() const { return key_; }

    // Everything that decides how the document's file is enciphered. Commands that write
    // some other file, or end up writing nothing, put it back as it was.
    struct Protection {
        bool encrypted = false;
        std::string passPhrase;
        bool legacyEnvelope = false;
        bool upgradeAsked = false;
        std::shared_ptr<const StrongKey> key;
        ~Protection();
    };
    Protection CurrentProtection() const;
    void RestoreProtection(const Protection& protection);

    void SetOwner(CvDocumentOwnerClass* owner) { owner_ = owner; }
    CvDocumentOwnerClass* Owner() const { return owner_; }

    // Creates an empty tree first when there is none.
    void SetFileName(const std::string& name);
    const std::string& GetFileName() const { return fileName_; }
    // Whether there is a name; with one and no tree, an empty tree is created.
    bool HasFileName();
    // The file the document was last read from or written to under its own name (empty before
    // either): saving there replaces what the document itself put on the disk.
    const std::string& OwnFileName() const { return ownFileName_; }
    void SetOwnFileName(const std::string& name) { ownFileName_ = name; }
    // Whether the document's name is that file.
    bool IsOwnFile() const { return !fileName_.empty() && fileName_ == ownFileName_; }

    void SetModified() { modified_ = true; }
    void ClearModified() { modified_ = false; }
    bool IsModified() const { return modified_; }

    std::int32_t ColumnCount() const { return columnCount_; }

    // The tree, present only while a file is opened or saved.
    TXMLDocument* Tree() const { return tree_.get(); }
    // A new tree whose only node is the `CorvaneData` root, in place of the old one.
    void NewTree();
    void FreeTree();
    // A page element of the tree is done with (its records are loaded): in a tree read from a
    // text of at least DiscardFrom() bytes, its memory and the part of the text that held it go
    // back at once, so that a large file does not take the memory of its tree and of its
    // records together. A smaller tree goes whole with FreeTree, which costs less time.
    void DiscardPage(const TDOMElement* page);
    std::size_t DiscardFrom() const { return discardFrom_; }
    void SetDiscardFrom(std::size_t bytes) { discardFrom_ = bytes; }

    // The tree operations of the data file's schema, on the current tree (the adding ones
    // need one).
    TDOMElement* FirstPageElement() const;
    // Nodes from the page's first `Item` to its last child, whatever they are; 0 without one.
    std::int32_t CountItems(const TDOMElement* page) const;
    TDOMElement* AddPageElement(std::string_view name, std::string_view info);
    TDOMElement* AddChildElement(TDOMElement* parent, std::string_view name);
    void WriteItemField(TDOMElement* item, std::int32_t field, std::string_view text);
    LockState ReadLockState() const;
    void WriteLockState(std::int32_t mode);

    // True when the file was read and is a data file: the tree then stays for the page
    // manager, and the document takes the file's name and its protection (encrypted with the
    // pass phrase, or plain; the envelope it came in; a strong file's key). Read plain, only
    // plain XML is read; encrypted, a strong envelope by its magic, any other content as the
    // legacy envelope, and plain XML as it is. Every failure is shown (message 1500 for a
    // file that cannot be opened, the envelope's or the reader's message, or what the file
    // is not) and changes nothing.
    bool LoadFile(const std::string& name, bool encrypted, const std::string& passPhrase);
    // With the document's own form and pass phrase.
    bool LoadFile(const std::string& name);
    // Writes the pages, which the owner puts into a fresh tree, to the file named by the
    // document, after rotating its backup generations; a name that cannot be a file shows
    // message 1501 and the content goes to the work file instead. True when the content is on
    // the disk; a failure is shown, and then the data file and its generations are untouched.
    // When no backup could be made, the save happens and a warning says why. Every save the
    // flows make passes here, so this is where a file changed by another program since this
    // document opened or last saved it is noticed: the user is asked, and No writes nothing
    // (false). Leaves the tree and the modified flag for the caller. An encrypted document
    // read from a legacy file asks once (message 5000) whether to upgrade it; a plain document
    // is never written under a ".crp" name (message 5005).
    bool SaveFile();
    // While on, a save asks nothing (no one is there to answer: an automatic lock's save): a
    // file another program changed is not overwritten, and what went wrong goes to standard
    // error instead of a message box.
    void SetUnattended(bool on) { unattended_ = on; }
    // Asks before replacing an existing file (message 1502); true when the file was saved.
    // Frees the tree after saving.
    bool SaveWithConfirm();
    // Message 1504: Yes saves, No does not; false on Cancel, and when the save failed, so that
    // the caller does not go on to lose the changes.
    bool AskSaveChanges();

private:
    bool PrepareEnvelope();

    bool encrypted_ = false;
    std::string passPhrase_;
    bool legacyEnvelope_ = false;
    bool upgradeAsked_ = false;
    std::shared_ptr<const StrongKey> key_;
    MemoryLock passPhraseLock_; // the pass phrase's buffer, never in swap
    CvDocumentOwnerClass* owner_ = nullptr;
    std::string fileName_;
    std::string ownFileName_;
    std::int32_t columnCount_ = kFieldCount;
    std::unique_ptr<TXMLDocument> tree_;
    std::size_t discardFrom_ = std::size_t(64) << 20;
    bool modified_ = false;
    // What each file this document read or wrote was at that moment, by its name.
    std::map<std::string, FileStamp> stamps_;
    bool unattended_ = false;
};
