/*
 * Reads one XML text token by token, without copying it or building a tree. Next moves the
 * position p_ forward and leaves views into the text behind: a name, raw attribute values or raw
 * character data. References and line ends are resolved only when the caller asks for a value, so
 * content that is passed over costs just the scan. The stack of open element names ties the tokens
 * together: a start tag pushes its name, an end tag has to match the top, and an empty stack after
 * the root admits only comments, processing instructions and blanks.
 */
#include "exchange/xmlscan.h"

#include "exchange/book.h"

#include <cstring>

namespace exchange::detail {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The bytes that end a name, as a table: names are scanned byte by byte.
struct NameEnds {
    bool ends[256] = {};
    constexpr NameEnds() {
        for (const char c : std::string_view(" \t\r\n>/=<\"'")) {
            ends[static_cast<unsigned char>(c)] = true;
        }
    }
};
constexpr NameEnds kNameEnds;

bool EndsName(char c) {
    // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would otherwise index
    // before the table. Such bytes are not in the table and so belong to names.
    return kNameEnds.ends[static_cast<unsigned char>(c)];
}

// The characters XML allows.
bool IsXmlCharacter(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The bytes with each CR LF and lone CR as LF.
void AppendLines(std::string& out, std::string_view raw) {
    // "a\r\nb\rc" becomes "a\nb\nc". The size test covers a CR that is the last byte of the piece,
    // which counts as a lone one.
    for (std::size_t cr; (cr = raw.find('\r')) != std::string_view::npos;) {
        out.append(raw.substr(0, cr));
        out += '\n';
        raw.remove_prefix(cr + (cr + 1 < raw.size() && raw[cr + 1] == '\n' ? 2 : 1));
    }
    out.append(raw);
}

} // namespace

XmlScanner::XmlScanner(std::string_view text, const std::string& name) : text_(text), file_(name) {}

void XmlScanner::FailAt(std::size_t at, std::string_view what) const {
    detail::FailAt(file_, text_, at, what);
}

void XmlScanner::Fail(std::string_view what) const {
    FailAt(token_, what);
}

void XmlScanner::FailNaming(std::string_view what, std::string_view name,
                            std::string_view element) const {
    // With an element this reads: the end tag "b" does not match the element "a". With an empty
    // one the message stops after the quoted name.
    std::string message = std::string(what) + " \"" + std::string(name) + "\"";
    if (!element.empty()) {
        message += " does not match the element \"" + std::string(element) + "\"";
    }
    Fail(message);
}

void XmlScanner::SkipBlanks() {
    while (p_ < text_.size() && IsBlank(text_[p_])) {
        ++p_;
    }
}

// Leaves p_ on the byte that ended the name, for the caller to judge. `what` is the message for
// the case that no name stands here.
std::string_view XmlScanner::NameAt(std::string_view what) {
    const std::size_t start = p_;
    while (p_ < text_.size() && !EndsName(text_[p_])) {
        ++p_;
    }
    if (p_ == start) {
        FailAt(start, what);
    }
    return text_.substr(start, p_ - start);
}

void XmlScanner::StartTag() {
    ++p_;
    name_ = NameAt("an element name was expected after \"<\"");
    attributes_.clear();
    // Most tags have no attributes.
    if (p_ < text_.size() && text_[p_] == '>') {
        ++p_;
    } else {
        Attributes();
    }
    // Tested before the push, because an empty stack is what tells a second root from a child
    // element.
    if (open_.empty() && sawRoot_) {
        Fail("a second document element");
    }
    sawRoot_ = true;
    // An element written "<a/>" is pushed too. Next takes it off when it gives the matching
    // EndTag, so both tokens report the same depth.
    open_.push_back(name_);
    depth_ = open_.size();
}

void XmlScanner::Attributes() {
    for (;;) {
        // Compared with p_ after the blanks: in a="1"b="2" nothing was skipped before b, and the
        // tag is refused. The two ways to end a tag are tried first, since they need no blank
        // before them.
        const std::size_t before = p_;
        SkipBlanks();
        if (p_ >= text_.size()) {
            FailAt(token_, "the tag that starts here is not closed");
        }
        if (text_[p_] == '>') {
            ++p_;
            break;
        }
        if (text_[p_] == '/' && p_ + 1 < text_.size() && text_[p_ + 1] == '>') {
            p_ += 2;
            closeNext_ = true;
            break;
        }
        if (p_ == before) {
            FailAt(p_, "a blank was expected before the attribute");
        }
        const std::string_view attribute = NameAt("an attribute name was expected");
        SkipBlanks();
        if (p_ >= text_.size() || text_[p_] != '=') {
            FailAt(p_, "\"=\" was expected after the attribute name");
        }
        ++p_;
        SkipBlanks();
        if (p_ >= text_.size() || (text_[p_] != '"' && text_[p_] != '\'')) {
            FailAt(p_, "the attribute value must be in quotes");
        }
        // Searches for the same quote character that opened the value, so the other kind may stand
        // inside it.
        const std::size_t close = text_.find(text_[p_], p_ + 1);
        if (close == std::string_view::npos) {
            FailAt(p_, "the attribute value that starts here is not closed");
        }
        const std::string_view value = text_.substr(p_ + 1, close - p_ - 1);
        if (const std::size_t less = value.find('<'); less != std::string_view::npos) {
            FailAt(p_ + 1 + less, "\"<\" inside an attribute value");
        }
        // The value is stored as written. Attribute decodes it on request, so a bad reference in a
        // value nobody asks for raises nothing.
        attributes_.emplace_back(attribute, value);
        p_ = close + 1;
    }
}

XmlScanner::Token XmlScanner::Next() {
    // The second half of "<a/>". Nothing was read since the StartTag, so name_ and token_ still
    // describe that tag and need no update.
    if (closeNext_) {
        closeNext_ = false;
        depth_ = open_.size();
        open_.pop_back();
        return Token::EndTag;
    }
    for (;;) {
        // Set again on each round, so that a message points at the piece being read and not at a
        // comment or blank passed over before it.
        token_ = p_;
        if (p_ >= text_.size()) {
            if (!open_.empty()) {
                FailNaming("the text ends inside the element", open_.back(), {});
            }
            if (!sawRoot_) {
                Fail("the text holds no element");
            }
            return Token::End;
        }
        if (text_[p_] != '<') {
            // Blanks between tags, as indentation leaves them, without a search.
            std::size_t q = p_;
            while (q < text_.size() && IsBlank(text_[q])) {
                ++q;
            }
            // Blanks inside an element are text when the caller wants text, so they take this
            // short way only without that wish or outside the root.
            if (q < text_.size() && text_[q] == '<' && (!wantText_ || open_.empty())) {
                p_ = q;
                continue;
            }
            const void* less = std::memchr(text_.data() + p_, '<', text_.size() - p_);
            const std::size_t end =
                less == nullptr ? text_.size()
                                : std::size_t(static_cast<const char*>(less) - text_.data());
            raw_ = text_.substr(p_, end - p_);
            p_ = end;
            if (!wantText_ && !open_.empty()) {
                continue;
            }
            if (open_.empty()) {
                // Outside the root only blanks may stand. Blanks that run to the end of the text
                // also arrive here, since no "<" follows them, and the next round then gives End.
                for (std::size_t i = 0; i < raw_.size(); ++i) {
                    if (!IsBlank(raw_[i])) {
                        FailAt(token_ + i, sawRoot_ ? "text after the end of the document element"
                                                    : "text before the document element");
                    }
                }
                continue;
            }
            // Tells AppendText to resolve references. A comment or CDATA section splits a text:
            // "a<!-- x -->b" gives two Text tokens, so a caller has to append until another kind
            // of token comes.
            cdata_ = false;
            return Token::Text;
        }
        const char next = p_ + 1 < text_.size() ? text_[p_ + 1] : '\0';
        if (next == '/') {
            // The usual end tag: the open element's name and ">" at once.
            if (!open_.empty()) {
                const std::string_view open = open_.back();
                // For an open "entry" at "</entry>", end is p_ + 7, the place of ">". That end
                // lies inside the text also keeps memcmp within it. "</entry >" and wrong names
                // fail the test and take the longer way below.
                const std::size_t end = p_ + 2 + open.size();
                if (end < text_.size() && text_[end] == '>' &&
                    std::memcmp(text_.data() + p_ + 2, open.data(), open.size()) == 0) {
                    p_ = end + 1;
                    name_ = open;
                    depth_ = open_.size();
                    open_.pop_back();
                    return Token::EndTag;
                }
            }
            p_ += 2;
            name_ = NameAt("an element name was expected after \"</\"");
            SkipBlanks();
            if (p_ >= text_.size() || text_[p_] != '>') {
                FailAt(p_, "\">\" was expected to end the end tag");
            }
            ++p_;
            if (open_.empty() || open_.back() != name_) {
                if (open_.empty()) {
                    Fail("an end tag without its start tag");
                }
                FailNaming("the end tag", name_, open_.back());
            }
            // Taken before the pop, so an end tag has the depth of its start tag: a child of the
            // root reports 2 for both.
            depth_ = open_.size();
            open_.pop_back();
            return Token::EndTag;
        }
        if (next == '!' && text_.compare(p_, 4, "<!--") == 0) {
            const std::size_t end = text_.find("-->", p_ + 4);
            if (end == std::string_view::npos) {
                Fail("the comment that starts here is not closed");
            }
            p_ = end + 3;
            continue;
        }
        // Has to come before the general "<!" case below, which would take the section for a
        // declaration.
        if (next == '!' && text_.compare(p_, 9, "<![CDATA[") == 0) {
            const std::size_t end = text_.find("]]>", p_ + 9);
            if (end == std::string_view::npos) {
                Fail("the CDATA section that starts here is not closed");
            }
            if (open_.empty()) {
                Fail("a CDATA section outside the document element");
            }
            raw_ = text_.substr(p_ + 9, end - p_ - 9);
            p_ = end + 3;
            cdata_ = true;
            if (!wantText_) {
                continue;
            }
            return Token::Text;
        }
        if (next == '?') {
            const std::size_t end = text_.find("?>", p_ + 2);
            if (end == std::string_view::npos) {
                Fail("the processing instruction that starts here is not closed");
            }
            p_ = end + 2;
            continue;
        }
        if (next == '!') {
            if (sawRoot_) {
                Fail("a declaration inside the document");
            }
            // The document type, with its internal subset in brackets.
            int brackets = 0;
            std::size_t q = p_ + 2;
            for (; q < text_.size(); ++q) {
                brackets += text_[q] == '[' ? 1 : text_[q] == ']' ? -1 : 0;
                if (text_[q] == '>' && brackets <= 0) {
                    break;
                }
            }
            if (q >= text_.size()) {
                Fail("the declaration that starts here is not closed");
            }
            p_ = q + 1;
            continue;
        }
        StartTag();
        return Token::StartTag;
    }
}

void XmlScanner::Decode(std::string_view raw, std::string& out) const {
    for (;;) {
        const std::size_t amp = raw.find('&');
        AppendLines(out, raw.substr(0, amp));
        if (amp == std::string_view::npos) {
            return;
        }
        // Works because raw is a view into text_; a string from elsewhere would give a meaningless
        // position.
        const std::size_t at = std::size_t(raw.data() - text_.data()) + amp;
        const std::size_t semicolon = raw.find(';', amp);
        // The limit keeps a stray "&" from being paired with a semicolon far behind it. The
        // longest code without leading zeros, "&#x10FFFF;", has a distance of 9.
        if (semicolon == std::string_view::npos || semicolon - amp > 12) {
            FailAt(at, "\"&\" that starts no reference (write it \"&amp;\")");
        }
        const std::string_view ref = raw.substr(amp + 1, semicolon - amp - 1);
        if (ref == "lt") {
            out += '<';
        } else if (ref == "gt") {
            out += '>';
        } else if (ref == "amp") {
            out += '&';
        } else if (ref == "quot") {
            out += '"';
        } else if (ref == "apos") {
            out += '\'';
        } else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            std::uint32_t code = 0;
            // At least one digit has to follow "#" or "#x"; without one the loop does not run and
            // the reference is refused.
            bool digits = ref.size() > (hex ? 2u : 1u);
            for (std::size_t i = hex ? 2 : 1; i < ref.size() && digits; ++i) {
                const char c = ref[i];
                const int d = c >= '0' && c <= '9'          ? c - '0'
                              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1;
                // The range is tested before the multiplication, so code stays below 0x1100000 and
                // cannot overflow 32 bits. For "&#x41;" it goes 4, then 4 * 16 + 1 = 65, "A". A
                // value that passes the limit with its last digit is caught by IsXmlCharacter.
                digits = d >= 0 && code <= 0x10FFFF;
                code = code * (hex ? 16 : 10) + std::uint32_t(d);
            }
            if (!digits || !IsXmlCharacter(code)) {
                FailAt(at, "a reference to no character XML allows");
            }
            AppendUtf8(out, code);
        } else {
            FailAt(at, "a reference to an unknown entity");
        }
        // Output is not scanned again, so "&amp;lt;" gives the text "&lt;". A "&#13;" likewise
        // stays a CR, because it does not pass through AppendLines.
        raw.remove_prefix(semicolon + 1);
    }
}

void XmlScanner::AppendText(std::string& out) const {
    // Both ways read raw_, which the next call of Next may replace, so the text has to be fetched
    // before moving on.
    if (cdata_) {
        AppendLines(out, raw_);
    } else {
        Decode(raw_, out);
    }
}

std::string XmlScanner::Attribute(std::string_view name) const {
    std::string value;
    for (const auto& [attribute, raw] : attributes_) {
        // The first match wins when a name is repeated. Names are compared byte for byte, prefix
        // included.
        if (attribute == name) {
            Decode(raw, value);
            break;
        }
    }
    return value;
}

} // namespace exchange::detail
