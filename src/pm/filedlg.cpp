// The file dialog: Qt's own dialog, the same on every desktop and drivable in tests.

#include "os/files.h"
#include "pm/detail/core.h"
#include "pm/detail/modal.h"
#include "pm/detail/script.h"
#include "pm/detail/text.h"
#include "pm/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QWindow>
#include <cstddef>
#include <cstring>

using namespace pm::detail;

// Runs a modal open or save dialog described by the caller's FILEDLG and writes the answer back
// into the same structure. The input fields set up a parentless QFileDialog, which is then tied to
// its owner's native window and run in a ModalLoop until it finishes. The return value tells that
// a dialog was run, not that a file was chosen: a cancel also returns 1, so callers must read
// lReturn. An inactive desktop, a null structure or a cbSize that stops short of papszFQFilename
// gives NULLHANDLE and leaves the structure untouched.
HWND WinFileDlg(HWND, HWND hwndOwner, PFILEDLG pfild) {
    if (!DesktopActive() || pfild == nullptr ||
        pfild->cbSize < offsetof(FILEDLG, papszFQFilename)) {
        return NULLHANDLE;
    }
    const bool save = (pfild->fl & FDS_SAVEAS_DIALOG) != 0;
    QFileDialog dialog(nullptr, pfild->pszTitle != nullptr
                                    ? ToQt(pfild->pszTitle)
                                    : (save ? QStringLiteral("Save As") : QStringLiteral("Open")));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The program asks before it overwrites anything.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (pfild->pszOKButton != nullptr) {
        dialog.setLabelText(QFileDialog::Accept, ToQt(pfild->pszOKButton));
    }

    // The initial name: patterns (with an optional folder before them) filter the list; a
    // plain name is proposed.
    const QString initial =
        ToQt(std::string_view(pfild->szFullFile, strnlen(pfild->szFullFile, CCHMAXPATH)));
    const int slash = static_cast<int>(initial.lastIndexOf(QLatin1Char('/')));
    const QString folder = slash >= 0 ? initial.left(slash + 1) : QString();
    const QString name = slash >= 0 ? initial.mid(slash + 1) : initial;
    QDir dir(folder.isEmpty() ? ToQt(GetCurrentDir())
                              : QDir(ToQt(GetCurrentDir())).absoluteFilePath(folder));
    dialog.setDirectory(dir);
    QStringList filters;
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        // Qt separates the patterns of one filter with spaces, so "*.c;*.h" becomes "*.c *.h".
        filters << name.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    } else if (!name.isEmpty()) {
        dialog.selectFile(dir.absoluteFilePath(name));
    }
    for (PSZ* type = pfild->papszITypeList; type != nullptr && *type != nullptr; ++type) {
        filters << ToQt(*type);
    }
    if (!filters.isEmpty()) {
        filters << QStringLiteral("All files (*)");
        dialog.setNameFilters(filters);
        if (pfild->pszIType != nullptr) {
            dialog.selectNameFilter(ToQt(pfild->pszIType));
        }
    }

    const HWND ownerTop = TopLevelOf(FindWindow(hwndOwner) != nullptr ? hwndOwner : NULLHANDLE);
    if (Window* owner = FindWindow(ownerTop)) {
        // Asking for winId() makes Qt create the native window; before that windowHandle() can be
        // null and there would be nothing to link.
        owner->widget->winId();
        dialog.winId();
        if (dialog.windowHandle() != nullptr) {
            dialog.windowHandle()->setTransientParent(owner->widget->windowHandle());
        }
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    OwnerDisabled disabled(ownerTop);

    ModalLoop loop(ModalKind::FileDialog);
    QObject::connect(&dialog, &QFileDialog::finished, &dialog, [&loop] { loop.End(); });
    ModalStart start;
    start.kind = ModalKind::FileDialog;
    start.loop = &loop;
    start.widget = &dialog;
    start.cancel = [&dialog] { dialog.reject(); };
    const std::function<void()> started = ScriptedAnswer(start);
    dialog.show();
    loop.Run(started);

    // Cancel is the preset answer, so a rejected dialog, an empty selection and a name that is too
    // long all report it without further code.
    pfild->lReturn = DID_CANCEL;
    if (dialog.result() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const std::string chosen = FromQt(dialog.selectedFiles().front());
        // A name the structure cannot hold whole is never handed on cut.
        if (!chosen.empty() && chosen.size() < CCHMAXPATH) {
            std::memcpy(pfild->szFullFile, chosen.c_str(), chosen.size() + 1);
            pfild->lReturn = DID_OK;
            pfild->ulFQFCount = 1;
            // Cleared first, so the field stays null when the chosen filter is not one of the
            // caller's types, such as the added "All files (*)".
            pfild->pszIType = nullptr;
            const QString type = dialog.selectedNameFilter();
            for (PSZ* entry = pfild->papszITypeList; entry != nullptr && *entry != nullptr;
                 ++entry) {
                if (ToQt(*entry) == type) {
                    pfild->pszIType = *entry;
                }
            }
        }
    }
    return 1;
}
