#pragma once

// The exchange library's own: the records of a peer's file as they are read, before they
// become a data file's tree, and the helpers its readers and writers share. Not for callers
// outside src/exchange.

#include "document_core/schema.h"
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

// One entry of a peer's file as a reader fills it, its texts in the process code page. One
// serves a whole file: TreeBuilder::Add takes its record and clears it for the next.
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
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();
    // Keeps "name: value" as a memo line; an empty value is nothing to keep.
    void AddExtra(std::string name, std::string value);
    // Wipes the texts, keeping their buffers for the next entry.
    void Clear() noexcept;
};

// The data file's tree of an import, page by page as the records come: a page is made when
// its first record arrives, so that groups without records leave no page.
class TreeBuilder {
public:
    explicit TreeBuilder(ImportSummary& summary);
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;
    ~TreeBuilder();

    // The page of that name (kRootPage for an empty one); the same name, the same page.
    std::size_t Page(std::string_view name);
    // The page's description, unless it has one.
    void SetNotes(std::size_t page, std::string_view notes);
    // A new name for the page; when another page has it, the two become one.
    void Rename(std::size_t page, std::string_view name);
    // The entry's record at the end of the page (its memo: the notes, then a "name: value"
    // line for each extra); the entry is cleared.
    void Add(std::size_t page, Entry& entry);
    // The tree; the summary has the counts of pages, records and memo fields.
    std::unique_ptr<TXMLDocument> Finish();

private:
    struct Slot {
        std::string name;
        std::string notes;
        TDOMElement* element = nullptr;
        std::size_t sameAs; // the slot that holds this page's records: itself unless merged
    };
    std::size_t Holder(std::size_t page);

    ImportSummary& summary_;
    std::unique_ptr<TXMLDocument> tree_;
    ItemFieldWriter writer_;
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::string memo_;
};

// The readers, into the builder. Each raises EImportError for malformed content; `name`
// names it there.
void ReadCsv(std::string_view content, const std::string& name, TreeBuilder& tree);
void ReadKeePassXml(std::string_view content, const std::string& name, TreeBuilder& tree,
                    ImportSummary& summary);
void ReadBitwardenJson(std::string_view content, const std::string& name, TreeBuilder& tree,
                       ImportSummary& summary);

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
void AssignFromUtf8(std::string& out, std::string_view text);
std::string ToUtf8(std::string_view text);
// Appends the UTF-8 sequence of the code point (at most U+10FFFF).
void AppendUtf8(std::string& out, std::uint32_t c);
// Whether the bytes are UTF-8 throughout.
bool IsUtf8(std::string_view text) noexcept;
// The length of the UTF-8 sequence the text starts with; 0 when it starts with none.
std::size_t Utf8SequenceLength(std::string_view text) noexcept;
// Whether texts of the process pass to and from UTF-8 as they are.
bool TextPassesAsUtf8();
// The text as UTF-8: itself when it is, else its conversion, kept in `scratch`.
std::string_view Utf8View(std::string_view text, std::string& scratch);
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

// A conversion of texts remembered for one import or export (DateFromTimestamp,
// TimestampFromDate): records share most of their dates, and each conversion asks the time
// zone. A few thousand results are kept.
class Remembered {
public:
    explicit Remembered(std::string (*convert)(std::string_view)) : convert_(convert) {}
    const std::string& For(std::string_view text);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::string (*convert_)(std::string_view);
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> known_;
};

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
