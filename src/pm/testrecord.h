#pragma once

// A record laid out as the application's record container lays out its own: the container's
// part, then the texts of the fields the detail columns show. For the tests and benchmarks of
// the container, which cannot use the application's.

#include "pm/container.h"

#include <cstddef>
#include <iterator>

namespace pmtest {

struct AppRecord {
    RECORDCORE core;
    PSZ iconPath;
    PSZ user;
    PSZ password;
    PSZ url;
    PSZ serial;
    PSZ memo;
    PSZ lastUpdate;
    PSZ expiry;
    ULONG check;
    PCSZ mask;
    ULONG key; // the caller's own (a benchmark's random order)
};
// What CM_ALLOCRECORD is asked for beyond the RECORDCORE.
constexpr ULONG kAppRecordExtra = sizeof(AppRecord) - sizeof(RECORDCORE);

// The nine detail columns as the application's column table describes them: the icon, the
// description (the last of the left pane), then the texts; the two dates cannot be edited.
struct AppColumn {
    const char* title;
    ULONG offset;
    ULONG flags;
};
constexpr ULONG kAppTextColumn = CFA_STRING | CFA_LEFT | CFA_SEPARATOR | CFA_HORZSEPARATOR;
constexpr AppColumn kAppColumns[] = {
    {"Icon", offsetof(RECORDCORE, hptrIcon),
     CFA_BITMAPORICON | CFA_LEFT | CFA_SEPARATOR | CFA_HORZSEPARATOR},
    {"Description", offsetof(RECORDCORE, pszIcon), CFA_STRING | CFA_LEFT | CFA_HORZSEPARATOR},
    {"User", offsetof(AppRecord, user), kAppTextColumn},
    {"Password", offsetof(AppRecord, password), kAppTextColumn},
    {"URL", offsetof(AppRecord, url), kAppTextColumn},
    {"Serial Number", offsetof(AppRecord, serial), kAppTextColumn},
    {"Memo", offsetof(AppRecord, memo), kAppTextColumn},
    {"Last Update", offsetof(AppRecord, lastUpdate), kAppTextColumn | CFA_FIREADONLY},
    {"Expiry Date", offsetof(AppRecord, expiry), kAppTextColumn | CFA_FIREADONLY},
};

// Describes them in a chain of nine that CM_ALLOCDETAILFIELDINFO made, each column into
// columns[i] when given; gives what follows the ninth (null for a chain of nine).
inline PFIELDINFO DescribeAppColumns(PFIELDINFO first, PFIELDINFO* columns = nullptr) {
    PFIELDINFO f = first;
    for (std::size_t i = 0; i < std::size(kAppColumns) && f != nullptr; ++i) {
        if (columns != nullptr) {
            columns[i] = f;
        }
        f->flTitle = CFA_STRING | CFA_LEFT | CFA_FITITLEREADONLY;
        f->pTitleData = const_cast<char*>(kAppColumns[i].title);
        f->offStruct = kAppColumns[i].offset;
        f->flData = kAppColumns[i].flags;
        f = f->pNextFieldInfo;
    }
    return f;
}

} // namespace pmtest
