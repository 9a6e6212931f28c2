#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The text with its control characters as escapes ("\n", "\t", "\x1b"...).
std::string Printable(const std::string& text);
// The columns Printable(text) takes on a terminal, worked out without making it.
std::size_t PrintableWidth(std::string_view text);

// The rows of a table read twice, once to measure the columns and once to write them, so that
// no row is kept however many there are.
class TableRows {
public:
    virtual ~TableRows() = default;
    // Back before the first row.
    virtual void Rewind() = 0;
    // The next row's cells, valid until the next call; false after the last row.
    virtual bool Next(std::vector<std::string_view>& cells) = 0;
};
// Rows of text cells written as columns two spaces apart, each as wide as its widest cell
// (in the locale's character widths). Control characters are shown as escapes, so that no
// text from a file can steer the terminal.
void WriteTable(std::ostream& out, TableRows& rows, std::string_view indent);
