/*
 * Carries out the main window's commands on the shown page and the document. MainWindowProc hands
 * a command id to HandleCommand, which first drops what a locked document forbids, then offers the
 * id to the tool commands, then tries the id ranges of the generated menus and last the switch.
 * Record and page changes made here also go to History() for undo, and the order matters: a
 * deletion is announced while its record still exists, an addition once its record is there.
 * Messages not dealt with go on to CellCallPrevious.
 */
#include "shell/mainwindow.h"

#include "controls/menus.h"
#include "dialogs/page.h"
#include "dialogs/record.h"
#include "dialogs/securitysettings.h"
#include "dialogs/settings.h"
#include "document/container.h"
#include "document/history.h"
#include "document/pagemanager.h"
#include "document/xmldoc.h"
#include "document_core/backup.h"
#include "document_core/expirywarning.h"
#include "layout/cell.h"
#include "layout/toolbar.h"
#include "pm/pm.h"
#include "resources/command_ids.h"
#include "resources/dialog_ids.h"
#include "shell/application.h"
#include "shell/checks.h"
#include "shell/fileflow.h"
#include "shell/find.h"
#include "shell/guard.h"
#include "shell/launch.h"
#include "shell/layouts.h"
#include "shell/sorting.h"
#include "shell/undo.h"

namespace {

// Bitmaps of the password display button for the modes normal, Hide and NoDisp.
constexpr ULONG kLockBitmaps[] = {IDM_PASSWORD_DISPLAY, IDB_PASSWORDS_HIDDEN,
                                  IDB_PASSWORDS_NOT_SHOWN};

// Takes a null page, so callers can pass ShownPage() unchecked; null comes back both for no page
// and for no selection.
ContainerRecord* Selected(ContainerClass* page) {
    return page != nullptr ? page->SelectedRecord() : nullptr;
}

// The settings dialog's security group shows the options in force and changes them on OK.
void OfferGuardOptions() {
    const GuardOptions& options = CurrentGuardOptions();
    SettingsClipboardSeconds = options.clipboardSeconds;
    SettingsLockMinutes = options.lockMinutes;
    SettingsLockWithScreen = options.lockWithScreen ? 1 : 0;
}

// Starts from the defaults of GuardOptions, so a new option must be copied here and in
// OfferGuardOptions too, or each OK would set it back to its default.
void TakeGuardOptions() {
    GuardOptions options;
    options.clipboardSeconds = SettingsClipboardSeconds;
    options.lockMinutes = SettingsLockMinutes;
    options.lockWithScreen = SettingsLockWithScreen != 0;
    // Takes effect at once: the idle timer is restarted with the new interval. With 5 minutes,
    // 300000 ms, a quarter would be 75000 ms, so the timer ticks at its upper limit of 1000 ms.
    ApplyGuardOptions(options);
}

// A field of the selected record to the clipboard, for a while.
void CopyField(std::int32_t field) {
    // The countdown starts only for a copy that succeeded.
    if (PageManager().CopySelectedField(field)) {
        FieldCopied(field);
    }
}

void RunSettingsDialog() {
    CvPageManegerClass& pm = PageManager();
    // Must come before the dialog runs, so that values left from a cancelled run are overwritten
    // by the options in force.
    OfferGuardOptions();
    if (WinDlgBox(HWND_DESKTOP, MainFrame(), SettingsDialog, NULLHANDLE, IDD_SETTINGS, nullptr) ==
        DID_OK) {
        BackupGenerations = SettingsGenerations;
        pm.SetUseBackupFolder(SettingsUseFlag != 0);
        pm.SetBackupFolder(SettingsPathBuffer);
        TakeGuardOptions();
        ExpiryWarningDays = SettingsExpiryDays;
    }
}

// The page menus are thrown away and built again for the new setting to show in them. The two menu
// items act as a pair: one is checked with the option, the other with its opposite.
void SetPageDescriptionOption(bool on) {
    CvPageManegerClass& pm = PageManager();
    pm.SetUsePageDescriptionInMenus(on);
    pm.ClearPageMenus();
    pm.RebuildPageMenus();
    SetMenuCheck(MainFrame(), IDM_OPTION, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_YES, on);
    SetMenuCheck(MainFrame(), IDM_OPTION, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_NO, !on);
}

void AddPageAndTurn() {
    CvPageManegerClass& pm = PageManager();
    pm.Document().SetModified();
    pm.AddPage(&PageLayout);
    // Counts on AddPage putting the new page last; the turn needs its notebook page id, not its
    // index.
    if (ContainerClass* last = pm.Page(pm.PageCount() - 1)) {
        WinSendMsg(pm.NotebookWindow(), BKM_TURNTOPAGE, MPFROMLONG(last->PageId()), MPVOID);
    }
}

void NextLockState() {
    CvPageManegerClass& pm = PageManager();
    pm.Document().SetModified();
    // Steps through the three modes and round: 0, 1, 2, then (2 + 1) % 3 = 0. The mode is set
    // before the button and columns are refreshed, since UpdatePasswordButton reads it back to
    // choose its picture.
    pm.SetPasswordDisplayMode(static_cast<LockState>((pm.PasswordDisplayMode() + 1) % 3));
    UpdatePasswordButton();
    pm.UpdateAllColumns();
}

void NewRecord() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    doc.SetModified();
    ContainerClass* page = pm.ShownPage();
    if (page == nullptr) {
        return;
    }
    // A page may not have its columns yet; they are set up before its record is made.
    if (!page->HasColumns()) {
        page->SetupColumns();
    }
    ContainerRecord* record = page->NewRecord();
    page->InvalidateRecords();
    // Undo needs the record itself, so this can only follow its creation.
    History().Added(page, record);
    // Where the user will look for it next.
    page->ShowRecord(record);
}

