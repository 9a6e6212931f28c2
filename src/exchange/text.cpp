// Texts and dates between the peers' files (UTF-8, UTC timestamps) and ours (the process
// code page, local date texts), and the form of the readers' failures.

#include "base/text.h"

#include "base/dates.h"
#include "base/wipe.h"
#include "crypto/base64.h"
#include "exchange/book.h"
#include "os/codepage.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iconv.h>

namespace exchange::detail {

namespace {

// One conversion of iconv, opened on first use and kept: a file's texts are converted one by
// one, and only in processes whose code page is not UTF-8.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Bytes the conversion refuses become "?", one for each refused byte.
    std::string Convert(std::string_view text) {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            out.assign(text);
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(text.size() * 4 + 16);
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* to = out.data();
        std::size_t toLeft = out.size();
        while (inLeft != 0) {
            if (iconv(cd_, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                const std::size_t used = std::size_t(to - out.data());
                out.resize(out.size() * 2);
                to = out.data() + used;
                toLeft = out.size() - used;
            } else if (toLeft != 0) { // EILSEQ, EINVAL: a byte it cannot take
                *to++ = '?';
                --toLeft;
                ++in;
                --inLeft;
            }
        }
        out.resize(std::size_t(to - out.data()));
        return out;
    }

private:
    iconv_t cd_;
};

std::string CharsetWithTransliteration() {
    return std::string(ProcessCharset()) + "//TRANSLIT";
}

// The length of the UTF-8 sequence at `s` (of `n` bytes), or 0 when none starts there.
std::size_t Utf8Length(const unsigned char* s, std::size_t n) {
    const unsigned char c = s[0];
    std::size_t length = 0;
    std::uint32_t least = 0;
    std::uint32_t value = 0;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2, least = 0x80, value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, least = 0x800, value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, value = c & 0x07;
    } else {
        return 0;
    }
    if (n < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (s[i] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Reads exactly `n` decimal digits.
bool Digits(std::string_view text, std::size_t at, std::size_t n, int& value) {
    if (at + n > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY-MM-DD[THH:MM[:SS[.fff]]][Z|+hh:mm|-hh:mm]" as seconds since 1970 (UTC); a text
// without a zone counts as UTC, as the peers write it.
bool IsoSeconds(std::string_view text, std::int64_t& seconds) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
        !Digits(text, 5, 2, month) || text[7] != '-' || !Digits(text, 8, 2, day) || year < 1 ||
        month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        if (!Digits(text, at + 1, 2, hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, minute) || hour > 23 || minute > 59) {
            return false;
        }
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (!Digits(text, at + 1, 2, second) || second > 60) {
                return false;
            }
            at += 3;
            if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
                ++at;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    ++at;
                }
            }
        }
    }
    std::int64_t offset = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh = 0;
        int om = 0;
        const std::size_t minutesAt = at + 3 < text.size() && text[at + 3] == ':' ? at + 4 : at + 3;
        if (!Digits(text, at + 1, 2, oh) || !Digits(text, minutesAt, 2, om)) {
            return false;
        }
        offset = (oh * 60 + om) * 60 * (text[at] == '-' ? -1 : 1);
        at = minutesAt + 2;
    }
    if (at != text.size()) {
        return false;
    }
    seconds = DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 +
              minute * 60 + second - offset;
    return true;
}

// KeePass's binary form: the Base64 of the seconds since 0001-01-01, a 64-bit little-endian
// number.
bool KeePassSeconds(std::string_view text, std::int64_t& seconds) {
    if (text.size() != 12 || text[11] != '=') {
        return false;
    }
    unsigned char bytes[9];
    try {
        if (Base64Decode(text.data(), bytes, text.size()) != 8) {
            return false;
        }
    } catch (const EConvertError&) {
        return false;
    }
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    constexpr std::int64_t kYearOneTo1970 = 62135596800;
    seconds = std::int64_t(value) - kYearOneTo1970;
    return value < (std::uint64_t(1) << 62);
}

