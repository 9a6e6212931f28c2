/*
 * Converts between calendar dates and TDateTime, a count of days from 1899-12-30, and between
 * TDateTime and text in one process-wide short format. Encoding and decoding both pass through a
 * day count from 1970-01-01, shifted by kEpochOffset. The format is held twice, as its text, which
 * DateToStr walks, and as the order of its parts, which TryStrToDate reads; SetShortDateFormat
 * replaces both together. TryEncodeDate is the calendar check that the raising functions and the
 * text reader rest on.
 */
#include "base/dates.h"

#include "base/exception.h"

#include <cmath>
#include <ctime>

// Howard Hinnant's algorithm.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 first makes the division round down for
    // negative years: -1 gives era -1, not 0, and yoe stays within 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0, 31,
    // 61, 92 and so on.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is 719468,
    // so the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

namespace {

std::string g_short_date_format = "yyyy/mm/dd";

// The inverse of DaysFromCivil, with the same eras and March years. Day 0 becomes 719468: era 4,
// doe 135080, yoe 369, doy 306, mp 10, hence 1 January, and the year goes back up from 1969 to
// 1970.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The leap days are taken out before dividing by 365. The last term keeps the final day of an
    // era, 146096, in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

// 1899-12-30 is day 0.
constexpr long long kEpochOffset = 25569; // days from 1899-12-30 to 1970-01-01

// Date and time come from one clock reading, so they cannot straddle midnight. The local hour,
// minute and second become a fraction of a day: 18:00 adds 64800 / 86400, or 0.75.
TDateTime LocalNow(bool with_time) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    const time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    TDateTime day = TDateTime(
        DaysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) +
        kEpochOffset);
    if (with_time) {
        const double seconds =
            local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + double(ts.tv_nsec) / 1e9;
        day += seconds / 86400.0;
    }
    return day;
}

enum class Part { Year, Month, Day };

// The order of the year, month and day in a format; not valid without all three.
struct PartOrder {
    Part parts[3] = {Part::Year, Part::Month, Part::Day};
    bool valid = false;
};

PartOrder OrderOf(const std::string& f) {
    PartOrder order;
    int found = 0;
    for (std::size_t i = 0; i < f.size() && found < 3; ++i) {
        // Setting bit 0x20 lowers an ASCII letter, so "YYYY" and "yyyy" count alike.
        const char c = char(f[i] | 0x20);
        const Part p = c == 'y' ? Part::Year : c == 'm' ? Part::Month : Part::Day;
        // Only the first letter of a run counts: "yyyy/mm/dd" yields a part at positions 0, 5 and
        // 8.
        if ((c == 'y' || c == 'm' || c == 'd') && (i == 0 || char(f[i - 1] | 0x20) != c)) {
            order.parts[found++] = p;
        }
    }
    order.valid = found == 3;
    return order;
}

// Must stay below g_short_date_format: within one source file such globals are initialised in the
// order of their definition, and this one reads the other.
PartOrder g_order = OrderOf(g_short_date_format);

} // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month)) {
        return false;
    }
    result = TDateTime(DaysFromCivil(year, unsigned(month), unsigned(day)) + kEpochOffset);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) {
        throw EConvertError("Invalid argument to date encode");
    }
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    // Rounds down instead of towards zero, so a time before day 0 keeps its own date: -0.25
    // becomes day -1, 1899-12-29.
    CivilFromDays(static_cast<long long>(std::floor(value)) - kEpochOffset, year, month, day);
}

TDateTime Now() {
    return LocalNow(true);
}
TDateTime Date() {
    return LocalNow(false);
}

void SetShortDateFormat(const std::string& format) {
    g_short_date_format = format;
    g_order = OrderOf(format);
}
const std::string& ShortDateFormat() {
    return g_short_date_format;
}
char DateSeparator() {
    return '/';
}

std::string DateToStr(TDateTime value) {
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    const std::string& f = g_short_date_format;
    std::string out;
    auto two = [&out](int v) {
        out += char('0' + v / 10 % 10);
        out += char('0' + v % 10);
    };
    for (std::size_t i = 0; i < f.size();) {
        const char c = char(f[i] | 0x20);
        std::size_t run = 1;
        // Only the three part letters form runs; another character is copied singly.
        while (i + run < f.size() && char(f[i + run] | 0x20) == c &&
               (c == 'y' || c == 'm' || c == 'd')) {
            ++run;
        }
        if (c == 'y') {
            // Three or more letters write the year padded to at least four digits, so 33 becomes
            // "0033"; one or two write its last two digits.
            if (run >= 3) {
                const std::string digits = std::to_string(year);
                out.append(digits.size() < 4 ? 4 - digits.size() : 0, '0');
                out += digits;
            } else {
                two(year % 100);
            }
        } else if (c == 'm' || c == 'd') {
            const int v = c == 'm' ? month : day;
            if (run >= 2) {
                two(v);
            } else {
                out += std::to_string(v);
            }
        } else {
            out += f[i] == '/' ? DateSeparator() : f[i];
            run = 1;
        }
        i += run;
    }
    return out;
}

bool TryStrToDate(std::string_view text, TDateTime& result) {
    // The order of the parts comes from the format, worked out when it was set: the expiry
    // filter reads a date for every record.
    if (!g_order.valid) {
        return false;
    }
    const Part* order = g_order.parts;
    int values[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != DateSeparator()) {
                return false;
            }
            ++pos;
        }
        // A digit beyond the limit stays unread and fails the separator or end test that follows:
        // "20245/01/02" stops at the 5.
        const std::size_t max_digits = order[k] == Part::Year ? 4 : 2;
        std::size_t digits = 0;
        int v = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < max_digits) {
            v = v * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0) {
            return false;
        }
        values[k] = v;
    }
    if (pos != text.size()) {
        return false;
    }
    int year = 0, month = 0, day = 0;
    for (int k = 0; k < 3; ++k) {
        (order[k] == Part::Year ? year : order[k] == Part::Month ? month : day) = values[k];
    }
    // The digits alone may still name no real date, such as 2023/02/29; `result` is set only when
    // the calendar check passes.
    return TryEncodeDate(year, month, day, result);
}

TDateTime StrToDate(const std::string& text) {
    TDateTime result = 0;
    if (!TryStrToDate(text, result)) {
        throw EConvertError("'" + text + "' is not a valid date");
    }
    return result;
}
