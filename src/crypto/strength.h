#pragma once

// A strength estimate for a password someone chose, in bits: how many guesses an attacker who
// knows the usual habits needs, as log2. It counts the kinds of character in use (26 lower,
// 26 upper, 10 digits, 33 symbols and spaces, 100 for any other letter) over the length, and
// takes the lower of that and of the patterns it knows: a run that repeats or steps by one
// ("aaaa", "1234", "cdef") counts one bit a character after its first, and letters that are
// one or more words of a common-word list (any case, with digits and symbols around them)
// count as a choice from that list per word.
//   EstimatedBits("dragon2024", words) < 30;  EstimatedBits("x7#Qp9!vR2&m", words) > 70

#include <span>
#include <string_view>
#include <unordered_set>

class CommonWords {
public:
    // The words are lower-case ASCII; the span must outlive this object.
    explicit CommonWords(std::span<const std::string_view> words);
    bool Contains(std::string_view lowerCaseWord) const;
    std::size_t Size() const { return size_; }
    std::size_t Shortest() const { return shortest_; }
    std::size_t Longest() const { return longest_; }

private:
    std::unordered_set<std::string_view> words_;
    std::size_t size_ = 0;
    std::size_t shortest_ = 0;
    std::size_t longest_ = 0;
};

double EstimatedBits(std::string_view password, const CommonWords& words);

// Below this a password counts as weak.
inline constexpr double kWeakBelowBits = 50;
