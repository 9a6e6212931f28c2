#pragma once

// Letter case ignored the way a reader expects in any language: Unicode's full case folding
// (so "ÄRZTE" and "ärzte" fold alike, and "STRASSE" and "Straße"). Texts are UTF-8; a byte
// that does not begin a valid sequence stands for itself, so any text folds. No
// normalisation: a letter with a combining accent and its precomposed form stay different.

#include <cstddef>
#include <string>
#include <string_view>

// Appends the folded text to `out`.
void AppendCaseFolded(std::string_view text, std::string& out);
std::string CaseFolded(std::string_view text);

// A text to look for, folded once, and found in texts folded as they are read: nothing folded
// is kept per text searched. ASCII texts, the usual case, are compared byte by byte through a
// table; others are folded into a scratch buffer that is wiped when the finder goes.
//   FoldedFinder find("ärzte");
//   find.FoundIn("Praxis der ÄRZTE") == true
class FoldedFinder {
public:
    explicit FoldedFinder(std::string_view text);
    ~FoldedFinder();
    FoldedFinder(const FoldedFinder&) = delete;
    FoldedFinder& operator=(const FoldedFinder&) = delete;

    // The empty text is found everywhere.
    bool Empty() const { return folded_.empty(); }
    const std::string& Folded() const { return folded_; }
    bool FoundIn(std::string_view text) const;
    bool FoundIn(const char* text) const; // zero-terminated; null is the empty text

private:
    bool FoundInFolded(std::string_view text) const;

    std::string folded_;
    bool asciiNeedle_;
    mutable std::string scratch_; // the last text searched, folded; wiped when the finder goes
};
