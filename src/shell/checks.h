#pragma once

// The commands of find, the password check and the expiry warning, and the expiry warning's
// watch: after every file that opens, and once a day while it stays open, the records due to
// expire within ExpiryWarningDays days are named in one message.

#include "pm/types.h"

// False for an id that is not one of these commands.
bool HandleToolCommand(USHORT id);
// The main client's WM_TIMER: true for the expiry warning's own timer.
bool HandleToolTimer(ULONG timerId);
// At start, once the page manager exists: warns after each open, checks the day each minute.
void StartExpiryWatch();
// Shows the warning now when any record is due (nothing otherwise).
void WarnOfExpiringRecords();
// For tests: as if the last warning had been shown on that day.
void SetLastExpiryWarningDay(double day);
