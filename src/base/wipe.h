#pragma once

#include <cstddef>
#include <string>

// Overwrites memory with zeros in a way the optimiser may not remove, for key material and
// plain text that must not outlive its use.
void SecureWipe(void* data, std::size_t size) noexcept;

inline void SecureWipe(std::string& text) noexcept {
    SecureWipe(text.data(), text.size());
    text.clear();
}
