#include "base/casefold.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(CaseFold, FoldsLettersOfEveryScriptAndExpandsWhereUnicodeDoes) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"ÄRZTE", "ärzte"},
        {"Straße", "strasse"},  // full folding: ß is ss
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ"}, // final and medial sigma fold alike
        {"ς", "σ"},
        {"ДОБРЫЙ", "добрый"},
        {"\xE2\x84\xAA", "k"},                    // KELVIN SIGN folds to an ASCII letter
        {"İ", "i\xCC\x87"},                       // dotted capital I: i and a combining dot
        {"ǅ", "ǆ"},                               // title-case digraph
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"}, // Deseret, outside the BMP
        {"MiXeD 123 !?", "mixed 123 !?"},
        {"日本語", "日本語"}, // no case: unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaseFolded(c.text), c.folded) << c.text;
    }
}

TEST(CaseFold, BytesThatAreNotUtf8StandForThemselves) {
    const std::string cases[] = {
        // Two literals, so that the escape ends before the letter.
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
        "A\xFF"
        "B",                    // never a UTF-8 byte
        "\xC3",                 // cut sequence at the end
        "\xC0\x81Z",            // overlong
        "\xED\xA0\x80Q",        // a surrogate
        "\xF4\x90\x80\x80",     // above U+10FFFF
        std::string("N\0O", 3), // a zero byte is text too
    };
    const std::string expected[] = {
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
        "a\xFF"
        "b",
        "\xC3",
        "\xC0\x81z",
        "\xED\xA0\x80q",
        "\xF4\x90\x80\x80",
        std::string("n\0o", 3),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(CaseFolded(cases[i]), expected[i]) << i;
    }
}

TEST(CaseFold, FinderMatchesFoldedTextsOnEitherPath) {
    struct Case {
        const char* needle;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"ärzte", "Praxis der ÄRZTE", true},
        {"ÄRZTE", "ärzte", true},
        {"arzte", "ÄRZTE", false}, // case, not accents
        {"strasse", "Hauptstraße 1", true},
        {"STRASSE", "hauptstrasse", true},
        {"k", "\xE2\x84\xAA", true}, // the ASCII needle in a text that is not ASCII
        {"bank", "My BANK account", true},
        {"bank", "My BAN K", false},
        {"bänk", "bank", false}, // a non-ASCII needle in an ASCII text
        {"", "anything", true},
        {"", "", true},
        {"a", "", false},
        {"long needle", "short", false},
        {"end", "the END", true},
        {"\xFF", "x\xFFy", true},      // bytes that are not UTF-8 match themselves
        {"ss", "\x02srStszun", false}, // "r" after an "s" is no "s" (a word-at-a-time trap)
    };
    for (const Case& c : cases) {
        FoldedFinder find(c.needle);
        EXPECT_EQ(find.FoundIn(c.text), c.found) << c.needle << " in " << c.text;
        EXPECT_EQ(find.FoundIn(std::string_view(c.text)), c.found) << c.needle << " in " << c.text;
    }
    FoldedFinder find("x");
    EXPECT_FALSE(find.FoundIn(static_cast<const char*>(nullptr)));
}

} // namespace
