#pragma once

// Moving records in and out: the files other password keepers write and read (CSV as
// KeePassXC, Bitwarden and web browsers write it; KeePass 2 XML; Bitwarden's JSON), read into
// a data file's tree and written from one. No window system and no user interface: what the
// application and corvane-cli share. Texts in the trees are in the process code page; the
// peers' files are UTF-8.

#include "base/exception.h"
#include "base/stream.h"
#include "xml/dom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace exchange {

enum class Format {
    Unknown,
    DataFile,      // our own plain data file (its root is `CorvaneData`)
    Csv,           // a CSV file whose header names columns we know
    KeePassXml,    // KeePass 2 XML (root `KeePassFile`)
    BitwardenJson, // JSON, as Bitwarden exports it
};

// What the bytes of a file are, judged by their content alone. Bytes that are not text
// (an enciphered data file) are Unknown.
Format DetectFormat(std::string_view content);
// "CSV", "KeePass 2 XML", "Bitwarden JSON", "Corvane data file", "unknown".
const char* FormatName(Format format);

// Content that cannot be imported. Malformed content: "In NAME (line L pos P): what is
// wrong" (without the position where the fault is a whole line); content in no format we
// know: which formats are understood. Nothing is imported then.
class EImportError : public Exception {
public:
    using Exception::Exception;
};

// The message for a file in no format we import.
std::string UnknownFormatMessage(const std::string& name);

struct ImportSummary {
    Format format = Format::Unknown;
    std::int32_t pages = 0;
    std::int64_t records = 0;
    // Fields without a column of their own (TOTP, custom fields, tags, attachments, history),
    // kept as "name: value" lines of the memo.
    std::int64_t memoFields = 0;
    // Entries of the peer's recycle bin (or trash), which are not imported.
    std::int64_t leftOut = 0;
};

// A sentence or two for the user: how many pages and records came in, what went into memos.
std::string DescribeImport(const ImportSummary& summary);

struct Imported {
    // A data file's tree: version "1.0", the `CorvaneData` root with one `Page` (its `Style`
    // and `Item` elements) per group of the peer's file, no `DocumentLockState`.
    std::unique_ptr<TXMLDocument> tree;
    ImportSummary summary;
};

// A whole file's bytes, wiped when they go: a peer's export holds passwords in the clear.
// Raises the stream's errors (EFOpenError...) when the file cannot be read.
class FileBytes {
public:
    explicit FileBytes(const std::string& name);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    std::string_view Text() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Reads a peer's file, whose format is found from its content. Raises EImportError for
// content of no peer format (our own data files included) or malformed content, and the
// stream's errors (EFOpenError...) for a file that cannot be read. `name` names the content
// in messages.
Imported ImportText(std::string_view content, const std::string& name);
Imported ImportFile(const std::string& name);

enum class ExportFormat { Csv, KeePassXml };

// The pages of a data file's tree as the peer's file. Empty fields ("----") are written
// empty; the serial number goes into the notes (CSV) or a field "Serial number" (KeePass).
void ExportText(const TXMLDocument* tree, ExportFormat format, TStream& out);
// The same into the file `name`, readable and writable by its owner only: the content goes
// to a new file beside it and onto the disk first, then replaces `name`. Raises Exception
// with the reason when it fails; `name` is then as it was.
void ExportFile(const TXMLDocument* tree, const std::string& name, ExportFormat format);

} // namespace exchange
