#pragma once

// The full case folding of Unicode (CaseFolding.txt, statuses C and F), sorted by code
// point, for casefold.cpp; generated into casefold_table.cpp.

#include <cstddef>
#include <cstdint>

namespace base::detail {

struct FoldEntry {
    std::uint32_t code;
    std::uint32_t folded[3]; // unused places are 0
};

extern const FoldEntry kFoldTable[];
extern const std::size_t kFoldTableSize;

} // namespace base::detail
