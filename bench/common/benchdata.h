#pragma once

#include <string>

// The text of a data file as the system writes it: `records` Item records spread evenly over
// `pages` pages, with field lengths and contents like a user's (some fields empty, some
// values with characters that need escaping, none that other parsers refuse). The same arguments
// give the same bytes. About 300 bytes per record.
std::string MakeDataFileText(int records = 100000, int pages = 20);
