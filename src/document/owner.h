#pragma once

// What the document object asks of its owner, the page manager, when it saves: the pages
// written into its tree, the password display mode and where backups go.

#include "document_core/schema.h"

#include <string>

class CvXMLDocClass;

class CvDocumentOwnerClass {
public:
    virtual ~CvDocumentOwnerClass() = default;

    // Writes every populated page into the document's tree (an empty `CorvaneData` root),
    // through the document's tree operations.
    virtual void BuildTree(CvXMLDocClass& document) = 0;
    virtual LockState PasswordDisplayMode() const = 0;
    virtual bool UseBackupFolder() const = 0;
    virtual std::string BackupFolder() const = 0;
};
