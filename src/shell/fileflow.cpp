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
#include "resources/dialog_ids.h"
#include "shell/application.h"
#include "shell/exchangeflow.h"
#include "shell/launch.h"
#include "shell/layouts.h"
#include "shell/mainwindow.h"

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
    PreparePassPhrase(name);
    pm.OpenFile(name, &PageLayout);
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
    if (WinDlgBox(HWND_DESKTOP, MainFrame(), PassPhrasePrompt, NULLHANDLE, IDD_PASSPHRASE,
                  nullptr) != 1) {
        return;
    }
    if (PromptText.empty()) {
        doc.SetEncrypted(false);
        name = ChangeFileExt(name, ".xml");
    } else {
        doc.SetEncrypted(true);
        doc.SetPassPhrase(PromptText);
    }
}

void NewWindow() {
    Document().SetModified();
    LaunchProgram("", Application().programFile);
}

void OpenFileCommand() {
    Document().SetEncrypted(false);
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
    const bool oldEncrypted = doc.IsEncrypted();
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
        // Declined (or the overwrite failed): the file on the disk is not this document.
        pm.SetDocumentName(oldName);
        doc.SetEncrypted(oldEncrypted);
    }
    doc.FreeTree();
}

void ExportCommand() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    const std::string oldName = doc.GetFileName();
    const bool oldEncrypted = doc.IsEncrypted();
    std::string oldPassPhrase = doc.GetPassPhrase();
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
            doc.SaveWithConfirm();
            pm.SetDocumentName(oldName);
            doc.SetEncrypted(oldEncrypted);
            doc.SetPassPhrase(oldPassPhrase);
            // A document without a name still had the first title, not the named form of none.
            WinSetWindowText(MainFrame(), oldTitle);
        }
    }
    SecureWipe(oldPassPhrase);
}

void ImportCommand() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    std::string name;
    if (!ChooseImportFileName(name, MainFrame()) || ImportOtherFormat(name)) {
        return;
    }
    doc.SetModified();
    pm.ImportFile(name, &PageLayout);
    pm.SetDocumentName(NewName(doc));
    doc.FreeTree();
}
