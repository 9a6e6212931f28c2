#include "base/wipe.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Whether every byte of the string's buffer, the terminator's place included, is zero.
bool BufferIsZero(const std::string& text) {
    const char* bytes = text.data();
    for (std::size_t i = 0; i <= text.capacity(); ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(SecureWipe, ClearsTheWholeBufferNotOnlyTheText) {
    std::string shrunk(100, 's');
    shrunk.resize(3); // the other 97 bytes stay in the buffer
    std::string shortText = "pass";
    std::string empty;
    for (std::string* text : {&shrunk, &shortText, &empty}) {
        const std::size_t capacity = text->capacity();
        SecureWipe(*text);
        EXPECT_TRUE(text->empty());
        EXPECT_EQ(text->capacity(), capacity) << "wiped in place, not reallocated";
        EXPECT_TRUE(BufferIsZero(*text));
    }
}

TEST(SecureWipe, MovingASecretLeavesNoCopyBehind) {
    for (const std::string& secret : {std::string("short"), std::string(64, 'L')}) {
        std::string from = secret;
        std::string to(200, 'o'); // what `to` held before must go too
        MoveSecret(to, from);
        EXPECT_EQ(to, secret);
        EXPECT_TRUE(from.empty());
        // A long source hands its buffer over and may get the old one of `to` back.
        EXPECT_TRUE(BufferIsZero(from)) << secret.size();
    }
}

} // namespace
