/*
 * Derives one code page number from the character set name that nl_langinfo reports for the locale
 * in force. A nonzero override, kept in a file-wide variable, wins over the locale. No result is
 * cached, so a call made after the locale changes sees the new character set.
 */
#include "os/codepage.h"

#include "base/text.h"

#include <cstring>
#include <langinfo.h>
#include <string>

namespace {

ULONG g_override = 0;

struct Charset {
    const char* name;
    ULONG codepage;
};

constexpr Charset kCharsets[] = {
    {"UTF-8", 1208},      {"UTF8", 1208},      {"ANSI_X3.4-1968", 367}, {"ASCII", 367},
    {"ISO-8859-1", 819},  {"ISO-8859-2", 912}, {"ISO-8859-5", 915},     {"ISO-8859-7", 813},
    {"ISO-8859-8", 916},  {"ISO-8859-9", 920}, {"ISO-8859-15", 923},    {"KOI8-R", 878},
    {"SHIFT_JIS", 932},   {"SHIFT-JIS", 932},  {"SJIS", 932},           {"CP932", 932},
    {"WINDOWS-31J", 932}, {"EUC-JP", 954},     {"GB2312", 1381},        {"GBK", 1386},
    {"BIG5", 950},        {"BIG5-HKSCS", 950}, {"EUC-KR", 970},         {"CP1250", 1250},
    {"CP1251", 1251},     {"CP1252", 1252},    {"CP850", 850},          {"CP437", 437},
};

} // namespace

const char* ProcessCharset() {
    const char* name = nl_langinfo(CODESET);
    // A missing or empty name counts as the C locale's ASCII, so callers need no null check.
    return name != nullptr && *name != '\0' ? name : "ANSI_X3.4-1968";
}

bool ProcessCharsetIsUtf8() {
    const char* name = ProcessCharset();
    return SameText(name, "UTF-8") || SameText(name, "UTF8");
}

bool ProcessTextPassesAsUtf8() {
    const char* name = ProcessCharset();
    return ProcessCharsetIsUtf8() || SameText(name, "ANSI_X3.4-1968") || SameText(name, "ASCII") ||
           SameText(name, "US-ASCII");
}

void OverrideCodePage(ULONG codepage) {
    g_override = codepage;
}

APIRET DosQueryCp(ULONG size, PULONG codepages, PULONG returned_size) {
    // The size is in bytes and must hold one ULONG; on failure neither output is touched.
    if (codepages == nullptr || size < sizeof(ULONG)) {
        return ERROR_BUFFER_OVERFLOW;
    }
    ULONG codepage = g_override;
    if (codepage == 0) {
        // A listed name replaces this value: "EUC-JP" gives 954, while "KOI8-U", not in the table,
        // stays at 850.
        codepage = 850; // the multilingual page, for character sets not listed
        const char* name = ProcessCharset();
        for (const Charset& c : kCharsets) {
            if (SameText(name, c.name)) {
                codepage = c.codepage;
                break;
            }
        }
    }
    codepages[0] = codepage;
    if (returned_size != nullptr) {
        *returned_size = sizeof(ULONG);
    }
    return NO_ERROR;
}
