#include "base/casefold.h"

#include "base/casefold_table.h"
#include "base/wipe.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using base::detail::FoldEntry;

constexpr unsigned char AsciiFold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

struct AsciiTable {
    unsigned char fold[256];
    constexpr AsciiTable() : fold() {
        for (int c = 0; c < 256; ++c) {
            fold[c] = AsciiFold(static_cast<unsigned char>(c));
        }
    }
};
constexpr AsciiTable kAscii;

// The code point of the valid UTF-8 sequence at p (not overlong, no surrogate, at most
// U+10FFFF) and its length, or length 0.
std::uint32_t Decode(const unsigned char* p, std::size_t left, std::size_t& length) {
    length = 0;
    const unsigned char b = p[0];
    std::size_t n = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, code = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, code = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, code = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (left < n) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    length = n;
    return code;
}

void Encode(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

const FoldEntry* Lookup(std::uint32_t code) {
    const FoldEntry* begin = base::detail::kFoldTable;
    const FoldEntry* end = begin + base::detail::kFoldTableSize;
    const FoldEntry* it = std::lower_bound(
        begin, end, code, [](const FoldEntry& e, std::uint32_t c) { return e.code < c; });
    return it != end && it->code == code ? it : nullptr;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// The word scan reads the first byte of a word as its lowest.
static_assert(std::endian::native == std::endian::little);

// A-Z to a-z in eight bytes below 0x80 at once: a byte's top bit, after adding, tells whether
// it is at least 'A' and whether it is above 'Z' (no sum carries into the next byte).
std::uint64_t FoldAsciiWord(std::uint64_t w) {
    const std::uint64_t atLeastA = w + 0x3F3F3F3F3F3F3F3Full; // 0x80 - 'A'
    const std::uint64_t aboveZ = w + 0x2525252525252525ull;   // 0x80 - 'Z' - 1
    const std::uint64_t upper = atLeastA & ~aboveZ & kHighBits;
    return w | (upper >> 2);
}

bool HasHighByte(const unsigned char* p, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & kHighBits) != 0) {
            return true;
        }
    }
    unsigned char any = 0;
    for (; i < size; ++i) {
        any |= p[i];
    }
    return (any & 0x80) != 0;
}

} // namespace

void AppendCaseFolded(std::string_view text, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    out.reserve(out.size() + size);
    for (std::size_t i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(kAscii.fold[b]));
            ++i;
            continue;
        }
        std::size_t length = 0;
        const std::uint32_t code = Decode(p + i, size - i, length);
        if (length == 0) {
            out.push_back(static_cast<char>(b)); // not UTF-8: the byte stands for itself
            ++i;
            continue;
        }
        if (const FoldEntry* e = Lookup(code)) {
            for (std::uint32_t c : e->folded) {
                if (c != 0) {
                    Encode(c, out);
                }
            }
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
}

std::string CaseFolded(std::string_view text) {
    std::string out;
    AppendCaseFolded(text, out);
    return out;
}

FoldedFinder::FoldedFinder(std::string_view text) : folded_(CaseFolded(text)) {
    asciiNeedle_ =
        !HasHighByte(reinterpret_cast<const unsigned char*>(folded_.data()), folded_.size());
}

FoldedFinder::~FoldedFinder() {
    SecureWipe(folded_);
    SecureWipe(scratch_);
}

bool FoldedFinder::FoundInFolded(std::string_view text) const {
    scratch_.clear();
    AppendCaseFolded(text, scratch_);
    const bool found = scratch_.find(folded_) != std::string::npos;
    SecureWipe(scratch_.data(), scratch_.size());
    return found;
}

bool FoldedFinder::FoundIn(const char* text) const {
    if (text == nullptr) {
        return folded_.empty();
    }
    return FoundIn(std::string_view(text));
}

bool FoldedFinder::FoundIn(std::string_view text) const {
    if (folded_.empty()) {
        return true;
    }
    // Eight bytes at a time, folded in a word: the places where the needle's first byte
    // stands are checked whole; a byte above 0x7F sends the whole text to the folding path.
    const std::size_t n = text.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(folded_.data());
    const std::size_t m = folded_.size();
    const std::uint64_t first = 0x0101010101010101ull * needle[0];
    const auto matchesAt = [&](std::size_t at) {
        if (at + m > n) {
            return false;
        }
        for (std::size_t j = 0; j < m; ++j) { // the first too: a place may be a false one
            if (kAscii.fold[p[at + j]] != needle[j]) {
                return false;
            }
        }
        return true;
    };
    // A match among ASCII bytes is a match in the folded text whatever follows: an ASCII byte
    // always ends a character, so what precedes folds to a start of the folded whole.
    if (!asciiNeedle_) {
        return HasHighByte(p, n) && FoundInFolded(text);
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & kHighBits) != 0) {
            return FoundInFolded(text);
        }
        const std::uint64_t v = FoldAsciiWord(w) ^ first;
        // Every byte of v that is zero sets its top bit here (and a few that are not: each
        // place is checked).
        for (std::uint64_t places = (v - 0x0101010101010101ull) & ~v & kHighBits; places != 0;
             places &= places - 1) {
            if (matchesAt(i + static_cast<std::size_t>(std::countr_zero(places) / 8))) {
                return true;
            }
        }
    }
    for (; i < n; ++i) {
        if (p[i] >= 0x80) {
            return FoundInFolded(text);
        }
        if (kAscii.fold[p[i]] == needle[0] && matchesAt(i)) {
            return true;
        }
    }
    return false;
}
