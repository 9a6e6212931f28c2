#pragma once

// Reading and writing whole data files, with no user interface: what the document object
// and corvane-cli share. One reader, one writer, one envelope, one backup rotation.

#include "document/backup.h"
#include "os/filestamp.h"
#include "xml/dom.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A name whose extension is ".crp" in any letter case: the encrypted form.
bool IsEncryptedFileName(std::string_view name);
// Whether the text begins with "<?xml", the one sign of a data file's text.
bool StartsAsXml(const char* text, std::size_t size);

enum class ReadOutcome {
    Loaded,     // the tree's root is `CorvaneData`
    NotXmlText, // plain: no "<?xml" at the start; encrypted: wrong pass phrase or not enciphered
    WrongRoot,  // XML, but the root is not `CorvaneData`
};

// Reads the data file into a tree; null unless the outcome is Loaded. A file that cannot be
// opened (a folder included) raises EFOpenError before anything is read; the errors of the
// reader (EXMLReadError), the envelope and the stream pass on.
std::unique_ptr<TXMLDocument> ReadDataFile(const std::string& name, bool encrypted,
                                           const std::string& passPhrase, ReadOutcome& outcome);
// The same, and the stamp of the file as it was read, for a later save to tell whether another
// program has changed it since.
std::unique_ptr<TXMLDocument> ReadDataFile(const std::string& name, bool encrypted,
                                           const std::string& passPhrase, ReadOutcome& outcome,
                                           FileStamp& stamp);

struct SaveOptions {
    bool encrypted = false;
    std::string passPhrase;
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
