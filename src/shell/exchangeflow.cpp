/*
 * Lets the user pick a file to import or export, settles its format and passes the text or the
 * document's tree to the converters in exchange. Both dialogs run through ChooseWithTypes, and the
 * type text it gives back decides the export format together with the file's extension. An import
 * is converted into a tree of its own before a page is touched; a false result tells the caller to
 * go on with its own import. An export builds the document's tree from the pages, writes it and
 * frees it.
 */
#include "shell/exchangeflow.h"

#include "base/stream.h"
#include "base/text.h"
#include "document/messages.h"
#include "document/pagemanager.h"
#include "document/xmldoc.h"
#include "document_core/datafile.h"
#include "exchange/exchange.h"
#include "os/files.h"
#include "pm/dialogs.h"
#include "pm/notebook.h"
#include "pm/pm.h"
#include "shell/application.h"
#include "shell/layouts.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kDataFiles[] = "*.crp;*.xml";
constexpr char kErrorTitle[] = "Error Message";
constexpr char kWarningTitle[] = "Warning Message";
constexpr char kImportTitle[] = "Import";
constexpr char kExportTitle[] = "Export";

// The file dialog's type lists; the texts are also what it gives back.
char kCsvType[] = "CSV: KeePassXC, Bitwarden, web browsers (*.csv)";
char kKeePassType[] = "KeePass 2 XML (*.xml)";
char kBitwardenType[] = "Bitwarden JSON (*.json)";
PSZ kImportTypes[] = {kCsvType, kKeePassType, kBitwardenType, nullptr};
char kCsvExportType[] = "CSV for KeePassXC, passwords in clear text (*.csv)";
char kKeePassExportType[] = "KeePass 2 XML, passwords in clear text (*.xml)";
PSZ kExportTypes[] = {kCsvExportType, kKeePassExportType, nullptr};

void ShowBox(const std::string& text, const char* title, ULONG style) {
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), title, 0, style);
}

// The dialog with our data files' patterns in `folder` and the type list, titled and with its
// button named for what it does; the type chosen comes back in `type` (null for the patterns
// or all files).
bool ChooseWithTypes(std::string& name, HWND owner, PSZ* types, const char*& type,
                     const char* title, const std::string& folder, bool save) {
    FILEDLG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.fl = (save ? FDS_SAVEAS_DIALOG : FDS_OPEN_DIALOG) | FDS_CENTER | FDS_PRELOAD_VOLINFO;
    // The dialog takes writable pointers, hence the copy; it serves title and button alike and has
    // to live until WinFileDlg returns.
    std::string text = title;
    dialog.pszTitle = text.data();
    dialog.pszOKButton = text.data();
    std::snprintf(dialog.szFullFile, sizeof dialog.szFullFile, "%s%s", folder.c_str(), kDataFiles);
    dialog.papszITypeList = types;
    WinFileDlg(HWND_DESKTOP, owner, &dialog);
    name = dialog.szFullFile;
    type = dialog.pszIType;
    const std::string file = ExtractFileName(name);
    // A star anywhere in the file name counts as a pattern left in the field, so "*.csv" is
    // refused just as a Cancel is.
    return dialog.lReturn == DID_OK && !file.empty() && file.find('*') == std::string::npos;
}

// An enciphered data file in the strong envelope, whatever its name.
bool IsStrongFile(const std::string& name) {
    try {
        return ProbeDataFile(name) == FileContent::Strong;
    } catch (const EStreamError&) {
        return false;
    }
}

} // namespace

bool ChooseImportFileName(std::string& name, HWND owner, const std::string& folder) {
    const char* type = nullptr;
    return ChooseWithTypes(name, owner, kImportTypes, type, kImportTitle, folder, false);
}

