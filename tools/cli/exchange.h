#pragma once

// corvane-cli import and export: the files of other password keepers into a data file, and
// a data file into theirs.

#include <string_view>

bool IsExchangeCommand(std::string_view command);
// Runs `corvane-cli import ...` or `corvane-cli export ...` (argv[1] names which) and gives
// the exit status, 0 done; a failure is thrown as the other commands' are.
int RunExchangeCommand(int argc, char** argv);
