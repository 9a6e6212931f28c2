#include "document/datafile.h"

#include "base/exception.h"
#include "base/stream.h"
#include "base/text.h"
#include "crypto/envelope.h"
#include "document/schema.h"
#include "os/files.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr std::int64_t kEnvelopeHead = 16; // the salt and the initial vector

// The new data file as the writer and the envelope see it: the envelope takes its output
// stream over, while the file has yet to be flushed; and what is written goes on to the disk
// while the rest is being made, so that the final flush does not wait for all of it.
class NewFileStream : public TStream {
public:
    explicit NewFileStream(TFileStream& file) : file_(file) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        return file_.Read(buffer, count);
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        const std::int64_t written = file_.Write(buffer, count);
        if (written > 0 && (pending_ += written) >= kStartSyncBytes) {
            file_.StartSync(synced_, pending_);
            synced_ += pending_;
            pending_ = 0;
        }
        return written;
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return file_.Seek(offset, origin);
    }
    std::int64_t Size() override { return file_.Size(); }

private:
    static constexpr std::int64_t kStartSyncBytes = 4 << 20;
    TFileStream& file_;
    std::int64_t synced_ = 0;
    std::int64_t pending_ = 0;
};

// Why `name` cannot become a data file, as an errno value; 0 when it looks fit.
int UnusableReason(const std::string& name) {
    if (name.empty()) {
        return ENOENT;
    }
    if (name.find('\0') != std::string::npos) {
        return EINVAL;
    }
    const std::string last = ExtractFileName(name);
    if (last.empty() || last == "." || last == ".." || DirectoryExists(name)) {
        return EISDIR;
    }
    if (last.size() > NAME_MAX) {
        return ENAMETOOLONG;
    }
    const std::string folder = ExtractFilePath(name);
    if (!folder.empty() && !DirectoryExists(folder)) {
        return FileExists(folder.substr(0, folder.size() - 1)) ? ENOTDIR : ENOENT;
    }
    return 0;
}

// A new, empty, owner-only file in the folder of `name`, named after it; empty (and errno
// set) when none can be made there.
std::string CreateFileBeside(const std::string& name) {
    constexpr std::size_t kKept = 200; // leaves room for the prefix and the unique suffix
    return CreateUniqueFile(ExtractFilePath(name) + "." + ExtractFileName(name).substr(0, kKept) +
                            ".new-");
}

// The size of the file that the new one replaces, or 0.
std::int64_t SizeOf(const std::string& name) {
    try {
        return FileExists(name) ? TFileStream(name, FileMode::OpenRead).Size() : 0;
    } catch (const EStreamError&) {
        return 0;
    }
}

// The reason the new content could not be written completely, or nothing. `expected` is
// about as long as the text will be.
std::string WriteNewFile(TXMLDocument* tree, const std::string& newFile, const SaveOptions& options,
                         std::int64_t expected) {
    try {
        // Drawn first: the derivation takes a while, and when it fails nothing is written.
        std::shared_ptr<const StrongKey> key = options.key;
        if (options.encrypted && !options.legacyEnvelope && key == nullptr) {
            key = StrongKey::Draw(options.passPhrase);
        }
        TFileStream file(newFile, FileMode::Create);
        if (options.encrypted) {
            // The envelope's own steps, with the text's memory taken at once rather than grown
            // (every step of growth copies and wipes what is there).
            TMemoryStream plain;
            plain.Reserve(expected + expected / 8);
            WriteXMLStream(tree, plain);
            if (options.legacyEnvelope) {
                EncryptEnvelope(plain, std::make_unique<NewFileStream>(file), options.passPhrase,
                                EnvelopeCipher());
            } else {
                NewFileStream stream(file);
                WriteStrongEnvelope(plain, stream, *key);
            }
        } else {
            NewFileStream stream(file);
            WriteXMLStream(tree, stream);
        }
        file.Sync();
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::string();
}

std::unique_ptr<TFileStream> OpenForReading(const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        throw EFOpenError(name, EINVAL);
    }
    return std::make_unique<TFileStream>(name, FileMode::OpenRead);
}

// What the file's first bytes say; the file is at its start again afterwards.
FileContent Probe(TStream& file) {
    char start[8];
    const auto size = std::size_t(std::max<std::int64_t>(file.Read(start, sizeof start), 0));
    file.SetPosition(0);
    if (StartsAsXml(start, size)) {
        return FileContent::Xml;
    }
    return StartsWithStrongMagic(start, size) ? FileContent::Strong : FileContent::Other;
}

