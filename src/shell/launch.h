#pragma once

#include <string>

// Starts `program` from its own folder with `argument` as its only argument (none when empty),
// as an independent process that nobody waits for; an empty program name starts nothing.
// The program and the argument are each cut to 255 characters. No shell is involved, so the
// argument reaches the program as it stands. The current directory is the same afterwards.
void LaunchProgram(const std::string& argument, const std::string& program);
