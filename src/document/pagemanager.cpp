/*
 * Keeps three things in step: the notebook's pages, the list pages_, and the menu entries whose
 * ids are computed from positions in that list. File pages come in through LoadPages, which fills
 * current_ and appends another page for each further element; they go out through BuildTree, which
 * the document calls back during a save. Since menu ids follow list positions, DeletePage clears
 * the entries before the list changes and rebuilds them afterwards. The display mode and column
 * count are shared by all pages, so a new mode has to be followed by UpdateAllColumns.
 */
#include "document/pagemanager.h"

#include "base/wipe.h"
#include "controls/menus.h"
#include "document/messages.h"
#include "os/sharedmem.h"
#include "pm/clipboard.h"
#include "pm/container.h"
#include "pm/notebook.h"
#include "resources/command_ids.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kBlank[] = "Blank";
constexpr char kTitlePrefix[] = "CorvaneMini-----";
constexpr ULONG kPageView = CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES;

void SetTabText(HWND notebook, ULONG pageId, const std::string& text) {
    WinSendMsg(notebook, BKM_SETTABTEXT, MPFROMLONG(pageId), MPFROMP(text.c_str()));
}

void SetStatusText(HWND notebook, ULONG pageId, const std::string& text) {
    WinSendMsg(notebook, BKM_SETSTATUSLINETEXT, MPFROMLONG(pageId), MPFROMP(text.c_str()));
}

USHORT EntryId(USHORT first, std::size_t index) {
    return static_cast<USHORT>(first + index);
}

} // namespace

CvPageManegerClass::CvPageManegerClass(HWND notebook) : notebook_(notebook) {
    document_.SetOwner(this);
}

CvPageManegerClass::~CvPageManegerClass() {
    // document_ is a member and is destroyed after this body, so it is detached first and keeps no
    // pointer to an owner that is already going away.
    document_.SetOwner(nullptr);
}

void CvPageManegerClass::SetContextMenu(HWND menu) {
    // Setting the handle already held must not destroy it. Setting NULLHANDLE destroys the held
    // menu and leaves none.
    if (contextMenu_ != NULLHANDLE && contextMenu_ != menu) {
        WinDestroyWindow(contextMenu_);
    }
    contextMenu_ = menu;
}

void CvPageManegerClass::LoadMessages() {
    LoadDocumentMessages(hab_);
}

