#include "crypto/strength.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(Strength, HabitsCountAsFewBitsAndRandomCharactersAsMany) {
    // A list as large as the one that ships: eight real words and made-up ones.
    std::vector<std::string> made;
    for (int i = 0; i < 7768; ++i) {
        made.push_back(std::string("qx") + char('a' + i / 676) + char('a' + i / 26 % 26) +
                       char('a' + i % 26));
    }
    std::vector<std::string_view> list = {"battery", "correct", "dragon", "horse",
                                          "monkey",  "staple",  "sun",    "sunshine"};
    list.insert(list.end(), made.begin(), made.end());
    const CommonWords words(list);
    struct Case {
        const char* password;
        bool weak;
    };
    const Case cases[] = {
        {"", true},
        {"dragon2024", true}, // a word and a year
        {"Dragon!", true},
        {"2024monkey!!", true},
        {"sunshine", true},
        {"correcthorse", true},         // two words: still few
        {"aaaaaaaaaaaaaaaaaaaa", true}, // one character repeated
        {"abcdefghijklmnopqrst", true}, // a run
        {"12345678901234", true},
        {"Passw0rd", true},                      // eight characters of three kinds
        {"x7#Qp9!vR2&mK4$z", false},             // random, four kinds
        {"kq8v3nzt6wye2pjr", false},             // random, two kinds, 16 characters
        {"correct-horse-battery-staple", false}, // four words: about 56 bits
        {"Ärztekammer-Zugang-2031!", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EstimatedBits(c.password, words) < kWeakBelowBits, c.weak)
            << c.password << ": " << EstimatedBits(c.password, words);
    }
    EXPECT_LT(EstimatedBits("dragon2024", words), 30);
    EXPECT_GT(EstimatedBits("x7#Qp9!vR2&m", words), 70);
}

} // namespace
