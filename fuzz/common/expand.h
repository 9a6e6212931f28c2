#pragma once

// Large inputs from small ones: the fuzzer mutates a few bytes, and a text of up to a megabyte
// of one repeated shape comes out (many names, attributes, levels, references), which the
// mutations alone would take ages to grow. An input of the form
//     FF count-low count-high PREFIX FE FRAGMENT FE SUFFIX
// stands for PREFIX, FRAGMENT repeated 8 * count times (as many as fit in 1 MB) and SUFFIX;
// any other input stands for itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string ExpandFuzzInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size < 3 || data[0] != 0xFF) {
        return text;
    }
    const std::size_t first = text.find('\xFE', 3);
    const std::size_t second = first == std::string::npos ? first : text.find('\xFE', first + 1);
    if (second == std::string::npos) {
        return text;
    }
    const std::string prefix = text.substr(3, first - 3);
    const std::string fragment = text.substr(first + 1, second - first - 1);
    const std::string suffix = text.substr(second + 1);
    constexpr std::size_t kLimit = 1 << 20;
    std::size_t count = 8 * (std::size_t(data[1]) | std::size_t(data[2]) << 8);
    if (!fragment.empty()) {
        const std::size_t room =
            kLimit > prefix.size() + suffix.size() ? kLimit - prefix.size() - suffix.size() : 0;
        count = std::min(count, room / fragment.size());
    }
    std::string out = prefix;
    out.reserve(prefix.size() + fragment.size() * count + suffix.size());
    for (std::size_t i = 0; i < count && !fragment.empty(); ++i) {
        out += fragment;
    }
    return out + suffix;
}