bool ImportOtherFormat(const std::string& name) {
    std::unique_ptr<exchange::FileBytes> content;
    try {
        content = std::make_unique<exchange::FileBytes>(name);
    } catch (const std::exception&) {
        return false; // Import itself tells that the file cannot be read
    }
    // This is a view, not a copy: content has to stay alive until ImportText is done.
    const std::string_view text = content->Text();
    const exchange::Format format = exchange::DetectFormat(text);
    // Unknown content goes back to the caller when its name is an encrypted one or the probe finds
    // a strong envelope; the probe runs only if the name did not settle it. Other unknown content
    // goes on to ImportText.
    if (format == exchange::Format::DataFile ||
        (format == exchange::Format::Unknown &&
         (IsEncryptedFileName(name) || IsStrongFile(name)))) {
        return false;
    }
    exchange::Imported imported;
    try {
        // The conversion fills a separate tree, so an exception leaves pages and modified flag as
        // they were. The result is still true, which keeps the caller from trying the file again.
        imported = exchange::ImportText(text, name);
    } catch (const std::exception& error) {
        ShowBox(error.what(), kErrorTitle, MB_CANCEL | MB_ERROR);
        return true;
    }
    if (imported.summary.records != 0) {
        CvPageManegerClass& pm = PageManager();
        pm.Document().SetModified();
        if (const ContainerClass* first = pm.ImportTree(imported.tree.get(), &PageLayout)) {
            WinSendMsg(pm.NotebookWindow(), BKM_TURNTOPAGE, MPFROMLONG(first->PageId()), MPVOID);
        }
    }
    ShowBox(exchange::DescribeImport(imported.summary), kImportTitle, MB_OK | MB_INFORMATION);
    return true;
}

// The filter wins over the extension: "a.csv" with the XML type gives KeePassXml. Without one of
// the two types, "a.CSV" gives Csv through the upper-cased comparison, and "a.xml" gives DataFile.
ExportChoice ExportChoiceFor(const std::string& name, const char* type) {
    if (type != nullptr && std::strcmp(type, kCsvExportType) == 0) {
        return ExportChoice::Csv;
    }
    if (type != nullptr && std::strcmp(type, kKeePassExportType) == 0) {
        return ExportChoice::KeePassXml;
    }
    return UpperCase(ExtractFileExt(name)) == ".CSV" ? ExportChoice::Csv : ExportChoice::DataFile;
}

ExportChoice ChooseExportFileName(std::string& name, HWND owner, const std::string& folder) {
    const char* type = nullptr;
    if (!ChooseWithTypes(name, owner, kExportTypes, type, kExportTitle, folder, true)) {
        return ExportChoice::Cancelled;
    }
    return ExportChoiceFor(name, type);
}

void ExportOtherFormat(std::string name, ExportChoice format) {
    // The extension comes first, so that the warning and the overwrite check below speak of the
    // final name: "list" becomes "list.csv" for Csv.
    if (ExtractFileExt(name).empty()) {
        name += format == ExportChoice::Csv ? ".csv" : ".xml";
    }
    if (WinMessageBox(HWND_DESKTOP, NULLHANDLE,
                      (name + " will hold every password in clear text, readable by anyone who "
                              "can read the file. Delete it once it has been imported. Export?")
                          .c_str(),
                      kWarningTitle, 0, MB_OKCANCEL | MB_WARNING) != MBID_OK) {
        return;
    }
    if (FileExists(name) &&
        WinMessageBox(HWND_DESKTOP, NULLHANDLE, DocumentMessage(IDMSG_OVERWRITE), kWarningTitle, 0,
                      MB_YESNO | MB_ICONQUESTION) != MBID_YES) {
        return;
    }
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    try {
        // The tree is filled afresh from the pages, as ExportFile reads the tree and not the
        // pages. A std::exception from any of these steps is shown and still reaches FreeTree
        // below.
        doc.NewTree();
        pm.BuildTree(doc);
        exchange::ExportFile(doc.Tree(), name,
                             format == ExportChoice::Csv ? exchange::ExportFormat::Csv
                                                         : exchange::ExportFormat::KeePassXml);
    } catch (const std::exception& error) {
        ShowBox(error.what(), kErrorTitle, MB_CANCEL | MB_ERROR);
    }
    doc.FreeTree();
}
