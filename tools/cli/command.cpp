/*
 * Holds the steps that the commands have in common: sorting the command line into Arguments,
 * reading options from it, getting a pass phrase, and loading or saving a data file. ParseOptions
 * has to run first, since the option readers look only at the maps and sets it fills. Errors leave
 * as a Failure thrown by Fail, with kUsage for a wrong command line and kFailed for work that did
 * not succeed.
 */
#include "command.h"

#include "base/text.h"
#include "base/wipe.h"
#include "document_core/schema.h"
#include "passphrase.h"
#include "table.h"

#include <iostream>
#include <optional>

void Fail(int status, std::string message) {
    throw Failure{status, std::move(message)};
}

namespace {

bool IsFlag(const std::string& name) {
    // An option that is not listed here needs a value, so a new flag left out of the set would
    // take the next word as its own.
    static const std::set<std::string> flags = {"show-passwords",   "legacy",    "no-upper",
                                                "no-lower",         "no-digits", "no-symbols",
                                                "allow-look-alikes"};
    return flags.count(name) != 0;
}

} // namespace

void ParseOptions(int argc, char** argv, const std::function<bool(const std::string&)>& accepts,
                  Arguments& args) {
    // The first two words are the program and the command.
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        // Words shorter than three characters count as files too, so a bare "--" is one.
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            args.files.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> value;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            // Only the first equals sign divides: "--a=b=c" gives the name a and the value "b=c".
            // The value is taken before the name is cut.
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (!accepts(name)) {
            Fail(kUsage, "\"" + args.command + "\" takes no option --" + name);
        }
        if (IsFlag(name)) {
            if (value) {
                Fail(kUsage, "--" + name + " takes no value");
            }
            args.flags.insert(name);
            continue;
        }
        if (!value) {
            if (i + 1 >= argc) {
                Fail(kUsage, "--" + name + " needs a value");
            }
            // Moves on past the value, so that the loop does not read it again as a file.
            value = argv[++i];
        }
        // Since an empty value is refused, an empty result from Option can only mean that the
        // option was not given.
        if (value->empty()) {
            Fail(kUsage, "--" + name + " needs a value");
        }
        // emplace does not replace an existing entry but reports false, which exposes the
        // repetition. A repeated flag, by contrast, is accepted.
        if (!args.options.emplace(name, *value).second) {
            Fail(kUsage, "--" + name + " is given twice");
        }
    }
}

std::string Option(const Arguments& args, const std::string& name) {
    const auto found = args.options.find(name);
    return found == args.options.end() ? std::string() : found->second;
}

bool Flag(const Arguments& args, const std::string& name) {
    return args.flags.count(name) != 0;
}

