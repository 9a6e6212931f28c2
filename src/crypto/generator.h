#pragma once

// Passwords and passphrases made from the system's random source. Every choice is uniform:
// an index below n comes from rejection sampling of 32-bit values, and a password that lacks
// one of the chosen kinds of character is drawn again whole, so that every password the
// recipe allows is equally likely.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What to make: a password of `length` characters from the chosen kinds, each kind at least
// once; or, when `words` is above 0, that many words of a word list joined by "-".
struct PasswordRecipe {
    static constexpr int kMinLength = 8;
    static constexpr int kMaxLength = 128;
    static constexpr int kMinWords = 3;
    static constexpr int kMaxWords = 20;
    static constexpr int kDefaultWords = 6;

    int length = 20;
    bool upper = true;
    bool lower = true;
    bool digits = true;
    bool symbols = true;
    bool excludeLookAlikes = true; // 0 O o l 1 I |
    int words = 0;
};

// Where the choices come from; the system's source, or a fixed sequence in tests.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::uint32_t Next32() = 0;
};

// The kernel's random source (GetRandomBytes), read 256 bytes at a time; what is left unused
// is wiped when it goes.
class SystemRandom : public RandomSource {
public:
    SystemRandom() = default;
    ~SystemRandom() override;
    SystemRandom(const SystemRandom&) = delete;
    SystemRandom& operator=(const SystemRandom&) = delete;
    std::uint32_t Next32() override;

private:
    std::uint32_t pool_[64] = {};
    std::size_t left_ = 0;
};

// A uniform choice from 0 to n - 1 (n at least 1).
std::uint32_t UniformBelow(RandomSource& random, std::uint32_t n);

// The characters a recipe draws from, in a fixed order: upper case, lower case, digits,
// symbols (printable ASCII punctuation), less the look-alikes when they are excluded.
std::string RecipeAlphabet(const PasswordRecipe& recipe);

// Why a recipe cannot be made, or the empty text when it can.
std::string RecipeProblem(const PasswordRecipe& recipe, std::size_t wordCount);

// A new password (the caller wipes it when done). Raises Exception with RecipeProblem's text
// for a recipe that cannot be made.
std::string GeneratePassword(const PasswordRecipe& recipe, std::span<const std::string_view> words,
                             RandomSource& random);

// The strength of what the recipe makes: log2 of how many results it can give equally likely.
double RecipeBits(const PasswordRecipe& recipe, std::size_t wordCount);
