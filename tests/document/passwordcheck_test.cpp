/*
 * Checks the password report and the expiry warning against a fixed clock, so no result depends on
 * the day of the run. Lines runs a whole check over a record list and turns each finding into
 * text, which lets a test compare order, grouping and wording at once. The warning tests compare
 * the complete message, its limits and its shortened form.
 */
#include "document_core/expirywarning.h"
#include "document_core/passwordcheck.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// TDateTime counts in days, so an expiry date of 2027/01/01 lies 0.5 below this value and already
// counts as past.
const TDateTime kNow = EncodeDate(2027, 1, 1) + 0.5; // noon

std::vector<std::string> Lines(const std::vector<CheckedRecord>& records) {
    const std::vector<std::string_view> list = {"dragon", "monkey"};
    const CommonWords words(list);
    std::vector<std::string> out;
    for (const PasswordCheckLine& line : CheckPasswords(records, words, kNow)) {
        // A finding is described with the records it was found in, so both calls must get the same
        // vector.
        out.push_back(DescribeLine(line, records));
    }
    return out;
}

TEST(PasswordCheck, ListsReusedGroupsOnceThenWeakEmptyAndExpired) {
    const std::string strong1 = "x7#Qp9!vR2&mK4$z";
    const std::string strong2 = "Jq4*Wn8@Lc2^Hv6%";
    const std::vector<CheckedRecord> records = {
        {"Web", "Forum", strong1, "2030/01/01", true},
        {"Web", "Shop", "dragon2024", "2030/01/01", true},
        {"Mail", "Home", strong2, "2030/01/01", true},
        {"Mail", "Work", strong1, "2030/01/01", true},
        {"Bank", "Card", "----", "2026/12/31", true},  // no password, expired yesterday
        {"Bank", "Safe", strong2, "2027/01/01", true}, // expires today: expired since midnight
        {"Bank", "Old", "", "2001/01/01", false},      // check off: never expired
        {"Bank", "Vault", strong1, "not a date", true},
        {"Bank", "Pin", "----", "2030/01/01", true}, // a second empty one is no reuse
    };
    // Groups are numbered by their first member: strong1 appears in the first record and strong2
    // in the third. A record may appear under several headings, as Card does. The unreadable date
    // of Vault gives no expiry line, and both "----" and an empty text count as no password.
    const std::vector<std::string> expected = {
        "Reused (group 1): Web: Forum",     "Reused (group 1): Mail: Work",
        "Reused (group 1): Bank: Vault",    "Reused (group 2): Mail: Home",
        "Reused (group 2): Bank: Safe",     "Weak: Web: Shop",
        "No password: Bank: Card",          "No password: Bank: Old",
        "No password: Bank: Pin",           "Expired: Bank: Card (2026/12/31)",
        "Expired: Bank: Safe (2027/01/01)",
    };
    EXPECT_EQ(Lines(records), expected);
    EXPECT_TRUE(Lines({}).empty());
}

TEST(ExpiryWarning, NamesTheDueRecordsExpiredFirstAtMostTen) {
    std::vector<ExpiringRecord> records = {
        {"Bank", "2027/01/05", true},
        {"Mail", "2027/01/08", true}, // the seventh day from today: still in
        {"Shop", "2027/01/09", true}, // the eighth: out
        {"Card", "2026/12/01", true}, // expired
        {"Off", "2027/01/02", false}, // check off
        {"Bad", "soon", true},
        {"Today", "2027/01/01", true}, // expired since midnight
    };
    // With 7 days from 1 January the last date included is 8 January. Card and Today come before
    // Bank and Mail although they stand later in the input. Shop, Off and Bad are not counted.
    EXPECT_EQ(ExpiryWarningText(records, 7, kNow), "4 records expire within 7 days:\n"
                                                   "Card (2026/12/01, expired)\n"
                                                   "Today (2027/01/01, expired)\n"
                                                   "Bank (2027/01/05)\n"
                                                   "Mail (2027/01/08)");
    EXPECT_EQ(ExpiryWarningText(records, 0, kNow), "") << "0 turns the warning off";
    EXPECT_EQ(ExpiryWarningText(std::vector<ExpiringRecord>{{"Far", "2028/01/01", true}}, 7, kNow),
              "");
    // One record and one day each take the singular form.
    EXPECT_EQ(ExpiryWarningText(std::vector<ExpiringRecord>{{"Bank", "2027/01/02", true}}, 1, kNow),
              "1 record expires within 1 day:\nBank (2027/01/02)");

    std::vector<std::string> names;
    std::vector<ExpiringRecord> many;
    for (int i = 0; i < 13; ++i) {
        names.push_back("R" + std::to_string(i));
    }
    for (std::size_t i = 0; i < 13; ++i) {
        many.push_back({names[i], "2027/01/03", true});
    }
    const std::string text = ExpiryWarningText(many, 7, kNow);
    // The heading, ten names and the closing "and 3 more" make 12 lines, parted by 11 breaks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11) << text;
    EXPECT_NE(text.find("R9 (2027/01/03)\nand 3 more"), std::string::npos) << text;
}

} // namespace
