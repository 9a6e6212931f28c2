#pragma once

#include "base/stream.h"

#include <cstdio>

// Standard output as a stream, for a text written as it is read or deciphered, so that memory
// does not grow with the file.
class OutputStream : public TStream {
public:
    explicit OutputStream(std::FILE* out) : out_(out) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

    // After the last write: flushes. False when writing failed (at any time).
    bool Finish();
    bool Failed() const { return failed_; }

private:
    std::FILE* out_;
    bool failed_ = false;
    std::int64_t written_ = 0;
};