// The notebook page is inserted before its window is made, and both are undone when no container
// is found. Until then pages_ and current_ are untouched, so a failed call leaves the previous
// current page in place.
ContainerClass* CvPageManegerClass::AddPage(const CellDef* pageLayout) {
    if (pageLayout == nullptr) {
        return nullptr;
    }
    const ULONG pageId = LONGFROMMR(
        WinSendMsg(notebook_, BKM_INSERTPAGE, MPVOID,
                   MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
    if (pageId == 0 || pageId == BOOKERR_INVALID_PARAMETERS) {
        return nullptr;
    }
    // The page window's own children keep it as their owner, so that the container's
    // notifications reach the page's client procedure. It is made among the object windows,
    // which never show, and the notebook shows it only when it is on top: a page the user
    // never turns to costs no views.
    const HWND pageWindow = CreateCell(pageLayout, HWND_OBJECT, NULLHANDLE);
    HWND container = NULLHANDLE;
    if (pageWindow != NULLHANDLE) {
        WinSetOwner(pageWindow, notebook_);
        container = CellWindowFromId(pageWindow, kContainerId);
        if (container == NULLHANDLE) {
            container = WinWindowFromID(pageWindow, kContainerId);
        }
    }
    if (container == NULLHANDLE) {
        WinSendMsg(notebook_, BKM_DELETEPAGE, MPFROMLONG(pageId), MPFROMSHORT(BKA_SINGLE));
        if (pageWindow != NULLHANDLE) {
            WinDestroyWindow(pageWindow);
        }
        return nullptr;
    }

    auto page = std::make_unique<ContainerClass>(container, document_);
    page->SetPageId(pageId);
    // The raw pointer stays valid after the push_back below: only the unique_ptr moves, not the
    // page it holds.
    current_ = page.get();
    SetTabText(notebook_, pageId, kBlank);
    SetStatusText(notebook_, pageId, kBlank);
    page->SetName(kBlank);
    page->SetDescription(kBlank);
    columnCount_ = document_.ColumnCount();
    page->SetView(kPageView);
    pages_.push_back(std::move(page));
    WinSendMsg(notebook_, BKM_SETPAGEWINDOWHWND, MPFROMLONG(pageId), MPFROMHWND(pageWindow));
    // Has to follow the push_back and SetName, because the entry is looked up by list position and
    // takes its text from the page.
    AddPageMenuEntries(pages_.size() - 1);
    pageLayout_ = *pageLayout;
    hasPageLayout_ = true;
    return current_;
}

// The index must be valid; it is not checked. The hook runs first, while the page and its records
// are still whole. Menu entries are left to the caller.
void CvPageManegerClass::RemovePage(std::size_t index) {
    ContainerClass* page = pages_[index].get();
    if (pageGone_) {
        pageGone_(page);
    }
    const ULONG pageId = page->PageId();
    // The notebook only hides a deleted page's window; destroying it takes the container and
    // its records (whose texts are released then) with it.
    const HWND pageWindow = static_cast<HWND>(
        LONGFROMMR(WinSendMsg(notebook_, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(pageId), MPVOID)));
    // The window had to be queried before this, as the page id means nothing to the notebook once
    // the page is deleted.
    WinSendMsg(notebook_, BKM_DELETEPAGE, MPFROMLONG(pageId), MPFROMSHORT(BKA_SINGLE));
    if (pageWindow != NULLHANDLE) {
        WinDestroyWindow(pageWindow);
    } else {
        WinDestroyWindow(page->ContainerWindow());
    }
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    // erase has destroyed the page, so the pointer is only compared here and must not be followed.
    if (current_ == page) {
        // Pages are only ever appended: the last one left is the newest.
        current_ = pages_.empty() ? nullptr : pages_.back().get();
    }
}

void CvPageManegerClass::DeletePage() {
    // Cleared while pages_ still has its old length, which is what ClearPageMenus counts by. The
    // rebuild at the end also runs when nothing was deleted, so the entries come back in either
    // case.
    ClearPageMenus();
    const int index = IndexOf(ShownPage());
    if (index >= 0) {
        if (pages_.size() > 1) {
            RemovePage(static_cast<std::size_t>(index));
        } else if (hasPageLayout_) {
            const CellDef layout = pageLayout_;
            // The replacement is added before the old page goes, so that a failure here keeps the
            // old page instead of leaving an empty notebook.
            if (AddPage(&layout) != nullptr) {
                // AddPage has just given the new page, at index 1, the entries numbered first + 1.
                // They are cleared while the list still holds two pages; after the removal the
                // page is at index 0 and the rebuild numbers it first + 0.
                ClearPageMenus();
                RemovePage(static_cast<std::size_t>(index));
            }
        }
    }
    RebuildPageMenus();
}

// Works from the end, so no remaining page changes its index. The menu entries are not touched:
// ClearPageMenus counts by pages_ and therefore has to run before this, not after.
void CvPageManegerClass::RemoveAllPages() {
    while (!pages_.empty()) {
        RemovePage(pages_.size() - 1);
    }
}

ContainerClass* CvPageManegerClass::ShownPage() const {
    const ULONG pageId = LONGFROMMR(
        WinSendMsg(notebook_, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_TOP, BKA_MAJOR)));
    return pageId == 0 || pageId == BOOKERR_INVALID_PARAMETERS ? nullptr : PageById(pageId);
}

ContainerClass* CvPageManegerClass::PageById(ULONG pageId) const {
    for (const auto& page : pages_) {
        if (page->PageId() == pageId) {
            return page.get();
        }
    }
    return nullptr;
}

// Compares addresses. A null page is not found and gives -1, which lets DeletePage pass the result
// of ShownPage straight in.
int CvPageManegerClass::IndexOf(const ContainerClass* page) const {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].get() == page) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Needs a current_ that is in pages_; LoadPages sees to that. The name and description are set
// before PresentPage, which copies them to the tab and the status line. The following element is
// returned so that the caller can move on before it discards this one.
const TDOMElement* CvPageManegerClass::LoadPageElement(const TDOMElement* page) {
    ContainerClass* target = current_;
    target->LoadPage(ContainerClass::kEveryItem, page);
    target->SetName(AttributeOf(page, schema::kPageName));
    target->SetDescription(AttributeOf(page, schema::kPageInfo));
    PresentPage(*target);
    columnCount_ = document_.ColumnCount();
    RenamePageMenuEntries(target->Name(), static_cast<std::size_t>(IndexOf(target)));
    return NextPageElement(page);
}

void CvPageManegerClass::PresentPage(ContainerClass& page) {
    SetTabText(notebook_, page.PageId(), page.Name());
    SetStatusText(notebook_, page.PageId(),
                  page.Description().empty() ? page.Name() : page.Description());
    page.SetupColumns();
    page.SetView(kPageView);
}

