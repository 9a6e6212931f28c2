// CSV as KeePassXC writes and reads it (RFC 4180: commas, double quotes doubled inside quoted
// fields, line breaks inside them, CR LF or LF between records, UTF-8), and the layouts of
// Bitwarden's and the web browsers' CSV exports, told apart by their header.

#include "exchange/csv.h"

#include "base/text.h"
#include "base/wipe.h"
#include "document_core/schema.h"
#include "exchange/book.h"

#include <algorithm>
#include <cstring>

namespace exchange::detail {

namespace {

// What a column of the header holds.
enum class Column {
    Ignored,
    Group,  // a group path whose first part is the peer's root group (KeePassXC)
    Folder, // a folder path (Bitwarden)
    Title,
    User,
    Password,
    Url,
    Uris, // several addresses separated by commas (Bitwarden)
    Notes,
    Totp,
    Fields, // "name: value" lines (Bitwarden's custom fields)
    LastModified,
};

Column ColumnNamed(std::string_view header) {
    static const std::pair<const char*, Column> kNames[] = {
        {"group", Column::Group},
        {"folder", Column::Folder},
        {"title", Column::Title},
        {"name", Column::Title},
        {"username", Column::User},
        {"user name", Column::User},
        {"login_username", Column::User},
        {"password", Column::Password},
        {"login_password", Column::Password},
        {"url", Column::Url},
        {"login_uri", Column::Uris},
        {"notes", Column::Notes},
        {"note", Column::Notes},
        {"totp", Column::Totp},
        {"login_totp", Column::Totp},
        {"fields", Column::Fields},
        {"last modified", Column::LastModified},
        {"timepasswordchanged", Column::LastModified},
    };
    const std::string name = AsciiLower(Trim(header));
    for (const auto& [known, column] : kNames) {
        if (name == known) {
            return column;
        }
    }
    return Column::Ignored;
}

// The header's columns; false when it names no password column (then it is no file of
// passwords we know).
bool ReadHeader(const std::vector<std::string>& names, std::size_t count,
                std::vector<Column>& columns) {
    columns.assign(count, Column::Ignored);
    bool password = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Column column = ColumnNamed(names[i]);
        // The first column of a kind counts; a second is ignored.
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
            columns[i] = column;
        }
        password = password || column == Column::Password;
    }
    return password;
}

// A group path without empty parts: "/a//b/" is "a/b".
std::string NormalPath(std::string_view path) {
    std::string out;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = Trim(path.substr(0, slash));
        if (!part.empty()) {
            if (!out.empty()) {
                out += '/';
            }
            out.append(part);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return out;
}

std::string_view FirstPart(std::string_view path) {
    return path.substr(0, path.find('/'));
}

// KeePassXC names the root group first in every path. When all paths share their first part
// and some go deeper, that part is the root and is dropped; a file whose paths are all one
// name is taken as it stands, so that its page keeps that name.
void DropSharedRoot(std::vector<std::string>& paths) {
    std::string_view root;
    bool deeper = false;
    for (const std::string& path : paths) {
        if (path.empty()) {
            continue;
        }
        if (root.empty()) {
            root = FirstPart(path);
        } else if (FirstPart(path) != root) {
            return;
        }
        deeper = deeper || path.size() > root.size();
    }
    if (!deeper) {
        return;
    }
    const std::string shared(root);
    for (std::string& path : paths) {
        path = path.size() > shared.size() ? path.substr(shared.size() + 1) : std::string();
    }
}

// A last line "Serial number: X" of the notes, as our CSV export writes it, is the serial
// number again.
void TakeSerialFromNotes(Entry& entry) {
    static const std::string kPrefix = std::string(kSerialField) + ": ";
    const std::size_t lineStart = entry.notes.rfind('\n');
    const std::size_t at = lineStart == std::string::npos ? 0 : lineStart + 1;
    if (entry.notes.compare(at, kPrefix.size(), kPrefix) != 0) {
        return;
    }
    entry.serial = entry.notes.substr(at + kPrefix.size());
    SecureWipeTail(entry.notes, lineStart == std::string::npos ? 0 : lineStart);
}

void AddFieldLines(Entry& entry, std::string_view lines) {
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        if (const std::size_t colon = line.find(": "); colon != std::string_view::npos) {
            entry.AddExtra(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
        } else if (!Trim(line).empty()) {
            entry.AddExtra("Field", std::string(line));
        }
        if (end == std::string_view::npos) {
            break;
        }
        lines.remove_prefix(end + 1);
    }
}

// One field of a record, as UTF-8 from the file, into the entry.
void Fill(Entry& entry, Column column, std::string_view field, std::string& scratch,
          Remembered& dates) {
    switch (column) {
    case Column::Title:
        AssignFromUtf8(entry.title, field);
        break;
    case Column::User:
        AssignFromUtf8(entry.user, field);
        break;
    case Column::Password:
        AssignFromUtf8(entry.password, field);
        break;
    case Column::Url:
        AssignFromUtf8(entry.url, field);
        break;
    case Column::Uris: {
        // The first address is the URL; the others go into the memo.
        AssignFromUtf8(scratch, field);
        std::string_view rest = scratch;
        bool first = true;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view uri = Trim(rest.substr(0, comma));
            if (!uri.empty()) {
                if (first) {
                    entry.url = uri;
                } else {
                    entry.AddExtra("URL", std::string(uri));
                }
                first = false;
            }
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
        break;
    }
    case Column::Notes:
        AssignFromUtf8(entry.notes, field);
        UnifyLineEnds(entry.notes);
        break;
    case Column::Totp:
        entry.AddExtra("TOTP", FromUtf8(field));
        break;
    case Column::Fields:
        AssignFromUtf8(scratch, field);
        UnifyLineEnds(scratch);
        AddFieldLines(entry, scratch);
        break;
    case Column::LastModified:
        entry.lastModified = dates.For(field);
        break;
    default:
        break;
    }
}

} // namespace

