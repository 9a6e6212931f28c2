// The first byte gives the needle's length (up to 15), the needle follows, the rest is the
// text searched. Every way of searching must agree with folding both whole and looking.

#include "base/casefold.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(data[0] & 0x0F, size - 1);
    const std::string needle(reinterpret_cast<const char*>(data + 1), n);
    const std::string text(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
    const bool expected = CaseFolded(text).find(CaseFolded(needle)) != std::string::npos;
    const FoldedFinder find(needle);
    if (find.FoundIn(std::string_view(text)) != expected) {
        std::abort();
    }
    if (text.find('\0') == std::string::npos && find.FoundIn(text.c_str()) != expected) {
        std::abort();
    }
    return 0;
}
