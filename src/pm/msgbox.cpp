// Message boxes on the desktop's own message box.

#include "pm/detail/core.h"
#include "pm/detail/modal.h"
#include "pm/detail/script.h"
#include "pm/detail/text.h"
#include "pm/dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <utility>
#include <vector>

namespace pm::detail {

namespace {

// Shows a QMessageBox set up from MB_ style bits and returns the MBID_ value of the button that
// ended it. ButtonsOf and IconOf translate the style, and WinMessageBox pairs each button it adds
// with its MBID_ value, then uses that list for the default button, the escape button, scripted
// answers and the result. The box is shown without its own exec, and a ModalLoop runs until the
// box reports that it has finished.
struct ButtonKind {
    QMessageBox::StandardButton qt;
    ULONG mbid;
};

// The order counts: MB_DEFBUTTON2 and MB_DEFBUTTON3 pick by position in this list. A style that
// matches no case gets a single OK button.
std::vector<ButtonKind> ButtonsOf(ULONG style) {
    switch (style & MB_BUTTONMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, MBID_OK}, {QMessageBox::Cancel, MBID_CANCEL}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, MBID_RETRY}, {QMessageBox::Cancel, MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, MBID_ABORT},
                {QMessageBox::Retry, MBID_RETRY},
                {QMessageBox::Ignore, MBID_IGNORE}};
    case MB_YESNO:
        return {{QMessageBox::Yes, MBID_YES}, {QMessageBox::No, MBID_NO}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, MBID_YES},
                {QMessageBox::No, MBID_NO},
                {QMessageBox::Cancel, MBID_CANCEL}};
    case MB_YESCANCEL:
        return {{QMessageBox::Yes, MBID_YES}, {QMessageBox::Cancel, MBID_CANCEL}};
    case MB_CANCEL:
        return {{QMessageBox::Cancel, MBID_CANCEL}};
    case MB_ENTER:
        return {{QMessageBox::Ok, MBID_ENTER}};
    case MB_ENTERCANCEL:
        return {{QMessageBox::Ok, MBID_ENTER}, {QMessageBox::Cancel, MBID_CANCEL}};
    default:
        return {{QMessageBox::Ok, MBID_OK}};
    }
}

QMessageBox::Icon IconOf(ULONG style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    case MB_ICONHAND:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

} // namespace pm::detail

using namespace pm::detail;

ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle) {
    if (!DesktopActive()) {
        return MBID_ERROR;
    }
    // A handle that names no window counts as no owner. Otherwise the owner's top-level window is
    // the one tied to the box and handed to OwnerDisabled.
    const HWND ownerTop = TopLevelOf(FindWindow(hwndOwner) != nullptr ? hwndOwner : NULLHANDLE);
    QMessageBox box;
    box.setIcon(IconOf(flStyle));
    box.setWindowTitle(pszCaption != nullptr ? ToQt(pszCaption) : QStringLiteral("Error"));
    box.setText(ToQt(pszText));
    // Qt's default would guess the format and could show text that looks like HTML as rich text.
    box.setTextFormat(Qt::PlainText);
    const std::vector<ButtonKind> kinds = ButtonsOf(flStyle);
    std::vector<std::pair<QAbstractButton*, ULONG>> buttons;
    for (const ButtonKind& k : kinds) {
        QPushButton* b = box.addButton(k.qt);
        if (k.mbid == MBID_ENTER) {
            b->setText(QStringLiteral("Enter"));
        }
        buttons.emplace_back(b, k.mbid);
    }
    if ((flStyle & MB_HELP) != 0) {
        buttons.emplace_back(box.addButton(QMessageBox::Help), MBID_HELP);
    }
    // An index into buttons, where Help comes last. MB_YESNO with MB_DEFBUTTON3 gives 2, past the
    // two buttons, so Qt picks the default itself; with MB_HELP added, index 2 is Help.
    const std::size_t def = (flStyle & MB_DEFBUTTON3) != 0   ? 2
                            : (flStyle & MB_DEFBUTTON2) != 0 ? 1
                                                             : 0;
    if (def < buttons.size()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons[def].first));
    }
    // Without a Cancel button Qt applies its own rule for Esc, which takes a lone button or the
    // only one with a reject or No role.
    for (const auto& b : buttons) {
        if (b.second == MBID_CANCEL) {
            box.setEscapeButton(b.first);
        }
    }
    if (Window* owner = FindWindow(ownerTop)) {
        // winId makes Qt create the native window; until then windowHandle may be null and there
        // is nothing to attach the box to.
        owner->widget->winId();
        box.winId();
        if (box.windowHandle() != nullptr) {
            box.windowHandle()->setTransientParent(owner->widget->windowHandle());
        }
    }
    box.setWindowModality(Qt::ApplicationModal);
    OwnerDisabled disabled(ownerTop);

    ModalLoop loop(ModalKind::MessageBox);
    QObject::connect(&box, &QMessageBox::finished, &box, [&loop] { loop.End(); });
    // The pointers and lambdas stored here refer to locals of this call, so they must not be used
    // after it returns.
    ModalStart start;
    start.kind = ModalKind::MessageBox;
    start.loop = &loop;
    start.widget = &box;
    start.text = pszText;
    start.title = pszCaption;
    start.style = flStyle;
    start.owner = hwndOwner;
    start.button = [&buttons](ULONG mbid) -> QWidget* {
        for (const auto& b : buttons) {
            if (b.second == mbid) {
                return b.first;
            }
        }
        return nullptr;
    };
    start.cancel = [&box] { box.reject(); };
    const std::function<void()> started = ScriptedAnswer(start);
    box.show();
    loop.Run(started);
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& b : buttons) {
        if (b.first == clicked) {
            return b.second;
        }
    }
    // Reached when no listed button was clicked, as after the reject() in start.cancel.
    // escapeButton gives the button set above, so this yields MBID_CANCEL for a box with Cancel
    // and MBID_ERROR for others.
    return box.escapeButton() != nullptr ? MBID_CANCEL : MBID_ERROR;
}
