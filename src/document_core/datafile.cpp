#include "document_core/datafile.h"

#include "base/exception.h"
#include "base/stream.h"
#include "base/text.h"
#include "base/wipe.h"
#include "crypto/envelope.h"
#include "document_core/schema.h"
#include "os/files.h"
#include "os/replace.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr std::int64_t kEnvelopeHead = 16; // the salt and the initial vector

// The new file's content stream as the envelope sees it: the envelope takes its output stream
// over and releases it, while the file is the caller's to finish.
class ForwardingStream : public TStream {
public:
    explicit ForwardingStream(TStream& out) : out_(out) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        return out_.Read(buffer, count);
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        return out_.Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return out_.Seek(offset, origin);
    }
    std::int64_t Size() override { return out_.Size(); }

private:
    TStream& out_;
};

// A data file as it is read, hashed on the way for its stamp: each byte once, in file order,
// however the readers go back and forth in it.
class StampingStream : public TStream {
public:
    StampingStream(TFileStream& file, TContentHash& hash, std::int64_t& hashed)
        : file_(file), hash_(hash), hashed_(hashed) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        // In pieces, each hashed while the copy has just brought it into the cache.
        constexpr std::int64_t kPiece = 256 * 1024;
        auto* out = static_cast<char*>(buffer);
        std::int64_t at = file_.Position();
        std::int64_t done = 0;
        while (done < count) {
            const std::int64_t n = file_.Read(out + done, std::min(kPiece, count - done));
            if (n <= 0) {
                break;
            }
            if (at <= hashed_ && at + n > hashed_) {
                hash_.Add(out + done + (hashed_ - at), std::size_t(at + n - hashed_));
                hashed_ = at + n;
            }
            at += n;
            done += n;
        }
        return done;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return file_.Seek(offset, origin);
    }
    std::int64_t Size() override { return file_.Size(); }

private:
    TFileStream& file_;
    TContentHash& hash_;
    std::int64_t& hashed_;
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

// The errors of a name that cannot be a file, as opposed to a file that cannot be written.
bool IsNameError(int error) {
    return error == ENOENT || error == ENOTDIR || error == EISDIR || error == ENAMETOOLONG ||
           error == EINVAL || error == ELOOP;
}

// The key of a strong save: the one given, or drawn from the pass phrase (which takes a
// while: before anything is locked or written). None for the other forms.
std::shared_ptr<const StrongKey> KeyFor(const SaveOptions& options) {
    if (options.encrypted && !options.legacyEnvelope && options.key == nullptr) {
        return StrongKey::Draw(options.passPhrase);
    }
    return options.key;
}

