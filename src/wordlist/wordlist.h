#pragma once

// The word list passphrases are made from, and that the password check takes as the common
// words: the EFF Long Wordlist (7,776 words, lower-case ASCII, some with a hyphen, sorted
// bytewise, unique). Compiled in; no window system, so corvane-cli links it too.

#include <span>
#include <string_view>

std::span<const std::string_view> PassphraseWords();
