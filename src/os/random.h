#pragma once

#include <cstddef>

// Fills `buffer` with unpredictable bytes from the kernel's random source. Raises Exception
// when the source fails, which never happens on a working system.
void GetRandomBytes(void* buffer, std::size_t count);
