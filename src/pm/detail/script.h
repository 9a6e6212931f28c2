#pragma once

// Where a test driver meets the window system. The modal loops describe themselves to the
// hook as they start and run what it gives them once they run; the pointer the driver holds
// stands for the desktop's. The product installs none, and then nothing here acts.

#include "pm/detail/core.h"

#include <QPoint>
#include <functional>
#include <optional>

class QWidget;

namespace pm::detail {

// A modal loop about to run, as a user meets it.
struct ModalStart {
    ModalKind kind = ModalKind::Dialog;
    ModalLoop* loop = nullptr;
    HWND window = NULLHANDLE;  // the dialog, the popup menu
    QWidget* widget = nullptr; // the message box, the file dialog, the popup menu
    // A message box's texts as given (a null title shows as "Error"), its style and owner.
    const char* text = nullptr;
    const char* title = nullptr;
    ULONG style = 0;
    HWND owner = NULLHANDLE;
    // The message box's button of an answer (MBID_...); null when it has none.
    std::function<QWidget*(ULONG mbid)> button;
    // Ends the loop the way a user's Cancel would.
    std::function<void()> cancel;
};

class ScriptHook {
public:
    virtual ~ScriptHook() = default;
    // What the loop runs once it runs: the driver's answer, or its report that it has none.
    // Empty leaves the loop to the user.
    virtual std::function<void()> Answer(const ModalStart& start) = 0;
    // Where the driver holds the pointer (Qt's global coordinates); none until it moves it.
    virtual std::optional<QPoint> Pointer() const = 0;
    // The program moved the pointer (WinSetPointerPos).
    virtual void PointerMoved(const QPoint& global) = 0;
    // The window system ends: the driver lets go of the keys, buttons and pointer it holds.
    virtual void Reset() = 0;
};

// Null (the product) or the test driver's.
void SetScriptHook(ScriptHook* hook);
ScriptHook* InstalledScriptHook();

inline std::function<void()> ScriptedAnswer(const ModalStart& start) {
    ScriptHook* hook = InstalledScriptHook();
    return hook != nullptr ? hook->Answer(start) : std::function<void()>();
}

} // namespace pm::detail
