// corvane-cli: inspects, checks and converts data files from a terminal, through the same
// reader, writer, envelope and backup rotation as the application, and without a display.

#include "base/dates.h"
#include "base/exception.h"
#include "base/stream.h"
#include "base/text.h"
#include "command.h"
#include "crypto/envelope.h"
#include "document_core/datafile.h"
#include "document_core/schema.h"
#include "exchange.h"
#include "info.h"
#include "os/process.h"
#include "os/protect.h"
#include "output.h"
#include "pages.h"
#include "records.h"
#include "table.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Printed on standard output for --help and on standard error after a usage failure. The limits
// and defaults stand here as plain text, tied to no constant, so a change to an option's range,
// default or name has to be repeated here.
constexpr char kUsageText[] =
    "Usage:\n"
    "  corvane-cli cat FILE [--passphrase-file F]\n"
    "  corvane-cli check FILE [--passphrase-file F]\n"
    "  corvane-cli list FILE [--show-passwords] [--passphrase-file F]\n"
    "  corvane-cli convert IN OUT [--generations N] [--backup-dir DIR]\n"
    "                             [--passphrase-file F] [--new-passphrase-file F]\n"
    "                             [--legacy | [--kdf-passes T] [--kdf-memory KIB]]\n"
    "  corvane-cli info FILE\n"
    "  corvane-cli find FILE TEXT [--show-passwords] [--passphrase-file F]\n"
    "  corvane-cli audit FILE [--passphrase-file F]\n"
    "  corvane-cli generate [--length N] [--no-upper] [--no-lower] [--no-digits]\n"
    "                       [--no-symbols] [--allow-look-alikes] [--words N] [--count K]\n"
    "  corvane-cli import SRC DEST [--generations N] [--backup-dir DIR] [--passphrase-file F]\n"
    "                              [--legacy | [--kdf-passes T] [--kdf-memory KIB]]\n"
    "  corvane-cli export SRC DEST [--format csv|keepass-xml] [--passphrase-file F]\n"
    "\n"
    "Files are read by their content: plain XML, the strong envelope (whatever the name), or,\n"
    "under a name ending in .crp (any letter case), the legacy envelope. OUT is written\n"
    "encrypted when its name ends in .crp: in the strong envelope (Argon2id, XChaCha20-\n"
    "Poly1305) unless --legacy asks for the old one; --kdf-passes (1 to 64, default 3) and\n"
    "--kdf-memory (8192 to 4194304 KiB, default 262144) set the strong key's cost.\n"
    "Pass phrases are read from the file F (its whole content less one trailing line feed;\n"
    "\"-\" is standard input) or asked on the terminal. The new pass phrase of convert is, by\n"
    "default, the one of IN. convert keeps N backup generations of OUT (4 to 9, default 4),\n"
    "in DIR when given. find shows the records whose description, user, URL, serial number\n"
    "or memo holds TEXT, in any letter case. audit lists reused, weak, empty and expired\n"
    "passwords without showing them. generate prints K new passwords (20 characters of every\n"
    "kind but the look-alikes 0 O o l 1 I |, by default), or passphrases of N words.\n"
    "info needs no pass phrase: it tells the file's form from its first bytes (a file that\n"
    "is neither XML nor strong can only be legacy encrypted).\n"
    "import adds the pages of SRC (a CSV file of KeePassXC, Bitwarden or a web browser, a\n"
    "KeePass 2 XML or Bitwarden JSON export, or a plain data file) to the data file DEST,\n"
    "which it creates when there is none, in the form convert would write. export writes the\n"
    "pages of SRC, passwords in clear text, as a CSV file (the default for a DEST ending in\n"
    ".csv) or as KeePass 2 XML.\n"
    "Exit status: 0 done, 1 the file is unusable or the save failed, 2 wrong usage.\n";

// The options each command takes; all but show-passwords and legacy take a value.
bool Accepts(const std::string& command, const std::string& option) {
    // Refuses every option, the pass phrase file included, because the form is told without
    // deciphering.
    if (command == "info") {
        return false;
    }
    if (command == "generate") {
        return option == "length" || option == "words" || option == "count" ||
               option == "no-upper" || option == "no-lower" || option == "no-digits" ||
               option == "no-symbols" || option == "allow-look-alikes";
    }
    // Reached by the commands that read a whole data file, each of which may need a pass phrase.
    if (option == "passphrase-file") {
        return true;
    }
    if (option == "show-passwords") {
        return command == "list" || command == "find";
    }
    // These options shape a written file, and convert is the one command parsed here that writes
    // one.
    return command == "convert" &&
           (option == "new-passphrase-file" || option == "generations" || option == "backup-dir" ||
            option == "legacy" || option == "kdf-passes" || option == "kdf-memory");
}

