#include "shell/fileflow.h"

#include "pm/dialogs.h"

#include <cstring>

namespace {
constexpr const char* kFilter = "*.crp;*.xml";
} // namespace

bool ChooseFileName(std::string& name, HWND owner) {
    FILEDLG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.fl = FDS_OPEN_DIALOG | FDS_CENTER | FDS_PRELOAD_VOLINFO;
    std::strcpy(dialog.szFullFile, kFilter);
    WinFileDlg(HWND_DESKTOP, owner, &dialog);
    name = dialog.szFullFile;
    return !name.empty() && name != "*.xml" && name != "*.crp" && name != kFilter;
}