// The text of an enciphered file, by its content: Loaded when it starts as XML.
ReadOutcome Decipher(std::unique_ptr<TFileStream> file, FileContent content, bool encrypted,
                     const std::string& passPhrase, TMemoryStream& text, ReadDetails* details) {
    if (!encrypted) {
        return content == FileContent::Strong ? ReadOutcome::Enciphered : ReadOutcome::NotXmlText;
    }
    ReadDetails found;
    if (content == FileContent::Strong) {
        found.form = DataForm::Strong;
        found.key = ReadStrongEnvelope(*file, text, passPhrase);
    } else {
        // The legacy envelope cannot tell a wrong pass phrase from damage: the text not
        // starting as XML, or a file too short to hold it, is all it sees.
        found.form = DataForm::Legacy;
        text.Reserve(std::max<std::int64_t>(file->Size() - kEnvelopeHead, 0));
        try {
            DecryptEnvelope(std::move(file), text, passPhrase, EnvelopeCipher());
        } catch (const EReadError&) {
            throw EWrongPassPhrase();
        }
        text.SetPosition(0);
    }
    if (!StartsAsXml(text.Memory(), std::size_t(text.Size()))) {
        if (found.form == DataForm::Legacy) {
            text.Clear();
            throw EWrongPassPhrase();
        }
        return ReadOutcome::NotXmlText;
    }
    if (details != nullptr) {
        *details = std::move(found);
    }
    return ReadOutcome::Loaded;
}

} // namespace

bool IsEncryptedFileName(std::string_view name) {
    return UpperCase(ExtractFileExt(name)) == ".CRP";
}

bool StartsAsXml(const char* text, std::size_t size) {
    return size >= 5 && std::memcmp(text, "<?xml", 5) == 0;
}

FileContent ProbeDataFile(const std::string& name) {
    return Probe(*OpenForReading(name));
}

std::unique_ptr<TXMLDocument> ReadDataFile(const std::string& name, bool encrypted,
                                           const std::string& passPhrase, ReadOutcome& outcome,
                                           ReadDetails* details) {
    outcome = ReadOutcome::NotXmlText;
    if (details != nullptr) {
        *details = ReadDetails{};
    }
    auto file = OpenForReading(name);
    std::unique_ptr<TXMLDocument> tree;
    const FileContent content = Probe(*file);
    if (content == FileContent::Xml) {
        // Straight from the file: the reader takes a copy of its own anyway.
        tree = ReadXMLStream(*file);
    } else {
        TMemoryStream text;
        outcome = Decipher(std::move(file), content, encrypted, passPhrase, text, details);
        if (outcome != ReadOutcome::Loaded) {
            return nullptr;
        }
        tree = ReadXMLStream(text);
    }
    if (tree == nullptr) {
        outcome = ReadOutcome::NotXmlText;
        return nullptr;
    }
    if (DataRoot(tree.get()) == nullptr) {
        outcome = ReadOutcome::WrongRoot;
        return nullptr;
    }
    outcome = ReadOutcome::Loaded;
    return tree;
}

ReadOutcome ReadDataFileText(const std::string& name, bool encrypted,
                             const std::string& passPhrase, TMemoryStream& text,
                             ReadDetails* details) {
    auto file = OpenForReading(name);
    const FileContent content = Probe(*file);
    if (content == FileContent::Xml || (content == FileContent::Other && !encrypted)) {
        text.SetSize(file->Size());
        file->ReadBuffer(text.Memory(), text.Size());
        text.SetPosition(0);
        return content == FileContent::Xml ? ReadOutcome::Loaded : ReadOutcome::NotXmlText;
    }
    return Decipher(std::move(file), content, encrypted, passPhrase, text, details);
}

std::string WorkFileName(bool encrypted) {
    return encrypted ? "WORKFILE.crp" : "WORKFILE.xml";
}

SaveResult SaveDataFile(TXMLDocument* tree, const std::string& name, const SaveOptions& options) {
    SaveResult result;
    std::string target = name;
    std::string newFile;
    int reason = UnusableReason(target);
    if (reason == 0) {
        newFile = CreateFileBeside(target);
        reason = newFile.empty() ? errno : 0;
    }
    const bool toWorkFile = reason != 0 && options.onUnusableName;
    if (toWorkFile) {
        options.onUnusableName();
        target = WorkFileName(options.encrypted);
        reason = UnusableReason(target);
        if (reason == 0) {
            newFile = CreateFileBeside(target);
            reason = newFile.empty() ? errno : 0;
        }
    }
    if (reason != 0) {
        result.error = EFCreateError(target, reason).Message();
        return result;
    }
    const std::int64_t expected = SizeOf(target) - (options.encrypted ? kEnvelopeHead : 0);
    if (std::string error =
            WriteNewFile(tree, newFile, options, std::max<std::int64_t>(expected, 0));
        !error.empty()) {
        DeleteFile(newFile);
        result.error = std::move(error);
        return result;
    }
    // The work file keeps no generations.
    std::string movedTo;
    if (!toWorkFile && FileExists(target)) {
        movedTo = RotateBackups(target, options.backups);
    }
    if (!ReplaceFile(newFile, target)) {
        const int error = errno;
        if (!movedTo.empty()) {
            RenameFile(movedTo, target);
        }
        DeleteFile(newFile);
        result.error = EFCreateError(target, error).Message();
        return result;
    }
    result.status = toWorkFile ? SaveStatus::SavedToWorkFile : SaveStatus::Saved;
    result.fileName = target;
    return result;
}