// The reason the new content could not be written completely, or nothing. `expected` is
// about as long as the text will be.
std::string WriteNewFile(TXMLDocument* tree, TStream& out, const SaveOptions& options,
                         const StrongKey* key, std::int64_t expected) {
    try {
        if (options.encrypted) {
            // The envelope's own steps, with the text's memory taken at once rather than grown
            // (every step of growth copies and wipes what is there).
            TMemoryStream plain;
            plain.Reserve(expected + expected / 8);
            WriteXMLStream(tree, plain);
            if (options.legacyEnvelope) {
                EncryptEnvelope(plain, std::make_unique<ForwardingStream>(out), options.passPhrase,
                                EnvelopeCipher());
            } else {
                WriteStrongEnvelope(plain, out, *key);
            }
        } else {
            WriteXMLStream(tree, out);
        }
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::string();
}

// How a save to one file ended before it was tried elsewhere: done (whichever way), or the
// name could not be a file at all.
enum class Attempt { Done, UnusableName };

// The work file (`asWorkFile`) keeps no generations, and no one else's changes are looked for
// in it.
Attempt SaveTo(TXMLDocument* tree, const std::string& target, const SaveOptions& options,
               bool asWorkFile, SaveResult& result) {
    std::shared_ptr<const StrongKey> key;
    std::unique_ptr<TFileReplacement> file;
    try {
        key = KeyFor(options);
        file = std::make_unique<TFileReplacement>(target, TFileReplacement::Options{});
    } catch (const EFCreateError& error) {
        if (IsNameError(error.Error())) {
            result.error = error.Message();
            return Attempt::UnusableName;
        }
        result.error = error.Message();
        return Attempt::Done;
    } catch (const std::exception& error) {
        result.error = error.what();
        return Attempt::Done;
    }
    if (!asWorkFile && options.expected != nullptr && options.confirmOverwrite &&
        !StillAsStamped(file->Target(), *options.expected) && !options.confirmOverwrite()) {
        result.status = SaveStatus::Declined;
        return Attempt::Done;
    }
    const std::int64_t old = file->TargetExists() ? std::int64_t(file->TargetStatus().st_size) : 0;
    const std::int64_t expected = old - (options.encrypted ? kEnvelopeHead : 0);
    result.error = WriteNewFile(tree, file->Content(), options, key.get(),
                                std::max<std::int64_t>(expected, 0));
    if (!result.error.empty()) {
        return Attempt::Done;
    }
    try {
        file->Finish();
        std::unique_ptr<TBackupRotation> rotation;
        if (!asWorkFile && file->TargetExists()) {
            rotation = std::make_unique<TBackupRotation>(file->Target(), options.backups);
            if (!rotation->Run()) {
                result.warning = rotation->Warning();
            }
        }
        file->Place();
        if (rotation != nullptr) {
            rotation->Commit();
        }
    } catch (const std::exception& error) {
        result.error = error.what();
        result.warning.clear();
        return Attempt::Done;
    }
    if (!file->Warning().empty()) {
        result.warning += (result.warning.empty() ? "" : " ") + file->Warning();
    }
    result.status = SaveStatus::Saved;
    result.fileName = target;
    result.stamp = file->Stamp();
    return Attempt::Done;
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
ReadOutcome Decipher(std::unique_ptr<TStream> file, FileContent content, bool encrypted,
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

// The stamp of a file read through a StampingStream: what the readers left unread is hashed
// too.
FileStamp FinishStamp(TFileStream& file, TContentHash& hash, std::int64_t hashed) {
    char rest[16 * 1024];
    file.SetPosition(hashed);
    for (std::int64_t n; (n = file.Read(rest, sizeof rest)) > 0;) {
        hash.Add(rest, std::size_t(n));
    }
    return StampOfOpenFile(file.Handle(), hash.Value());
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
    const auto file = OpenForReading(name);
    TContentHash hash;
    std::int64_t hashed = 0;
    auto stream = std::make_unique<StampingStream>(*file, hash, hashed);
    std::unique_ptr<TXMLDocument> tree;
    const FileContent content = Probe(*stream);
    if (content == FileContent::Xml) {
        // Straight from the file: the reader takes a copy of its own anyway.
        tree = ReadXMLStream(*stream);
    } else {
        TMemoryStream text;
        outcome = Decipher(std::move(stream), content, encrypted, passPhrase, text, details);
        if (outcome == ReadOutcome::Loaded) {
            tree = ReadXMLStream(text);
        }
    }
    if (details != nullptr) {
        details->stamp = FinishStamp(*file, hash, hashed);
    }
    if (content != FileContent::Xml && outcome != ReadOutcome::Loaded) {
        return nullptr;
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

namespace {

// Passes a text on to another stream, keeping its first bytes; with a hold-back, nothing goes
// on before the first bytes (or the whole of a shorter text) start as XML, and a text that does
// not raises EWrongPassPhrase having written nothing: the legacy envelope's only check.
class TextStart : public TStream {
public:
    TextStart(TStream& out, bool holdBack) : out_(out), holding_(holdBack) {}
    ~TextStart() override { SecureWipe(start_, sizeof start_); }

    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        return offset == 0 && origin != SeekOrigin::Begin ? written_ : -1;
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (count <= 0) {
            return 0;
        }
        const auto* bytes = static_cast<const char*>(buffer);
        std::size_t left = std::size_t(count);
        const std::size_t take = std::min(left, sizeof start_ - kept_);
        std::memcpy(start_ + kept_, bytes, take);
        kept_ += take;
        if (holding_) {
            bytes += take;
            left -= take;
            if (kept_ == sizeof start_) {
                Release();
            }
        }
        if (left > 0) {
            out_.WriteBuffer(bytes, std::int64_t(left));
        }
        written_ += count;
        return count;
    }
    // After the last byte: what is still held goes, if it may.
    void Finish() {
        if (holding_) {
            Release();
        }
    }
    bool StartsAsXml() const { return ::StartsAsXml(start_, kept_); }

private:
    void Release() {
        if (!StartsAsXml()) {
            throw EWrongPassPhrase();
        }
        holding_ = false;
        out_.WriteBuffer(start_, std::int64_t(kept_));
    }

    TStream& out_;
    bool holding_;
    char start_[5] = {};
    std::size_t kept_ = 0;
    std::int64_t written_ = 0;
};

} // namespace

ReadOutcome CopyDataFileText(const std::string& name, bool encrypted, const std::string& passPhrase,
                             TStream& out) {
    auto file = OpenForReading(name);
    const FileContent content = Probe(*file);
    if (content == FileContent::Xml || (content == FileContent::Other && !encrypted)) {
        char piece[64 * 1024];
        // As many bytes as the file holds: a read that falls short raises.
        for (std::int64_t left = file->Size(); left > 0;) {
            const std::int64_t count = std::min<std::int64_t>(left, sizeof piece);
            file->ReadBuffer(piece, count);
            out.WriteBuffer(piece, count);
            left -= count;
        }
        return content == FileContent::Xml ? ReadOutcome::Loaded : ReadOutcome::NotXmlText;
    }
    if (!encrypted) {
        return content == FileContent::Strong ? ReadOutcome::Enciphered : ReadOutcome::NotXmlText;
    }
    TextStart text(out, content != FileContent::Strong);
    if (content == FileContent::Strong) {
        DecipherStrongEnvelope(*file, text, passPhrase);
    } else {
        try {
            DecryptEnvelope(std::move(file), text, passPhrase, EnvelopeCipher());
        } catch (const EReadError&) {
            throw EWrongPassPhrase();
        }
    }
    text.Finish();
    return text.StartsAsXml() ? ReadOutcome::Loaded : ReadOutcome::NotXmlText;
}

ReadOutcome ReadDataFileText(const std::string& name, bool encrypted, const std::string& passPhrase,
                             TMemoryStream& text) {
    const ReadOutcome outcome = CopyDataFileText(name, encrypted, passPhrase, text);
    text.SetPosition(0);
    return outcome;
}

std::string WorkFileName(bool encrypted) {
    return encrypted ? "WORKFILE.crp" : "WORKFILE.xml";
}

SaveResult SaveDataFile(TXMLDocument* tree, const std::string& name, const SaveOptions& options) {
    SaveResult result;
    if (const int reason = UnusableReason(name); reason != 0) {
        result.error = EFCreateError(name, reason).Message();
    } else if (SaveTo(tree, name, options, false, result) == Attempt::Done) {
        return result;
    }
    if (!options.onUnusableName) {
        return result;
    }
    options.onUnusableName();
    const std::string target = WorkFileName(options.encrypted);
    result = SaveResult();
    if (const int reason = UnusableReason(target); reason != 0) {
        result.error = EFCreateError(target, reason).Message();
    } else {
        SaveTo(tree, target, options, true, result);
    }
    if (result.status == SaveStatus::Saved) {
        result.status = SaveStatus::SavedToWorkFile;
    }
    return result;
}
