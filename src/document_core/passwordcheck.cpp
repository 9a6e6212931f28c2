/*
 * Sorts records into findings by working on their indexes, so a result line refers back to the
 * span it was made from. Reuse is found by sorting those indexes by password and looking for runs
 * of equal neighbours; the other findings each take one plain pass in record order. The text
 * functions turn a line into words afterwards and need the same records, in the same order.
 */
#include "document_core/passwordcheck.h"

#include "document_core/schema.h"

#include <algorithm>
#include <numeric>

namespace {

// A single blank counts as no password, but two blanks are a password like any other text.
bool NoPassword(std::string_view password) {
    return password.empty() || password == kEmptyField || password == " ";
}

} // namespace

// Text that does not parse as a date is not expired. The comparison is strict, so exactly midnight
// of the expiry date is still in time.
bool HasExpired(std::string_view expiryDate, bool expiryCheck, TDateTime now) {
    TDateTime date = 0;
    return expiryCheck && !expiryDate.empty() && expiryDate != " " &&
           TryStrToDate(expiryDate, date) && now - date > 0;
}

std::vector<PasswordCheckLine> CheckPasswords(std::span<const CheckedRecord> records,
                                              const CommonWords& words, TDateTime now) {
    std::vector<PasswordCheckLine> lines;
    // Equal passwords side by side: the records' indexes ordered by password (the sort
    // compares the records' own texts; nothing is copied), each group then in record order.
    std::vector<std::size_t> order;
    order.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!NoPassword(records[i].password)) {
            order.push_back(i);
        }
    }
    // Stability leaves equal passwords in ascending index order, which is why the first index of a
    // run is also its earliest record.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return records[a].password < records[b].password;
    });
    struct Group {
        std::size_t first; // the first record, for the groups' order
        std::size_t begin, end;
    };
    std::vector<Group> groups;
    // Each pass takes one run [i, j) of equal passwords. For sorted passwords a, a, b the first
    // run is 0 to 2 and forms a group; the second has length 1 and is dropped.
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && records[order[j]].password == records[order[i]].password) {
            ++j;
        }
        if (j - i > 1) {
            groups.push_back({order[i], i, j});
        }
        i = j;
    }
    // Groups arise in password order; sorting by earliest record makes group 1 the one met first
    // in the records.
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.first < b.first; });
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t k = groups[g].begin; k < groups[g].end; ++k) {
            lines.push_back({PasswordFinding::Reused, order[k], g + 1});
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The test for an empty password comes first, so such a record gets its own finding and is
        // not also reported as weak.
        if (!NoPassword(records[i].password) &&
            EstimatedBits(records[i].password, words) < kWeakBelowBits) {
            lines.push_back({PasswordFinding::Weak, i});
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (NoPassword(records[i].password)) {
            lines.push_back({PasswordFinding::Empty, i});
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (HasExpired(records[i].expiryDate, records[i].expiryCheck, now)) {
            lines.push_back({PasswordFinding::Expired, i});
        }
    }
    return lines;
}

std::string FindingName(const PasswordCheckLine& line) {
    switch (line.finding) {
    case PasswordFinding::Reused:
        return "Reused (group " + std::to_string(line.group) + ")";
    case PasswordFinding::Weak:
        return "Weak";
    case PasswordFinding::Empty:
        return "No password";
    case PasswordFinding::Expired:
        return "Expired";
    }
    return {};
}

std::string DescribeLine(const PasswordCheckLine& line, std::span<const CheckedRecord> records) {
    // The index is not checked against the span here.
    const CheckedRecord& r = records[line.record];
    std::string text = FindingName(line);
    text += ": ";
    text += r.page;
    text += ": ";
    text += r.description;
    if (line.finding == PasswordFinding::Expired) {
        text += " (";
        text += r.expiryDate;
        text += ")";
    }
    return text;
}
