#pragma once

#include "os/types.h"

// Program start: takes the locale from the environment, so that the code page, the case
// mapping and the date and time follow the user's settings.
void InitializeProcess();

constexpr ULONG EXEC_ASYNC = 2;

// Starts `program` as a separate process with `argument` as its only argument (none when it
// is empty), without a shell and without waiting for it. A name without "/" is looked up in
// the current directory, not on the search path. The started process is never left as a
// zombie. Gives NO_ERROR, or the code of the reason it could not be started.
APIRET DosExecPgm(ULONG exec_flag, PCSZ program, PCSZ argument);
