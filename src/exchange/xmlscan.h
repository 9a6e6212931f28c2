#pragma once

// The exchange library's own: a pull reader of XML text for the peers' exports. It gives the
// elements and their texts one by one, without building a tree, so that an export of a
// hundred thousand entries reads at the speed of a scan; it checks the nesting and the syntax
// of what it passes over. Texts come as UTF-8, as the exports are written.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace exchange::detail {

class XmlScanner {
public:
    enum class Token { StartTag, EndTag, Text, End };

    // `text` and `name` must outlive the scanner; `name` names the text in messages.
    XmlScanner(std::string_view text, const std::string& name);

    // The next token; End once the document element has closed and only comments, processing
    // instructions and blanks follow. An element written "<a/>" gives StartTag, then EndTag.
    // Raises EImportError with the line and position of a fault.
    Token Next();
    // Of a StartTag or EndTag: the element's name.
    std::string_view Name() const { return name_; }
    // The elements open, the one of a StartTag included and the one of an EndTag too.
    std::size_t Depth() const { return depth_; }
    // Of a StartTag: an attribute's value, its references resolved; empty when it has none.
    std::string Attribute(std::string_view name) const;
    // Of a Text: appends the text, its references resolved (CDATA as it stands), each line
    // end as one line feed.
    void AppendText(std::string& out) const;
    // Whether Next gives the texts between tags; without, it passes over them unread.
    void WantText(bool want) { wantText_ = want; }
    // Raises EImportError for the token Next gave last.
    [[noreturn, gnu::noinline, gnu::cold]] void Fail(std::string_view what) const;

private:
    // Out of the way of the scan: the messages are made only when they are needed.
    [[noreturn, gnu::noinline, gnu::cold]] void FailAt(std::size_t at, std::string_view what) const;
    [[noreturn, gnu::noinline, gnu::cold]] void
    FailNaming(std::string_view what, std::string_view name, std::string_view element) const;
    void SkipBlanks();
    std::string_view NameAt(std::string_view what);
    void StartTag();
    void Attributes();
    void Decode(std::string_view raw, std::string& out) const;

    std::string_view text_;
    const std::string& file_;
    std::size_t p_ = 0;
    std::size_t token_ = 0; // where the last token starts
    std::vector<std::string_view> open_;
    std::vector<std::pair<std::string_view, std::string_view>> attributes_;
    std::string_view name_;
    std::string_view raw_; // of a Text
    bool cdata_ = false;
    bool closeNext_ = false; // the StartTag given last ended "/>"
    bool sawRoot_ = false;
    bool wantText_ = true;
    std::size_t depth_ = 0;
};

} // namespace exchange::detail
