#pragma once

// The record configuration dialog (template 1300, "Record Configuration"): a record's icon,
// description, user, password, serial number, URL, memo and expiry date.

#include "base/dates.h"
#include "pm/win.h"

#include <cstdint>

class CvPageManegerClass;

// The configure-record command (the caller marks the document modified first): opens the
// dialog, owned by `owner` (the main client window), for the first selected record of the
// page the notebook shows. After OK the record takes the dialog's values: the icon when the
// name given is an icon file (else the default icon, the stored icon name unchanged), the
// description as typed, "----" for fields 3 to 9 left blank, today as its last update, the
// expiry date shown; its container then redraws. Cancel changes nothing; without a selected
// record no dialog opens.
void ConfigureRecord(CvPageManegerClass& pages, HWND owner);

// The exchange record between ConfigureRecord and the dialog, passed as its creation
// parameter. The nine buffers hold 4095 bytes and a terminating zero each; InitializeDialogs
// allocates them once.
struct RecordDialogData {
    HPOINTER iconHandle; // the record's as the dialog opens; carried, not used by the dialog
    char* icon;          // icon file name
    char* description;
    char* user;
    char* password;
    char* URL;
    char* serial_number;
    char* memo;
    char* last_update; // date text
    char* expiry_date; // date text
    bool expiryFlag;   // the record expires
    bool hidePassword; // the password shows masked until "Show" is checked
};
extern RecordDialogData RecordExchange;

// The buffer of a field id (1 icon to 9 expiry date).
char* RecordDialogField(RecordDialogData& data, std::int32_t fieldId);

// Exactly 30 days, computed at start-up as 31 January 2006 less 1 January 2006.
extern TDateTime ThirtyDayStep;

// The dialog procedure. Enter in a one-line field presses OK (the memo takes line breaks);
// Escape cancels. "+30 days" and "-30 days" step from the date the dialog last set
// (at opening, by "Today" or by an earlier step), not from what was typed into the spin
// buttons; OK takes the spin buttons' date, and a day the month does not have is refused
// with a message while the dialog stays open.
MRESULT RecordDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