bool EpochSeconds(std::string_view text, std::int64_t& seconds) {
    if (text.empty() || text.size() > 15) {
        return false;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    // Thirteen digits and more are milliseconds (from September 2001 on).
    seconds = text.size() >= 13 ? value / 1000 : value;
    return true;
}

// The process's code page is set once at start-up; asking the locale costs more than most
// texts take to copy.
bool PassesAsUtf8() {
    static const bool passes = ProcessTextPassesAsUtf8();
    return passes;
}

} // namespace

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool TextPassesAsUtf8() {
    return PassesAsUtf8();
}

std::size_t Utf8SequenceLength(std::string_view text) noexcept {
    return text.empty()
               ? 0
               : Utf8Length(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string FromUtf8(std::string_view text) {
    std::string out;
    AssignFromUtf8(out, text);
    return out;
}

void AssignFromUtf8(std::string& out, std::string_view text) {
    if (PassesAsUtf8()) {
        out.assign(text);
        return;
    }
    static Converter converter(CharsetWithTransliteration().c_str(), "UTF-8");
    out = converter.Convert(text);
}

bool IsUtf8(std::string_view text) noexcept {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    while (n != 0) {
        // Eight ASCII bytes at a time: most texts are ASCII throughout.
        if (n >= 8) {
            std::uint64_t block;
            std::memcpy(&block, s, 8);
            if ((block & 0x8080808080808080u) == 0) {
                s += 8;
                n -= 8;
                continue;
            }
        }
        const std::size_t length = Utf8Length(s, n);
        if (length == 0) {
            return false;
        }
        s += length;
        n -= length;
    }
    return true;
}

std::string_view Utf8View(std::string_view text, std::string& scratch) {
    if (PassesAsUtf8() && IsUtf8(text)) {
        return text;
    }
    WipeText(scratch);
    scratch = ToUtf8(text);
    return scratch;
}

std::string ToUtf8(std::string_view text) {
    if (!PassesAsUtf8()) {
        static Converter converter("UTF-8", ProcessCharset());
        return converter.Convert(text);
    }
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    while (n != 0) {
        const std::size_t length = Utf8Length(s, n);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD in place of a byte that is no character
            ++s;
            --n;
        } else {
            out.append(reinterpret_cast<const char*>(s), length);
            s += length;
            n -= length;
        }
    }
    return out;
}

void UnifyLineEnds(std::string& text) {
    if (text.find('\r') == std::string::npos) {
        return;
    }
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            text[to++] = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            text[to++] = text[i];
        }
    }
    SecureWipe(text.data() + to, text.size() - to);
    text.resize(to);
}

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return out;
}

std::string UrlHost(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return {};
    }
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    if (!rest.empty() && rest.front() == '[') {
        return std::string(rest.substr(0, rest.find(']') + 1));
    }
    return std::string(rest.substr(0, rest.find(':')));
}

std::string DateFromTimestamp(std::string_view text) {
    text = Trim(text);
    std::int64_t seconds = 0;
    if (!IsoSeconds(text, seconds) && !KeePassSeconds(text, seconds) &&
        !EpochSeconds(text, seconds)) {
        return {};
    }
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    TDateTime date = 0;
    if (localtime_r(&moment, &local) == nullptr ||
        !TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) {
        return {};
    }
    return DateToStr(date);
}

std::string TimestampFromDate(std::string_view date) {
    TDateTime value = 0;
    if (!TryStrToDate(date, value)) {
        return {};
    }
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(value, year, month, day);
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    std::tm utc{};
    if (moment == static_cast<std::time_t>(-1) || gmtime_r(&moment, &utc) == nullptr) {
        return {};
    }
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

void FailAt(const std::string& name, std::string_view content, std::size_t at,
            std::string_view what) {
    std::int64_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at && i < content.size(); ++i) {
        if (content[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // The position counts characters, not the bytes of their UTF-8 sequences.
    std::int64_t position = 1;
    for (std::size_t i = lineStart; i < at && i < content.size(); ++i) {
        position += (static_cast<unsigned char>(content[i]) & 0xC0) != 0x80;
    }
    throw EImportError("In " + name + " (line " + IntToStr(line) + " pos " + IntToStr(position) +
                       "): " + std::string(what));
}

void FailOnLine(const std::string& name, std::int64_t line, std::string_view what) {
    throw EImportError("In " + name + " (line " + IntToStr(line) + "): " + std::string(what));
}

} // namespace exchange::detail
