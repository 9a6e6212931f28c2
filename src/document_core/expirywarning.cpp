/*
 * Builds the expiry warning in two passes: the records are first reduced to those with a usable
 * date inside the window, then sorted and named through their indexes in the caller's span. The
 * expired mark comes from HasExpired, so this text and the password check agree on it.
 */
#include "document_core/expirywarning.h"

#include "document_core/passwordcheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

int ExpiryWarningDays = kDefaultExpiryWarningDays;

std::string ExpiryWarningText(std::span<const ExpiringRecord> records, int days, TDateTime now) {
    if (days <= 0) {
        return {};
    }
    // Dropping the time of day keeps the window the same at any hour: with `now` at 100.6 and 7
    // days, date 107 is in and 108 is out.
    const TDateTime today = std::floor(now);
    struct Due {
        TDateTime date;
        bool expired;
        std::size_t index;
    };
    std::vector<Due> due;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ExpiringRecord& r = records[i];
        TDateTime date = 0;
        if (!r.expiryCheck || !TryStrToDate(r.expiryDate, date) || date > today + days) {
            continue;
        }
        // A record dated today is already marked expired once midnight has passed, since 100.6 -
        // 100 is above 0.
        due.push_back({date, HasExpired(r.expiryDate, r.expiryCheck, now), i});
    }
    if (due.empty()) {
        return {};
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        if (a.expired != b.expired) {
            return a.expired;
        }
        return a.date < b.date;
    });
    const std::size_t n = due.size();
    std::string text = std::to_string(n) + (n == 1 ? " record expires" : " records expire") +
                       " within " + std::to_string(days) + (days == 1 ? " day:" : " days:");
    constexpr std::size_t kNamed = 10;
    for (std::size_t k = 0; k < std::min(n, kNamed); ++k) {
        const ExpiringRecord& r = records[due[k].index];
        text += "\n";
        text += r.description;
        text += " (";
        text += DateToStr(due[k].date);
        text += due[k].expired ? ", expired)" : ")";
    }
    if (n > kNamed) {
        text += "\nand " + std::to_string(n - kNamed) + " more";
    }
    return text;
}