ContainerClass* CvPageManegerClass::LoadPages(const TDOMElement* first, const CellDef* pageLayout) {
    // The file's pages never go into a page that holds records: the shown page, or the
    // current page, which the first file page would otherwise go into.
    const ContainerClass* shown = ShownPage();
    if (current_ == nullptr || (shown != nullptr && shown->IsPopulated()) ||
        current_->IsPopulated()) {
        AddPage(pageLayout);
    }
    // AddPage may have failed and left current_ on the populated page. Giving up here keeps the
    // file's records from being mixed with those.
    if (current_ == nullptr || current_->IsPopulated()) {
        return nullptr;
    }
    // Remembered now because each AddPage in the loop moves current_ on. With a null first element
    // the loop does not run and this page is returned unfilled, which is why ImportTree tests
    // first itself.
    ContainerClass* firstLoaded = current_;
    for (const TDOMElement* page = first; page != nullptr;) {
        const TDOMElement* loaded = page;
        page = LoadPageElement(page);
        // Its records hold it now: the document's tree gives its memory back, so that a large
        // file does not take the memory of its tree and of its records at once.
        document_.DiscardPage(loaded);
        // A page is added only when another element follows, so no blank one is left at the end:
        // three elements starting on an empty page cause two calls of AddPage.
        if (page != nullptr && AddPage(pageLayout) == nullptr) {
            break; // no page to load it into
        }
    }
    return firstLoaded;
}

ContainerClass* CvPageManegerClass::ImportTree(const TXMLDocument* tree,
                                               const CellDef* pageLayout) {
    const TDOMElement* first = FirstPageElement(DataRoot(tree));
    ContainerClass* loaded = first != nullptr ? LoadPages(first, pageLayout) : nullptr;
    UpdateAllColumns();
    if (loaded != nullptr && fileOpened_ != nullptr) {
        fileOpened_();
    }
    return loaded;
}

bool CvPageManegerClass::OpenFile(const std::string& name, const CellDef* pageLayout) {
    std::string passPhrase = document_.GetPassPhrase();
    const bool read = OpenFile(name, document_.IsEncrypted(), passPhrase, pageLayout);
    // The local copy of the pass phrase is wiped whether or not the file was read.
    SecureWipe(passPhrase);
    return read;
}

bool CvPageManegerClass::OpenFile(const std::string& name, bool encrypted,
                                  const std::string& passPhrase, const CellDef* pageLayout) {
    // Comes before any change to the name, pages or mode, so a failed read leaves them alone.
    if (!document_.LoadFile(name, encrypted, passPhrase)) {
        return false;
    }
    SetDocumentName(name);
    LoadPages(document_.FirstPageElement(), pageLayout);
    // The lock state is read from the tree, so this must precede FreeTree, and it must precede
    // UpdateAllColumns so that the columns follow the new mode.
    lockState_ = document_.ReadLockState();
    document_.FreeTree();
    UpdateAllColumns();
    if (fileOpened_ != nullptr) {
        fileOpened_();
    }
    return true;
}

bool CvPageManegerClass::ImportFile(const std::string& name, const CellDef* pageLayout) {
    // OpenFile overwrites both the mode and the protection, so they are saved here and put back
    // whatever the result. The file-opened handler runs inside OpenFile and still sees the
    // imported file's mode.
    const LockState mode = lockState_;
    const CvXMLDocClass::Protection protection = document_.CurrentProtection();
    const bool read = OpenFile(name, false, std::string(), pageLayout);
    document_.RestoreProtection(protection);
    lockState_ = mode;
    // OpenFile has already updated the columns, but with the imported file's mode; this brings
    // them back to the restored one.
    UpdateAllColumns();
    return read;
}

void CvPageManegerClass::BuildTree(CvXMLDocClass& document) {
    if (document.Tree() == nullptr) {
        return; // the document makes a fresh tree before it asks
    }
    for (const auto& page : pages_) {
        if (!page->IsPopulated()) {
            continue;
        }
        TDOMElement* element = document.AddPageElement(page->Name(), page->Description());
        AppendPageStyle(element, page->Application(), page->Columns());
        // Each record's fields 1 to the column count, as WriteItemField writes them, then its
        // expiry check.
        ItemFieldWriter writer(document.Tree());
        page->TakeSnapshot();
        for (std::size_t i = 0; i < page->SnapshotLength(); ++i) {
            const ContainerRecord* record = page->SnapshotRecord(i);
            // Indexed by field number directly, hence the extra element; entries below FieldIcon
            // stay null. The pointers are the record's own texts, so they are written out before
            // the snapshot is released.
            const char* texts[kFieldCount + 1] = {};
            for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
                texts[field] = record->Field(field);
            }
            TDOMElement* item = document.AddChildElement(element, schema::kItem);
            writer.Write(item, texts, columnCount_, record->expiryCheck != 0);
        }
        page->ReleaseSnapshot();
    }
}

