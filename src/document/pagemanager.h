#pragma once

// The page manager: the notebook's pages (one ContainerClass each, in notebook order), the
// document, the document-wide options, the page lists of the "~Copy to" and "~Move to"
// submenus, the window title, the close check and the clipboard copy. One for the whole run,
// created at start-up on the main window's notebook; it is the document's owner.
//
// Start-up, in this order:
//   CvPageManegerClass pages(notebook);
//   pages.SetAnchorBlock(hab); pages.SetToolbar(toolbar); pages.LoadMessages();
//   pages.SetFrameWindow(frame); pages.AddPage(&PageLayout);
//
// Page windows are made from the layout given (its container has id 1009) with the notebook
// as parent and owner; the container's own owner is the page window, whose client procedure
// receives the container's notifications.

#include "document/container.h"
#include "document/owner.h"
#include "document/xmldoc.h"
#include "document_core/recent.h"
#include "layout/cell.h"
#include "resources/command_ids.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CvPageManegerClass : public CvDocumentOwnerClass {
public:
    // The id of the page layout's container control.
    static constexpr ULONG kContainerId = 1009;

    explicit CvPageManegerClass(HWND notebook);
    ~CvPageManegerClass() override;
    CvPageManegerClass(const CvPageManegerClass&) = delete;
    CvPageManegerClass& operator=(const CvPageManegerClass&) = delete;

    void SetAnchorBlock(HAB hab) { hab_ = hab; }
    HAB AnchorBlock() const { return hab_; }
    void SetFrameWindow(HWND frame) { frame_ = frame; }
    HWND FrameWindow() const { return frame_; }
    // The main window's toolbar (a frame), kept for the shell.
    void SetToolbar(HWND toolbar) { toolbar_ = toolbar; }
    HWND Toolbar() const { return toolbar_; }
    HWND NotebookWindow() const { return notebook_; }
    CvXMLDocClass& Document() { return document_; }

    // The context menu the page window loaded last; keeping a new one destroys the previous.
    HWND ContextMenu() const { return contextMenu_; }
    void SetContextMenu(HWND menu);

    // Messages 1500 to 1504 from the application's message table (the resources must be
    // registered).
    void LoadMessages();

    // Appends a page made from the layout: tab, status line, name and description "Blank",
    // the details view; it becomes the current page and gets its menu entries. Gives it, or
    // null when the notebook or the layout failed.
    ContainerClass* AddPage(const CellDef* pageLayout);
    // Deletes the shown page; the only page is replaced by a new blank one.
    void DeletePage();
    // For undo and redo (pagemanager_edit.cpp): a page made again from its image at the
    // index, its columns set up; a page moved to another place in the notebook and in the page
    // lists; a hook told of every page that goes, just before it goes.
    ContainerClass* RestorePage(const PageImage& image, std::size_t index,
                                const CellDef* pageLayout);
    void MovePage(std::size_t from, std::size_t to);
    void SetPageGoneHook(std::function<void(const ContainerClass*)> hook) {
        pageGone_ = std::move(hook);
    }
    // Takes every page out of the notebook, their records' texts wiped and released, and
    // leaves none: the caller opens a file or adds a page before the pages are used again.
    void RemoveAllPages();
    // The page on top of the notebook, or null.
    ContainerClass* ShownPage() const;
    // The page with that notebook page id, or null.
    ContainerClass* PageById(ULONG pageId) const;
    // The pages in notebook order; index i has the menu entries IDM_COPY_TO_FIRST + i and
    // IDM_MOVE_TO_FIRST + i.
    std::size_t PageCount() const { return pages_.size(); }
    ContainerClass* Page(std::size_t index) const {
        return index < pages_.size() ? pages_[index].get() : nullptr;
    }
    // The index of a page in the list, or -1.
    int IndexOf(const ContainerClass* page) const;
    // The page created last: the target of page loading.
    ContainerClass* CurrentPage() const { return current_; }

    // Reads the file, plain or encrypted with the pass phrase (CvXMLDocClass::LoadFile), into
    // pages (after the existing ones when the shown or the current page holds records); the
    // document takes the file's name, its protection and display mode. False when it was not
    // read (the reason has been shown), and then no page and nothing of the document changed.
    bool OpenFile(const std::string& name, bool encrypted, const std::string& passPhrase,
                  const CellDef* pageLayout);
    // With the document's own form and pass phrase.
    bool OpenFile(const std::string& name, const CellDef* pageLayout);
    // As OpenFile, read as a plain file whatever the document's form; the document's display
    // mode and protection stay.
    bool ImportFile(const std::string& name, const CellDef* pageLayout);
    // The pages of a data file's tree, added as ImportFile adds a file's (the file-opened
    // handler included); the document's name, form and display mode stay. Gives the first
    // page it filled, or null.
    ContainerClass* ImportTree(const TXMLDocument* tree, const CellDef* pageLayout);
    // Called at the end of every OpenFile that read its file (ImportFile's too), once the
    // pages are loaded; the shell warns of expiring records from there.
    void SetFileOpenedHandler(void (*handler)()) { fileOpened_ = handler; }

    // CvDocumentOwnerClass: the document's SaveFile asks for these.
    void BuildTree(CvXMLDocClass& document) override;
    LockState PasswordDisplayMode() const override { return lockState_; }
    bool UseBackupFolder() const override { return useBackupFolder_; }
    std::string BackupFolder() const override { return backupFolder_; }

    bool AnyPopulated() const;
    // With a populated page and a modified document: asks "Do you want to save this file?";
    // true (the modified flag cleared) when the user saved or declined.
    bool AskToSave();
    // The close check: false only when the user cancels the save question.
    bool CanClose();
    // The document's file name, and the title "CorvaneMini-----" followed by it.
    void SetDocumentName(const std::string& name);

    // The page lists of the menu bar's "~Copy to" and "~Move to" submenus.
    void AddPageMenuEntries(std::size_t index);
    void ClearPageMenus();
    void RebuildPageMenus();
    void RenamePageMenuEntries(const std::string& text, std::size_t index);

    // Options.
    void SetUseBackupFolder(bool on) { useBackupFolder_ = on; }
    void SetBackupFolder(const std::string& folder) { backupFolder_ = folder; }
    bool UsePageDescriptionInMenus() const { return usePageDescription_; }
    // Only the option: the caller clears and rebuilds the page lists.
    void SetUsePageDescriptionInMenus(bool on) { usePageDescription_ = on; }
    // Only the mode: the caller has every page UpdateColumns (UpdateAllColumns).
    void SetPasswordDisplayMode(LockState mode) { lockState_ = mode; }
    void UpdateAllColumns();
    std::int32_t ColumnCount() const { return columnCount_; }

    // The recent-files list (Part of the settings; its operations are the shell's).
    RecentFiles& Recent() { return recent_; }
    const RecentFiles& Recent() const { return recent_; }

    // Puts a copy of the text on the clipboard as its only content; a clipboard that cannot
    // be opened or memory that cannot be had leave it as it was.
    void CopyToClipboard(const char* text);
    // The copy commands: the field (FieldPassword, FieldUser, FieldSerialNumber, FieldMemo,
    // FieldURL) of the shown page's selected record, as stored (the real password, "----"
    // for an empty field); nothing without a selected record. True when a record was there.
    bool CopySelectedField(std::int32_t field);

