// Base64 decoding of any text: a decoded text or EConvertError, never anything else, and no
// byte written past the (size / 4) * 3 the output may hold. Whatever decodes encodes to a text
// that decodes to the same bytes; any bytes encode to a text that decodes back to them.
#include "base/exception.h"
#include "crypto/base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Whether the bits a padded last group leaves over are zero, as an encoder writes them.
bool StrayBitsFree(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t n = text.size();
    if (n < 4 || text[n - 1] != '=') {
        return true;
    }
    const bool two = text[n - 2] == '=';
    const std::size_t last = alphabet.find(text[n - (two ? 3 : 2)]);
    return (last & (two ? 15u : 3u)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Exactly as much room as promised, so that the sanitizer sees any byte beyond.
    const std::size_t room = (size / 4) * 3;
    std::unique_ptr<char[]> out(new char[room == 0 ? 1 : room]);
    try {
        const std::size_t n = Base64Decode(data, out.get(), size);
        Check(n <= room && n + 2 >= room);
        const std::string decoded(out.get(), n);
        Check(Base64DecodeStr(text) == decoded);
        const std::string encoded = Base64EncodeStr(decoded);
        Check(encoded.size() == (n + 2) / 3 * 4);
        Check(Base64DecodeStr(encoded) == decoded);
        // A whole text without stray bits in a padded last group comes back as it was.
        if (size % 4 == 0 && StrayBitsFree(text)) {
            Check(encoded == text);
        }
    } catch (const EConvertError&) {
    }

    // The input as bytes: encoded and decoded back.
    const std::string encoded = Base64EncodeStr(text);
    Check(encoded.size() == (size + 2) / 3 * 4);
    Check(Base64DecodeStr(encoded) == text);
    return 0;
}
