#pragma once

// The exchange library's own: the records of a CSV text, one at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exchange::detail {

class CsvParser {
public:
    // `content` and `name` must outlive the parser.
    CsvParser(std::string_view content, const std::string& name);
    // The next record's fields into the first `count` strings of `fields` (which grows as
    // needed); false at the end. Blank lines hold no record. Raises EImportError at a fault,
    // with its line and position.
    bool Next(std::vector<std::string>& fields, std::size_t& count);
    // The line on which the record Next gave last starts.
    std::int64_t RecordLine() const { return recordLine_; }

private:
    std::string_view content_;
    const std::string& name_;
    std::size_t p_ = 0;
    std::int64_t line_ = 1;
    std::int64_t recordLine_ = 1;
};

// Whether the text's first record is a header we know (one naming a password column).
bool StartsWithKnownCsvHeader(std::string_view content);

} // namespace exchange::detail
