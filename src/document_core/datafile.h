#pragma once

// Reading and writing whole data files, with no user interface: what the document object
// and corvane-cli share. One reader, one writer, one envelope, one backup rotation.

#include "crypto/strong.h"
#include "document_core/backup.h"
#include "os/filestamp.h"
#include "xml/dom.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TMemoryStream;
class TStream;

// A name whose extension is ".crp" in any letter case: the encrypted form.
bool IsEncryptedFileName(std::string_view name);
// Whether the text begins with "<?xml", the one sign of a data file's text.
bool StartsAsXml(const char* text, std::size_t size);

// The forms a data file comes in.
enum class DataForm {
    Plain,  // XML text
    Legacy, // the envelope of envelope.h: no mark of its own, told by the name ".crp"
    Strong, // the envelope of strong.h, told by its magic whatever the name
};

// What a file's first bytes say it is. The legacy envelope has no mark: a file that is
// neither XML nor strong may be one. Raises EFOpenError when the file cannot be opened.
enum class FileContent { Xml, Strong, Other };
FileContent ProbeDataFile(const std::string& name);

enum class ReadOutcome {
    Loaded,     // the tree's root is `CorvaneData`
    NotXmlText, // no "<?xml" at the start of the (deciphered) text
    WrongRoot,  // XML, but the root is not `CorvaneData`
    Enciphered, // a strong envelope, read as plain: not read
};

// What a read found besides the tree.
struct ReadDetails {
    DataForm form = DataForm::Plain;
    std::shared_ptr<const StrongKey> key; // strong: the key of the file's salt and settings
    // The file as it was read, for a later save to tell whether another program changed it.
    FileStamp stamp;
};

// Reads the data file into a tree; null unless the outcome is Loaded. Whatever is asked, an
// XML text is read as plain. A strong envelope is opened with the pass phrase when
// `encrypted`; any other content is then taken for the legacy envelope. A wrong pass phrase
// or a damaged envelope of either kind raises EWrongPassPhrase, a header the strong envelope
// refuses EEnvelopeError. A file that cannot be opened (a folder included) raises EFOpenError
// before anything is read; the errors of the XML reader and the stream pass on.
std::unique_ptr<TXMLDocument> ReadDataFile(const std::string& name, bool encrypted,
                                           const std::string& passPhrase, ReadOutcome& outcome,
                                           ReadDetails* details = nullptr);

// As ReadDataFile, but only as far as the text: the plain file's bytes as they are, or the
// deciphered text, written to `out` as it is read or deciphered, so that memory does not grow
// with the file: a legacy text goes out once its start shows XML (a wrong pass phrase writes
// nothing), a strong one once its tag has matched (DecipherStrongEnvelope). Loaded means the
// text starts as XML (the tree is not read); a plain file that does not is given whole, with
// NotXmlText. Raises as ReadDataFile does, and the stream's write errors pass on.
ReadOutcome CopyDataFileText(const std::string& name, bool encrypted, const std::string& passPhrase,
                             TStream& out);
// CopyDataFileText into `text`, which is then at its start.
ReadOutcome ReadDataFileText(const std::string& name, bool encrypted, const std::string& passPhrase,
                             TMemoryStream& text);

struct SaveOptions {
    bool encrypted = false;
    std::string passPhrase;
    // Encrypted: the strong envelope under `key` (drawn from the pass phrase with
    // NewKeySettings when there is none), or the legacy one, keyed from the pass phrase anew
    // at every save.
    bool legacyEnvelope = false;
    std::shared_ptr<const StrongKey> key;
    BackupPlace backups;
    // When the name cannot be a file (its folder is not there, it names a folder, it is too
    // long), write "WORKFILE.crp" or "WORKFILE.xml" (by the form) in the current directory
    // instead, after calling this; without it the save fails.
    std::function<void()> onUnusableName;
    // The file as this program last read or wrote it. When another program has changed it since,
    // `confirmOverwrite` decides: false writes nothing (the status is then Declined).
    const FileStamp* expected = nullptr;
    std::function<bool()> confirmOverwrite;
};

enum class SaveStatus { Saved, SavedToWorkFile, Declined, Failed };

struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    std::string fileName; // the file written
    std::string error;    // the reason, when it failed
    // What went wrong beside a save that happened: no backup could be made, say.
    std::string warning;
    FileStamp stamp; // of the file written
    bool Saved() const {
        return status == SaveStatus::Saved || status == SaveStatus::SavedToWorkFile;
    }
};

// The work file of the form, in the current directory.
std::string WorkFileName(bool encrypted);

// Writes the tree as the data file `name` in the form the options give, serialised with other
// programs saving the same file. A link is written through (the file it leads to is replaced
// and the link stays); anything there that is not a regular file is refused. The whole content
// goes to a new, unnamed file in the target's folder and onto the disk first; then the
// generations of an existing file rotate (when no backup can be made, they stay as they are,
// the save goes on and the warning says why), and the new file takes the data file's place
// in one rename. When anything fails, the data file and its generations stay as they were and
// no work file is left behind. Data files are readable and writable by their owner only, and
// keep the owner and group of the file they replace.
SaveResult SaveDataFile(TXMLDocument* tree, const std::string& name, const SaveOptions& options);
