#pragma once

// The password check: which records have a password that another record uses too, a weak one
// (EstimatedBits under kWeakBelowBits), none ("----" or empty), or have expired. It reads the
// records where they are and keeps no copy of a password.

#include "base/dates.h"
#include "crypto/strength.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One record as the check sees it; the views must stay valid while the check runs.
struct CheckedRecord {
    std::string_view page; // the page's name
    std::string_view description;
    std::string_view password;
    std::string_view expiryDate;
    bool expiryCheck = true;
};

enum class PasswordFinding { Reused, Weak, Empty, Expired };

// One line of the result: the record (an index into the records checked) and why. Lines come
// grouped: every reused group (group 1, 2...: its records together, in their order), then the
// weak, the empty and the expired passwords, each in the records' order. A record can be on
// several lines (reused and weak); an empty password is neither reused nor weak.
struct PasswordCheckLine {
    PasswordFinding finding;
    std::size_t record;
    std::size_t group = 0; // Reused only
};

std::vector<PasswordCheckLine> CheckPasswords(std::span<const CheckedRecord> records,
                                              const CommonWords& words, TDateTime now);

// "Reused (group 1)", "Weak", "No password", "Expired": the reason as the lists show it.
std::string FindingName(const PasswordCheckLine& line);
// A line for a list: the reason, then "page: description" (and the date for an expired one).
std::string DescribeLine(const PasswordCheckLine& line, std::span<const CheckedRecord> records);

// Whether an expiry date has passed at `now`, as the show-expired filter decides: the check
// on, a valid date, and now after its midnight.
bool HasExpired(std::string_view expiryDate, bool expiryCheck, TDateTime now);
