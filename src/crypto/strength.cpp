#include "crypto/strength.h"

#include "base/wipe.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// log2 of the pool the characters were drawn from, by the kinds present.
double PoolBits(std::string_view password) {
    bool lower = false, upper = false, digit = false, symbol = false, other = false;
    for (const char ch : password) {
        const auto c = static_cast<unsigned char>(ch);
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
        digit |= IsDigit(c);
        symbol |= c >= 0x20 && c < 0x7F && !IsLetter(c) && !IsDigit(c);
        other |= c >= 0x80 || c < 0x20 || c == 0x7F;
    }
    const int pool = (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (symbol ? 33 : 0) +
                     (other ? 100 : 0);
    return std::log2(static_cast<double>(std::max(pool, 2)));
}

// Length times the pool, with each character that repeats or steps by one from the one before
// counted as one bit. A character is a byte here except that the bytes after the first of a
// UTF-8 sequence add nothing.
double CharsetBits(std::string_view password) {
    const double perChar = PoolBits(password);
    double bits = 0;
    int previous = -1000;
    for (const char ch : password) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80) {
            continue;
        }
        const int step = static_cast<int>(c) - previous;
        bits += (step >= -1 && step <= 1) ? 1.0 : perChar;
        previous = c;
    }
    return bits;
}

// The bits of the password read as common words with other characters around and between
// them, or a large value when its letters are not all common words. Each word is a choice
// from the list; a capital first letter or a whole word in capitals adds a bit; every other
// character counts as drawn from its own kind (10 digits, 33 symbols).
double WordPatternBits(std::string_view password, const CommonWords& words) {
    constexpr double kNotWords = 1e9;
    if (words.Size() == 0) {
        return kNotWords;
    }
    const double perWord = std::log2(static_cast<double>(words.Size())) + 1;
    double bits = 0;
    // Room for every letter at once: a vector that grew would leave copies in freed blocks.
    std::vector<char> lower;
    lower.reserve(password.size());
    std::size_t i = 0;
    bool anyWord = false;
    while (i < password.size()) {
        const auto c = static_cast<unsigned char>(password[i]);
        if (!IsLetter(c)) {
            if (c >= 0x80) {
                return kNotWords;
            }
            bits += IsDigit(c) ? std::log2(10.0) : std::log2(33.0);
            ++i;
            continue;
        }
        std::size_t end = i;
        lower.clear();
        while (end < password.size() && IsLetter(static_cast<unsigned char>(password[end]))) {
            lower.push_back(static_cast<char>(password[end] | 0x20));
            ++end;
        }
        // The fewest words that make up the run (a word list has no one-letter words, so the
        // search over lengths from Shortest to Longest is short).
        const std::size_t n = lower.size();
        if (n < words.Shortest()) {
            SecureWipe(lower.data(), lower.size());
            return kNotWords;
        }
        std::vector<int> fewest(n + 1, -1);
        fewest[0] = 0;
        for (std::size_t from = 0; from < n; ++from) {
            if (fewest[from] < 0) {
                continue;
            }
            for (std::size_t len = words.Shortest(); len <= words.Longest() && from + len <= n;
                 ++len) {
                if (words.Contains(std::string_view(lower.data() + from, len)) &&
                    (fewest[from + len] < 0 || fewest[from + len] > fewest[from] + 1)) {
                    fewest[from + len] = fewest[from] + 1;
                }
            }
        }
        SecureWipe(lower.data(), lower.size());
        if (fewest[n] < 0) {
            return kNotWords;
        }
        bits += fewest[n] * perWord;
        anyWord = true;
        i = end;
    }
    return anyWord ? bits : kNotWords;
}

} // namespace

CommonWords::CommonWords(std::span<const std::string_view> words) : size_(words.size()) {
    words_.reserve(words.size());
    shortest_ = words.empty() ? 0 : words.front().size();
    for (std::string_view word : words) {
        words_.insert(word);
        shortest_ = std::min(shortest_, std::max<std::size_t>(word.size(), 1));
        longest_ = std::max(longest_, word.size());
    }
}

bool CommonWords::Contains(std::string_view lowerCaseWord) const {
    return words_.find(lowerCaseWord) != words_.end();
}

double EstimatedBits(std::string_view password, const CommonWords& words) {
    if (password.empty()) {
        return 0;
    }
    return std::min(CharsetBits(password), WordPatternBits(password, words));
}
