/*
 * Turns what happens on a notebook page into work done elsewhere: popup items become main-menu
 * commands sent to the main frame, and title clicks go to the sorting code. The popup built for a
 * right click and the command handler depend on each other, since the page index is carried in the
 * item's id. In-place edits are finished here, which covers storing the text, dating the record,
 * repainting it, marking the document modified and recording the earlier state in the history.
 */
#include "shell/pagewindow.h"

#include "base/wipe.h"
#include "controls/menus.h"
#include "document/container.h"
#include "document/history.h"
#include "document/pagemanager.h"
#include "document/record.h"
#include "document/xmldoc.h"
#include "layout/cell.h"
#include "pm/pm.h"
#include "resources/command_ids.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "shell/sorting.h"
#include "shell/undo.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The smallest buffer for an edited text; a longer text gets its own length plus one. A cbText of
// 10 gives 4096, one of 5000 gives 5001.
constexpr ULONG kEditBufferSize = 4096;

// The main-menu command behind a context-menu item, or 0.
USHORT Translate(USHORT id) {
    switch (id) {
    case IDM_POPUP_NEW_RECORD:
        return IDM_RECORD_NEW;
    case IDM_POPUP_DELETE_RECORD:
        return IDM_RECORD_DELETE;
    case IDM_POPUP_RECORD_PROPERTIES:
        return IDM_CONFIGURE_RECORD;
    case IDM_CONFIGURE_PAGE:
        return IDM_CONFIGURE_PAGE;
    default:
        break;
    }
    // The popup ids and the main-menu ids must run in the same order, because just the distance
    // from the first id is carried over: IDM_POPUP_SORT_ICON + 2 becomes IDM_SORT_ICON + 2. The
    // same holds for the copy commands below.
    if (id >= IDM_POPUP_SORT_ICON && id <= IDM_POPUP_SORT_LAST_UPDATE) {
        return USHORT(id - IDM_POPUP_SORT_ICON + IDM_SORT_ICON);
    }
    if (id >= IDM_POPUP_COPY_PASSWORD && id <= IDM_POPUP_COPY_URL) {
        return USHORT(id - IDM_POPUP_COPY_PASSWORD + IDM_COPY_PASSWORD);
    }
    return 0;
}

void ShowContextMenu(HWND page, PRECORDCORE under) {
    CvPageManegerClass& pm = PageManager();
    POINTL pointer{0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    WinMapWindowPoints(HWND_DESKTOP, page, &pointer, 1);
    // Each request loads a menu of its own; keeping it releases the one before.
    const HWND menu =
        WinLoadMenu(MainFrame(), NULLHANDLE, under != nullptr ? IDR_RECORD_POPUP : IDR_PAGE_POPUP);
    pm.SetContextMenu(menu);
    if (menu == NULLHANDLE) {
        return;
    }
    // The items with the two first ids are taken out before the loop adds its own, as page 0 uses
    // those same ids. Each later page gets the first id plus its index, which PageWindowProc turns
    // back into a page.
    if (under != nullptr) {
        DeleteMenuItem(IDM_MOVE_TO_FIRST, IDM_MOVE_TO, menu);
        DeleteMenuItem(IDM_COPY_TO_FIRST, IDM_COPY_TO, menu);
        for (std::size_t i = 0; i < pm.PageCount(); ++i) {
            const char* name = pm.Page(i)->Name().c_str();
            InsertMenuItem(name, USHORT(IDM_COPY_TO_FIRST + i), IDM_COPY_TO, menu);
            InsertMenuItem(name, USHORT(IDM_MOVE_TO_FIRST + i), IDM_MOVE_TO, menu);
        }
    }
    WinPopupMenu(page, page, menu, pointer.x, pointer.y, 0,
                 PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
}

void CommitEdit(const CNREDITDATA* edit) {
    if (edit == nullptr || edit->pRecord == nullptr) {
        return;
    }
    ContainerRecord* record = AsRecord(edit->pRecord);
    PSZ* slot = DirectEditSlot(record, edit->pFieldInfo);
    if (slot == nullptr) {
        return; // the dates and the mask are not edited in place
    }
    // The image has to be taken before the slot changes, or the history would be given the new
    // text as the old state. The password is copied for the same reason, to be compared
    // afterwards.
    const RecordImage before = ImageOf(*record);
    std::string passwordBefore = record->Field(FieldPassword);
    const std::size_t size = std::max<std::size_t>(std::size_t(edit->cbText) + 1, kEditBufferSize);
    PSZ text = NewRecordTextBuffer(size);
    WinQueryWindowText(WinWindowFromID(edit->hwndCnr, CID_MLE), LONG(size), text);
    // A blank entry is not stored as typed; kEmptyField takes its place, and the buffer that held
    // the blank text is released first.
    if (IsBlank(text)) {
        ReleaseRecordText(text);
        text = NewRecordText(kEmptyField);
    }
    ReleaseRecordText(*slot);
    *slot = text;
    // Editing another field leaves the date alone unless it is blank; a changed password sets it
    // to today. This has to follow the slot assignment, since Field() is read again here for the
    // comparison.
    if (passwordBefore != record->Field(FieldPassword) || IsBlank(record->Text(FieldLastUpdate))) {
        StoreField(record->Text(FieldLastUpdate), TodayText());
    }
    SecureWipe(passwordBefore);
    // The last update may have changed as well as the edited text.
    PRECORDCORE changed = &record->core;
    WinSendMsg(edit->hwndCnr, CM_INVALIDATERECORD, MPFROMP(&changed),
               MPFROM2SHORT(1, CMA_TEXTCHANGED));
    Document().SetModified();
    // The notification names a container window, while the history wants the page, so the page is
    // looked up by its window.
    for (std::size_t i = 0; i < PageManager().PageCount(); ++i) {
        if (ContainerClass* page = PageManager().Page(i);
            page->ContainerWindow() == edit->hwndCnr) {
            History().Edited(page, record, before);
        }
    }
}

} // namespace

MRESULT PageWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CONTROL:
        switch (SHORT2FROMMP(mp1)) {
        case CN_ENDEDIT:
            CommitEdit(static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp2)));
            break;
        case CN_CONTEXTMENU:
            ShowContextMenu(hwnd, static_cast<PRECORDCORE>(PVOIDFROMMP(mp2)));
            break;
        case CN_ENTER:
            WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(IDM_CONFIGURE_RECORD), MPVOID);
            break;
        case CN_COLUMNTITLE:
            ColumnTitleClicked(PVOIDFROMMP(mp2));
            break;
        default:
            break;
        }
        return nullptr;
    case WM_COMMAND: {
        const USHORT id = SHORT1FROMMP(mp1);
        // The id holds both answers: the remainder by 1000 is the page index, and 4000 or more
        // means move rather than copy. An id of 4002 would move the record to the page at index 2.
        if ((id >= IDM_COPY_TO_FIRST && id <= IDM_COPY_TO_LAST) ||
            (id >= IDM_MOVE_TO_FIRST && id <= IDM_MOVE_TO_LAST)) {
            if (CopyOrMoveSelected(id % 1000, id >= 4000)) {
                Document().SetModified();
            }
        } else if (const USHORT command = Translate(id)) {
            WinSendMsg(MainFrame(), WM_COMMAND, MPFROMSHORT(command), MPVOID);
        }
        return nullptr;
    }
    default:
        return CellCallPrevious(hwnd, msg, mp1, mp2);
    }
}
