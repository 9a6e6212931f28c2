#include "shell/fileflow.h"

#include "base/text.h"
#include "base/wipe.h"
#include "dialogs/passphrase.h"
#include "document/datafile.h"
#include "document/messages.h"
#include "document/pagemanager.h"
#include "document/xmldoc.h"
#include "os/files.h"
#include "pm/dialogs.h"
#include "pm/pm.h"
#include "shell/application.h"
#include "shell/exchangeflow.h"
#include "shell/launch.h"
#include "shell/layouts.h"
#include "shell/mainwindow.h"
#include "shell/openflow.h"

#include <cstring>

namespace {

constexpr const char* kFilter = "*.crp;*.xml";

// Cancel at the prompt keeps the document's earlier form; for a plain document that would
// put the records in the clear under a name that promises encryption, and the file could not
// be opened by its own name again. Such a write does not happen.
bool PlainUnderEncryptedName(const std::string& name, const CvXMLDocClass& doc) {
    return IsEncryptedFileName(name) && !doc.IsEncrypted();
}

const char* NewName(const CvXMLDocClass& doc) {
    return doc.IsEncrypted() ? "new.crp" : "new.xml";
}

// Opens the file in this window when no page holds records, else in a second window.
void OpenHereOrElsewhere(std::string name) {
    CvPageManegerClass& pm = PageManager();
    if (pm.AnyPopulated()) {
        LaunchProgram(name, Application().programFile);
        return;
    }
    OpenDataFile(name);
    UpdatePasswordButton();
}

} // namespace

bool ChooseFileName(std::string& name, HWND owner) {
    FILEDLG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.fl = FDS_OPEN_DIALOG | FDS_CENTER | FDS_PRELOAD_VOLINFO;
    std::strcpy(dialog.szFullFile, kFilter);
    WinFileDlg(HWND_DESKTOP, owner, &dialog);
    name = dialog.szFullFile;
    // The dialog gives full names: the filter left in the name field comes back behind the
    // folder it showed.
    const std::string file = ExtractFileName(name);
    return !file.empty() && file != "*.xml" && file != "*.crp" && file != kFilter;
}

void PreparePassPhrase(std::string& name) {
    CvXMLDocClass& doc = Document();
    if (!IsEncryptedFileName(name)) {
        doc.SetEncrypted(false);
        return;
    }
    std::string passPhrase;
    if (!AskNewPassPhrase(MainFrame(), name, passPhrase)) {
        return;
    }
    if (passPhrase.empty()) {
        doc.SetEncrypted(false);
        name = ChangeFileExt(name, ".xml");
    } else {
        doc.SetEncrypted(true);
        doc.SetPassPhrase(passPhrase);
        SecureWipe(passPhrase);
    }
}

void NewWindow() {
    Document().SetModified();
    LaunchProgram("", Application().programFile);
}

void OpenFileCommand() {
    std::string name;
    if (ChooseFileName(name, MainFrame())) {
        OpenHereOrElsewhere(name);
    }
}

void OpenRecentFile(int i) {
    const std::string name = PageManager().Recent().Entry(i);
    if (!name.empty()) {
        OpenHereOrElsewhere(name);
    }
}

void SaveCommand() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    std::string name = doc.GetFileName();
    const std::string base = name.substr(0, name.size() - ExtractFileExt(name).size());
    if (base.empty()) {
        name = doc.IsEncrypted() ? "WORKFILE.crp" : "WORKFILE.xml";
        WinMessageBox(HWND_DESKTOP, NULLHANDLE, DocumentMessage(IDMSG_SAVED_AS_WORKFILE),
                      "Warning Message", 0, MB_OK);
    }
    pm.SetDocumentName(name);
    // Nothing written (the overwrite declined, or the save failed): the edits are still
    // unsaved, and the close check must still ask.
    if (doc.SaveWithConfirm()) {
        doc.ClearModified();
    }
}

void SaveAsCommand() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    std::string name;
    if (!ChooseFileName(name, MainFrame())) {
        return;
    }
    const std::string oldName = doc.GetFileName();
    const CvXMLDocClass::Protection oldProtection = doc.CurrentProtection();
    PreparePassPhrase(name);
    if (PlainUnderEncryptedName(name, doc)) {
        return;
    }
    pm.SetDocumentName(name);
    doc.SetModified();
    const bool existed = FileExists(name);
    if (doc.SaveWithConfirm()) {
        doc.ClearModified();
    } else if (existed) {
        // Declined (or the overwrite failed): the file on the disk is not this document,
        // nor is the pass phrase typed for it this document's.
        pm.SetDocumentName(oldName);
        doc.RestoreProtection(oldProtection);
    }
    doc.FreeTree();
}

void ExportCommand() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    const std::string oldName = doc.GetFileName();
    const CvXMLDocClass::Protection oldProtection = doc.CurrentProtection();
    char oldTitle[1024] = {};
    WinQueryWindowText(MainFrame(), sizeof oldTitle, oldTitle);
    std::string name;
    const ExportChoice choice = ChooseExportFileName(name, MainFrame());
    if (choice == ExportChoice::Csv || choice == ExportChoice::KeePassXml) {
        ExportOtherFormat(name, choice);
    } else if (choice == ExportChoice::DataFile) {
        PreparePassPhrase(name);
        if (!PlainUnderEncryptedName(name, doc)) {
            pm.SetDocumentName(name);
            // A copy is a new file: strong, whatever envelope the document's own file has.
            doc.SetLegacyEnvelope(false);
            doc.SaveWithConfirm();
            pm.SetDocumentName(oldName);
            // A document without a name still had the first title, not the named form of none.
            WinSetWindowText(MainFrame(), oldTitle);
        }
        doc.RestoreProtection(oldProtection);
    }
}

void ImportCommand() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    std::string name;
    if (!ChooseImportFileName(name, MainFrame()) || ImportOtherFormat(name)) {
        return;
    }
    // A file that was not read (and has said why) changes nothing: not the records, nor the
    // name the next save writes to, nor the recent files.
    if (!pm.ImportFile(name, &PageLayout)) {
        return;
    }
    doc.SetModified();
    pm.SetDocumentName(NewName(doc));
    doc.FreeTree();
}
