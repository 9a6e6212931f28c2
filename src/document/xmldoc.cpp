/*
 * Loads a data file into the document and saves the document back, with failures reported on the
 * way. A load reads into local variables and hands tree, name, stamp and protection to the object
 * only once the outcome is Loaded. A save settles the envelope, has the owner fill a new tree, and
 * passes that to SaveDataFile with the options. The two share stamps_, by which a save notices
 * that a file has changed since, and key_, which is dropped when the pass phrase is set. The tree
 * outlasts both calls until FreeTree or the next load or save.
 */
#include "document/xmldoc.h"

#include "base/exception.h"
#include "base/wipe.h"
#include "document/messages.h"
#include "document_core/datafile.h"
#include "os/files.h"
#include "pm/dialogs.h"

#include <cstdio>

namespace {

constexpr char kErrorTitle[] = "Error Message";
constexpr char kWarningTitle[] = "Warning Message";

ULONG ShowBox(const char* text, const char* title, ULONG style) {
    return WinMessageBox(HWND_DESKTOP, NULLHANDLE, text, title, 0, style);
}

void ShowError(const std::string& text) {
    ShowBox(text.c_str(), kErrorTitle, MB_CANCEL | MB_ERROR);
}

void ShowError(ULONG id) {
    ShowBox(DocumentMessage(id), kErrorTitle, MB_CANCEL | MB_ERROR);
}

// Another program's change is worth more than a click: No is the default.
bool ConfirmOverwriteOfChange(const std::string& name) {
    const std::string text = "The file \"" + name +
                             "\" was changed by another program since it was opened. "
                             "Overwrite it?";
    return ShowBox(text.c_str(), kWarningTitle, MB_YESNO | MB_WARNING | MB_DEFBUTTON2) == MBID_YES;
}

} // namespace

CvXMLDocClass::~CvXMLDocClass() {
    SecureWipe(passPhrase_);
}

void CvXMLDocClass::SetPassPhrase(std::string_view passPhrase) {
    // Wiped before reserve, which may move to a larger buffer and free this one with its bytes as
    // they are. The argument must therefore not be a view of passPhrase_ itself.
    SecureWipe(passPhrase_);
    passPhraseLock_.Release();
    // Locked before the text arrives; assigning within the capacity keeps the buffer.
    passPhrase_.reserve(passPhrase.size());
    // The extra byte is the string's terminating zero: a capacity of 31 gives a lock of 32 bytes.
    passPhraseLock_.Hold(passPhrase_.data(), passPhrase_.capacity() + 1);
    passPhrase_.assign(passPhrase);
    key_.reset();
}

CvXMLDocClass::Protection::~Protection() {
    SecureWipe(passPhrase);
}

CvXMLDocClass::Protection CvXMLDocClass::CurrentProtection() const {
    return Protection{encrypted_, passPhrase_, legacyEnvelope_, upgradeAsked_, key_};
}

void CvXMLDocClass::RestoreProtection(const Protection& protection) {
    encrypted_ = protection.encrypted;
    SetPassPhrase(protection.passPhrase);
    legacyEnvelope_ = protection.legacyEnvelope;
    upgradeAsked_ = protection.upgradeAsked;
    // Has to come after SetPassPhrase, which drops key_; the other way round the restored key
    // would be lost and the next strong save would draw a new one.
    key_ = protection.key;
}

void CvXMLDocClass::SetFileName(const std::string& name) {
    if (tree_ == nullptr) {
        NewTree();
    }
    fileName_ = name;
}

bool CvXMLDocClass::HasFileName() {
    if (fileName_.empty()) {
        return false;
    }
    if (tree_ == nullptr) {
        NewTree();
    }
    return true;
}

void CvXMLDocClass::NewTree() {
    tree_ = NewDataTree();
}

void CvXMLDocClass::FreeTree() {
    tree_.reset();
}

void CvXMLDocClass::DiscardPage(const TDOMElement* page) {
    // Elements of another tree are ignored. The threshold starts at 64 << 20, or 67108864 bytes,
    // so a page from a text of 10000000 bytes stays until the whole tree goes.
    if (tree_ != nullptr && page != nullptr && page->OwnerDocument() == tree_.get() &&
        tree_->KeptInputSize() >= discardFrom_) {
        tree_->Discard(const_cast<TDOMElement*>(page));
    }
}

