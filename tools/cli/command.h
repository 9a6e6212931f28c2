#pragma once

// What corvane-cli's commands share: their arguments, how they fail, their pass phrases and
// how they read a data file.

#include "document_core/datafile.h"
#include "os/protect.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// A failure that ends the program with its status and one line on standard error.
struct Failure {
    int status;
    std::string message;
};

[[noreturn]] void Fail(int status, std::string message);

struct Arguments {
    std::string command;
    std::vector<std::string> files;
    std::map<std::string, std::string> options; // by name, without the leading dashes
    std::set<std::string> flags;                // the options without a value that were given
};

// The words after the command: files, and the options `accepts` allows for it, each with a
// value ("--name value" or "--name=value") but the flags (--show-passwords, --legacy and
// generate's --no-upper and the like).
void ParseOptions(int argc, char** argv, const std::function<bool(const std::string&)>& accepts,
                  Arguments& args);
// The option's value, empty when it was not given.
std::string Option(const Arguments& args, const std::string& name);
// Whether the flag was given.
bool Flag(const Arguments& args, const std::string& name);
// A number option within its limits; `given` says whether it was there at all.
std::uint32_t NumberOption(const Arguments& args, const std::string& name, std::uint32_t low,
                           std::uint32_t high, std::uint32_t otherwise, bool& given);
// --generations and --backup-dir.
void ReadBackupOptions(const Arguments& args, BackupPlace& backups);
// --kdf-passes and --kdf-memory over NewKeySettings; `given` says whether either was there.
KdfSettings ReadKdfOptions(const Arguments& args, bool& given);

// A pass phrase, kept out of swap and wiped when it goes.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string&& text) noexcept;
    ~Secret();
    Secret(const Secret&) = delete;
    Secret& operator=(Secret&& other) noexcept;
    const std::string& Text() const { return text_; }

private:
    void Lock() noexcept { lock_.Hold(text_.data(), text_.capacity() + 1); }

    std::string text_;
    MemoryLock lock_; // released only after the destructor has wiped the text
};

// From the file the option names, else asked on the terminal (twice when `isNew`).
Secret PassPhraseFor(const Arguments& args, const std::string& option, const std::string& file,
                     bool isNew);
// Whether the file is to be read with a pass phrase: a strong envelope, whatever its name, or
// a ".crp" file that is not plain XML. A file that cannot be read is left to the read to report.
bool ReadsEncrypted(const std::string& name);
// The pass phrase to read the file with (--passphrase-file or asked), none for a plain file.
Secret ReadingPassPhrase(const Arguments& args, const std::string& file);
// The tree of a data file, or a failure that says why it is not one.
std::unique_ptr<TXMLDocument> ReadOrFail(const std::string& name, const Secret& passPhrase,
                                         ReadDetails* details = nullptr);
// How many pages the data file's root holds, and records in them.
void CountPages(const TDOMElement* root, std::int32_t& pages, std::int64_t& records);
// The strong key of a new file, or a failure that says why none could be drawn.
std::shared_ptr<const StrongKey> DrawKeyOrFail(const Secret& passPhrase, const KdfSettings& kdf);
// The tree saved under `name` with `passPhrase` (wiped from `options` afterwards), or a failure
// with the save's error; a warning beside a save that happened goes to standard error.
void SaveOrFail(TXMLDocument* tree, const std::string& name, const Secret& passPhrase,
                SaveOptions& options);
