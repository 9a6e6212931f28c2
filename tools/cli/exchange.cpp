/*
 * Carries out the import and export commands. RunExchangeCommand parses the arguments and takes
 * one of two paths. Import reads the source into a tree, adds its pages to the target's tree or
 * makes that tree the new target, and saves once, near the end. Export reads a data file and hands
 * its tree to the exchange library's writer. Errors leave through Fail, and main turns them into a
 * message and an exit status.
 */
#include "exchange.h"

#include "base/stream.h"
#include "base/text.h"
#include "command.h"
#include "document_core/datafile.h"
#include "document_core/schema.h"
#include "exchange/exchange.h"
#include "os/files.h"
#include "table.h"

#include <iostream>
#include <memory>
#include <string>

namespace {

// Needs argc of at least 2, since argv[1] is read at once; main tests this before it calls
// RunExchangeCommand.
Arguments Parse(int argc, char** argv) {
    Arguments args;
    args.command = argv[1];
    const bool import = args.command == "import";
    ParseOptions(
        argc, argv,
        [import](const std::string& name) {
            // Both commands take the pass phrase option; the options that shape a save belong to
            // import alone, and format to export alone.
            return name == "passphrase-file" ||
                   (import && (name == "generations" || name == "backup-dir" || name == "legacy" ||
                               name == "kdf-passes" || name == "kdf-memory")) ||
                   (!import && name == "format");
        },
        args);
    if (args.files.size() != 2) {
        Fail(kUsage, "\"" + args.command + "\" takes two files");
    }
    return args;
}

// The pages of a peer's file or of a plain data file.
exchange::Imported ReadSource(const std::string& name) {
    // Held by pointer so that it can be opened inside the try and still live after it: text is a
    // view into these bytes, in use until ImportText returns.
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
        // A plain data file goes through the ordinary reader, by name and with an empty Secret;
        // the summary is filled in here because this path does not reach ImportText.
        imported.tree = ReadOrFail(name, Secret());
        imported.summary.format = format;
        CountPages(DataRoot(imported.tree.get()), imported.summary.pages, imported.summary.records);
        return imported;
    }
    // Tested only when no format was recognised, to give a more helpful message than a failed
    // import would.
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
        // A deep copy made for the target's document, so the source tree stays whole while the
        // loop walks it. Each copy goes right before the lock, which keeps the order: A, B, lock
        // with C, D added becomes A, B, C, D, lock.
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
    ReadBackupOptions(args, options.backups);
    const bool legacy = Flag(args, "legacy");
    bool kdfGiven = false;
    const KdfSettings kdf = ReadKdfOptions(args, kdfGiven);
    // An existing data file keeps its pages, its form and its key, and takes the imported
    // pages after its own.
    const bool exists = FileExists(target);
    if (exists && (kdfGiven || legacy)) {
        Fail(kUsage, "--legacy, --kdf-passes and --kdf-memory choose the form of a new DEST; " +
                         target + " keeps its own");
    }
    // What an existing target holds decides, whatever its name; a new one has only its name to go
    // by.
    options.encrypted = exists ? ReadsEncrypted(target) : IsEncryptedFileName(target);
    if (!options.encrypted && (kdfGiven || legacy)) {
        Fail(kUsage, "--legacy, --kdf-passes and --kdf-memory need a DEST whose name ends in .crp");
    }
    // Read before any pass phrase is asked for, so an unusable or empty source ends the command
    // without a prompt.
    exchange::Imported imported = ReadSource(source);
    if (imported.summary.records == 0) {
        // Nothing to add: the target is not written, nor its generations turned.
        std::cout << Printable(exchange::DescribeImport(imported.summary)) << '\n';
        return kDone;
    }
    const Secret passPhrase =
        options.encrypted ? PassPhraseFor(args, "passphrase-file", target, !exists) : Secret();
    if (options.encrypted && passPhrase.Text().empty()) {
        Fail(kFailed, "an empty pass phrase cannot encipher " + target);
    }
    std::unique_ptr<TXMLDocument> tree;
    if (exists) {
        ReadDetails read;
        tree = ReadOrFail(target, passPhrase, &read);
        // The form and key found while reading go back into the save options, so the target is
        // saved as it was.
        options.legacyEnvelope = read.form == DataForm::Legacy;
        options.key = read.key;
        AppendPages(tree.get(), imported.tree.get());
    } else {
        // Only the tree is moved out; the summary is still needed for the message after the save.
        tree = std::move(imported.tree);
        AppendDocumentLockState(DataRoot(tree.get()), LockNormal);
        options.legacyEnvelope = legacy;
        if (options.encrypted && !legacy) {
            options.key = DrawKeyOrFail(passPhrase, kdf);
        }
    }
    // The only write of the target: a failure in any step above leaves it as it was.
    SaveOrFail(tree.get(), target, passPhrase, options);
    std::cout << Printable(exchange::DescribeImport(imported.summary)) << '\n';
    std::cout.flush();
    return std::cout ? kDone : kFailed;
}

int Export(const Arguments& args) {
    const std::string& source = args.files[0];
    const std::string& target = args.files[1];
    std::string format = Option(args, "format");
    // The extension counts only when no format was given: "keys.Csv" alone means csv, while an
    // explicit keepass-xml wins over that name. Any other name without the option is a usage
    // error.
    if (format.empty() && UpperCase(ExtractFileExt(target)) == ".CSV") {
        format = "csv";
    }
    if (format != "csv" && format != "keepass-xml") {
        Fail(kUsage, "--format takes csv or keepass-xml");
    }
    const Secret passPhrase = ReadingPassPhrase(args, source);
    const auto tree = ReadOrFail(source, passPhrase);
    try {
        exchange::ExportFile(tree.get(), target,
                             format == "csv" ? exchange::ExportFormat::Csv
                                             : exchange::ExportFormat::KeePassXml);
    } catch (const std::exception& error) {
        Fail(kFailed, error.what());
    }
    // Goes to standard error, apart from any regular output.
    std::cerr << Printable(target) << " holds every password in clear text: keep it safe, and "
              << "delete it once it has been imported.\n";
    return kDone;
}

} // namespace

bool IsExchangeCommand(std::string_view command) {
    return command == "import" || command == "export";
}

int RunExchangeCommand(int argc, char** argv) {
    const Arguments args = Parse(argc, argv);
    return args.command == "import" ? Import(args) : Export(args);
}
