#pragma once

// A record laid out as the application's record container lays out its own: the container's
// part, then the texts of the fields the detail columns show. For the tests and benchmarks of
// the container, which cannot use the application's.

#include "pm/container.h"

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

} // namespace pmtest
