#pragma once

// The warning of records about to expire, shown when a file opens and once a day while it
// stays open: records whose expiry check is on and whose expiry date is today or within the
// next `days` days, the expired ones (as the show-expired filter counts them) first.

#include "base/dates.h"

#include <span>
#include <string>
#include <string_view>

struct ExpiringRecord {
    std::string_view description;
    std::string_view expiryDate;
    bool expiryCheck = true;
};

// The default of the setting; 0 turns the warning off.
inline constexpr int kDefaultExpiryWarningDays = 7;
inline constexpr int kMaxExpiryWarningDays = 365;
// The application-wide setting (the settings file and dialog), 0 to kMaxExpiryWarningDays.
extern int ExpiryWarningDays;

// The message, or the empty text when no record is due or `days` is 0:
//   "3 records expire within 7 days:\nOld card (2026/12/30, expired)\nBank (2027/01/02)\n..."
// At most ten records are named, then "and N more".
std::string ExpiryWarningText(std::span<const ExpiringRecord> records, int days, TDateTime now);
