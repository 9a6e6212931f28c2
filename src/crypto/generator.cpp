/*
 * Draws passwords and passphrases from a random source and works out how many bits of strength a
 * recipe gives. A recipe is checked first; then either words are picked and joined, or characters
 * are drawn from the chosen kinds laid end to end until a draw contains each kind. The strength
 * calculation counts that same set of results, so a change to the way of drawing has to be matched
 * there.
 */
#include "crypto/generator.h"

#include "base/exception.h"
#include "base/wipe.h"
#include "os/random.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
constexpr std::string_view kLookAlikes = "0Oo1lI|";

// The chosen kinds, each as its characters.
std::vector<std::string> Kinds(const PasswordRecipe& recipe) {
    std::vector<std::string> kinds;
    const auto add = [&](bool chosen, std::string_view chars) {
        if (!chosen) {
            return;
        }
        std::string kind;
        for (char c : chars) {
            // With look-alikes excluded the four kinds keep 24, 24, 8 and 31 characters, so a
            // chosen kind is never empty.
            if (!recipe.excludeLookAlikes || kLookAlikes.find(c) == std::string_view::npos) {
                kind.push_back(c);
            }
        }
        kinds.push_back(kind);
    };
    add(recipe.upper, kUpper);
    add(recipe.lower, kLower);
    add(recipe.digits, kDigits);
    add(recipe.symbols, kSymbols);
    return kinds;
}

} // namespace

SystemRandom::~SystemRandom() {
    SecureWipe(pool_, sizeof pool_);
}

std::uint32_t SystemRandom::Next32() {
    // The pool is served from its end down; left_ starts at 0, so the first call fills it, and a
    // fill lasts 64 calls.
    if (left_ == 0) {
        GetRandomBytes(pool_, sizeof pool_);
        left_ = std::size(pool_);
    }
    --left_;
    const std::uint32_t value = pool_[left_];
    // A value handed out is cleared at once, so the pool does not keep what a password was made
    // from.
    pool_[left_] = 0;
    return value;
}

std::uint32_t UniformBelow(RandomSource& random, std::uint32_t n) {
    // Values from the largest multiple of n up would favour the low results: draw again.
    const std::uint64_t range = std::uint64_t(1) << 32;
    // 2^32 itself needs 64 bits. With n = 87 the remainder is 16, so the limit is 4294967280 and
    // the top 16 values are refused; a power of two refuses none. n = 0 would divide by zero.
    const std::uint64_t limit = range - range % n;
    for (;;) {
        const std::uint32_t value = random.Next32();
        if (value < limit) {
            return value % n;
        }
    }
}

std::string RecipeAlphabet(const PasswordRecipe& recipe) {
    std::string alphabet;
    for (const std::string& kind : Kinds(recipe)) {
        alphabet += kind;
    }
    return alphabet;
}

std::string RecipeProblem(const PasswordRecipe& recipe, std::size_t wordCount) {
    // Above 0, the word count decides alone: length and the kinds of character are then not looked
    // at.
    if (recipe.words > 0) {
        if (recipe.words < PasswordRecipe::kMinWords || recipe.words > PasswordRecipe::kMaxWords) {
            return "A passphrase has " + std::to_string(PasswordRecipe::kMinWords) + " to " +
                   std::to_string(PasswordRecipe::kMaxWords) + " words";
        }
        return wordCount >= 2 ? std::string() : std::string("No word list to choose from");
    }
    if (recipe.length < PasswordRecipe::kMinLength || recipe.length > PasswordRecipe::kMaxLength) {
        return "A password has " + std::to_string(PasswordRecipe::kMinLength) + " to " +
               std::to_string(PasswordRecipe::kMaxLength) + " characters";
    }
    if (!recipe.upper && !recipe.lower && !recipe.digits && !recipe.symbols) {
        return "Choose at least one kind of character";
    }
    return {};
}

std::string GeneratePassword(const PasswordRecipe& recipe, std::span<const std::string_view> words,
                             RandomSource& random) {
    if (const std::string problem = RecipeProblem(recipe, words.size()); !problem.empty()) {
        throw Exception(problem);
    }
    std::string out;
    if (recipe.words > 0) {
        // Room for the longest phrase first: a text that grew would leave its shorter copies
        // of the phrase in the blocks it outgrew.
        std::size_t longest = 0;
        for (std::string_view word : words) {
            longest = std::max(longest, word.size());
        }
        // One extra place per word covers the hyphens: six words of at most 8 characters reserve
        // 54 and use at most 53.
        out.reserve(static_cast<std::size_t>(recipe.words) * (longest + 1));
        for (int i = 0; i < recipe.words; ++i) {
            if (i != 0) {
                out.push_back('-');
            }
            out += words[UniformBelow(random, static_cast<std::uint32_t>(words.size()))];
        }
        return out;
    }
    const std::vector<std::string> kinds = Kinds(recipe);
    // The alphabet, and which kind each of its characters is, to see that every kind is present.
    std::string alphabet;
    std::vector<unsigned char> kindOf;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        alphabet += kinds[k];
        kindOf.insert(kindOf.end(), kinds[k].size(), static_cast<unsigned char>(k));
    }
    const auto n = static_cast<std::uint32_t>(alphabet.size());
    out.resize(static_cast<std::size_t>(recipe.length));
    for (;;) {
        unsigned seen = 0;
        for (char& c : out) {
            const std::uint32_t at = UniformBelow(random, n);
            c = alphabet[at];
            seen |= 1u << kindOf[at];
        }
        // Each kind has one bit, so four kinds are complete at 15. Forcing a missing kind into the
        // draw instead would make some passwords likelier than others.
        if (seen == (1u << kinds.size()) - 1) {
            return out;
        }
        SecureWipe(out.data(), out.size());
    }
}

double RecipeBits(const PasswordRecipe& recipe, std::size_t wordCount) {
    if (!RecipeProblem(recipe, wordCount).empty()) {
        return 0;
    }
    if (recipe.words > 0) {
        // Each word adds log2 of the list size: 6 words from a list of 7776 different ones give
        // about 77.5 bits.
        return recipe.words * std::log2(static_cast<double>(wordCount));
    }
    // The passwords with every kind present, by inclusion and exclusion over the kinds
    // left out: the sum of (-1)^|left out| (size of the rest)^length, taken relative to
    // the whole alphabet so that it stays in range.
    const std::vector<std::string> kinds = Kinds(recipe);
    const std::size_t k = kinds.size();
    long double total = 0;
    for (std::size_t i = 0; i < k; ++i) {
        total += kinds[i].size();
    }
    long double share = 0;
    for (unsigned subset = 0; subset < (1u << k); ++subset) {
        long double size = 0;
        int left = 0;
        for (std::size_t i = 0; i < k; ++i) {
            // A set bit keeps the kind, a clear one leaves it out. The empty subset contributes 0
            // and the full one 1.
            if ((subset & (1u << i)) != 0) {
                size += kinds[i].size();
            } else {
                ++left;
            }
        }
        const long double term = std::pow(size / total, static_cast<long double>(recipe.length));
        share += (left % 2 == 0 ? term : -term);
    }
    // The log of the product is the sum of the logs. For upper case and digits, look-alikes kept,
    // at length 8, the share is 1 - (26/36)^8 - (10/36)^8, about 0.926, so 41.36 - 0.11 gives
    // about 41.25 bits.
    return static_cast<double>(recipe.length * std::log2(total) + std::log2(share));
}
