/*
 * Checks the password generator from two sides: single draws against a fixed random sequence, and
 * thousands of generated passwords against the counts chance predicts. FixedRandom feeds known
 * 32-bit values to UniformBelow, while the tests that generate passwords draw from SystemRandom,
 * so their counts differ from run to run and are compared within wide tolerances. Several tests
 * start from the default recipe, which is 20 characters of four kinds over an alphabet of 87, and
 * change the fields under test.
 */
#include "base/exception.h"
#include "crypto/generator.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Hands out a fixed sequence, and counts what was taken.
class FixedRandom : public RandomSource {
public:
    explicit FixedRandom(std::vector<std::uint32_t> values) : values_(std::move(values)) {}
    // at() throws once the sequence is used up, so a generator that draws too often fails the test
    // instead of reading past the values.
    std::uint32_t Next32() override { return values_.at(taken_++); }
    std::size_t taken_ = 0;

private:
    std::vector<std::uint32_t> values_;
};

TEST(Generator, UniformBelowRejectsTheValuesThatWouldFavourLowResults) {
    // 2^32 = 3 * 1431655765 + 1: only 0xFFFFFFFF lies past the last whole multiple of 3.
    FixedRandom random({0xFFFFFFFFu, 0xFFFFFFFEu});
    // 0xFFFFFFFF is drawn and thrown away, then 4294967294 % 3 gives 2. Without the rejection the
    // first value would have given 0 after a single draw, which the count below would show.
    EXPECT_EQ(UniformBelow(random, 3), 0xFFFFFFFEu % 3);
    EXPECT_EQ(random.taken_, 2u);
    // For n = 10 the values from 4294967290 on are drawn again.
    FixedRandom ten({4294967290u, 4294967295u, 4294967289u});
    // 2^32 % 10 is 6, so the last whole multiple of 10 is 4294967290. The first two values are
    // skipped and 4294967289 % 10 gives 9.
    EXPECT_EQ(UniformBelow(ten, 10), 9u);
    EXPECT_EQ(ten.taken_, 3u);
    FixedRandom one({7});
    EXPECT_EQ(UniformBelow(one, 1), 0u);
}

TEST(Generator, RecipesOutsideTheRangesAreRefusedWithAReason) {
    SystemRandom random;
    const std::vector<std::string_view> words = {"alpha", "beta"};
    PasswordRecipe none;
    none.upper = none.lower = none.digits = none.symbols = false;
    PasswordRecipe shortOne;
    // 7 and 129 lie one step outside the lengths 8 and 128 that the next test generates with.
    shortOne.length = 7;
    PasswordRecipe longOne;
    longOne.length = 129;
    PasswordRecipe fewWords;
    fewWords.words = 2;
    for (const PasswordRecipe& bad : {none, shortOne, longOne, fewWords}) {
        // The three functions must agree on a refused recipe: a reason, an exception and zero
        // bits. A limit changed in just one of them shows up here.
        EXPECT_FALSE(RecipeProblem(bad, words.size()).empty());
        EXPECT_THROW(GeneratePassword(bad, words, random), Exception);
        EXPECT_EQ(RecipeBits(bad, words.size()), 0);
    }
    PasswordRecipe phrase;
    phrase.words = 6;
    EXPECT_FALSE(RecipeProblem(phrase, 0).empty()) << "no word list";
    EXPECT_TRUE(RecipeProblem(PasswordRecipe{}, 0).empty());
}

TEST(Generator, EveryChosenKindAppearsAndNoLookAlike) {
    SystemRandom random;
    struct Case {
        bool upper, lower, digits, symbols, excludeLookAlikes;
        int length;
    };
    const Case cases[] = {
        {true, true, true, true, true, 8},     {true, true, true, true, false, 8},
        {false, false, true, false, true, 8},  {true, false, false, true, true, 128},
        {false, true, true, false, false, 20},
    };
    for (const Case& c : cases) {
        PasswordRecipe recipe;
        recipe.upper = c.upper;
        recipe.lower = c.lower;
        recipe.digits = c.digits;
        recipe.symbols = c.symbols;
        recipe.excludeLookAlikes = c.excludeLookAlikes;
        recipe.length = c.length;
        const std::string alphabet = RecipeAlphabet(recipe);
        // Digits are 8 of the 87 characters, so a plain draw of 8 characters lacks them with
        // chance (79/87)^8, about 46 percent. Over 300 passwords a generator that did not enforce
        // the chosen kinds would almost surely be caught.
        for (int i = 0; i < 300; ++i) {
            const std::string p = GeneratePassword(recipe, {}, random);
            ASSERT_EQ(p.size(), std::size_t(c.length));
            bool upper = false, lower = false, digit = false, symbol = false;
            for (char ch : p) {
                ASSERT_NE(alphabet.find(ch), std::string::npos) << p;
                upper |= ch >= 'A' && ch <= 'Z';
                lower |= ch >= 'a' && ch <= 'z';
                digit |= ch >= '0' && ch <= '9';
                symbol |= !std::isalnum(static_cast<unsigned char>(ch));
            }
            // Equality checks both directions: a chosen kind has to appear, and one switched off
            // must not.
            ASSERT_EQ(upper, c.upper) << p;
            ASSERT_EQ(lower, c.lower) << p;
            ASSERT_EQ(digit, c.digits) << p;
            ASSERT_EQ(symbol, c.symbols) << p;
        }
        if (c.excludeLookAlikes) {
            EXPECT_EQ(alphabet.find_first_of("0Oo1lI|"), std::string::npos);
        }
    }
    EXPECT_EQ(RecipeAlphabet(PasswordRecipe{}).size(), 24u + 24u + 8u + 31u);
}

