#include "shell/fileflow.h"

#include "base/text.h"
#include "base/wipe.h"
#include "dialogs/passphrase.h"
#include "document/history.h"
#include "document/messages.h"
#include "document/pagemanager.h"
#include "document/xmldoc.h"
#include "document_core/datafile.h"
#include "os/files.h"
#include "pm/dialogs.h"
#include "pm/pm.h"
#include "shell/application.h"
#include "shell/exchangeflow.h"
#include "shell/launch.h"
#include "shell/layouts.h"
#include "shell/mainwindow.h"
#include "shell/openflow.h"
#include "shell/undo.h"

#include <cstdio>
#include <cstdlib>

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

// What the file dialog of each flow says, and whether it saves.
struct FileDialogText {
    const char* title; // null: the dialog's own ("Open")
    const char* button;
    bool save;
};
constexpr FileDialogText kOpenText{nullptr, nullptr, false};
constexpr FileDialogText kSaveAsText{"Save as", "Save", true};

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? home : GetCurrentDir();
}

// A save proposes the document's own file, or else "new.crp" in the home folder: the user
// sees where the file goes, and an encrypted name unless they choose otherwise.
std::string SaveSuggestion(const CvXMLDocClass& doc) {
    return doc.OwnFileName().empty() ? HomeFolder() + "/new.crp" : doc.OwnFileName();
}

// The file dialog of a flow, starting at `initial` (a name to propose, or a filter). False
// when the user cancelled or chose nothing.
bool ChooseFileNameFor(std::string& name, const FileDialogText& text, const std::string& initial,
                       HWND owner) {
    FILEDLG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.fl =
        (text.save ? FDS_SAVEAS_DIALOG : FDS_OPEN_DIALOG) | FDS_CENTER | FDS_PRELOAD_VOLINFO;
    std::string title = text.title != nullptr ? text.title : "";
    std::string button = text.button != nullptr ? text.button : "";
    dialog.pszTitle = text.title != nullptr ? title.data() : nullptr;
    dialog.pszOKButton = text.button != nullptr ? button.data() : nullptr;
    std::snprintf(dialog.szFullFile, sizeof dialog.szFullFile, "%s", initial.c_str());
    WinFileDlg(HWND_DESKTOP, owner, &dialog);
    if (dialog.lReturn != DID_OK) {
        return false;
    }
    name = dialog.szFullFile;
    // The dialog gives full names: the filter left in the name field comes back behind the
    // folder it showed.
    const std::string file = ExtractFileName(name);
    return !file.empty() && file != "*.xml" && file != "*.crp" && file != kFilter;
}

std::string MainTitle() {
    char title[1024] = {};
    WinQueryWindowText(MainFrame(), sizeof title, title);
    return title;
}

// The second window opens a little below and right of this one: the same place would hide
// this window under it. The place goes to the new process in its environment.
void LaunchSecondWindow(const std::string& argument) {
    SWP swp{};
    WinQueryWindowPos(MainFrame(), &swp);
    char place[64];
    std::snprintf(place, sizeof place, "%ld %ld %ld %ld", static_cast<long>(swp.x),
                  static_cast<long>(swp.y), static_cast<long>(swp.cx), static_cast<long>(swp.cy));
    setenv(kCascadeVariable, place, 1);
    LaunchProgram(argument, Application().programFile);
    unsetenv(kCascadeVariable);
}

// Opens the file in this window when no page holds records, else in a second window.
void OpenHereOrElsewhere(const std::string& name) {
    CvPageManegerClass& pm = PageManager();
    if (pm.AnyPopulated()) {
        LaunchSecondWindow(name);
        return;
    }
    if (OpenDataFile(name)) {
        History().Clear(); // what came before was another document
    }
    UpdatePasswordButton();
}

} // namespace

