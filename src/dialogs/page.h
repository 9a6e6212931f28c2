#pragma once

// The page configuration dialog (template 1100, "Page Configuration"): the page's name, its
// description, the program it launches (given by dropping the program's file) and the order
// and visibility of its detail columns, in an owner-drawn list whose rows carry a check mark
// when their column is shown.

#include "document_core/schema.h"
#include "pm/win.h"

#include <string>

class CvPageManegerClass;

// The configure-page command (the caller marks the document modified first): opens the
// dialog, owned by `owner` (the main client window), for the page the notebook shows. After
// OK the page takes the name (also its tab and its "~Copy to" and "~Move to" entries), the
// description (also its status line), the program and the column table, and its container
// rewrites its columns. Cancel changes nothing.
void ConfigurePage(CvPageManegerClass& pages, HWND owner);

// The exchange record between ConfigurePage and the dialog, passed as its creation parameter.
struct PageDialogData {
    char* nameBuffer;        // 4095 bytes and a terminating zero; allocated by InitializeDialogs
    char* descriptionBuffer; // the same
    std::string applicationPath; // empty when none
    HPOINTER iconHandle;         // the application's icon as the dialog opens
    ColumnTable columns;         // a copy of the page's; row r shows slot r + 3
};
extern PageDialogData PageExchange;

// The dialog procedure. Moving a column exchanges the field ids of two slots; the visible
// flags stay on their rows.
MRESULT PageDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
