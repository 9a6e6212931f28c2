// corvane-cli: inspects, checks and converts data files from a terminal, through the same
// reader, writer, envelope and backup rotation as the application, and without a display.

#include "base/dates.h"
#include "base/exception.h"
#include "base/stream.h"
#include "base/text.h"
#include "base/wipe.h"
#include "crypto/envelope.h"
#include "document/datafile.h"
#include "document/schema.h"
#include "os/process.h"
#include "passphrase.h"
#include "table.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr char kUsageText[] =
    "Usage:\n"
    "  corvane-cli cat FILE [--passphrase-file F]\n"
    "  corvane-cli check FILE [--passphrase-file F]\n"
    "  corvane-cli list FILE [--show-passwords] [--passphrase-file F]\n"
    "  corvane-cli convert IN OUT [--generations N] [--backup-dir DIR]\n"
    "                             [--passphrase-file F] [--new-passphrase-file F]\n"
    "\n"
    "A name ending in .crp (any letter case) is an encrypted data file; any other is plain.\n"
    "Pass phrases are read from the file F (its whole content less one trailing line feed;\n"
    "\"-\" is standard input) or asked on the terminal. The new pass phrase of convert is, by\n"
    "default, the one of IN. convert keeps N backup generations of OUT (4 to 9, default 4),\n"
    "in DIR when given.\n"
    "Exit status: 0 done, 1 the file is unusable or the save failed, 2 wrong usage.\n";

// A failure that ends the program with its status and one line on standard error.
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
    std::map<std::string, std::string> options; // by name, without the leading dashes
    bool showPasswords = false;
};

// The options each command takes; all but show-passwords take a value.
bool Accepts(const std::string& command, const std::string& option) {
    if (option == "passphrase-file") {
        return true;
    }
    if (option == "show-passwords") {
        return command == "list";
    }
    return command == "convert" &&
           (option == "new-passphrase-file" || option == "generations" || option == "backup-dir");
}

Arguments Parse(int argc, char** argv) {
    if (argc < 2) {
        Fail(kUsage, "");
    }
    Arguments args;
    args.command = argv[1];
    if (args.command != "cat" && args.command != "check" && args.command != "list" &&
        args.command != "convert") {
        Fail(kUsage, "unknown command \"" + args.command + "\"");
    }
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            args.files.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> value;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (!Accepts(args.command, name)) {
            Fail(kUsage, "\"" + args.command + "\" takes no option --" + name);
        }
        if (name == "show-passwords") {
            if (value) {
                Fail(kUsage, "--show-passwords takes no value");
            }
            args.showPasswords = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= argc) {
                Fail(kUsage, "--" + name + " needs a value");
            }
            value = argv[++i];
        }
        if (value->empty()) {
            Fail(kUsage, "--" + name + " needs a value");
        }
        if (args.options.count(name) != 0) {
            Fail(kUsage, "--" + name + " is given twice");
        }
        args.options[name] = *value;
    }
    const std::size_t wanted = args.command == "convert" ? 2 : 1;
    if (args.files.size() != wanted) {
        Fail(kUsage, "\"" + args.command + "\" takes " + (wanted == 1 ? "one file" : "two files"));
    }
    if (args.options.count("passphrase-file") != 0 &&
        args.options.count("new-passphrase-file") != 0 && args.options["passphrase-file"] == "-" &&
        args.options["new-passphrase-file"] == "-") {
        Fail(kUsage, "only one pass phrase can come from standard input");
    }
    return args;
}

std::string Option(const Arguments& args, const std::string& name) {
    const auto found = args.options.find(name);
    return found == args.options.end() ? std::string() : found->second;
}