void DeleteRecord() {
    CvPageManegerClass& pm = PageManager();
    pm.Document().SetModified();
    if (ContainerClass* page = pm.ShownPage()) {
        // Has to run before DeleteSelected, while the record can still be read and its place
        // found.
        History().Deleting(page, page->SelectedRecord());
        page->DeleteSelected();
    }
}

// A page with records goes only when the user says so (and can still be undone).
void DeletePage() {
    CvPageManegerClass& pm = PageManager();
    ContainerClass* page = pm.ShownPage();
    // No shown page counts as zero records, so an empty page goes without a question.
    const std::size_t records = page != nullptr ? page->Records().size() : 0;
    if (records > 0) {
        // For a page named Web this asks about "its 1 record?" or "its 3 records?".
        const std::string text =
            "Delete the page \"" + page->Name() + "\" and its " + std::to_string(records) +
            (records == 1 ? " record?" : " records?") + "\n\nRecord > Undo brings them back.";
        // The second button, No, is the default, so a hasty Enter deletes nothing; any answer but
        // Yes keeps the page and leaves the document's modified state alone.
        if (WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), "Warning Message", 0,
                          MB_YESNO | MB_WARNING | MB_DEFBUTTON2) != MBID_YES) {
            return;
        }
    }
    pm.Document().SetModified();
    // The two history calls enclose the deletion: the first gets the page while it still exists,
    // the second comes once it is gone.
    History().DeletingPage(page);
    pm.DeletePage();
    History().PageDeleted();
}

// The record dialog, its change kept for undo.
void ConfigureSelectedRecord() {
    CvPageManegerClass& pm = PageManager();
    pm.Document().SetModified();
    ContainerClass* page = pm.ShownPage();
    ContainerRecord* record = page != nullptr ? page->SelectedRecord() : nullptr;
    // The image is taken before the dialog, which may change the record in place; afterwards the
    // old contents could not be had. The empty image for no selection is never used.
    const RecordImage before = record != nullptr ? ImageOf(*record) : RecordImage{};
    ConfigureRecord(pm, MainClient());
    if (record != nullptr) {
        History().Edited(page, record, before);
    }
}

void ExecuteProgram() {
    ContainerClass* page = PageManager().ShownPage();
    if (ContainerRecord* record = Selected(page)) {
        // The record's URL is the program's only argument, cut to 255 characters. A page without a
        // program starts nothing, as LaunchProgram returns at once on an empty name.
        LaunchProgram(record->Field(FieldURL), page->Application());
    }
}

