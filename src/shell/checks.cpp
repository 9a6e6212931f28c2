/*
 * Carries out the find, password check and expiry warning commands and decides when the expiry
 * warning appears. An opened file posts IDM_EXPIRY_WARNING, which comes back through
 * HandleToolCommand; a timer looks for a new day. Both paths end in WarnOfExpiringRecords and
 * share one Watch, which holds the day last handled and whether the message is up.
 */
#include "shell/checks.h"

#include "dialogs/passwordcheck.h"
#include "document/container.h"
#include "document/pagemanager.h"
#include "document_core/expirywarning.h"
#include "pm/pm.h"
#include "resources/command_ids.h"
#include "resources/tool_ids.h"
#include "shell/application.h"
#include "shell/find.h"

#include <cmath>
#include <vector>

namespace {

// In milliseconds: a new day is noticed within about a minute.
constexpr ULONG kWatchInterval = 60 * 1000;

struct Watch {
    TDateTime warnedDay = 0; // the day of the last warning; 0 before a file was opened
    // The message box runs its own message loop, so timer ticks and posted commands still arrive
    // while it is up; this flag keeps a second box from opening over it.
    bool showing = false;
};

Watch& TheWatch() {
    static Watch watch;
    return watch;
}

// Posted, so that the warning comes once the open (and the import around it) has finished.
void AfterFileOpened() {
    WinPostMsg(MainClient(), WM_COMMAND, MPFROMSHORT(IDM_EXPIRY_WARNING), MPVOID);
}

void CheckPasswords() {
    CvPageManegerClass& pm = PageManager();
    const PasswordCheckChoice choice = RunPasswordCheck(pm, MainFrame());
    // A null record means nothing was chosen to go to.
    if (choice.record != nullptr) {
        RevealRecord(choice.page, choice.record);
    }
}

} // namespace

void WarnOfExpiringRecords() {
    Watch& watch = TheWatch();
    // Leaves warnedDay as it was, so a day that begins while the box is up gets its warning at the
    // first tick after it closes.
    if (watch.showing) {
        return;
    }
    // Set even if nothing turns out to be due, so the timer does not walk the records again each
    // minute. Opened at 45000.6, the day is 45000, and the timer waits for 45001.
    watch.warnedDay = std::floor(Now());
    if (ExpiryWarningDays <= 0) {
        return; // off: no walk over every record after each open
    }
    CvPageManegerClass& pm = PageManager();
    std::vector<ExpiringRecord> records;
    for (std::size_t i = 0; i < pm.PageCount(); ++i) {
        for (const ContainerRecord* r : pm.Page(i)->Records()) {
            // Records without the expiry check never reach the text; an empty text below means
            // there is nothing to show.
            if (r->expiryCheck != 0) {
                records.push_back({r->Field(FieldDescription), r->Field(FieldExpiryDate), true});
            }
        }
    }
    const std::string text = ExpiryWarningText(records, ExpiryWarningDays, Now());
    if (text.empty()) {
        return;
    }
    watch.showing = true;
    WinMessageBox(HWND_DESKTOP, MainFrame(), text.c_str(), "Warning Message", 0,
                  MB_OK | MB_WARNING);
    watch.showing = false;
}

// Needs the main window and the page manager, and must run before the command line's file is
// opened, or that open would post no warning. The fresh Watch drops what an earlier start in the
// same process left behind.
void StartExpiryWatch() {
    TheWatch() = Watch{};
    PageManager().SetFileOpenedHandler(AfterFileOpened);
    WinStartTimer(Application().hab, MainClient(), IDT_EXPIRY_WARNING, kWatchInterval);
}

// A day of 0 keeps the timer quiet until the next warning run sets it.
void SetLastExpiryWarningDay(double day) {
    TheWatch().warnedDay = day;
}

bool HandleToolTimer(ULONG timerId) {
    if (timerId != IDT_EXPIRY_WARNING) {
        return false;
    }
    const Watch& watch = TheWatch();
    if (watch.warnedDay != 0 && std::floor(Now()) > watch.warnedDay &&
        PageManager().AnyPopulated()) {
        WarnOfExpiringRecords();
    }
    // True even when no warning was due, since the timer was this one.
    return true;
}

bool HandleToolCommand(USHORT id) {
    switch (id) {
    case IDM_FIND:
        ShowFindBar();
        return true;
    case IDM_FIND_NEXT:
    case IDM_FIND_PREVIOUS:
        FindNextMatch(id == IDM_FIND_PREVIOUS);
        return true;
    case IDM_EXPIRY_WARNING:
        // This command follows each open, so find is brought up to date here, before the message
        // box can hold things up.
        RefreshFind();
        WarnOfExpiringRecords();
        return true;
    case IDM_CHECK_PASSWORDS:
        CheckPasswords();
        return true;
    default:
        return false;
    }
}
