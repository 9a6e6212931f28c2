#include "document/datafile.h"

#include "base/exception.h"
#include "base/stream.h"
#include "base/text.h"
#include "crypto/envelope.h"
#include "document/schema.h"
#include "os/files.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Lets the envelope, which takes its output stream over, write into a file that the save
// still has to flush.
class BorrowedStream : public TStream {
public:
    explicit BorrowedStream(TStream& target) : target_(target) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        return target_.Read(buffer, count);
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        return target_.Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return target_.Seek(offset, origin);
    }
    std::int64_t Size() override { return target_.Size(); }

private:
    TStream& target_;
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

// The reason the new content could not be written completely, or nothing.
std::string WriteNewFile(TXMLDocument* tree, const std::string& newFile,
                         const SaveOptions& options) {
    try {
        TFileStream file(newFile, FileMode::Create);
        if (options.encrypted) {
            WriteEncryptedDocument(std::make_unique<BorrowedStream>(file), options.passPhrase,
                                   tree);
        } else {
            WriteXMLStream(tree, file);
        }
        file.Sync();
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::string();
}

} // namespace

bool IsEncryptedFileName(std::string_view name) {
    return UpperCase(ExtractFileExt(name)) == ".CRP";
}

bool StartsAsXml(const char* text, std::size_t size) {
    return size >= 5 && std::memcmp(text, "<?xml", 5) == 0;
}

std::unique_ptr<TXMLDocument> ReadDataFile(const std::string& name, bool encrypted,
                                           const std::string& passPhrase, ReadOutcome& outcome) {
    outcome = ReadOutcome::NotXmlText;
    if (name.find('\0') != std::string::npos) {
        throw EFOpenError(name, EINVAL);
    }
    auto file = std::make_unique<TFileStream>(name, FileMode::OpenRead);
    std::unique_ptr<TXMLDocument> tree;
    if (encrypted) {
        tree = ReadEncryptedDocument(std::move(file), passPhrase);
    } else {
        char start[5];
        if (StartsAsXml(start, std::size_t(file->Read(start, sizeof start)))) {
            file->SetPosition(0);
            tree = ReadXMLStream(*file);
        }
    }
    if (tree == nullptr) {
        return nullptr;
    }
    if (DataRoot(tree.get()) == nullptr) {
        outcome = ReadOutcome::WrongRoot;
        return nullptr;
    }
    outcome = ReadOutcome::Loaded;
    return tree;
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
    if (std::string error = WriteNewFile(tree, newFile, options); !error.empty()) {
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