CsvParser::CsvParser(std::string_view content, const std::string& name)
    : content_(content), name_(name) {}

bool CsvParser::Next(std::vector<std::string>& fields, std::size_t& count) {
    const char* const begin = content_.data();
    const char* const end = begin + content_.size();
    // Blank lines between records hold no record.
    while (p_ != content_.size() && (begin[p_] == '\n' || begin[p_] == '\r')) {
        if (begin[p_] == '\n' || p_ + 1 == content_.size() || begin[p_ + 1] != '\n') {
            ++line_;
        }
        ++p_;
    }
    if (p_ == content_.size()) {
        return false;
    }
    recordLine_ = line_;
    count = 0;
    const char* p = begin + p_;
    for (;;) {
        if (count == fields.size()) {
            fields.emplace_back();
        }
        std::string& field = fields[count++];
        field.clear();
        if (p != end && *p == '"') {
            const char* open = p++;
            for (;;) {
                const char* quote =
                    static_cast<const char*>(std::memchr(p, '"', std::size_t(end - p)));
                if (quote == nullptr) {
                    FailAt(name_, content_, std::size_t(open - begin),
                           "the quoted field that starts here has no closing quote");
                }
                line_ += std::count(p, quote, '\n');
                field.append(p, quote);
                p = quote + 1;
                if (p != end && *p == '"') {
                    field += '"';
                    ++p;
                    continue;
                }
                break;
            }
            if (p != end && *p != ',' && *p != '\n' && *p != '\r') {
                FailAt(name_, content_, std::size_t(p - begin),
                       "a closing quote must end its field (a comma or the line's end must "
                       "follow it)");
            }
        } else {
            const char* start = p;
            while (p != end && *p != ',' && *p != '\n' && *p != '\r') {
                if (*p == '"') {
                    FailAt(name_, content_, std::size_t(p - begin),
                           "a quote inside a field that does not start with one");
                }
                ++p;
            }
            field.append(start, p);
        }
        if (p == end) {
            break;
        }
        if (*p == ',') {
            ++p;
            continue;
        }
        // The record's line end.
        if (*p == '\r' && p + 1 != end && p[1] == '\n') {
            ++p;
        }
        ++p;
        ++line_;
        break;
    }
    p_ = std::size_t(p - begin);
    return true;
}

bool StartsWithKnownCsvHeader(std::string_view content) {
    const std::string name;
    CsvParser parser(content, name);
    std::vector<std::string> fields;
    std::size_t count = 0;
    std::vector<Column> columns;
    try {
        return parser.Next(fields, count) && ReadHeader(fields, count, columns);
    } catch (const EImportError&) {
        return false;
    }
}

