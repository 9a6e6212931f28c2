// The record and page dialogs run on the page shown: the exchange records filled from it,
// and what the user confirmed stored back.

#include "dialogs/page.h"
#include "dialogs/record.h"
#include "dialogs/shared.h"
#include "document/pagemanager.h"
#include "pm/dialogs.h"
#include "pm/notebook.h"
#include "resources/dialog_ids.h"

#include <string>

namespace {

// Any other result, whether a cancel or a dialog that failed to open, stores nothing.
constexpr ULONG kConfirmed = 1;

// Passwords and the like stay in the exchange buffers no longer than the dialog needs them.
void WipeRecordExchange() {
    // Covers the same range of fields that FillRecordExchange copies in, and relies on the field
    // numbers being consecutive. The two loops must change together.
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        dialogs::detail::ClearDialogBuffer(RecordDialogField(RecordExchange, field));
    }
}

void FillRecordExchange(const ContainerRecord& record) {
    RecordExchange.iconHandle = record.Icon();
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        dialogs::detail::CopyToDialogBuffer(RecordDialogField(RecordExchange, field),
                                            record.Field(field));
    }
    dialogs::detail::CopyToDialogBuffer(RecordExchange.description, record.Field(FieldDescription));
    RecordExchange.expiryFlag = record.expiryCheck != 0;
}

bool HidesPasswords(const CvPageManegerClass& pages) {
    // Only LockNormal shows passwords; a mode added later would hide them unless it is named here.
    return pages.PasswordDisplayMode() != LockNormal;
}

void StoreRecordExchange(ContainerRecord& record) {
    // Starts as null so that SetIcon gets a defined value even if the load sets none.
    HPOINTER icon = NULLHANDLE;
    // The name is replaced only when an icon loads from it; otherwise the record keeps its old
    // name.
    if (LoadRecordIcon(RecordExchange.icon, &icon)) {
        // Stored as given: file names are case-sensitive here, and an upper-cased copy would
        // name a file that is not there.
        StoreField(record.Text(FieldIcon), RecordExchange.icon);
    }
    record.SetIcon(icon);
    // As typed: an empty description stays empty.
    StoreField(record.Text(FieldDescription), RecordExchange.description);
    record.expiryCheck = RecordExchange.expiryFlag ? 1 : 0;
    // Starts at FieldUser, not at FieldIcon like the loops above, because the icon name and the
    // description have already been stored under rules of their own.
    for (std::int32_t field = FieldUser; field <= kFieldCount; ++field) {
        const char* typed = RecordDialogField(RecordExchange, field);
        // Confirming sets today's date whatever was typed, even if no other field changed.
        if (field == FieldLastUpdate) {
            StoreField(record.Text(field), TodayText());
        } else {
            // Blank input is stored as kEmptyField, unlike the description, which is kept as
            // typed.
            StoreField(record.Text(field), IsBlank(typed) ? kEmptyField : typed);
        }
    }
}

ULONG TopPageId(HWND notebook) {
    return LONGFROMMR(
        WinSendMsg(notebook, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_TOP, BKA_MAJOR)));
}

} // namespace

// Fills the shared exchange, runs the dialog on it and copies the result back only when confirmed.
// The record pointer is held while the dialog is open, so the record must outlive it. With no page
// or no selection nothing happens.
void ConfigureRecord(CvPageManegerClass& pages, HWND owner) {
    ContainerClass* page = pages.ShownPage();
    if (page == nullptr) {
        return;
    }
    ContainerRecord* record = page->SelectedRecord();
    if (record == nullptr) {
        return;
    }
    FillRecordExchange(*record);
    RecordExchange.hidePassword = HidesPasswords(pages);
    if (WinDlgBox(HWND_DESKTOP, owner, RecordDialogProc, NULLHANDLE, IDD_RECORD, &RecordExchange) ==
        kConfirmed) {
        StoreRecordExchange(*record);
        page->InvalidateRecords();
    }
    // Stands outside the test so that a cancelled dialog is wiped too.
    WipeRecordExchange();
}

void ConfigurePage(CvPageManegerClass& pages, HWND owner) {
    ContainerClass* page = pages.ShownPage();
    if (page == nullptr) {
        return;
    }
    // Tries the icon of the page's application first; with no application, or no icon in its file,
    // the blank one is used.
    HPOINTER icon = page->Application().empty()
                        ? NULLHANDLE
                        : WinLoadFileIcon(page->Application().c_str(), FALSE);
    // Remembered because the two kinds of handle are released by different calls: WinFreeFileIcon
    // for a file's icon, WinDestroyPointer for a loaded one.
    const bool fileIcon = icon != NULLHANDLE;
    if (!fileIcon) {
        icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IDP_BLANK_ICON);
    }
    PageExchange.applicationPath = page->Application();
    dialogs::detail::CopyToDialogBuffer(PageExchange.nameBuffer, page->Name());
    dialogs::detail::CopyToDialogBuffer(PageExchange.descriptionBuffer, page->Description());
    PageExchange.columns = page->Columns();
    PageExchange.iconHandle = icon;
    const ULONG result =
        WinDlgBox(HWND_DESKTOP, owner, PageDialogProc, NULLHANDLE, IDD_PAGE, &PageExchange);
    if (fileIcon) {
        WinFreeFileIcon(icon);
    } else {
        WinDestroyPointer(icon);
    }
    // The icon has just been released, and the exchange outlives this call, so it must not keep
    // the dead handle.
    PageExchange.iconHandle = NULLHANDLE;
    if (result != kConfirmed) {
        return;
    }
    const HWND notebook = pages.NotebookWindow();
    // The page to change is found through the notebook's top page and its id, not through `page`
    // above.
    const ULONG pageId = TopPageId(notebook);
    WinSendMsg(notebook, BKM_SETTABTEXT, MPFROMLONG(pageId), MPFROMP(PageExchange.nameBuffer));
    WinSendMsg(notebook, BKM_SETSTATUSLINETEXT, MPFROMLONG(pageId),
               MPFROMP(PageExchange.descriptionBuffer));
    ContainerClass* target = pages.PageById(pageId);
    if (target == nullptr) {
        return;
    }
    target->SetName(PageExchange.nameBuffer);
    target->SetDescription(PageExchange.descriptionBuffer);
    target->SetApplication(PageExchange.applicationPath);
    target->SetColumns(PageExchange.columns);
    target->UpdateColumns();
    // The entries show what the menu option says they show.
    const int index = pages.IndexOf(target);
    // A negative index means the page was not found. It must be caught before the cast, which
    // would turn -1 into a huge position.
    if (index >= 0) {
        pages.RenamePageMenuEntries(pages.UsePageDescriptionInMenus() ? target->Description()
                                                                      : target->Name(),
                                    static_cast<std::size_t>(index));
    }
}
