#pragma once

// corvane-cli import and export: the files of other password keepers into a data file, and
// a data file into theirs.

#include <string_view>

bool IsExchangeCommand(std::string_view command);
// Runs `corvane-cli import ...` or `corvane-cli export ...` (argv[1] names which) and gives
// the exit status: 0 done, 1 the file is unusable or the save failed, 2 wrong usage.
int RunExchangeCommand(int argc, char** argv, const char* usage);
