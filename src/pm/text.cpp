/*
 * Converts text between the process's character set and Qt strings, and copies it into fixed-size
 * caller buffers without splitting a character. ToQt, FromQt and the cut inside CopyOut take their
 * converters from Current(), which opens them on first use and keeps them until SetCharsetOverride
 * marks them stale. The iconv descriptors carry state from call to call, so each conversion resets
 * them first. These globals have no lock, so calls must not run at the same time on several
 * threads.
 */
#include "pm/detail/text.h"

#include "base/wipe.h"
#include "os/codepage.h"
#include "pm/detail/core.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

namespace pm::detail {

namespace {

// Both descriptors stay unopened while utf8 is true. The value -1 is what iconv_open gives on
// failure and doubles here as "not open". Don't copy this struct: both copies would close the same
// descriptors.
struct Converter {
    std::string charset; // what the converters were opened for
    bool utf8 = true;
    iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);

    // Resets both descriptors, so closing again, as the destructor may do after Current(), does
    // nothing.
    void Close() {
        if (toUtf8 != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(toUtf8);
        }
        if (fromUtf8 != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(fromUtf8);
        }
        toUtf8 = fromUtf8 = reinterpret_cast<iconv_t>(-1);
    }
    ~Converter() { Close(); }
};

Converter g_converter;
std::string g_override;
// False means g_converter is stale and the next Current() rebuilds it.
bool g_known = false;

// Upper-cases a to z by hand, so the result does not depend on the locale: "utf-8" matches
// "UTF-8".
bool IsUtf8Name(const std::string& name) {
    std::string upper;
    for (char c : name) {
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    // The C locale's ASCII is a part of UTF-8; treating it as UTF-8 loses nothing.
    return upper == "UTF-8" || upper == "UTF8" || upper == "ANSI_X3.4-1968" || upper == "ASCII" ||
           upper == "US-ASCII";
}

// Looks the name up once; a later change of the process's character set goes unnoticed until
// SetCharsetOverride clears g_known.
Converter& Current() {
    if (!g_known) {
        const std::string name = g_override.empty() ? ProcessCharset() : g_override;
        g_converter.Close();
        g_converter.charset = name;
        g_converter.utf8 = IsUtf8Name(name);
        if (!g_converter.utf8) {
            g_converter.toUtf8 = iconv_open("UTF-8", name.c_str());
            // Characters the code page lacks become "?" rather than failing the whole text.
            g_converter.fromUtf8 = iconv_open((name + "//TRANSLIT").c_str(), "UTF-8");
            // Both directions must open. If either fails, the other is closed and text passes as
            // UTF-8, though charset keeps the requested name.
            if (g_converter.toUtf8 == reinterpret_cast<iconv_t>(-1) ||
                g_converter.fromUtf8 == reinterpret_cast<iconv_t>(-1)) {
                g_converter.Close();
                g_converter.utf8 = true;
            }
        }
        g_known = true;
    }
    return g_converter;
}

// Converts in, replacing what cannot be converted by `replacement`.
std::string Convert(iconv_t cd, std::string_view in, std::string_view replacement) {
    std::string out;
    // A first guess, 28 bytes for an input of 10; the loop enlarges it when iconv reports E2BIG.
    out.resize(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t used = 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        // Recomputed on each pass because resize may move the buffer.
        char* dst = out.data() + used;
        std::size_t dstLeft = out.size() - used;
        // Even when it fails, iconv advances src and srcLeft past what it converted, so the next
        // pass resumes there.
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // An invalid or incomplete sequence: skip one byte.
            if (out.size() - used < replacement.size()) {
                out.resize(out.size() * 2 + replacement.size());
            }
            std::memcpy(out.data() + used, replacement.data(), replacement.size());
            used += replacement.size();
            // Skipping a byte guarantees progress: without it the same bad sequence would fail
            // forever.
            ++src;
            --srcLeft;
        }
    }
    out.resize(used);
    return out;
}

} // namespace

// Takes effect lazily: the old converters stay open until the next call that needs them.
void SetCharsetOverride(const char* charset) {
    g_override = charset == nullptr ? "" : charset;
    g_known = false;
}

bool CharsetIsUtf8() {
    return Current().utf8;
}

QString ToQt(std::string_view text) {
    Converter& c = Current();
    if (c.utf8) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    std::string utf8 = Convert(c.toUtf8, text, "\xEF\xBF\xBD");
    QString result = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    SecureWipe(utf8);
    return result;
}

std::string FromQt(const QString& text) {
    Converter& c = Current();
    QByteArray utf8 = text.toUtf8();
    if (c.utf8) {
        std::string result(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
        return result;
    }
    // The detour through UTF-8 is needed because fromUtf8 was opened with UTF-8 as its source.
    std::string result = Convert(
        c.fromUtf8, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), "?");
    SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return result;
}

namespace {

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::size_t CutPoint(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    if (Current().utf8) {
        std::size_t cut = limit;
        // Bytes of the form 10xxxxxx continue a character, so step back until the first byte left
        // out starts one. With "aé" (61 C3 A9) and limit 2, A9 moves the cut to 1 and only "a" is
        // kept.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        return cut;
    }
    // Other code pages: whole characters, found by converting one at a time.
    Converter& c = Current();
    std::size_t pos = 0;
    iconv(c.toUtf8, nullptr, nullptr, nullptr, nullptr);
    while (pos < limit) {
        std::size_t good = 0;
        // A prefix that is too short fails as incomplete, so the first length that converts is one
        // whole character.
        for (std::size_t len = 1; len <= 4 && pos + len <= text.size(); ++len) {
            char out[16];
            char* src = const_cast<char*>(text.data() + pos);
            std::size_t srcLeft = len;
            char* dst = out;
            std::size_t dstLeft = sizeof out;
            iconv(c.toUtf8, nullptr, nullptr, nullptr, nullptr);
            if (iconv(c.toUtf8, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) {
                good = len;
                break;
            }
        }
        // A byte that starts no convertible character counts as one, so the scan still moves on.
        if (good == 0) {
            good = 1;
        }
        // With two-byte characters and limit 3, the second would end at 4, so the cut stays at 2.
        if (pos + good > limit) {
            break;
        }
        pos += good;
    }
    return pos;
}

} // namespace

// The buffer must hold cchMax bytes, terminating zero included. "abcdef" with cchMax 5 stores
// "abcd" and gives 4; cchMax 1 stores just the zero and gives 0.
LONG CopyOut(std::string_view text, LONG cchMax, PCH buffer) {
    if (buffer == nullptr || cchMax <= 0) {
        return 0;
    }
    const std::size_t n = CutPoint(text, static_cast<std::size_t>(cchMax - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LONG>(n);
}

LONG CopyOut(const QString& text, LONG cchMax, PCH buffer) {
    std::string bytes = FromQt(text);
    const LONG n = CopyOut(std::string_view(bytes), cchMax, buffer);
    SecureWipe(bytes);
    return n;
}

// Turns the "~" mnemonic mark into Qt's "&" and doubles a literal "&" so that Qt shows it: "~Save
// & Exit" becomes "&Save && Exit".
QString MnemonicToQt(const QString& text) {
    QString result;
    result.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('&')) {
            result += QLatin1String("&&");
        } else if (c == QLatin1Char('~')) {
            result += QLatin1Char('&');
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace pm::detail