// Wipes the pass phrase it holds when it goes.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string&& text) noexcept { MoveSecret(text_, text); }
    ~Secret() { SecureWipe(text_); }
    Secret(const Secret&) = delete;
    Secret& operator=(Secret&& other) noexcept {
        MoveSecret(text_, other.text_);
        return *this;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

Secret PassPhraseFor(const Arguments& args, const std::string& option, const std::string& file,
                     bool isNew) {
    try {
        if (const std::string source = Option(args, option); !source.empty()) {
            return Secret(ReadPassPhraseFile(source));
        }
        return Secret(AskPassPhrase(
            (isNew ? "New pass phrase for " : "Pass phrase for ") + file + ": ", isNew));
    } catch (const NoTerminalError& error) {
        Fail(kUsage, error.what());
    } catch (const PassPhraseError& error) {
        Fail(kFailed, error.what());
    }
}

// The tree of a data file, or the reason it is not one.
std::unique_ptr<TXMLDocument> ReadOrFail(const std::string& name, const Secret& passPhrase) {
    const bool encrypted = IsEncryptedFileName(name);
    ReadOutcome outcome = ReadOutcome::NotXmlText;
    std::unique_ptr<TXMLDocument> tree;
    try {
        tree = ReadDataFile(name, encrypted, passPhrase.Text(), outcome);
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
    if (outcome == ReadOutcome::NotXmlText && encrypted) {
        Fail(kFailed, "wrong pass phrase or not an encrypted data file");
    }
    if (outcome != ReadOutcome::Loaded) {
        Fail(kFailed, "not a data file");
    }
    return tree;
}

Secret ReadingPassPhrase(const Arguments& args, const std::string& file) {
    return IsEncryptedFileName(file) ? PassPhraseFor(args, "passphrase-file", file, false)
                                     : Secret();
}

int Cat(const Arguments& args) {
    const std::string& name = args.files[0];
    const Secret passPhrase = ReadingPassPhrase(args, name);
    TMemoryStream text;
    try {
        auto file = std::make_unique<TFileStream>(name, FileMode::OpenRead);
        if (IsEncryptedFileName(name)) {
            text.Reserve(file->Size());
            DecryptEnvelope(std::move(file), text, passPhrase.Text(), EnvelopeCipher());
            if (!StartsAsXml(text.Memory(), std::size_t(text.Size()))) {
                Fail(kFailed, "wrong pass phrase or not an encrypted data file");
            }
        } else {
            text.SetSize(file->Size());
            file->ReadBuffer(text.Memory(), text.Size());
        }
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
    if (std::fwrite(text.Memory(), 1, std::size_t(text.Size()), stdout) !=
            std::size_t(text.Size()) ||
        std::fflush(stdout) != 0) {
        Fail(kFailed, "cannot write to standard output");
    }
    return kDone;
}

int Check(const Arguments& args) {
    const std::string& name = args.files[0];
    const auto tree = ReadOrFail(name, ReadingPassPhrase(args, name));
    int pages = 0;
    long records = 0;
    for (const TDOMElement* page = FirstPageElement(DataRoot(tree.get())); page != nullptr;
         page = NextPageElement(page)) {
        ++pages;
        records += CountItemNodes(page);
    }
    std::cout << "ok: " << pages << " pages, " << records << " records\n";
    return kDone;
}

int List(const Arguments& args) {
    const std::string& name = args.files[0];
    const auto tree = ReadOrFail(name, ReadingPassPhrase(args, name));
    bool first = true;
    for (const TDOMElement* page = FirstPageElement(DataRoot(tree.get())); page != nullptr;
         page = NextPageElement(page)) {
        if (!first) {
            std::cout << '\n';
        }
        first = false;
        std::cout << "Page: " << Printable(AttributeOf(page, schema::kPageName)) << '\n';
        std::cout << "Description: " << Printable(AttributeOf(page, schema::kPageInfo)) << '\n';
        std::string program;
        ColumnTable columns = NaturalColumnTable();
        if (ReadPageStyle(page, program, columns) && !program.empty()) {
            std::cout << "Program: " << Printable(program) << '\n';
        }
        std::vector<std::vector<std::string>> rows;
        auto& titles = rows.emplace_back();
        for (std::int32_t field = FieldDescription; field <= kFieldCount; ++field) {
            titles.push_back(ColumnTitles[field]);
        }
        for (const TDOMNode* item = FirstItemNode(page); item != nullptr;
             item = item->NextSibling()) {
            auto& row = rows.emplace_back();
            for (std::int32_t field = FieldDescription; field <= kFieldCount; ++field) {
                row.push_back(field == FieldPassword && !args.showPasswords
                                  ? kPasswordMask
                                  : ReadItemField(item, field));
            }
        }
        if (rows.size() == 1) {
            std::cout << "  (no records)\n";
        } else {
            WriteTable(std::cout, rows, "  ");
        }
    }
    std::cout.flush();
    return std::cout ? kDone : kFailed;
}

int Convert(const Arguments& args) {
    const std::string& in = args.files[0];
    const std::string& out = args.files[1];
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
    Secret inPass = ReadingPassPhrase(args, in);
    const auto tree = ReadOrFail(in, inPass);
    Secret outPass;
    options.encrypted = IsEncryptedFileName(out);
    if (options.encrypted) {
        if (!Option(args, "new-passphrase-file").empty() || !IsEncryptedFileName(in)) {
            outPass = PassPhraseFor(args, "new-passphrase-file", out, true);
        } else {
            outPass = std::move(inPass);
        }
        if (outPass.Text().empty()) {
            Fail(kFailed, "an empty pass phrase cannot encipher " + out);
        }
    }
    options.passPhrase = outPass.Text();
    DeclareEncoding(tree.get());
    const SaveResult result = SaveDataFile(tree.get(), out, options);
    SecureWipe(options.passPhrase);
    if (!result.Saved()) {
        Fail(kFailed, result.error);
    }
    if (!result.warning.empty()) {
        std::cerr << "warning: " << Printable(result.warning) << '\n';
    }
    return kDone;
}

} // namespace

int main(int argc, char** argv) {
    InitializeProcess();
    SetShortDateFormat("yyyy/mm/dd");
    CreateEnvelopeCipher();
    try {
        if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
            std::cout << kUsageText;
            return kDone;
        }
        const Arguments args = Parse(argc, argv);
        if (args.command == "cat") {
            return Cat(args);
        }
        if (args.command == "check") {
            return Check(args);
        }
        if (args.command == "list") {
            return List(args);
        }
        return Convert(args);
    } catch (const Failure& failure) {
        if (!failure.message.empty()) {
            std::cerr << Printable(failure.message) << '\n';
        }
        if (failure.status == kUsage) {
            std::cerr << kUsageText;
        }
        return failure.status;
    } catch (const std::exception& error) {
        std::cerr << Printable(error.what()) << '\n';
        return kFailed;
    }
}
