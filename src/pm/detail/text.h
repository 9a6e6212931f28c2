#pragma once

// Text crossing between the process code page (what the application holds) and Qt's
// strings. UTF-8 locales (and the plain C locale, whose ASCII is a part of UTF-8) take the
// direct path; other character sets go through iconv. Only text shown or typed is converted;
// data never is.

#include "pm/types.h"

#include <QString>
#include <string>
#include <string_view>

namespace pm::detail {

QString ToQt(std::string_view text);
inline QString ToQt(PCSZ text) {
    return text == nullptr ? QString() : ToQt(std::string_view(text));
}
std::string FromQt(const QString& text);

// Copies the text with PM's buffer rule (at most cchMax - 1 bytes and a zero, never cutting a
// character in two) and gives the bytes copied. The intermediate copy is wiped.
LONG CopyOut(const QString& text, LONG cchMax, PCH buffer);
LONG CopyOut(std::string_view text, LONG cchMax, PCH buffer);

// "~x" marks a mnemonic in window texts; Qt marks it with "&".
QString MnemonicToQt(const QString& text);

bool CharsetIsUtf8();

} // namespace pm::detail
