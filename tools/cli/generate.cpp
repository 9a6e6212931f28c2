/*
 * Prints new passwords or passphrases, one to a line. The options are laid over the defaults of a
 * PasswordRecipe, the finished recipe is checked as a whole, and only then does the loop draw from
 * the system's random source.
 */
#include "base/wipe.h"
#include "command.h"
#include "crypto/generator.h"
#include "records.h"
#include "wordlist/wordlist.h"

#include <iostream>
#include <string>

namespace {

constexpr std::uint32_t kMaxCount = 10000;

// Gives otherwise when the option is absent. Whether it was given is dropped, as the callers here
// need only the number.
int NumberOrDefault(const Arguments& args, const std::string& name, int low, int high,
                    int otherwise) {
    bool given = false;
    return int(NumberOption(args, name, std::uint32_t(low), std::uint32_t(high),
                            std::uint32_t(otherwise), given));
}

} // namespace

int Generate(const Arguments& args) {
    if (!args.files.empty()) {
        Fail(kUsage, "\"generate\" takes no argument " + args.files[0]);
    }
    PasswordRecipe recipe;
    recipe.length = NumberOrDefault(args, "length", PasswordRecipe::kMinLength,
                                    PasswordRecipe::kMaxLength, recipe.length);
    recipe.words = NumberOrDefault(args, "words", PasswordRecipe::kMinWords,
                                   PasswordRecipe::kMaxWords, recipe.words);
    const int count = NumberOrDefault(args, "count", 1, int(kMaxCount), 1);
    recipe.upper = !Flag(args, "no-upper");
    recipe.lower = !Flag(args, "no-lower");
    recipe.digits = !Flag(args, "no-digits");
    recipe.symbols = !Flag(args, "no-symbols");
    recipe.excludeLookAlikes = !Flag(args, "allow-look-alikes");
    const auto words = PassphraseWords();
    // The options can each be in range and still not work together, so this check must follow the
    // last change to the recipe.
    if (const std::string problem = RecipeProblem(recipe, words.size()); !problem.empty()) {
        Fail(kUsage, problem);
    }
    SystemRandom random;
    for (int i = 0; i < count; ++i) {
        std::string password = GeneratePassword(recipe, words, random);
        // The line feed joins the password so that a single string is written and then wiped.
        password.push_back('\n');
        std::cout << password;
        SecureWipe(password);
    }
    std::cout.flush();
    return std::cout ? kDone : kFailed;
}