TDOMElement* CvXMLDocClass::FirstPageElement() const {
    return tree_ == nullptr ? nullptr : ::FirstPageElement(tree_->DocumentElement());
}

std::int32_t CvXMLDocClass::CountItems(const TDOMElement* page) const {
    return CountItemNodes(page);
}

TDOMElement* CvXMLDocClass::AddPageElement(std::string_view name, std::string_view info) {
    return AppendPageElement(tree_->DocumentElement(), name, info);
}

TDOMElement* CvXMLDocClass::AddChildElement(TDOMElement* parent, std::string_view name) {
    TDOMElement* child = tree_->CreateElement(name);
    parent->AppendChild(child);
    return child;
}

void CvXMLDocClass::WriteItemField(TDOMElement* item, std::int32_t field, std::string_view text) {
    ::WriteItemField(item, field, text);
}

LockState CvXMLDocClass::ReadLockState() const {
    return tree_ == nullptr ? LockNormal : ReadDocumentLockState(tree_->DocumentElement());
}

void CvXMLDocClass::WriteLockState(std::int32_t mode) {
    AppendDocumentLockState(tree_->DocumentElement(), mode);
}

bool CvXMLDocClass::LoadFile(const std::string& name, bool encrypted,
                             const std::string& passPhrase) {
    ReadOutcome outcome = ReadOutcome::NotXmlText;
    ReadDetails details;
    std::unique_ptr<TXMLDocument> tree;
    try {
        tree = ReadDataFile(name, encrypted, passPhrase, outcome, &details);
    } catch (const EFOpenError&) {
        ShowError(IDMSG_INVALID_OPEN_NAME);
        return false;
    } catch (const std::exception& error) {
        // Nothing was taken over from a file that broke off half-way.
        ShowError(error.what());
        return false;
    }
    switch (outcome) {
    case ReadOutcome::Loaded:
        break;
    case ReadOutcome::WrongRoot:
        ShowError(IDMSG_XML_NOT_DATA_FILE);
        return false;
    case ReadOutcome::Enciphered:
        ShowError(IDMSG_IMPORT_ENCIPHERED);
        return false;
    case ReadOutcome::NotXmlText:
        ShowError(IDMSG_NOT_A_DATA_FILE);
        return false;
    }
    fileName_ = name;
    stamps_[name] = details.stamp;
    tree_ = std::move(tree);
    // A fresh Protection has upgradeAsked false, so a legacy file just read gets the question at
    // its own first encrypted save, even if an earlier document was asked. After a plain read its
    // pass phrase is empty, which clears the former one.
    Protection read;
    read.encrypted = encrypted;
    if (encrypted) {
        read.passPhrase = passPhrase;
    }
    read.legacyEnvelope = details.form == DataForm::Legacy;
    read.key = std::move(details.key);
    RestoreProtection(read);
    ownFileName_ = name;
    return true;
}

bool CvXMLDocClass::LoadFile(const std::string& name) {
    // A copy: the document's own pass phrase is replaced while the file is taken over.
    std::string passPhrase = passPhrase_;
    const bool loaded = LoadFile(name, encrypted_, passPhrase);
    SecureWipe(passPhrase);
    return loaded;
}

// The envelope of this save: asks once whether a legacy document is to be upgraded, and
// draws the strong key when there is none. False when the save cannot go on (shown).
bool CvXMLDocClass::PrepareEnvelope() {
    if (!encrypted_) {
        if (IsEncryptedFileName(fileName_)) {
            ShowError(IDMSG_NO_PLAIN_UNDER_CRP);
            return false;
        }
        return true;
    }
    if (legacyEnvelope_ && !upgradeAsked_) {
        // Set before the box opens, so that No is remembered too: legacyEnvelope_ then stays true,
        // no key is drawn, and later saves do not ask.
        upgradeAsked_ = true;
        if (ShowBox(DocumentMessage(IDMSG_UPGRADE_ENVELOPE), kWarningTitle,
                    MB_YESNO | MB_ICONQUESTION) == MBID_YES) {
            legacyEnvelope_ = false;
        }
    }
    // A key that was read with the file or drawn by an earlier save is used again; setting a pass
    // phrase resets it, which leads back here.
    if (!legacyEnvelope_ && key_ == nullptr) {
        try {
            key_ = StrongKey::Draw(passPhrase_);
        } catch (const std::exception& error) {
            ShowError(error.what());
            return false;
        }
    }
    return true;
}

