#include "table.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

// Columns the text takes on a terminal; bytes that do not decode count one each.
std::size_t DisplayWidth(const std::string& text) {
    std::mbstate_t state{};
    std::size_t width = 0;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, p, left, &state);
        if (n == std::size_t(-1) || n == std::size_t(-2)) {
            state = std::mbstate_t{};
            ++width;
            ++p;
            --left;
            continue;
        }
        const std::size_t used = n == 0 ? 1 : n;
        const int w = ::wcwidth(wc);
        width += w < 0 ? 1 : std::size_t(w);
        p += used;
        left -= used;
    }
    return width;
}

} // namespace

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

void WriteTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                const std::string& indent) {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        auto& printable = cells.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i) {
            printable.push_back(Printable(row[i]));
            if (widths.size() <= i) {
                widths.push_back(0);
            }
            widths[i] = std::max(widths[i], DisplayWidth(printable.back()));
        }
    }
    for (const auto& row : cells) {
        std::string line = indent;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) {
                line.append(widths[i] - DisplayWidth(row[i]) + 2, ' ');
            }
        }
        out << line << '\n';
    }
}
