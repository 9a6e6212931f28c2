/*
 * Fills a buffer from the kernel's random source, or throws.
 */
#include "os/random.h"

#include "base/exception.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/random.h>

void GetRandomBytes(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    // One call may deliver fewer bytes than asked, so the loop advances by what came until none
    // are missing.
    while (count > 0) {
        const ssize_t n = getrandom(out, count, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Exception(std::string("Random source failed: ") + std::strerror(errno));
        }
        out += n;
        count -= std::size_t(n);
    }
}
