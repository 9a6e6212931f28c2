/*
 * Turns the text of a password export into a tree of pages and records, and writes such a tree out
 * as CSV or KeePass XML. On the way in, the format is judged from the content alone, the reader
 * for that format fills a tree builder, and the finished tree is returned with a summary from
 * which a message for the user can be made. The work on each format is left to the detail
 * functions; the code here chooses between them, and wipes the bytes read and replaces the file
 * written.
 */
#include "exchange/exchange.h"

#include "base/text.h"
#include "base/wipe.h"
#include "exchange/book.h"
#include "exchange/csv.h"
#include "os/files.h"
#include "os/replace.h"

#include <cerrno>

namespace exchange {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A text shorter than the mark needs no check of its own: substr gives what there is, and the
// comparison fails.
std::string_view WithoutByteOrderMark(std::string_view content) {
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        content.remove_prefix(kByteOrderMark.size());
    }
    return content;
}

// UTF-8 text without NUL bytes in its first kilobytes: the peers' files are, an enciphered
// data file is not.
bool LooksLikeText(std::string_view content) {
    const std::size_t n = std::min<std::size_t>(content.size(), 4096);
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(content[i]);
        if (c == 0) {
            return false;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The high bits of a lead byte give the length: 0xC3 gives 2, 0xE2 gives 3. A stray
        // continuation byte (0x80 to 0xBF) or a byte from 0xF8 up gives 0 and is refused below, as
        // are 0xC0 and 0xC1, which could only start overlong forms of ASCII.
        const std::size_t length = (c & 0xE0) == 0xC0   ? 2
                                   : (c & 0xF0) == 0xE0 ? 3
                                   : (c & 0xF8) == 0xF0 ? 4
                                                        : 0;
        if (length == 0 || c == 0xC0 || c == 0xC1) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // Measured against the whole content, not n: a three-byte character that starts at
            // offset 4095 is checked through offset 4097, so the limit never splits one.
            if (i + k >= content.size()) {
                return true; // cut by the end of the file
            }
            if ((static_cast<unsigned char>(content[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The name of the XML text's root element: after the declaration, comments, processing
// instructions and the document type.
std::string_view RootElementName(std::string_view text) {
    std::size_t p = 0;
    for (;;) {
        while (p < text.size() && IsBlank(text[p])) {
            ++p;
        }
        if (p >= text.size() || text[p] != '<') {
            return {};
        }
        std::size_t end = std::string_view::npos;
        // npos in `end` means the construct is never closed; otherwise `end` is the offset just
        // behind it, where the scan resumes.
        if (text.compare(p, 2, "<?") == 0) {
            end = text.find("?>", p);
            end = end == std::string_view::npos ? end : end + 2;
        } else if (text.compare(p, 4, "<!--") == 0) {
            end = text.find("-->", p);
            end = end == std::string_view::npos ? end : end + 3;
        } else if (text.compare(p, 2, "<!") == 0) {
            // A document type, with its internal subset in brackets.
            int brackets = 0;
            // A ">" counts only outside the brackets. In `<!DOCTYPE a [<!ELEMENT a ANY>]>` the
            // first one is met at depth 1 and passed over; the last one ends the declaration.
            for (std::size_t q = p + 2; q < text.size(); ++q) {
                brackets += text[q] == '[' ? 1 : text[q] == ']' ? -1 : 0;
                if (text[q] == '>' && brackets <= 0) {
                    end = q + 1;
                    break;
                }
            }
        } else {
            std::size_t q = p + 1;
            while (q < text.size() && !IsBlank(text[q]) && text[q] != '>' && text[q] != '/') {
                ++q;
            }
            return text.substr(p + 1, q - p - 1);
        }
        if (end == std::string_view::npos) {
            return {};
        }
        p = end;
    }
}

std::string Counted(std::int64_t n, const char* one, const char* many) {
    return IntToStr(n) + " " + (n == 1 ? one : many);
}

} // namespace

// The first character that is not blank decides. A text starting with "<" or "{" is never tried as
// CSV, and blank or empty content is Unknown.
Format DetectFormat(std::string_view content) {
    content = WithoutByteOrderMark(content);
    if (!LooksLikeText(content)) {
        return Format::Unknown;
    }
    std::size_t p = 0;
    while (p < content.size() && IsBlank(content[p])) {
        ++p;
    }
    if (p == content.size()) {
        return Format::Unknown;
    }
    if (content[p] == '<') {
        const std::string_view root = RootElementName(content.substr(p));
        return root == "CorvaneData"   ? Format::DataFile
               : root == "KeePassFile" ? Format::KeePassXml
                                       : Format::Unknown;
    }
    // The brace is enough here; whether valid JSON follows shows only when the text is read.
    if (content[p] == '{') {
        return Format::BitwardenJson;
    }
    // The header test gets the text with its leading blanks, since p only served to find the first
    // character.
    return detail::StartsWithKnownCsvHeader(content) ? Format::Csv : Format::Unknown;
}

const char* FormatName(Format format) {
    switch (format) {
    case Format::DataFile:
        return "Corvane data file";
    case Format::Csv:
        return "CSV";
    case Format::KeePassXml:
        return "KeePass 2 XML";
    case Format::BitwardenJson:
        return "Bitwarden JSON";
    default:
        return "unknown";
    }
}

std::string UnknownFormatMessage(const std::string& name) {
    return name + " is in no format Corvane imports. Corvane imports its own data files, CSV "
                  "files as KeePassXC, Bitwarden and web browsers write them, the XML export "
                  "of KeePass 2 and KeePassXC, and Bitwarden's unencrypted JSON export.";
}

// The sentences on memo fields and left-out records do not depend on the record count, so a file
// whose entries all lie in the trash yields both "nothing was imported" and the number left out.
std::string DescribeImport(const ImportSummary& summary) {
    std::string text;
    if (summary.records == 0) {
        text = "The file holds no records: nothing was imported.";
    } else {
        text = "Imported " + Counted(summary.records, "record", "records") + " in " +
               Counted(summary.pages, "page", "pages") + " from the " + FormatName(summary.format) +
               " file.";
    }
    if (summary.memoFields != 0) {
        text += " " + Counted(summary.memoFields, "field", "fields") + " without a column of " +
                (summary.memoFields == 1 ? "its" : "their") +
                " own (such as TOTP, custom fields, tags, attachments or history) went into the "
                "records' memos as \"name: value\" lines.";
    }
    if (summary.leftOut != 0) {
        text += " " + Counted(summary.leftOut, "record", "records") +
                " in the recycle bin or trash were left out.";
    }
    return text;
}

Imported ImportText(std::string_view content, const std::string& name) {
    // DetectFormat drops the mark from its own copy of the view only, so it has to go here too for
    // the readers' sake.
    content = WithoutByteOrderMark(content);
    Imported result;
    result.summary.format = DetectFormat(content);
    detail::TreeBuilder tree(result.summary);
    switch (result.summary.format) {
    case Format::Csv:
        detail::ReadCsv(content, name, tree);
        break;
    case Format::KeePassXml:
        detail::ReadKeePassXml(content, name, tree, result.summary);
        break;
    case Format::BitwardenJson:
        detail::ReadBitwardenJson(content, name, tree, result.summary);
        break;
    // DataFile ends up here along with Unknown: it is recognized, but not read as a peer's file.
    default:
        throw EImportError(UnknownFormatMessage(name));
    }
    // Reached only when the reader returned normally; if it throws, the caller gets no partial
    // tree.
    result.tree = tree.Finish();
    return result;
}

FileBytes::FileBytes(const std::string& name) {
    TFileStream file(name, FileMode::OpenRead);
    size_ = std::size_t(file.Size());
    // Not zeroed first: the read fills every byte.
    bytes_.reset(new char[size_ == 0 ? 1 : size_]);
    file.ReadBuffer(bytes_.get(), std::int64_t(size_));
}

FileBytes::~FileBytes() {
    // Runs before the members are destroyed, so the buffer is still owned while it is wiped.
    SecureWipe(bytes_.get(), size_);
}

Imported ImportFile(const std::string& name) {
    // Must live through the whole call, as ImportText works on a view of these bytes. They are
    // wiped when the function is left, by return or by exception.
    const FileBytes content(name);
    return ImportText(content.Text(), name);
}

void ExportText(const TXMLDocument* tree, ExportFormat format, TStream& out) {
    // Every value but Csv is written as KeePass XML, so a new ExportFormat needs its own branch
    // here.
    if (format == ExportFormat::Csv) {
        detail::WriteCsv(tree, out);
    } else {
        detail::WriteKeePassXml(tree, out);
    }
}

void ExportFile(const TXMLDocument* tree, const std::string& name, ExportFormat format) {
    // Refused before a replacement file is created, with the system's error code as the reason.
    if (name.empty() || DirectoryExists(name)) {
        throw EFCreateError(name, name.empty() ? ENOENT : EISDIR);
    }
    // The text holds every password in the clear: written as a data file is, so that no
    // interrupted export leaves a copy behind under a name of its own.
    TFileReplacement file(name, TFileReplacement::Options{});
    // The order matters: the content must be complete and finished before Place puts it under
    // `name`. An exception in an earlier step skips Place.
    ExportText(tree, format, file.Content());
    file.Finish();
    file.Place();
}

} // namespace exchange