void SetView(USHORT id) {
    // The details view as pages are made, with its small icons and rows: back from the icon
    // view it looks as it did before.
    static constexpr ULONG kViews[] = {CV_ICON | CA_DETAILSVIEWTITLES,
                                       CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES,
                                       CV_ICON | CV_MINI | CA_DETAILSVIEWTITLES};
    if (ContainerClass* page = PageManager().ShownPage()) {
        // The index is not checked: the view ids must follow on from IDM_VIEW_ICON in the order of
        // the table, and a new view needs an entry there as well as a case in HandleCommand.
        page->SetView(kViews[id - IDM_VIEW_ICON]);
    }
}

} // namespace

// Works on the selected record of the shown page; index is the target page's position, counted
// from 0. Without a selected record or a target it returns false before changing anything. A move
// is an insertion in the target followed by a deletion in the source, recorded as one step for
// undo.
bool CopyOrMoveSelected(ULONG index, bool move) {
    CvPageManegerClass& pm = PageManager();
    ContainerClass* source = pm.ShownPage();
    ContainerRecord* record = Selected(source);
    ContainerClass* target = pm.Page(index);
    if (record == nullptr || target == nullptr) {
        return false;
    }
    if (!target->HasColumns()) {
        target->SetupColumns();
    }
    if (move) {
        // The contents and the record before it are read while the record is still in its source
        // page; DeleteSelected takes it out, and undo needs both to put it back in the same place.
        const RecordImage image = ImageOf(*record);
        ContainerRecord* before = source->RecordBefore(record);
        ContainerRecord* moved = target->InsertMoved(record);
        source->DeleteSelected();
        History().Moved(source, record, image, before, target, moved);
    } else {
        History().Added(target, target->InsertCopy(record));
    }
    target->InvalidateRecords();
    return true;
}

void UpdatePasswordButton() {
    // The image this function gave the button last; the button's own first one it releases
    // itself.
    static HBITMAP given = NULLHANDLE;
    NuTBClass* button = ToolbarButtonList()->FindById(IDM_PASSWORD_DISPLAY);
    if (button == nullptr) {
        return;
    }
    const HWND hwnd = button->Window();
    const HPS hps = WinGetPS(hwnd);
    // The remainder keeps the index inside the table of three bitmaps.
    const HBITMAP bitmap =
        GpiLoadBitmap(hps, NULLHANDLE, kLockBitmaps[PageManager().PasswordDisplayMode() % 3], 0, 0);
    WinReleasePS(hps);
    // Asked before SM_SETHANDLE, since afterwards the button would report the new bitmap.
    const HBITMAP previous = button->QueryBitmap();
    WinSendMsg(hwnd, SM_SETHANDLE, MPFROMLONG(bitmap), MPVOID);
    // Deleted only after the button has let go of it, and only when it is the one given here. On
    // the first call nothing has been given yet, so nothing is deleted; the second call deletes
    // the bitmap of the first.
    if (given != NULLHANDLE && given == previous) {
        GpiDeleteBitmap(given);
    }
    given = bitmap;
}

// Shared by the window's close message and the Exit command. Settings are written only once
// closing is confirmed, and the quit message is posted, not sent, so the current command finishes
// before the message loop ends.
void CloseApplication(HWND client) {
    if (!ConfirmClose()) {
        return;
    }
    WriteSettings();
    WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
}

// Swaps the placeholder item for the recent files. Entries count from 1, and entry 1 gets the id
// IDM_RECENT_NONE + 1; HandleCommand subtracts the same base, so the two must change together.
// Entries added earlier are not removed here.
void BuildRecentFilesMenu() {
    const RecentFiles& recent = PageManager().Recent();
    if (recent.Count() == 0) {
        return;
    }
    const HWND bar = MenuBar(MainFrame());
    DeleteMenuItem(IDM_RECENT_NONE, IDM_RECENT, bar);
    for (int i = 1; i <= recent.Count(); ++i) {
        InsertMenuItem(recent.Entry(i).c_str(), USHORT(IDM_RECENT_NONE + i), IDM_RECENT, bar);
    }
}

MRESULT MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        return nullptr;
    case WM_COMMAND:
        HandleCommand(SHORT1FROMMP(mp1));
        return nullptr;
    // Not passed on, so that a close the user declines leaves the window as it is.
    case WM_CLOSE:
        CloseApplication(hwnd);
        return nullptr;
    case WM_CONTROL:
        // The high half of the first parameter is the notification code. The sort shown is brought
        // in line with the new page, and the notification still goes on to the cell's own
        // handling.
        if (SHORT2FROMMP(mp1) == BKN_PAGESELECTED) {
            ShowSortOfShownPage();
        }
        return CellCallPrevious(hwnd, msg, mp1, mp2);
    case WM_TIMER:
        // Timers that the tools do not claim as theirs belong to the cell's handling.
        if (HandleToolTimer(SHORT1FROMMP(mp1))) {
            return nullptr;
        }
        return CellCallPrevious(hwnd, msg, mp1, mp2);
    default:
        return CellCallPrevious(hwnd, msg, mp1, mp2);
    }
}

