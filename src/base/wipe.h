#pragma once

#include <cstddef>
#include <string>
#include <utility>

// Overwrites memory with zeros in a way the optimiser may not remove, for key material and
// plain text that must not outlive its use.
void SecureWipe(void* data, std::size_t size) noexcept;

// Wipes the string's whole buffer and leaves it empty. The bytes past its end count too: a text
// that shrank, or a short one moved from, still holds old bytes there.
inline void SecureWipe(std::string& text) noexcept {
    text.resize(text.capacity()); // within the capacity: no allocation
    SecureWipe(text.data(), text.size());
    text.clear();
}

// Hands a secret text over: `to` (wiped first) takes it, and `from` is left wiped and empty.
// A plain move leaves a short text's bytes behind in the source.
inline void MoveSecret(std::string& to, std::string& from) noexcept {
    SecureWipe(to);
    to = std::move(from);
    SecureWipe(from);
}