bool CvPageManegerClass::AnyPopulated() const {
    return std::any_of(pages_.begin(), pages_.end(),
                       [](const auto& page) { return page->IsPopulated(); });
}

bool CvPageManegerClass::AskToSave() {
    // The order matters: the question appears only if there are records and they have changed.
    if (AnyPopulated() && document_.IsModified() && document_.AskSaveChanges()) {
        document_.ClearModified();
        return true;
    }
    return false;
}

bool CvPageManegerClass::CanClose() {
    if (!document_.HasFileName()) {
        return true;
    }
    bool allowed = true;
    // AskToSave also gives false when there is nothing to ask, so the conditions are tested here
    // first; without them an unmodified file would refuse to close.
    if (document_.IsModified() && AnyPopulated()) {
        allowed = AskToSave();
    }
    document_.FreeTree();
    return allowed;
}

void CvPageManegerClass::SetDocumentName(const std::string& name) {
    document_.SetFileName(name);
    if (frame_ != NULLHANDLE) {
        WinSetWindowText(frame_, (kTitlePrefix + name).c_str());
    }
}

HWND CvPageManegerClass::MenuBarWindow() const {
    return frame_ != NULLHANDLE ? MenuBar(frame_) : NULLHANDLE;
}

void CvPageManegerClass::AddPageMenuEntries(std::size_t index) {
    const HWND menu = MenuBarWindow();
    const ContainerClass* page = Page(index);
    if (menu == NULLHANDLE || page == nullptr) {
        return;
    }
    const std::string& text = usePageDescription_ ? page->Description() : page->Name();
    InsertMenuItem(text.c_str(), EntryId(IDM_COPY_TO_FIRST, index), IDM_COPY_TO, menu);
    InsertMenuItem(text.c_str(), EntryId(IDM_MOVE_TO_FIRST, index), IDM_MOVE_TO, menu);
}

void CvPageManegerClass::ClearPageMenus() {
    const HWND menu = MenuBarWindow();
    if (menu == NULLHANDLE) {
        return;
    }
    // Counts down from the last position: three pages give i = 2, 1, 0. An empty list still tries
    // position 0. Call this before pages_ changes length, or entries beyond the new end stay in
    // the menus.
    for (std::size_t i = pages_.empty() ? 1 : pages_.size(); i-- > 0;) {
        DeleteMenuItem(EntryId(IDM_MOVE_TO_FIRST, i), IDM_MOVE_TO, menu);
        DeleteMenuItem(EntryId(IDM_COPY_TO_FIRST, i), IDM_COPY_TO, menu);
    }
}

void CvPageManegerClass::RebuildPageMenus() {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        AddPageMenuEntries(i);
    }
}

void CvPageManegerClass::RenamePageMenuEntries(const std::string& text, std::size_t index) {
    const HWND menu = MenuBarWindow();
    if (menu == NULLHANDLE) {
        return;
    }
    SetMenuItemText(menu, EntryId(IDM_COPY_TO_FIRST, index), text.c_str());
    SetMenuItemText(menu, EntryId(IDM_MOVE_TO_FIRST, index), text.c_str());
}

void CvPageManegerClass::UpdateAllColumns() {
    for (const auto& page : pages_) {
        page->UpdateColumns();
    }
}

void CvPageManegerClass::CopyToClipboard(const char* text) {
    if (text == nullptr || !WinOpenClipbrd(hab_)) {
        return;
    }
    // Includes the terminator, so even an empty text asks for one byte.
    const std::size_t size = std::strlen(text) + 1;
    PVOID block = nullptr;
    // Other processes read the clipboard, so the block must be shared memory that can be given
    // away. It is allocated before the clipboard is emptied, so that a failure keeps the old
    // content.
    if (DosAllocSharedMem(&block, nullptr, static_cast<ULONG>(size),
                          PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GIVEABLE) != NO_ERROR) {
        WinCloseClipbrd(hab_);
        return;
    }
    std::memcpy(block, text, size);
    WinEmptyClipbrd(hab_);
    // On success the block belongs to the system and must not be freed here.
    if (!WinSetClipbrdData(hab_, reinterpret_cast<ULONG_PTR>(block), CF_TEXT, CFI_POINTER)) {
        DosFreeMem(block); // not taken over: it would be lost, with a password in it
    }
    WinCloseClipbrd(hab_);
}

bool CvPageManegerClass::CopySelectedField(std::int32_t field) {
    const ContainerClass* page = ShownPage();
    const ContainerRecord* record = page != nullptr ? page->SelectedRecord() : nullptr;
    if (record == nullptr) {
        return false;
    }
    CopyToClipboard(record->Field(field));
    return true;
}
