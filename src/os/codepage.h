#pragma once

#include "os/types.h"

// The process code page, from the locale's character set (InitializeProcess sets the locale):
// 932 for Shift-JIS locales, 1208 for UTF-8, 819 for ISO 8859-1 and so on. Writes the one code
// page of the process into `codepages[0]`.
APIRET DosQueryCp(ULONG size, PULONG codepages, PULONG returned_size);

// The locale's character set name as iconv knows it ("UTF-8", "SHIFT_JIS"...).
const char* ProcessCharset();
bool ProcessCharsetIsUtf8();
// UTF-8, or the C locale's ASCII, which is a part of it: texts pass to and from UTF-8 as they
// are.
bool ProcessTextPassesAsUtf8();

// Lets a test stand in another code page (0 goes back to the locale's).
void OverrideCodePage(ULONG codepage);
