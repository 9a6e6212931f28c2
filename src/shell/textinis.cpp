/*
 * Holds an ini file in memory as sections of raw lines, so that lines not written to keep their
 * text and order when the file is saved. The constructor parses the file; reads search the lines,
 * and writes change them and set modified_. Save turns the sections back into text and replaces
 * the file, and the destructor does so for writes not yet saved. A file that exists but could not
 * be read sets readFailed_, which makes every later Save refuse. Numbers and flags are layers over
 * ReadText and WriteText.
 */
#include "shell/textinis.h"

#include "base/exception.h"
#include "base/stream.h"
#include "base/text.h"
#include "os/files.h"
#include "os/replace.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// The key of a key=value line; lines without "=" have none.
bool KeyMatches(const std::string& line, std::string_view key) {
    // The key is the text up to the first "=", with no blanks trimmed, so "Width =5" does not
    // match "Width". Later "=" signs belong to the value.
    const std::size_t eq = line.find('=');
    return eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), key);
}

std::string ReadWholeFile(const std::string& name) {
    TFileStream file(name, FileMode::OpenRead);
    std::string text;
    char chunk[4096];
    for (;;) {
        const std::int64_t n = file.Read(chunk, sizeof chunk);
        if (n <= 0) {
            return text;
        }
        text.append(chunk, std::size_t(n));
    }
}

} // namespace

TTextIniFile::TTextIniFile(const std::string& fileName) : fileName_(ExpandFileName(fileName)) {
    try {
        Parse(ReadWholeFile(fileName_));
    } catch (const EFOpenError& error) {
        // A file that is not there yet is simply empty; anything else we could not read must
        // not be replaced by what little we know.
        readFailed_ = error.Error() != ENOENT;
        sections_.clear();
    } catch (const EStreamError&) {
        readFailed_ = true;
        sections_.clear();
    }
}

// The result of this save is dropped; a caller who needs to know about failure must call Save
// itself, which clears modified_ on success.
TTextIniFile::~TTextIniFile() {
    if (modified_) {
        Save();
    }
}

void TTextIniFile::Parse(std::string_view text) {
    // Text from the first NUL character on is ignored.
    text = text.substr(0, text.find('\0'));
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        // Steps over one line end, be it CR, LF or CR LF. For "a=1\r\nb=2" the line ends at 3, the
        // CR moves pos to 4 and the LF after it to 5. Without the second step the LF would count
        // as an empty line of its own.
        if (pos < text.size() && text[pos++] == '\r' && pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        if (line.empty()) {
            continue;
        }
        if (line[0] == '[') {
            // Whatever the last character is, it goes: "[abc" names the section "ab".
            sections_.push_back(
                {std::string(line.substr(1, line.size() >= 2 ? line.size() - 2 : 0)), {}});
            // The pointer is taken afresh after every push_back, since growing the vector may move
            // the sections and leave an earlier pointer dangling.
            current = &sections_.back();
            continue;
        }
        // Lines ahead of the first header go to a section with an empty name, created when the
        // first such line turns up.
        if (current == nullptr) {
            sections_.push_back({std::string(), {}});
            current = &sections_.back();
        }
        current->lines.emplace_back(line);
    }
}

// When two sections share a name, the first one is found, for reading and for writing alike; the
// second is kept but not reached.
const TTextIniFile::Section* TTextIniFile::FindSection(std::string_view name) const {
    for (const Section& s : sections_) {
        if (SameText(s.name, name)) {
            return &s;
        }
    }
    return nullptr;
}

TTextIniFile::Section* TTextIniFile::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::string TTextIniFile::ReadText(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
    if (key.empty()) {
        return std::string();
    }
    const Section* s = FindSection(section);
    if (s == nullptr) {
        return std::string(fallback);
    }
    // The first matching line decides. If its value is empty the fallback is returned, without
    // looking for a second line with the same key.
    for (const std::string& line : s->lines) {
        if (KeyMatches(line, key)) {
            // Skips the key and the "=": for "x=120" and key "x" the value starts at position 2.
            const std::string value = line.substr(key.size() + 1);
            return value.empty() ? std::string(fallback) : value;
        }
    }
    return std::string(fallback);
}

