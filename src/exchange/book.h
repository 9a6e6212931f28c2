#pragma once

// The exchange library's own: the records of a peer's file as they are read, before they
// become a data file's tree, and the helpers its readers and writers share. Not for callers
// outside src/exchange.

#include "document/schema.h"
#include "exchange/exchange.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace exchange::detail {

// The page of entries at the peer's root, or of entries without a group.
inline constexpr char kRootPage[] = "Imported";
// Our serial number, as a field of a peer's entry.
inline constexpr char kSerialField[] = "Serial number";

// One entry of a peer's file, its texts in the process code page.
struct Entry {
    std::string title;
    std::string user;
    std::string password;
    std::string url;
    std::string notes;
    std::string serial;
    // Fields without a column of their own, in their order: they become memo lines.
    std::vector<std::pair<std::string, std::string>> extras;
    std::string lastModified; // a date text in the short date format, or empty
    std::string expiryDate;   // the same; meaningful only when `expires`
    bool expires = false;

    Entry() = default;
    Entry(Entry&&) = default;
    Entry& operator=(Entry&&) = default;
    ~Entry();
    // Keeps "name: value" as a memo line; an empty value is nothing to keep.
    void AddExtra(std::string name, std::string value);
    // The notes and then the extra lines.
    std::string Memo() const;
};

struct Group {
    std::string name;
    std::string notes;
    std::vector<Entry> entries;
};

// The groups in the order they first appear; entries of one group path go to one page.
class Book {
public:
    // The group of that page name (kRootPage for an empty one), made at the end when new.
    Group& GroupNamed(const std::string& name);
    const std::vector<Group>& Groups() const { return groups_; }
    std::vector<Group>& Groups() { return groups_; }
    ImportSummary summary;

private:
    std::vector<Group> groups_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The data file's tree of the groups that hold entries; the summary gets its counts.
std::unique_ptr<TXMLDocument> BuildTree(Book& book);

// The readers. Each raises EImportError for malformed content; `name` names it there.
void ReadCsv(std::string_view content, const std::string& name, Book& book);
void ReadKeePassXml(std::string_view content, const std::string& name, Book& book);
void ReadBitwardenJson(std::string_view content, const std::string& name, Book& book);

// The writers, from a data file's tree.
void WriteCsv(const TXMLDocument* tree, TStream& out);
void WriteKeePassXml(const TXMLDocument* tree, TStream& out);

// "In NAME (line L pos P): what", with the line and the position (in characters) of byte
// `at` of `content`.
[[noreturn]] void FailAt(const std::string& name, std::string_view content, std::size_t at,
                         std::string_view what);
// "In NAME (line L): what".
[[noreturn]] void FailOnLine(const std::string& name, std::int64_t line, std::string_view what);

// --- texts ------------------------------------------------------------------------------

// UTF-8 into the process code page (characters it lacks become "?"), and back. In a UTF-8
// process the bytes pass, with sequences that are not UTF-8 replaced on the way out.
std::string FromUtf8(std::string_view text);
std::string ToUtf8(std::string_view text);
// Line ends as line feeds: CR LF and a lone CR become LF.
void UnifyLineEnds(std::string& text);
// Without leading and trailing blanks (space, tab, CR, LF).
std::string_view Trim(std::string_view text);
// Lower case of ASCII letters.
std::string AsciiLower(std::string_view text);
// The host of a URL ("https://user@host:8080/path" gives "host"); empty when there is none.
std::string UrlHost(std::string_view url);

// --- dates ------------------------------------------------------------------------------

// The local date, as a date text, of a UTC moment: ISO 8601 ("2026-12-24T08:53:40Z", with
// fractions or an offset), KeePass's Base64 of the seconds since 0001-01-01, or decimal
// seconds or milliseconds since 1970. Empty when the text is none of these.
std::string DateFromTimestamp(std::string_view text);
// Midnight (local time) of a date text, in UTC ISO 8601 ("2026-12-23T23:00:00Z"); empty when
// the text is not a date.
std::string TimestampFromDate(std::string_view date);

// Removes the secret texts of an entry when it goes.
void WipeEntry(Entry& entry) noexcept;
// The whole buffer of the string, and then the string.
void WipeText(std::string& text) noexcept;
// Cuts the text to its first `keep` bytes, wiping the rest.
void SecureWipeTail(std::string& text, std::size_t keep) noexcept;

// --- writing ----------------------------------------------------------------------------

// Text gathered into large pieces for the stream; what passed through is wiped.
class TextOut {
public:
    explicit TextOut(TStream& stream);
    ~TextOut();
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;
    void Put(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kPiece) {
            Flush();
        }
    }
    void Put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kPiece) {
            Flush();
        }
    }
    void Flush();

private:
    static constexpr std::size_t kPiece = 256 * 1024;
    TStream& stream_;
    std::string buffer_;
};

// A record of a data file's tree as the writers see it: the empty field's placeholder
// "----" is the empty text, dates are date texts (an empty one reads as today).
struct StoredRecord {
    std::string_view field[kFieldCount + 1]; // by FieldId
    bool expires = true;
};
// The record of an item, its views valid while the tree, `today` and `views` are.
void ReadStoredRecord(const TDOMNode* item, std::string_view today, ItemFieldViews& views,
                      StoredRecord& out);
// Calls `page(name, info)` for each page of the tree and then `record(StoredRecord)` for each
// of its items.
void ForEachStoredRecord(const TXMLDocument* tree,
                         const std::function<void(std::string_view, std::string_view)>& page,
                         const std::function<void(const StoredRecord&)>& record);

} // namespace exchange::detail
