/*
 * Splits the word text into views on the first call; later calls share that list.
 */
#include "wordlist/wordlist.h"

#include <vector>

extern const char kPassphraseWordsText[];

std::span<const std::string_view> PassphraseWords() {
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> list;
        list.reserve(7776);
        std::string_view text(kPassphraseWordsText);
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            list.push_back(text.substr(0, end));
            // The last line needs its newline too: npos + 1 wraps to 0 and would remove nothing.
            text.remove_prefix(end + 1);
        }
        return list;
    }();
    return words;
}
