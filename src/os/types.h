#pragma once

#include <cstdint>

// The basic scalar types and result codes of the control-program and window-system calls.
// Names follow those calls; the values are this system's own.

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using UCHAR = unsigned char;
using BYTE = unsigned char;
using CHAR = char;
using BOOL = std::int32_t;
using PVOID = void*;
using PPVOID = void**;
using PSZ = char*;
using PCSZ = const char*;
using PCH = char*;
using PULONG = ULONG*;
using PLONG = LONG*;
using APIRET = ULONG;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Result codes of the control-program calls.
constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
constexpr APIRET ERROR_INVALID_ADDRESS = 487;