bool CvXMLDocClass::SaveFile() {
    if (!PrepareEnvelope()) {
        return false;
    }
    SaveOptions options;
    try {
        // Built anew for each save, so that pages left by a load or an earlier save are not
        // written twice. The owner adds its pages before the lock state is appended to the same
        // root.
        NewTree();
        if (owner_ != nullptr) {
            owner_->BuildTree(*this);
        }
        WriteLockState(owner_ != nullptr ? owner_->PasswordDisplayMode() : LockNormal);
        DeclareEncoding(tree_.get());
        options.encrypted = encrypted_;
        options.passPhrase = passPhrase_;
        options.legacyEnvelope = legacyEnvelope_;
        options.key = key_;
        options.backups.generations = BackupGenerations;
        if (owner_ != nullptr && owner_->UseBackupFolder()) {
            options.backups.useFolder = true;
            options.backups.folder = owner_->BackupFolder();
        }
    } catch (const std::exception& error) {
        // The options hold their own copy of the pass phrase, so it is wiped here as well as after
        // the save.
        SecureWipe(options.passPhrase);
        ShowError(error.what());
        return false;
    }
    options.onUnusableName = [] {
        ShowBox(DocumentMessage(IDMSG_SAVED_AS_WORKFILE), kErrorTitle, MB_CANCEL | MB_ERROR);
    };
    // Only a name this document has read or written has a stamp; under another name no comparison
    // is asked for. The pointer stays good because stamps_ is not changed until SaveDataFile has
    // returned.
    if (const auto known = stamps_.find(fileName_); known != stamps_.end()) {
        options.expected = &known->second;
        options.confirmOverwrite = [this] {
            return !unattended_ && ConfirmOverwriteOfChange(fileName_);
        };
    }
    const SaveResult result = SaveDataFile(tree_.get(), fileName_, options);
    SecureWipe(options.passPhrase);
    if (result.status == SaveStatus::Declined) {
        return false;
    }
    if (!result.Saved() && unattended_) {
        std::fprintf(stderr, "corvane: %s\n", result.error.c_str());
        return false;
    }
    if (!result.Saved()) {
        ShowError(result.error);
        return false;
    }
    // Saved() also holds when the content went to the work file. The own name and the stamp then
    // stay as they were, since nothing was written under fileName_.
    if (result.status == SaveStatus::Saved) {
        ownFileName_ = fileName_;
        stamps_[fileName_] = result.stamp;
    }
    if (!result.warning.empty() && unattended_) {
        std::fprintf(stderr, "corvane: %s\n", result.warning.c_str());
    } else if (!result.warning.empty()) {
        ShowBox(result.warning.c_str(), kWarningTitle, MB_OK | MB_WARNING);
    }
    return true;
}

bool CvXMLDocClass::SaveWithConfirm() {
    if (FileExists(fileName_) && ShowBox(DocumentMessage(IDMSG_OVERWRITE), kWarningTitle,
                                         MB_YESNO | MB_ICONQUESTION) != MBID_YES) {
        return false;
    }
    const bool saved = SaveFile();
    // Freed whether or not the save succeeded; a refusal above returns earlier and leaves the tree
    // alone.
    FreeTree();
    return saved;
}

bool CvXMLDocClass::AskSaveChanges() {
    switch (ShowBox(DocumentMessage(IDMSG_SAVE_CHANGES), kWarningTitle,
                    MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case MBID_YES:
        return SaveFile();
    case MBID_NO:
        return true;
    // Cancel and any other result of the box count as a stop.
    default:
        return false;
    }
}
