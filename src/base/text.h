#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts are byte strings in the process code page; these helpers never transcode.

// Upper case by the locale's single-byte case mapping; bytes it does not map stay.
std::string UpperCase(std::string_view text);
// Equal when both are upper-cased.
bool SameText(std::string_view a, std::string_view b);

// Removes trailing bytes 0x00 to 0x20.
std::string TrimRight(std::string_view text);

std::string IntToStr(std::int64_t value);
// Optional sign and decimal digits, nothing else, within the signed 32-bit range.
bool TryStrToInt(std::string_view text, std::int32_t& result);
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

// File names: "/" separates folders.
std::string ExtractFileName(std::string_view path); // after the last "/"
std::string ExtractFilePath(std::string_view path); // up to and including the last "/"
// From the last "." of the final component on; empty when that component has none.
std::string ExtractFileExt(std::string_view path);
// The name without its extension, then `ext`.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
