/*
 * Builds the synthetic XML data file and the temporary folders that the benchmarks work on.
 * MakeDataFileText seeds one generator and hands it by reference to the style and item writers,
 * which append to a single string. Since the fields draw from that one sequence, adding or
 * dropping a draw shifts the values of the fields after it. The size of a run hangs on an
 * environment variable that is read once per process.
 */
#include "common/benchdata.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// A small deterministic generator, so that every run measures the same text.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint32_t Next() {
        // A state of zero would stay zero through all three steps, so the seed must not be zero.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return std::uint32_t(state_ >> 16);
    }
    // n must be positive, as zero would divide by zero; the result lies between 0 and n - 1.
    int Below(int n) { return int(Next() % std::uint32_t(n)); }
    template <std::size_t N>
    std::string_view Pick(const std::string_view (&words)[N]) {
        return words[Below(int(N))];
    }

private:
    std::uint64_t state_;
};

const std::string_view kServices[] = {"Mail",    "Bank",      "Shop",   "Forum",  "Cloud",
                                      "Router",  "Payroll",   "Travel", "Phone",  "Library",
                                      "Hosting", "Insurance", "Tax",    "School", "Music"};
const std::string_view kUsers[] = {"alice",     "bob.smith",    "c.jones", "dmitri", "eve_w",
                                   "frank1970", "grace.hopper", "heinz",   "ines",   "j.doe"};
const std::string_view kDomains[] = {"example.com", "mail.example.org", "bank.example.net",
                                     "shop.example.co.uk", "intranet.example.local"};
const std::string_view kWords[] = {"recovery", "codes",  "kept", "in",     "the", "safe",
                                   "second",   "factor", "on",   "phone",  "PIN", "change",
                                   "yearly",   "shared", "with", "family", "old", "account",
                                   "do",       "not",    "use"};
// Neither the double quote nor the ampersand is in this set, so a password needs escaping only
// when AppendItem adds its suffix.
const char kPasswordChars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%*+-_";

// Escapes like the writer's attribute table: only the double quote and the ampersand.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    for (const char c : value) {
        // An apostrophe may stay as it is because the value stands in double quotes. A `<` would
        // also pass through unchanged, so callers must not hand one in.
        if (c == '"') {
            out += "&quot;";
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string Date(Random& r, int base_year) {
    char text[40];
    // The day stops at 28, so that it exists in every month and no month lengths are needed.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", base_year + r.Below(3), 1 + r.Below(12),
                  1 + r.Below(28));
    return text;
}

void AppendItem(std::string& out, Random& r, int index) {
    out += "    <Item";
    const std::string_view service = r.Pick(kServices);
    if (r.Below(4) == 0) {
        std::string icon = "/home/user/.local/share/icons/";
        icon += service;
        icon += ".ICO";
        AppendAttribute(out, "icon", icon);
    }
    AppendAttribute(out, "description", std::string(service) + " account " + std::to_string(index));
    AppendAttribute(out, "user", std::string(r.Pick(kUsers)) + std::to_string(r.Below(100)));
    // About one record in ten has no password attribute at all, rather than an empty one.
    if (r.Below(10) != 0) {
        std::string password;
        // 8 to 20 characters.
        const int length = 8 + r.Below(13);
        for (int i = 0; i < length; ++i) {
            // The - 1 leaves out the array's terminating NUL, which would otherwise end up in some
            // passwords.
            password += kPasswordChars[r.Below(int(sizeof kPasswordChars - 1))];
        }
        // About one password in eight gets this suffix, which is written as &amp;&quot;' and so
        // exercises the unescaping of a reader.
        if (r.Below(8) == 0) {
            password += "&\"'";
        }
        AppendAttribute(out, "password", password);
    }
    std::string url = "https://";
    url += r.Pick(kDomains);
    url += "/accounts/login?session=web&account=";
    // 7919 shares no factor with 100000, so 100000 records in a row get different numbers: index
    // 13 gives 102947, hence 2947. The product is an int, which limits index to 271181.
    url += std::to_string(index * 7919 % 100000);
    AppendAttribute(out, "URL", url);
    if (r.Below(3) == 0) {
        std::string serial;
        for (int group = 0; group < 4; ++group) {
            if (group != 0) {
                serial += '-';
            }
            for (int i = 0; i < 4; ++i) {
                serial += kPasswordChars[26 + r.Below(32)];
            }
        }
        AppendAttribute(out, "serial_number", serial);
    } else {
        AppendAttribute(out, "serial_number", "----");
    }
    std::string memo;
    // About a third of the memos are empty; the others have 4 to 19 words.
    const int words = r.Below(3) == 0 ? 0 : 4 + r.Below(16);
    for (int i = 0; i < words; ++i) {
        if (i != 0) {
            memo += ' ';
        }
        memo += r.Pick(kWords);
    }
    AppendAttribute(out, "memo", memo.empty() ? std::string("----") : memo);
    AppendAttribute(out, "last_update", Date(r, 2021));
    // The years 2024 to 2026 follow the 2021 to 2023 of last_update, so a record never expires
    // before its last change.
    AppendAttribute(out, "expiry_date", Date(r, 2024));
    if (r.Below(5) == 0) {
        AppendAttribute(out, "ExpireCheck", "FALSE");
    }
    out += "/>\n";
}

