#include "base/exception.h"
#include "base/text.h"
#include "base/wipe.h"
#include "crypto/generator.h"
#include "records.h"
#include "wordlist/wordlist.h"

#include <string>

namespace {

constexpr int kMaxCount = 10000;

bool ReadNumber(int argc, char** argv, int& i, int low, int high, int& value, std::ostream& err) {
    const std::string name = argv[i];
    std::int32_t number = 0;
    if (i + 1 >= argc || !TryStrToInt(argv[i + 1], number) || number < low || number > high) {
        err << name << " takes a number from " << low << " to " << high << '\n';
        return false;
    }
    value = number;
    ++i;
    return true;
}

} // namespace

int GenerateCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    PasswordRecipe recipe;
    int count = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        bool ok = true;
        if (option == "--length") {
            ok = ReadNumber(argc, argv, i, PasswordRecipe::kMinLength, PasswordRecipe::kMaxLength,
                            recipe.length, err);
        } else if (option == "--words") {
            ok = ReadNumber(argc, argv, i, PasswordRecipe::kMinWords, PasswordRecipe::kMaxWords,
                            recipe.words, err);
        } else if (option == "--count") {
            ok = ReadNumber(argc, argv, i, 1, kMaxCount, count, err);
        } else if (option == "--no-upper") {
            recipe.upper = false;
        } else if (option == "--no-lower") {
            recipe.lower = false;
        } else if (option == "--no-digits") {
            recipe.digits = false;
        } else if (option == "--no-symbols") {
            recipe.symbols = false;
        } else if (option == "--allow-look-alikes") {
            recipe.excludeLookAlikes = false;
        } else {
            err << "\"generate\" takes no argument " << option << '\n';
            ok = false;
        }
        if (!ok) {
            return 2;
        }
    }
    const auto words = PassphraseWords();
    if (const std::string problem = RecipeProblem(recipe, words.size()); !problem.empty()) {
        err << problem << '\n';
        return 2;
    }
    SystemRandom random;
    for (int i = 0; i < count; ++i) {
        std::string password = GeneratePassword(recipe, words, random);
        password.push_back('\n');
        out << password;
        SecureWipe(password);
    }
    out.flush();
    return out ? 0 : 1;
}
