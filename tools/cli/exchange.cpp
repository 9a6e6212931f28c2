#include "exchange.h"

#include "base/stream.h"
#include "base/text.h"
#include "base/wipe.h"
#include "crypto/strong.h"
#include "document_core/datafile.h"
#include "document_core/schema.h"
#include "exchange/exchange.h"
#include "os/files.h"
#include "passphrase.h"
#include "table.h"

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Failure {
    int status;
    std::string message;
};

[[noreturn]] void Fail(int status, std::string message) {
    throw Failure{status, std::move(message)};
}

struct Arguments {
    std::string command;
    std::vector<std::string> files;
    std::map<std::string, std::string> options;
    bool legacy = false;
};

Arguments Parse(int argc, char** argv) {
    Arguments args;
    args.command = argv[1];
    const bool import = args.command == "import";
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            args.files.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::string value;
        bool hasValue = false;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const bool known =
            name == "passphrase-file" ||
            (import && (name == "generations" || name == "backup-dir" || name == "legacy" ||
                        name == "kdf-passes" || name == "kdf-memory")) ||
            (!import && name == "format");
        if (!known) {
            Fail(kUsage, "\"" + args.command + "\" takes no option --" + name);
        }
        if (name == "legacy") {
            if (hasValue) {
                Fail(kUsage, "--legacy takes no value");
            }
            args.legacy = true;
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                Fail(kUsage, "--" + name + " needs a value");
            }
            value = argv[++i];
        }
        if (value.empty()) {
            Fail(kUsage, "--" + name + " needs a value");
        }
        if (!args.options.emplace(name, value).second) {
            Fail(kUsage, "--" + name + " is given twice");
        }
    }
    if (args.files.size() != 2) {
        Fail(kUsage, "\"" + args.command + "\" takes two files");
    }
    return args;
}

std::string Option(const Arguments& args, const std::string& name) {
    const auto found = args.options.find(name);
    return found == args.options.end() ? std::string() : found->second;
}