private:
    const TDOMElement* LoadPageElement(const TDOMElement* page);
    // A page filled from a file or an image: its tab and status line from its name and
    // description, its columns and the details view set up.
    void PresentPage(ContainerClass& page);
    // From the `Page` element `first` on, each into a page of its own; the first page filled.
    ContainerClass* LoadPages(const TDOMElement* first, const CellDef* pageLayout);
    void RemovePage(std::size_t index);
    HWND MenuBarWindow() const;

    HWND toolbar_ = NULLHANDLE;
    std::function<void(const ContainerClass*)> pageGone_;
    CvXMLDocClass document_;
    HWND notebook_;
    HWND frame_ = NULLHANDLE;
    HWND contextMenu_ = NULLHANDLE;
    std::vector<std::unique_ptr<ContainerClass>> pages_;
    std::int32_t columnCount_ = 0;
    bool useBackupFolder_ = false;
    std::string backupFolder_;
    bool usePageDescription_ = false;
    LockState lockState_ = LockNormal;
    CellDef pageLayout_{}; // a copy of the layout the last page was made from
    bool hasPageLayout_ = false;
    ContainerClass* current_ = nullptr;
    RecentFiles recent_;
    HAB hab_ = NULLHANDLE;
    void (*fileOpened_)() = nullptr;
};
