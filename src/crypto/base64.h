#pragma once

#include <cstddef>
#include <string>

// Base64 of RFC 4648, section 4: the standard alphabet, "=" padding, no line breaks.

// Writes ((size + 2) / 3) * 4 characters to `output` and returns that count.
std::size_t Base64Encode(const void* input, void* output, std::size_t size);

// Decodes the size / 4 full groups of `input` (characters after the last full group are
// ignored) into `output`, which holds (size / 4) * 3 bytes; returns the number of bytes written.
// A character outside the alphabet, or a "=" anywhere but in the last group's padding, raises
// EConvertError.
std::size_t Base64Decode(const void* input, void* output, std::size_t size);

std::string Base64EncodeStr(const std::string& data);
std::string Base64DecodeStr(const std::string& text);