void ReadCsv(std::string_view content, const std::string& name, TreeBuilder& tree) {
    CsvParser parser(content, name);
    std::vector<std::string> fields;
    std::size_t count = 0;
    std::vector<Column> columns;
    if (!parser.Next(fields, count) || !ReadHeader(fields, count, columns)) {
        throw EImportError(UnknownFormatMessage(name));
    }
    const std::size_t headerCount = count;
    const bool titled = std::find(columns.begin(), columns.end(), Column::Title) != columns.end();
    const bool rooted = std::find(columns.begin(), columns.end(), Column::Group) != columns.end();
    // Pages by the paths as they stand; renamed once all are known (the shared root).
    std::vector<std::string> paths;
    Entry entry;
    std::string text;
    std::string path;
    Remembered dates(DateFromTimestamp);
    try {
        while (parser.Next(fields, count)) {
            if (count != headerCount) {
                FailOnLine(name, parser.RecordLine(),
                           IntToStr(std::int64_t(count)) + (count == 1 ? " field" : " fields") +
                               " where the header has " + IntToStr(std::int64_t(headerCount)));
            }
            path.clear();
            for (std::size_t i = 0; i < count; ++i) {
                if (columns[i] == Column::Group || columns[i] == Column::Folder) {
                    AssignFromUtf8(text, fields[i]);
                    path = NormalPath(text);
                } else if (columns[i] != Column::Ignored) {
                    Fill(entry, columns[i], fields[i], text, dates);
                }
            }
            TakeSerialFromNotes(entry);
            if (!titled) {
                // A browser's list without names: the site names the record.
                entry.title = UrlHost(entry.url);
            }
            const std::size_t page = tree.Page(path);
            if (page == paths.size()) {
                paths.push_back(path);
            }
            tree.Add(page, entry);
        }
    } catch (...) {
        for (std::string& field : fields) {
            WipeText(field);
        }
        WipeText(text);
        throw;
    }
    for (std::string& field : fields) {
        WipeText(field);
    }
    WipeText(text);
    if (rooted) {
        std::vector<std::string> renamed = paths;
        DropSharedRoot(renamed);
        for (std::size_t page = 0; page < paths.size(); ++page) {
            if (renamed[page] != paths[page]) {
                tree.Rename(page, renamed[page]);
            }
        }
    }
}

namespace {

// Every field quoted, as KeePassXC writes them; its quotes doubled.
void PutField(TextOut& out, std::string_view text, std::string& scratch, bool last = false) {
    out.Put('"');
    std::string_view rest = Utf8View(text, scratch);
    for (std::size_t quote; (quote = rest.find('"')) != std::string_view::npos;) {
        out.Put(rest.substr(0, quote + 1));
        out.Put('"');
        rest.remove_prefix(quote + 1);
    }
    out.Put(rest);
    out.Put(last ? std::string_view("\"\n") : std::string_view("\","));
}

} // namespace

void WriteCsv(const TXMLDocument* tree, TStream& stream) {
    TextOut out(stream);
    out.Put("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
            "\"Last Modified\",\"Created\"\n");
    // The first part of a path is the root group, as in KeePassXC's own files.
    std::string group;
    std::string notes;
    std::string scratch;
    Remembered timestamps(TimestampFromDate);
    ForEachStoredRecord(
        tree,
        [&group](std::string_view name, std::string_view) {
            group = "Root";
            if (!name.empty()) {
                group += '/';
                group.append(name);
            }
        },
        [&](const StoredRecord& r) {
            std::string_view memo = r.field[FieldMemo];
            if (!r.field[FieldSerialNumber].empty()) {
                SecureWipeTail(notes, 0);
                notes.append(memo);
                if (!notes.empty()) {
                    notes += '\n';
                }
                notes += kSerialField;
                notes += ": ";
                notes.append(r.field[FieldSerialNumber]);
                memo = notes;
            }
            PutField(out, group, scratch);
            PutField(out, r.field[FieldDescription], scratch);
            PutField(out, r.field[FieldUser], scratch);
            PutField(out, r.field[FieldPassword], scratch);
            PutField(out, r.field[FieldURL], scratch);
            PutField(out, memo, scratch);
            out.Put("\"\",\"0\",");
            PutField(out, timestamps.For(r.field[FieldLastUpdate]), scratch);
            out.Put("\"\"\n");
        });
    WipeText(notes);
    WipeText(scratch);
    out.Flush();
}

} // namespace exchange::detail