// A pass phrase that is wiped when it goes.
class Secret {
public:
    explicit Secret(std::string text = {}) : text_(std::move(text)) {}
    ~Secret() { SecureWipe(text_); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

std::string PassPhrase(const Arguments& args, const std::string& file, bool isNew) {
    try {
        if (const std::string source = Option(args, "passphrase-file"); !source.empty()) {
            return ReadPassPhraseFile(source);
        }
        return AskPassPhrase((isNew ? "New pass phrase for " : "Pass phrase for ") + file + ": ",
                             isNew);
    } catch (const NoTerminalError& error) {
        Fail(kUsage, error.what());
    } catch (const PassPhraseError& error) {
        Fail(kFailed, error.what());
    }
}

// Whether the file is read with a pass phrase: a strong envelope, whatever its name, or a
// ".crp" file that is not XML. One that cannot be read is left to the read to report.
bool ReadsEncrypted(const std::string& name) {
    try {
        const FileContent content = ProbeDataFile(name);
        return content == FileContent::Strong ||
               (content == FileContent::Other && IsEncryptedFileName(name));
    } catch (const EStreamError&) {
        return false;
    }
}

// The data file's tree, or the reason it is none.
std::unique_ptr<TXMLDocument> ReadData(const std::string& name, const Secret& passPhrase,
                                       ReadDetails* details = nullptr) {
    ReadOutcome outcome = ReadOutcome::NotXmlText;
    std::unique_ptr<TXMLDocument> tree;
    try {
        tree = ReadDataFile(name, ReadsEncrypted(name), passPhrase.Text(), outcome, details);
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
    if (outcome != ReadOutcome::Loaded) {
        Fail(kFailed, name + " is not a data file");
    }
    return tree;
}

std::uint32_t NumberOption(const Arguments& args, const std::string& name, std::uint32_t low,
                           std::uint32_t high, std::uint32_t otherwise, bool& given) {
    const std::string text = Option(args, name);
    if (text.empty()) {
        return otherwise;
    }
    given = true;
    std::int32_t value = 0;
    if (!TryStrToInt(text, value) || value < std::int64_t(low) || value > std::int64_t(high)) {
        Fail(kUsage, "--" + name + " takes a number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    }
    return std::uint32_t(value);
}

// The pages of a peer's file or of a plain data file.
exchange::Imported ReadSource(const std::string& name) {
    std::unique_ptr<exchange::FileBytes> content;
    try {
        content = std::make_unique<exchange::FileBytes>(name);
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
    const std::string_view text = content->Text();
    const exchange::Format format = exchange::DetectFormat(text);
    if (format == exchange::Format::DataFile) {
        exchange::Imported imported;
        imported.tree = ReadData(name, Secret());
        imported.summary.format = format;
        for (const TDOMElement* page = FirstPageElement(DataRoot(imported.tree.get()));
             page != nullptr; page = NextPageElement(page)) {
            ++imported.summary.pages;
            imported.summary.records += CountItemNodes(page);
        }
        return imported;
    }
    if (format == exchange::Format::Unknown && ReadsEncrypted(name)) {
        Fail(kFailed, name + " is an encrypted data file; import reads the files of other "
                             "password keepers and plain data files (convert it to a plain "
                             "one first)");
    }
    try {
        return exchange::ImportText(text, name);
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
}

// The source's pages after the pages of the target's tree, before its `DocumentLockState`.
void AppendPages(TXMLDocument* target, const TXMLDocument* source) {
    TDOMElement* root = DataRoot(target);
    TDOMNode* lock = FindChildElement(root, schema::kDocumentLockState);
    for (TDOMElement* page = FirstPageElement(DataRoot(source)); page != nullptr;
         page = NextPageElement(page)) {
        TDOMNode* copy = page->CloneNode(true, target);
        if (lock != nullptr) {
            root->InsertBefore(copy, lock);
        } else {
            root->AppendChild(copy);
        }
    }
}

int Import(const Arguments& args) {
    const std::string& source = args.files[0];
    const std::string& target = args.files[1];
    SaveOptions options;
    if (const std::string text = Option(args, "generations"); !text.empty()) {
        std::int32_t generations = 0;
        if (!TryStrToInt(text, generations) || generations < 4 || generations > 9) {
            Fail(kUsage, "--generations takes a number from 4 to 9");
        }
        options.backups.generations = generations;
    }
    if (args.options.count("backup-dir") != 0) {
        options.backups.useFolder = true;
        options.backups.folder = Option(args, "backup-dir");
    }
    bool kdfGiven = false;
    KdfSettings kdf = NewKeySettings;
    kdf.passes =
        NumberOption(args, "kdf-passes", kMinKdfPasses, kMaxKdfPasses, kdf.passes, kdfGiven);
    kdf.memoryKiB = NumberOption(args, "kdf-memory", kMinKdfMemoryKiB, kMaxKdfMemoryKiB,
                                 kdf.memoryKiB, kdfGiven);
    // An existing data file keeps its pages, its form and its key, and takes the imported
    // pages after its own.
    const bool exists = FileExists(target);
    if (exists && (kdfGiven || args.legacy)) {
        Fail(kUsage, "--legacy, --kdf-passes and --kdf-memory choose the form of a new DEST; " +
                         target + " keeps its own");
    }
    options.encrypted = exists ? ReadsEncrypted(target) : IsEncryptedFileName(target);
    if (!options.encrypted && (kdfGiven || args.legacy)) {
        Fail(kUsage, "--legacy, --kdf-passes and --kdf-memory need a DEST whose name ends in .crp");
    }
    exchange::Imported imported = ReadSource(source);
    if (imported.summary.records == 0) {
        // Nothing to add: the target is not written, nor its generations turned.
        std::cout << Printable(exchange::DescribeImport(imported.summary)) << '\n';
        return kDone;
    }
    const Secret passPhrase(options.encrypted ? PassPhrase(args, target, !exists) : std::string());
    if (options.encrypted && passPhrase.Text().empty()) {
        Fail(kFailed, "an empty pass phrase cannot encipher " + target);
    }
    std::unique_ptr<TXMLDocument> tree;
    if (exists) {
        ReadDetails read;
        tree = ReadData(target, passPhrase, &read);
        options.legacyEnvelope = read.form == DataForm::Legacy;
        options.key = read.key;
        AppendPages(tree.get(), imported.tree.get());
    } else {
        tree = std::move(imported.tree);
        AppendDocumentLockState(DataRoot(tree.get()), LockNormal);
        options.legacyEnvelope = args.legacy;
        if (options.encrypted && !args.legacy) {
            try {
                options.key = StrongKey::Draw(passPhrase.Text(), kdf);
            } catch (const std::exception& error) {
                Fail(kFailed, error.what());
            }
        }
    }
    options.passPhrase = passPhrase.Text();
    DeclareEncoding(tree.get());
    const SaveResult result = SaveDataFile(tree.get(), target, options);
    SecureWipe(options.passPhrase);
    if (!result.Saved()) {
        Fail(kFailed, result.error);
    }
    if (!result.warning.empty()) {
        std::cerr << "warning: " << Printable(result.warning) << '\n';
    }
    std::cout << Printable(exchange::DescribeImport(imported.summary)) << '\n';
    std::cout.flush();
    return std::cout ? kDone : kFailed;
}

int Export(const Arguments& args) {
    const std::string& source = args.files[0];
    const std::string& target = args.files[1];
    std::string format = Option(args, "format");
    if (format.empty() && UpperCase(ExtractFileExt(target)) == ".CSV") {
        format = "csv";
    }
    if (format != "csv" && format != "keepass-xml") {
        Fail(kUsage, "--format takes csv or keepass-xml");
    }
    const Secret passPhrase(ReadsEncrypted(source) ? PassPhrase(args, source, false)
                                                   : std::string());
    const auto tree = ReadData(source, passPhrase);
    try {
        exchange::ExportFile(tree.get(), target,
                             format == "csv" ? exchange::ExportFormat::Csv
                                             : exchange::ExportFormat::KeePassXml);
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
    std::cerr << Printable(target) << " holds every password in clear text: keep it safe, and "
              << "delete it once it has been imported.\n";
    return kDone;
}

} // namespace

bool IsExchangeCommand(std::string_view command) {
    return command == "import" || command == "export";
}

int RunExchangeCommand(int argc, char** argv, const char* usage) {
    try {
        const Arguments args = Parse(argc, argv);
        return args.command == "import" ? Import(args) : Export(args);
    } catch (const Failure& failure) {
        if (!failure.message.empty()) {
            std::cerr << Printable(failure.message) << '\n';
        }
        if (failure.status == kUsage) {
            std::cerr << usage;
        }
        return failure.status;
    }
}