void AppendStyle(std::string& out, Random& r) {
    static const std::string_view columns[] = {"user", "password",    "URL",        "serial_number",
                                               "memo", "last_update", "expiry_date"};
    out += "    <Style";
    AppendAttribute(out, "Application", r.Below(2) == 0 ? "" : "/usr/bin/firefox");
    out += ">\n      <ColumnStyle>\n";
    // The bound must match the length of columns; the order values run from 3 to 9.
    for (int i = 0; i < 7; ++i) {
        out += "        <Column";
        AppendAttribute(out, "name", columns[i]);
        AppendAttribute(out, "order", std::to_string(i + 3));
        AppendAttribute(out, "disp", r.Below(4) == 0 ? "FALSE" : "TRUE");
        out += "/>\n";
    }
    out += "      </ColumnStyle>\n    </Style>\n";
}

} // namespace

bool BenchOnce() {
    // Only the variable's presence counts, so even an empty value switches it on. The static keeps
    // the first answer, and later changes of the environment have no effect.
    static const bool once = std::getenv("CORVANE_BENCH_ONCE") != nullptr;
    return once;
}

std::string MakeBenchFolder(const std::string& name) {
    std::string pattern = "/var/tmp/" + name + "_XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

void RemoveBenchFolder(const std::string& folder) {
    // With an error_code, remove_all reports file system errors there instead of throwing, so a
    // failed clean-up does not end the benchmark.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

int BenchRecords() {
    return BenchSize(100000, 500);
}

std::string MakeDataFileText(int records, int pages) {
    Random r(0x9E3779B97F4A7C15ull);
    std::string out;
    out.reserve(std::size_t(records) * 330 + 4096);
    out += "<?xml version=\"1.0\"?>\n<CorvaneData>\n";
    int written = 0;
    for (int page = 0; page < pages; ++page) {
        // The first records % pages pages take one record more: 10 records on 3 pages become 4, 3
        // and 3.
        const int count = records / pages + (page < records % pages ? 1 : 0);
        out += "  <Page";
        AppendAttribute(out, "name", std::string(r.Pick(kServices)) + " " + std::to_string(page));
        AppendAttribute(out, "info", "Accounts & logins, page " + std::to_string(page + 1));
        out += ">\n";
        AppendStyle(out, r);
        for (int i = 0; i < count; ++i) {
            // The index runs on across pages, so account numbers do not start again on each page.
            AppendItem(out, r, written++);
        }
        out += "  </Page>\n";
    }
    out += "  <DocumentLockState LockState=\"normal\"/>\n</CorvaneData>\n";
    return out;
}