// How many of a password's characters fall in kind c, on average, given that every kind is
// present (inclusion and exclusion, as the generator's whole-password rejection implies).
double ExpectedKindCount(const std::vector<double>& sizes, std::size_t c, int length) {
    const auto covering = [&](int len, std::size_t optional) {
        // Strings of length len over all kinds in which every kind but `optional` appears.
        double total = 0;
        const std::size_t k = sizes.size();
        // A subset holds the kinds a string may draw from, and subsets that leave out an odd
        // number of kinds are subtracted. For sizes {2, 1} and length 2 this gives 3^2 - 2^2 - 1^2
        // + 0 = 4 strings with both kinds.
        for (unsigned subset = 0; subset < (1u << k); ++subset) {
            if (optional < k && (subset & (1u << optional)) == 0) {
                continue;
            }
            double size = 0;
            int left = 0;
            for (std::size_t i = 0; i < k; ++i) {
                if ((subset & (1u << i)) != 0) {
                    size += sizes[i];
                } else {
                    ++left;
                }
            }
            total += (left % 2 == 0 ? 1 : -1) * std::pow(size, len);
        }
        return total;
    };
    // Fix one position to a character of kind c: the other length - 1 positions must cover the
    // remaining kinds, while c is already present and so optional. Passing sizes.size() makes no
    // kind optional. With sizes {2, 1}, length 2 and c = 0 the mean is 2 * 2 * 1 / 4 = 1.
    return length * sizes[c] * covering(length - 1, c) / covering(length, sizes.size());
}

TEST(Generator, EachAllowedCharacterComesAsOftenAsChanceSays) {
    SystemRandom random;
    const PasswordRecipe recipe; // 20 characters, every kind, no look-alikes
    const int samples = 20000;
    std::map<char, int> counts;
    for (int i = 0; i < samples; ++i) {
        for (char c : GeneratePassword(recipe, {}, random)) {
            ++counts[c];
        }
    }
    const std::vector<std::string> kinds = {"ABCDEFGHJKLMNPQRSTUVWXYZ", "abcdefghijkmnpqrstuvwxyz",
                                            "23456789", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{}~"};
    std::vector<double> sizes;
    for (const std::string& kind : kinds) {
        sizes.push_back(double(kind.size()));
    }
    double chi2 = 0;
    std::size_t cells = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        // An even spread of 400000 characters over 87 would give about 4598 each. Requiring every
        // kind raises the share of the few digits, so the mean is worked out per kind.
        const double perChar = samples * ExpectedKindCount(sizes, k, recipe.length) / sizes[k];
        for (char c : kinds[k]) {
            // operator[] adds a zero entry for a character that did not come. A missing one
            // therefore fails the comparison below, and the size check after the loop catches
            // characters outside the alphabet.
            const double seen = counts[c];
            // Five standard deviations: a false alarm about once in two million characters,
            // while a modulo bias (a third more for some characters) is far outside.
            EXPECT_NEAR(seen, perChar, 5 * std::sqrt(perChar)) << "character " << c;
            chi2 += (seen - perChar) * (seen - perChar) / perChar;
            ++cells;
        }
    }
    EXPECT_EQ(counts.size(), cells) << "only the allowed characters appear";
    // Chi-square with cells - 1 degrees of freedom: mean 86, deviation about 13.
    EXPECT_LT(chi2, double(cells - 1) + 6 * std::sqrt(2.0 * double(cells - 1)));
}

TEST(Generator, PassphrasesAreWordsOfTheListChosenEvenly) {
    SystemRandom random;
    const std::vector<std::string_view> words = {"acorn", "bison", "cedar", "delta",
                                                 "ember", "fjord", "gecko", "hazel"};
    PasswordRecipe recipe;
    recipe.words = 6;
    std::map<std::string, int> counts;
    const int samples = 4000;
    for (int i = 0; i < samples; ++i) {
        const std::string phrase = GeneratePassword(recipe, words, random);
        std::size_t start = 0;
        int n = 0;
        // No listed word holds a dash, so dashes mark the word ends. After the last word find
        // returns npos, substr clamps the count to the rest of the phrase, and the loop ends once
        // that word is counted.
        for (std::size_t dash = phrase.find('-');; dash = phrase.find('-', start)) {
            ++counts[phrase.substr(start, dash - start)];
            ++n;
            if (dash == std::string::npos) {
                break;
            }
            start = dash + 1;
        }
        ASSERT_EQ(n, 6) << phrase;
    }
    ASSERT_EQ(counts.size(), words.size());
    // 24000 words over 8 entries give 3000 per word, with a tolerance of about 274.
    const double expected = samples * 6.0 / double(words.size());
    for (const auto& [word, seen] : counts) {
        EXPECT_NEAR(seen, expected, 5 * std::sqrt(expected)) << word;
    }
}

TEST(Generator, StrengthIsTheLogarithmOfWhatTheRecipeCanGive) {
    PasswordRecipe lower;
    lower.upper = lower.digits = lower.symbols = false;
    lower.excludeLookAlikes = false;
    EXPECT_NEAR(RecipeBits(lower, 0), 20 * std::log2(26.0), 1e-9);
    PasswordRecipe all; // every kind required: a little under the whole alphabet's bits
    const double whole = 20 * std::log2(87.0);
    EXPECT_LT(RecipeBits(all, 0), whole);
    // About 85 percent of 20-character strings over the 87 characters hold all four kinds, so the
    // requirement costs about 0.23 bit.
    EXPECT_GT(RecipeBits(all, 0), whole - 1.0);
    PasswordRecipe phrase;
    phrase.words = 6;
    EXPECT_NEAR(RecipeBits(phrase, 7776), 6 * std::log2(7776.0), 1e-9);
    all.length = 128;
    EXPECT_GT(RecipeBits(all, 0), 800);
}

} // namespace