Arguments Parse(int argc, char** argv) {
    if (argc < 2) {
        // An empty message makes main print the usage text alone.
        Fail(kUsage, "");
    }
    Arguments args;
    args.command = argv[1];
    // Keep this list in step with the dispatch in main, whose last branch runs Convert for
    // whatever no test above it caught: a command added only here would be run as a conversion.
    if (args.command != "cat" && args.command != "check" && args.command != "list" &&
        args.command != "convert" && args.command != "find" && args.command != "audit" &&
        args.command != "info" && args.command != "generate") {
        Fail(kUsage, "unknown command \"" + args.command + "\"");
    }
    // args.command must be set by now, since the test for each option reads it through the
    // reference.
    ParseOptions(
        argc, argv, [&](const std::string& option) { return Accepts(args.command, option); }, args);
    // The second argument of find is the text to look for, not a file, but it is counted in
    // args.files all the same.
    const std::size_t wanted = args.command == "convert" || args.command == "find" ? 2 : 1;
    // Generate is left out because it refuses stray arguments itself, naming the first one.
    if (args.command != "generate" && args.files.size() != wanted) {
        Fail(kUsage, "\"" + args.command + "\" takes " +
                         (wanted == 1              ? "one file"
                          : args.command == "find" ? "a file and a text"
                                                   : "two files"));
    }
    // Standard input is read to its end for the first pass phrase, so nothing would be left for
    // the second. The counts are tested first because operator[] would add a missing option to the
    // map.
    if (args.options.count("passphrase-file") != 0 &&
        args.options.count("new-passphrase-file") != 0 && args.options["passphrase-file"] == "-" &&
        args.options["new-passphrase-file"] == "-") {
        Fail(kUsage, "only one pass phrase can come from standard input");
    }
    return args;
}

// The text goes out as it is read or deciphered, through a buffer of a few kilobytes: memory
// does not grow with the file. Nothing is written for a wrong pass phrase.
int Cat(const Arguments& args) {
    const std::string& name = args.files[0];
    const Secret passPhrase = ReadingPassPhrase(args, name);
    OutputStream out(stdout);
    try {
        // The envelope is judged by ReadsEncrypted at this point, and the text goes straight to
        // out without a tree being built.
        CopyDataFileText(name, ReadsEncrypted(name), passPhrase.Text(), out);
        // Text can still sit in the C library's buffer after the last write, so a full disk may
        // show only at this flush.
        if (!out.Finish()) {
            Fail(kFailed, "cannot write to standard output");
        }
    } catch (const Failure&) {
        // Lets the failure raised just above keep its own message and status.
        throw;
    } catch (const std::exception& error) {
        // A write that fails inside the copy can surface as some other error; asking the stream
        // names the real cause.
        Fail(kFailed, out.Failed() ? "cannot write to standard output" : error.what());
    }
    return kDone;
}

int Check(const Arguments& args) {
    const std::string& name = args.files[0];
    // Reading is the check itself: a file that cannot be read or deciphered leaves here through
    // Fail, and the line below is printed only for a complete tree.
    const auto tree = ReadOrFail(name, ReadingPassPhrase(args, name));
    std::int32_t pages = 0;
    std::int64_t records = 0;
    CountPages(DataRoot(tree.get()), pages, records);
    std::cout << "ok: " << pages << " pages, " << records << " records\n";
    return kDone;
}

int List(const Arguments& args) {
    const std::string& name = args.files[0];
    const auto tree = ReadOrFail(name, ReadingPassPhrase(args, name));
    // Without a keep function every page is shown, those with no records too.
    WritePages(std::cout, DataRoot(tree.get()), Flag(args, "show-passwords"));
    std::cout.flush();
    // The stream remembers an earlier failed write, so one test after the flush covers the whole
    // listing.
    return std::cout ? kDone : kFailed;
}

int Find(const Arguments& args) {
    const std::string& name = args.files[0];
    const auto tree = ReadOrFail(name, ReadingPassPhrase(args, name));
    // Finding nothing is not a failure: the note goes to standard error, standard output stays
    // empty and the status is still kDone.
    if (FindRecords(std::cout, DataRoot(tree.get()), args.files[1], Flag(args, "show-passwords")) ==
        0) {
        std::cerr << "No record holds \"" << Printable(args.files[1]) << "\"\n";
    }
    std::cout.flush();
    return std::cout ? kDone : kFailed;
}

