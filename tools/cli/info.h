#pragma once

#include <string>

// corvane-cli info FILE: the form of a data file as its first bytes tell it, without a pass
// phrase, on one line of standard output. 0 when it is one of a data file's forms; otherwise
// 1, with the reason on standard error.
int ShowFileForm(const std::string& name);
