#pragma once

#include <stdexcept>
#include <string>

// A pass phrase that cannot be had; the message says why.
class PassPhraseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// There is no terminal to ask on, so the pass phrase had to be given as an option.
class NoTerminalError : public PassPhraseError {
public:
    using PassPhraseError::PassPhraseError;
};

// The whole content of the file, less one trailing line feed; "-" is standard input.
std::string ReadPassPhraseFile(const std::string& name);
// Asks on the controlling terminal with echo off. With `confirm` it asks twice and the two
// must agree.
std::string AskPassPhrase(const std::string& prompt, bool confirm);