int Audit(const Arguments& args) {
    const std::string& name = args.files[0];
    const auto tree = ReadOrFail(name, ReadingPassPhrase(args, name));
    AuditRecords(std::cout, DataRoot(tree.get()));
    std::cout.flush();
    return std::cout ? kDone : kFailed;
}

int Convert(const Arguments& args) {
    const std::string& in = args.files[0];
    const std::string& out = args.files[1];
    SaveOptions options;
    ReadBackupOptions(args, options.backups);
    // The name of OUT alone decides whether it is encrypted, while IN is judged by ReadsEncrypted.
    options.encrypted = IsEncryptedFileName(out);
    const bool legacy = Flag(args, "legacy");
    options.legacyEnvelope = legacy;
    bool kdfGiven = false;
    const KdfSettings kdf = ReadKdfOptions(args, kdfGiven);
    // Conflicting options are refused before any pass phrase is asked for or any file is read.
    if (legacy && !options.encrypted) {
        Fail(kUsage, "--legacy needs an OUT whose name ends in .crp");
    }
    if (kdfGiven && (!options.encrypted || legacy)) {
        Fail(kUsage, "--kdf-passes and --kdf-memory set the strong envelope's key: they need an "
                     "OUT whose name ends in .crp, and no --legacy");
    }
    const bool inEncrypted = ReadsEncrypted(in);
    // Not const, because it may be moved into outPass below; it must not be used after that.
    Secret inPass = ReadingPassPhrase(args, in);
    ReadDetails read;
    // Besides the tree, this fills in read, whose key may serve again for OUT.
    const auto tree = ReadOrFail(in, inPass, &read);
    Secret outPass;
    if (options.encrypted) {
        // A plain IN has no pass phrase to pass on. Converting a.xml to b.crp therefore asks for a
        // new one, while a.crp to b.crp keeps the old one unless the option names another.
        const bool samePassPhrase = Option(args, "new-passphrase-file").empty() && inEncrypted;
        if (samePassPhrase) {
            outPass = std::move(inPass);
        } else {
            outPass = PassPhraseFor(args, "new-passphrase-file", out, true);
        }
        if (outPass.Text().empty()) {
            Fail(kFailed, "an empty pass phrase cannot encipher " + out);
        }
        // The legacy envelope takes no key from here and is saved from the pass phrase, with
        // options.key left unset.
        if (!options.legacyEnvelope) {
            // The same pass phrase and settings: the same key, with no time spent deriving it.
            if (samePassPhrase && !kdfGiven && read.key != nullptr) {
                // All three conditions matter: another pass phrase needs another key, cost options
                // ask for new settings, and a read that yielded no key has nothing to reuse. With
                // --kdf-passes 5 the pass phrase may stay the same, yet a new key is drawn.
                options.key = read.key;
            } else {
                options.key = DrawKeyOrFail(outPass, kdf);
            }
        }
    }
    SaveOrFail(tree.get(), out, outPass, options);
    return kDone;
}

} // namespace

int main(int argc, char** argv) {
    // Comes first, before any argument, file or pass phrase is handled.
    ProtectProcess();
    InitializeProcess();
    SetShortDateFormat("yyyy/mm/dd");
    CreateEnvelopeCipher();
    try {
        // Help is recognised only as the sole argument; "--help list" goes on to Parse and is
        // refused as an unknown command.
        if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
            std::cout << kUsageText;
            return kDone;
        }
        // Must come before Parse, which does not know import and export and would refuse them.
        if (argc >= 2 && IsExchangeCommand(argv[1])) {
            return RunExchangeCommand(argc, argv);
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
        if (args.command == "find") {
            return Find(args);
        }
        if (args.command == "audit") {
            return Audit(args);
        }
        if (args.command == "info") {
            // Reports its own errors and returns the status itself, so its failures do not reach
            // the handlers below.
            return ShowFileForm(args.files[0]);
        }
        if (args.command == "generate") {
            return Generate(args);
        }
        return Convert(args);
    } catch (const Failure& failure) {
        if (!failure.message.empty()) {
            std::cerr << Printable(failure.message) << '\n';
        }
        // Only wrong usage brings up the long text; after a file error it would bury the message.
        if (failure.status == kUsage) {
            std::cerr << kUsageText;
        }
        return failure.status;
    } catch (const std::exception& error) {
        // Errors that no command turned into a Failure still end with a message and status 1.
        std::cerr << Printable(error.what()) << '\n';
        return kFailed;
    }
}
