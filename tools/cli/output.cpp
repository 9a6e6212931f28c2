/*
 * Passes writes on to a C file, remembers the first failure and refuses writes after it.
 */
#include "output.h"

std::int64_t OutputStream::Read(void*, std::int64_t) {
    return 0;
}

std::int64_t OutputStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // Nothing moves: only a request for the current position or the end, both equal to the bytes
    // written, can be answered.
    return offset == 0 && origin != SeekOrigin::Begin ? written_ : -1;
}

std::int64_t OutputStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    if (failed_ || std::fwrite(buffer, 1, std::size_t(count), out_) != std::size_t(count)) {
        failed_ = true;
        return 0;
    }
    written_ += count;
    return count;
}

bool OutputStream::Finish() {
    if (std::fflush(out_) != 0) {
        failed_ = true;
    }
    return !failed_;
}