void HandleCommand(USHORT id) {
    // Stands before every other step, so that no menu, toolbar or key command gets to the emptied
    // document; only Lock and Exit pass.
    if (IsLocked() && !AllowedWhileLocked(id)) {
        return;
    }
    if (HandleToolCommand(id)) {
        return;
    }
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    // The id's distance from the start of the range is the page index: IDM_COPY_TO_FIRST + 2
    // copies to the third page.
    if (id >= IDM_COPY_TO_FIRST && id <= IDM_COPY_TO_LAST) {
        doc.SetModified();
        CopyOrMoveSelected(id - IDM_COPY_TO_FIRST, false);
        return;
    }
    if (id >= IDM_MOVE_TO_FIRST && id <= IDM_MOVE_TO_LAST) {
        doc.SetModified();
        CopyOrMoveSelected(id - IDM_MOVE_TO_FIRST, true);
        return;
    }
    if (id >= IDM_SORT_ICON && id <= IDM_SORT_LAST_UPDATE) {
        SortShownPage(id);
        return;
    }
    if (id >= IDM_RECENT_FIRST && id <= IDM_RECENT_LAST) {
        // Unlike the page indexes above, this number counts from 1, as BuildRecentFilesMenu gave
        // it out.
        OpenRecentFile(id - IDM_RECENT_NONE);
        return;
    }
    switch (id) {
    case IDM_NEW_WINDOW:
        NewWindow();
        break;
    case IDM_OPEN:
        OpenFileCommand();
        break;
    case IDM_SAVE:
        SaveCommand();
        break;
    case IDM_SAVE_AS:
        SaveAsCommand();
        break;
    case IDM_IMPORT:
        ImportCommand();
        break;
    case IDM_EXPORT:
        ExportCommand();
        break;
    case IDM_EXIT:
        CloseApplication(MainClient());
        break;
    case IDM_SETTINGS:
        RunSettingsDialog();
        break;
    case IDM_USE_DESCRIPTION_YES:
        SetPageDescriptionOption(true);
        break;
    case IDM_USE_DESCRIPTION_NO:
        SetPageDescriptionOption(false);
        break;
    case IDM_VIEW_ICON:
    case IDM_VIEW_DETAIL:
    case IDM_VIEW_MINI_ICON:
        SetView(id);
        break;
    case IDM_PAGE_NEW:
        AddPageAndTurn();
        break;
    case IDM_PAGE_DELETE:
        DeletePage();
        break;
    case IDM_CONFIGURE_RECORD:
        ConfigureSelectedRecord();
        break;
    case IDM_CONFIGURE_PAGE:
        doc.SetModified();
        ConfigurePage(pm, MainClient());
        break;
    case IDM_SHOW_EXPIRED:
        if (ContainerClass* page = pm.ShownPage()) {
            page->ToggleExpiryFilter();
            RefreshFind(); // the page's count
        }
        break;
    case IDM_EXECUTE_PROGRAM:
        ExecuteProgram();
        break;
    case IDM_PASSWORD_DISPLAY:
        NextLockState();
        break;
    case IDM_RECORD_NEW:
        NewRecord();
        break;
    case IDM_RECORD_DELETE:
        DeleteRecord();
        break;
    case IDM_COPY_PASSWORD:
        CopyField(FieldPassword);
        break;
    case IDM_COPY_USER:
        CopyField(FieldUser);
        break;
    case IDM_COPY_SERIAL:
        CopyField(FieldSerialNumber);
        break;
    case IDM_COPY_MEMO:
        CopyField(FieldMemo);
        break;
    case IDM_COPY_URL:
        CopyField(FieldURL);
        break;
    case IDM_LOCK:
        LockCommand();
        break;
    case IDM_UNDO:
        UndoCommand();
        break;
    case IDM_REDO:
        RedoCommand();
        break;
    default:
        break;
    }
}
