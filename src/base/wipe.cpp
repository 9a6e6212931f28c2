/*
 * Null or empty ranges are skipped; explicit_bzero does the zeroing.
 */
#include "base/wipe.h"

#include <string.h>

void SecureWipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size != 0) {
        explicit_bzero(data, size);
    }
}
