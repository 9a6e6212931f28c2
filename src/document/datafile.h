#pragma once

// Reading and writing whole data files, with no user interface: what the document object
// and corvane-cli share. One reader, one writer, one envelope, one backup rotation.

#include "document/backup.h"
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

struct SaveOptions {
    bool encrypted = false;
    std::string passPhrase;
    BackupPlace backups;
    // When the name cannot be created, write "WORKFILE.crp" or "WORKFILE.xml" (by the form) in
    // the current directory instead, after calling this; without it the save fails.
    std::function<void()> onUnusableName;
};

enum class SaveStatus { Saved, SavedToWorkFile, Failed };

struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    std::string fileName; // the file written
    std::string error;    // the reason, when it failed
    bool Saved() const { return status != SaveStatus::Failed; }
};

// The work file of the form, in the current directory.
std::string WorkFileName(bool encrypted);

// Writes the tree as the data file `name` in the form the options give. The whole content
// goes to a new file in the target's folder and onto the disk first; only then are the
// generations of an existing `name` rotated and the new file moved into place. When anything
// fails, the data file and its generations stay as they were and no new file is left behind.
// Data files are readable and writable by their owner only.
SaveResult SaveDataFile(TXMLDocument* tree, const std::string& name, const SaveOptions& options);
