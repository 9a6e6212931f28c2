#pragma once

#include <ostream>
#include <string>
#include <vector>

// Rows of text cells written as columns two spaces apart, each as wide as its widest cell
// (in the locale's character widths). Control characters are shown as escapes, so that no
// text from a file can steer the terminal.
void WriteTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                const std::string& indent);
// The text with its control characters as escapes ("\n", "\t", "\x1b"...).
std::string Printable(const std::string& text);
