#pragma once

// A small text file of [sections] and key=value lines, read whole when the object is made and
// written whole when a modified object goes away. Lines the object does not understand
// (comments, lines without "=") stay where they are.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTextIniFile {
public:
    // The name is made absolute against the current directory. A missing file starts empty;
    // so does one that cannot be read, which is then never overwritten.
    explicit TTextIniFile(const std::string& fileName);
    // Saves when modified; a failure is not raised (see Save).
    ~TTextIniFile();
    TTextIniFile(const TTextIniFile&) = delete;
    TTextIniFile& operator=(const TTextIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    bool Modified() const { return modified_; }

    // Section names and keys match without regard to letter case; nothing is trimmed.
    std::string ReadText(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
    // An empty value removes the key's line.
    void WriteText(std::string_view section, std::string_view key, std::string_view value);
    std::int32_t ReadNumber(std::string_view section, std::string_view key,
                            std::int32_t fallback) const;
    void WriteNumber(std::string_view section, std::string_view key, std::int32_t value);
    bool ReadFlag(std::string_view section, std::string_view key, bool fallback) const;
    void WriteFlag(std::string_view section, std::string_view key, bool value);

    // Replaces the file by the sections as they are now: a new, owner-only file beside it (beside
    // the file a link leads to, and the link stays), flushed, then renamed over it, so that a
    // crash never leaves half a file. False (with errno set) when that failed; the old file is
    // then as it was. Clears the modified flag on success.
    bool Save();
    // The text Save writes.
    std::string Text() const;

private:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };

    void Parse(std::string_view text);
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);

    std::string fileName_;
    std::vector<Section> sections_;
    bool modified_ = false;
    bool readFailed_ = false;
};