bool ChooseFileName(std::string& name, HWND owner) {
    return ChooseFileNameFor(name, kOpenText, kFilter, owner);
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
    // Starting another window changes nothing in this document.
    LaunchSecondWindow("");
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

bool SaveDocument() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    // A document never saved (or named for a file it could not read) is saved where the
    // user chooses, and in the form they choose.
    if (!doc.IsOwnFile()) {
        return SaveAsDocument();
    }
    std::string name = doc.GetFileName();
    const std::string base = name.substr(0, name.size() - ExtractFileExt(name).size());
    bool saved = false;
    if (base.empty()) {
        name = doc.IsEncrypted() ? "WORKFILE.crp" : "WORKFILE.xml";
        WinMessageBox(HWND_DESKTOP, NULLHANDLE, DocumentMessage(IDMSG_SAVED_AS_WORKFILE),
                      "Warning Message", 0, MB_OK);
        pm.SetDocumentName(name);
        saved = doc.SaveWithConfirm();
    } else {
        // The file it came from or was last saved to: replacing it is what Save means, and a
        // question every time would only teach the user to answer Yes unread.
        pm.SetDocumentName(name);
        saved = doc.SaveFile();
        doc.FreeTree();
    }
    // Nothing written (the overwrite declined, or the save failed): the edits are still
    // unsaved, and the close check must still ask.
    if (saved) {
        doc.ClearModified();
    }
    return saved;
}

void SaveCommand() {
    SaveDocument();
}

bool SaveAsDocument() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    std::string name;
    if (!ChooseFileNameFor(name, kSaveAsText, SaveSuggestion(doc), MainFrame())) {
        return false;
    }
    const std::string oldName = doc.GetFileName();
    const std::string oldTitle = MainTitle();
    const CvXMLDocClass::Protection oldProtection = doc.CurrentProtection();
    PreparePassPhrase(name);
    if (PlainUnderEncryptedName(name, doc)) {
        return false;
    }
    pm.SetDocumentName(name);
    doc.SetModified();
    const bool existed = FileExists(name);
    const bool saved = doc.SaveWithConfirm();
    if (saved) {
        doc.ClearModified();
    } else if (existed) {
        // Declined (or the overwrite failed): the file on the disk is not this document,
        // nor is the pass phrase typed for it this document's.
        pm.SetDocumentName(oldName);
        WinSetWindowText(MainFrame(), oldTitle.c_str());
        doc.RestoreProtection(oldProtection);
    }
    doc.FreeTree();
    return saved;
}

void SaveAsCommand() {
    SaveAsDocument();
}

void ExportCommand() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    const std::string oldName = doc.GetFileName();
    const std::string oldOwnFile = doc.OwnFileName();
    const CvXMLDocClass::Protection oldProtection = doc.CurrentProtection();
    const std::string oldTitle = MainTitle();
    std::string name;
    const ExportChoice choice =
        ChooseExportFileName(name, MainFrame(), ExtractFilePath(doc.OwnFileName()));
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
            doc.SetOwnFileName(oldOwnFile);
            // A document without a name still had the first title, not the named form of none.
            WinSetWindowText(MainFrame(), oldTitle.c_str());
        }
        doc.RestoreProtection(oldProtection);
    }
}

bool ConfirmClose() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    bool allowed = true;
    // A document never saved asks too: ending without a word would lose every record.
    if (doc.IsModified() && pm.AnyPopulated()) {
        switch (WinMessageBox(HWND_DESKTOP, NULLHANDLE, DocumentMessage(IDMSG_SAVE_CHANGES),
                              "Warning Message", 0, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case MBID_YES:
            allowed = SaveDocument();
            break;
        case MBID_NO:
            break;
        default:
            allowed = false;
            break;
        }
    }
    doc.FreeTree();
    return allowed;
}

void ImportCommand() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    std::string name;
    if (!ChooseImportFileName(name, MainFrame(), ExtractFilePath(doc.OwnFileName())) ||
        ImportOtherFormat(name)) {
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