void TTextIniFile::WriteText(std::string_view section, std::string_view key,
                             std::string_view value) {
    if (key.empty()) {
        return;
    }
    Section* s = FindSection(section);
    if (s == nullptr) {
        // The unnamed section has to come first, because Text() can leave out the header just for
        // the first section. Named ones are added at the end.
        if (section.empty()) {
            sections_.insert(sections_.begin(), Section{std::string(), {}});
            s = &sections_.front();
        } else {
            sections_.push_back({std::string(section), {}});
            s = &sections_.back();
        }
    }
    const auto found = std::find_if(s->lines.begin(), s->lines.end(),
                                    [&](const std::string& line) { return KeyMatches(line, key); });
    // An empty value deletes the line, so a later read gives its fallback. A replaced line keeps
    // its place among the others.
    if (value.empty()) {
        if (found != s->lines.end()) {
            s->lines.erase(found);
        }
    } else {
        std::string line = std::string(key) + "=" + std::string(value);
        if (found != s->lines.end()) {
            *found = std::move(line);
        } else {
            s->lines.push_back(std::move(line));
        }
    }
    modified_ = true;
}

std::int32_t TTextIniFile::ReadNumber(std::string_view section, std::string_view key,
                                      std::int32_t fallback) const {
    // Asking for the text with an empty fallback lets a missing key, an empty value and a text
    // that is no number all end in the numeric fallback.
    std::int32_t value = 0;
    return TryStrToInt(ReadText(section, key, ""), value) ? value : fallback;
}

void TTextIniFile::WriteNumber(std::string_view section, std::string_view key, std::int32_t value) {
    WriteText(section, key, IntToStr(value));
}

bool TTextIniFile::ReadFlag(std::string_view section, std::string_view key, bool fallback) const {
    // Any number other than 0 counts as true, so "2" does too, while text such as "yes" is no
    // number and gives the fallback.
    return ReadNumber(section, key, fallback ? 1 : 0) != 0;
}

void TTextIniFile::WriteFlag(std::string_view section, std::string_view key, bool value) {
    WriteNumber(section, key, value ? 1 : 0);
}

// A section "window" holding "x=5" comes out as "[window]", "x=5" and a blank line, each ended by
// CR LF. Parse drops blank lines, so repeated saves do not pile them up.
std::string TTextIniFile::Text() const {
    std::string text;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // Lines before the first header stay without one; an empty first "[]" keeps its own,
        // or it would read back as nothing at all.
        if (i != 0 || !s.name.empty() || s.lines.empty()) {
            text += "[" + s.name + "]\r\n";
        }
        for (const std::string& line : s.lines) {
            text += line + "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

bool TTextIniFile::Save() {
    // Saving now would replace the file's unread content with the few keys set since, so the call
    // fails with EACCES.
    if (readFailed_) {
        errno = EACCES;
        return false;
    }
    // The settings hold no secret, but paths a user keeps to themselves: owner-only. A link
    // (a file kept with other settings elsewhere) stays a link.
    TFileReplacement::Options options;
    options.lock = false;
    try {
        // The text is written and finished before Place is called. Each failure caught below puts
        // its code in errno and leaves modified_ set, so the changes still count as unsaved.
        TFileReplacement file(fileName_, options);
        file.Content().WriteText(Text());
        file.Finish();
        file.Place();
    } catch (const EFWriteError& error) {
        errno = error.Error();
        return false;
    } catch (const EFCreateError& error) {
        errno = error.Error();
        return false;
    } catch (const EFileError& error) {
        errno = error.Error();
        return false;
    }
    modified_ = false;
    return true;
}
