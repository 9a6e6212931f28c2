#pragma once

// The password check (template 5220, "Check Passwords"), from Option > Check passwords: the
// records of every page whose password another record uses too, is weak, is empty or has
// expired, one line each, grouped. A double click, Enter or "Go to record" on a line closes
// the dialog with that record for the caller to show. It reads the records in memory and
// writes no password anywhere; the lines name pages and descriptions only.

#include "pm/win.h"

class CvPageManegerClass;
class ContainerClass;
struct ContainerRecord;

struct PasswordCheckChoice {
    ContainerClass* page = nullptr;
    ContainerRecord* record = nullptr; // null: the dialog was closed without a choice
};

PasswordCheckChoice RunPasswordCheck(CvPageManegerClass& pages, HWND owner);

MRESULT PasswordCheckDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
