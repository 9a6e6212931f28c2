#pragma once

// The answers the scripted user queued for the modal loops.

#include "pm/detail/core.h"
#include "pm/testing.h"

#include <functional>
#include <optional>
#include <string>

namespace detail {

struct ScriptedAnswer {
    ModalKind kind = ModalKind::Dialog;
    ULONG mbid = 0;
    pmtest::MessageBoxSeen* seen = nullptr;
    pmtest::PopupMenuSeen* popupSeen = nullptr;
    pmtest::FileDialogSeen* fileSeen = nullptr;
    std::function<void(HWND)> dialog;
    std::string fileName; // or the message box's screenshot
    std::string fileType; // the file dialog's filter to choose first, when not empty
    bool cancel = false;
    std::function<void()> track;
};

bool ScriptedUserActive();
void ReportUnanswered(const std::string& what);
std::optional<ScriptedAnswer> TakeAnswer(ModalKind kind);

} // namespace detail
