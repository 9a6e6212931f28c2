/*
 * Converts between bytes and Base64 text, three bytes to four characters at a time. The encoder
 * indexes the alphabet directly, while the decoder uses a 256-entry reverse table built from that
 * same alphabet at compile time. The string versions size their result first and then run the raw
 * buffer versions on it.
 */
#include "crypto/base64.h"

#include "base/exception.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The digit values are 0 to 63, padding is 64 and foreign bytes are 255, so a single `> kPad` test
// rejects a foreign byte while "=" can still be told apart.
constexpr std::uint8_t kPad = 64;
constexpr std::uint8_t kInvalid = 255;

constexpr std::array<std::uint8_t, 256> MakeValues() {
    std::array<std::uint8_t, 256> values{};
    values.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i) {
        values[std::uint8_t(kAlphabet[i])] = i;
    }
    values[std::uint8_t('=')] = kPad;
    return values;
}

constexpr std::array<std::uint8_t, 256> kValues = MakeValues();

[[noreturn]] void RaiseInvalid() {
    throw EConvertError("Invalid Base64 text");
}

} // namespace

std::size_t Base64Encode(const void* input, void* output, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(input);
    auto* out = static_cast<char*>(output);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3, out += 4) {
        const std::uint32_t v =
            std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = kAlphabet[(v >> 6) & 63];
        out[3] = kAlphabet[v & 63];
    }
    if (const std::size_t rest = size - i; rest != 0) {
        // The absent bytes count as zero bits. The single byte 0x4D gives v = 0x4D0000, digits 19
        // and 16, and so "TQ==".
        const std::uint32_t v =
            std::uint32_t(in[i]) << 16 | (rest == 2 ? std::uint32_t(in[i + 1]) << 8 : 0);
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
    return (size + 2) / 3 * 4;
}

std::size_t Base64Decode(const void* input, void* output, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(input);
    auto* out = static_cast<std::uint8_t*>(output);
    const std::size_t groups = size / 4;
    std::size_t written = 0;
    for (std::size_t g = 0; g < groups; ++g, in += 4) {
        const std::uint8_t a = kValues[in[0]];
        const std::uint8_t b = kValues[in[1]];
        const std::uint8_t c = kValues[in[2]];
        const std::uint8_t d = kValues[in[3]];
        // Padding may only end the last group: "x=" is never the start of a group, and a
        // padded third character needs a padded fourth.
        const bool padded = c == kPad || d == kPad;
        if (a > kPad || b > kPad || c > kPad || d > kPad || a == kPad || b == kPad ||
            (c == kPad && d != kPad) || (padded && g + 1 != groups)) {
            RaiseInvalid();
        }
        // The cast drops bits above the eighth. For "TQ==", 19 << 2 | 16 >> 4 is 77, the byte 0x4D
        // again. A bad later group raises after earlier groups were already written.
        out[written++] = std::uint8_t(a << 2 | b >> 4);
        if (c != kPad) {
            out[written++] = std::uint8_t(b << 4 | c >> 2);
            if (d != kPad) {
                out[written++] = std::uint8_t(c << 6 | d);
            }
        }
    }
    return written;
}

std::string Base64EncodeStr(const std::string& data) {
    std::string text((data.size() + 2) / 3 * 4, '\0');
    Base64Encode(data.data(), text.data(), data.size());
    return text;
}

std::string Base64DecodeStr(const std::string& text) {
    std::string data(text.size() / 4 * 3, '\0');
    // The buffer is sized as if there were no padding, then cut to the real count: "TQ==" reserves
    // 3 bytes and keeps 1.
    data.resize(Base64Decode(text.data(), data.data(), text.size()));
    return data;
}
