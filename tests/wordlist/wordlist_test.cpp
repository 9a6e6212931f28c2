/*
 * Checks the passphrase list as a whole: its size, its two ends, its order and the characters of
 * its words.
 */
#include "wordlist/wordlist.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(WordList, HoldsTheWholeListSortedUniqueAndLowerCase) {
    const auto words = PassphraseWords();
    ASSERT_EQ(words.size(), 7776u);
    EXPECT_EQ(words.front(), "abacus");
    EXPECT_EQ(words.back(), "zoom");
    // Comparing with >= makes equal neighbours fail too, so one pass proves order and uniqueness.
    EXPECT_TRUE(std::adjacent_find(words.begin(), words.end(),
                                   [](auto a, auto b) { return a >= b; }) == words.end());
    for (std::string_view w : words) {
        ASSERT_GE(w.size(), 3u) << w;
        ASSERT_TRUE(std::all_of(w.begin(), w.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '-';
        })) << w;
    }
}

} // namespace
