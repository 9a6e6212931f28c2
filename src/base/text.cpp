/*
 * Small helpers for text, whole numbers and file paths that hand back new strings and keep no
 * state. Case is handled byte by byte with toupper, unlike the Unicode folding in casefold.cpp.
 * The path functions work on the text alone and never touch the file system.
 */
#include "base/text.h"

#include <cctype>
#include <charconv>
#include <limits>

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast matters: toupper is undefined for negative values, which a plain char above
        // 0x7F can be.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string TrimRight(std::string_view text) {
    std::size_t n = text.size();
    // Drops control characters as well as spaces; compared unsigned, so bytes of UTF-8 letters are
    // not taken for small values.
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 0x20) {
        --n;
    }
    return std::string(text.substr(0, n));
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

bool TryStrToInt(std::string_view text, std::int32_t& result) {
    std::size_t start = 0;
    if (!text.empty() && text[0] == '+') {
        start = 1;
        // from_chars takes a minus but no plus, so the plus is skipped by hand; without this test
        // "+-5" would read as -5.
        if (text.size() > 1 && text[1] == '-') {
            return false;
        }
    }
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (first == last) {
        return false;
    }
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // Fails on overflow, such as 2147483648, and on leftover characters, such as "12a"; `result`
    // is then unchanged.
    if (ec != std::errc() || ptr != last) {
        return false;
    }
    result = value;
    return true;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // The slash is kept, so this and ExtractFileName together give back the path.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

namespace {
std::size_t ExtensionStart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, and the path's
    // length is returned.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return path.size();
    }
    return dot;
}
} // namespace

std::string ExtractFileExt(std::string_view path) {
    return std::string(path.substr(ExtensionStart(path)));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    std::string out(path.substr(0, ExtensionStart(path)));
    // `ext` brings its own dot: "a/b.txt" with ".bak" gives "a/b.bak". A path without an extension
    // simply gains it.
    out += ext;
    return out;
}
