#include "table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The escape Printable writes for a control byte.
std::string_view EscapeOf(unsigned char byte, char (&room)[5]) {
    switch (byte) {
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    case '\r':
        return "\\r";
    default:
        std::snprintf(room, sizeof room, "\\x%02x", byte);
        return {room, 4};
    }
}

void AppendPrintable(std::string& out, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsControl(byte)) {
            out.append(text.data() + run, i - run);
            char room[5];
            out += EscapeOf(byte, room);
            run = i + 1;
        }
    }
    out.append(text.data() + run, text.size() - run);
}

} // namespace

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    AppendPrintable(out, text);
    return out;
}

// Printable ASCII takes one column a byte in every locale and an escape as many as it has
// bytes; only the other bytes go through the locale's decoder. An escape, ASCII, ends any
// multibyte sequence before it as the end of the text would: the result is the width of the
// escaped text. Bytes that do not decode count one each.
std::size_t PrintableWidth(std::string_view text) {
    std::mbstate_t state{};
    std::size_t width = 0;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7F) {
            ++width;
            ++p;
            --left;
            continue;
        }
        if (IsControl(byte)) {
            char room[5];
            width += EscapeOf(byte, room).size();
            state = std::mbstate_t{};
            ++p;
            --left;
            continue;
        }
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, p, left, &state);
        if (n == std::size_t(-1) || n == std::size_t(-2) || n == 0) {
            state = std::mbstate_t{};
            ++width;
            ++p;
            --left;
            continue;
        }
        const int w = ::wcwidth(wc);
        width += w < 0 ? 1 : std::size_t(w);
        p += n;
        left -= n;
    }
    return width;
}

void WriteTable(std::ostream& out, TableRows& rows, std::string_view indent) {
    // Each cell is measured once, the first time; the second reading writes it.
    std::vector<std::string_view> cells;
    std::vector<std::size_t> widths;
    std::vector<std::uint32_t> cellWidths;
    rows.Rewind();
    while (rows.Next(cells)) {
        if (widths.size() < cells.size()) {
            widths.resize(cells.size(), 0);
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::size_t width = PrintableWidth(cells[i]);
            cellWidths.push_back(static_cast<std::uint32_t>(width));
            widths[i] = std::max(widths[i], width);
        }
    }
    constexpr std::size_t kFlushAt = 1 << 16;
    std::string lines;
    lines.reserve(kFlushAt + 4096);
    std::size_t cell = 0;
    rows.Rewind();
    while (rows.Next(cells)) {
        lines += indent;
        for (std::size_t i = 0; i < cells.size(); ++i, ++cell) {
            AppendPrintable(lines, cells[i]);
            if (i + 1 < cells.size()) {
                const std::size_t width =
                    cell < cellWidths.size() ? cellWidths[cell] : PrintableWidth(cells[i]);
                lines.append(std::max(widths[i], width) - width + 2, ' ');
            }
        }
        lines += '\n';
        if (lines.size() >= kFlushAt) {
            out.write(lines.data(), std::streamsize(lines.size()));
            lines.clear();
        }
    }
    out.write(lines.data(), std::streamsize(lines.size()));
}