std::uint32_t NumberOption(const Arguments& args, const std::string& name, std::uint32_t low,
                           std::uint32_t high, std::uint32_t otherwise, bool& given) {
    const std::string text = Option(args, name);
    if (text.empty()) {
        return otherwise;
    }
    // Only ever set, never cleared, so the caller starts it at false and may share it between
    // several calls.
    given = true;
    std::int32_t value = 0;
    // Compared in 64 bits, so a negative number stays below the low limit instead of turning into
    // a large unsigned one. With limits 4 and 9, "3" and "10" fail and "9" passes.
    if (!TryStrToInt(text, value) || value < std::int64_t(low) || value > std::int64_t(high)) {
        Fail(kUsage, "--" + name + " takes a number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    }
    return std::uint32_t(value);
}

void ReadBackupOptions(const Arguments& args, BackupPlace& backups) {
    bool given = false;
    // The present number of generations is the fallback, so without the option it stays as it was.
    backups.generations = std::int32_t(
        NumberOption(args, "generations", 4, 9, std::uint32_t(backups.generations), given));
    if (args.options.count("backup-dir") != 0) {
        backups.useFolder = true;
        backups.folder = Option(args, "backup-dir");
    }
}

KdfSettings ReadKdfOptions(const Arguments& args, bool& given) {
    KdfSettings kdf = NewKeySettings;
    // Both calls share given, so either option is enough to set it.
    kdf.passes = NumberOption(args, "kdf-passes", kMinKdfPasses, kMaxKdfPasses, kdf.passes, given);
    kdf.memoryKiB =
        NumberOption(args, "kdf-memory", kMinKdfMemoryKiB, kMaxKdfMemoryKiB, kdf.memoryKiB, given);
    return kdf;
}

Secret::Secret(std::string&& text) noexcept {
    MoveSecret(text_, text);
    // Comes after the move, because the lock is taken on the address and capacity of the buffer
    // that text_ has by then.
    Lock();
}

Secret::~Secret() {
    SecureWipe(text_);
}

Secret& Secret::operator=(Secret&& other) noexcept {
    MoveSecret(text_, other.text_);
    // The move may have given text_ another buffer, so the lock is taken anew.
    Lock();
    return *this;
}

Secret PassPhraseFor(const Arguments& args, const std::string& option, const std::string& file,
                     bool isNew) {
    try {
        if (const std::string source = Option(args, option); !source.empty()) {
            // A Secret can be neither copied nor move-constructed, so it is returned straight from
            // the expression that makes it; a named local could not be.
            return Secret(ReadPassPhraseFile(source));
        }
        return Secret(AskPassPhrase(
            (isNew ? "New pass phrase for " : "Pass phrase for ") + file + ": ", isNew));
    } catch (const NoTerminalError& error) {
        // Counts as a usage error, since naming a pass phrase file on the command line avoids the
        // question.
        Fail(kUsage, error.what());
    } catch (const PassPhraseError& error) {
        Fail(kFailed, error.what());
    }
}

bool ReadsEncrypted(const std::string& name) {
    try {
        const FileContent content = ProbeDataFile(name);
        return content == FileContent::Strong ||
               (content == FileContent::Other && IsEncryptedFileName(name));
    } catch (const EStreamError&) {
        return false;
    }
}

Secret ReadingPassPhrase(const Arguments& args, const std::string& file) {
    return ReadsEncrypted(file) ? PassPhraseFor(args, "passphrase-file", file, false) : Secret();
}

std::unique_ptr<TXMLDocument> ReadOrFail(const std::string& name, const Secret& passPhrase,
                                         ReadDetails* details) {
    // Starts as a failure, so only a read that reports Loaded gets past the check below.
    ReadOutcome outcome = ReadOutcome::NotXmlText;
    std::unique_ptr<TXMLDocument> tree;
    try {
        tree = ReadDataFile(name, ReadsEncrypted(name), passPhrase.Text(), outcome, details);
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
    if (outcome != ReadOutcome::Loaded) {
        // Named: import and convert read two files.
        Fail(kFailed, name + " is not a data file");
    }
    return tree;
}

void CountPages(const TDOMElement* root, std::int32_t& pages, std::int64_t& records) {
    for (const TDOMElement* page = FirstPageElement(root); page != nullptr;
         page = NextPageElement(page)) {
        // Adds to the caller's counters, which must therefore start at zero.
        ++pages;
        records += CountItemNodes(page);
    }
}

std::shared_ptr<const StrongKey> DrawKeyOrFail(const Secret& passPhrase, const KdfSettings& kdf) {
    try {
        return StrongKey::Draw(passPhrase.Text(), kdf);
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
}

void SaveOrFail(TXMLDocument* tree, const std::string& name, const Secret& passPhrase,
                SaveOptions& options) {
    options.passPhrase = passPhrase.Text();
    DeclareEncoding(tree);
    const SaveResult result = SaveDataFile(tree, name, options);
    // Wiped before the result is looked at, since Fail throws and would skip anything after it.
    SecureWipe(options.passPhrase);
    if (!result.Saved()) {
        Fail(kFailed, result.error);
    }
    if (!result.warning.empty()) {
        std::cerr << "warning: " << Printable(result.warning) << '\n';
    }
}
